#pragma once
// A bevel that can carry a caption in its top edge, like a group box drawn with bevel lines, and
// can draw a second bevel inside its border. Forms use it with captions that carry their own
// surrounding blanks (" Decoding Filter(s):  "). The language loader finds it among a form's
// children with qobject_cast<TBeveles*> and sets its caption. GUI thread only.

#include <QString>
#include <QWidget>

#include <cstdint>

// The outline a bevel draws.
enum TBevelShape : std::uint8_t {
    bsBox,
    bsFrame, // etched frame (the default)
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer, // draws nothing, not even the caption
};

// Which button colour goes top-left: the shadow (lowered) or the highlight (raised).
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };

class TBeveles : public QWidget {
    Q_OBJECT

public:
    explicit TBeveles(QWidget* parent = nullptr);

    // Each setter stores a different value and repaints; the same value again does nothing.
    QString caption() const { return captionText; }
    void setCaption(const QString& caption);

    // Inset of the inner bevel of a box or frame; 0 draws none.
    std::uint8_t borderWidth() const { return border; }
    void setBorderWidth(std::uint8_t width);

    TBevelShape shape() const { return outline; }
    void setShape(TBevelShape shape);

    TBevelStyle bevelStyle() const { return bevel; }
    void setBevelStyle(TBevelStyle style);

protected:
    // Colours come from the palette: QPalette::Dark is the button shadow, QPalette::Light the
    // button highlight, QPalette::WindowText the caption. The background is left as it is.
    void paintEvent(QPaintEvent* event) override;

private:
    QString captionText;
    std::uint8_t border = 0;
    TBevelShape outline = bsFrame;
    TBevelStyle bevel = bsLowered;
};
