// The captioned bevel frame, rendered offscreen into an image of a known background.

#include "utilities/Beveles.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace {

// These are pure colours that differ from each other and from black, so a pixel's colour shows
// which role painted it.
const QColor Background(0, 255, 0);
const QColor Shadow(255, 0, 0);
const QColor Highlight(0, 0, 255);
constexpr int Width = 160;
constexpr int Height = 80;

// Says what a probed pixel must be: untouched background, the Dark (shadow) colour or the Light
// (highlight) colour.
enum Expect { Bg, Sh, Hi };

QColor ColourOf(Expect e) {
    return e == Bg ? Background : e == Sh ? Shadow : Highlight;
}

const char* NameOf(Expect e) {
    return e == Bg ? "background" : e == Sh ? "shadow" : "highlight";
}

// Maps shadow to QPalette::Dark and highlight to QPalette::Light. Black WindowText lets
// CaptionIsDrawnInTheGap count glyph pixels by colour.
void UseTestColours(TBeveles& bevel) {
    QPalette palette = bevel.palette();
    palette.setColor(QPalette::Dark, Shadow);
    palette.setColor(QPalette::Light, Highlight);
    palette.setColor(QPalette::WindowText, Qt::black);
    bevel.setPalette(palette);
}

// The image is filled first and render gets no DrawWindowBackground flag, so every pixel the bevel
// leaves unpainted stays Background; an empty QRegion renders the whole widget.
QImage Render(TBeveles& bevel) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Background);
    bevel.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// A caption of blanks makes a gap without glyph ink in it.
const QString BlankCaption = QStringLiteral("          ");

struct Probe {
    int x, y;
    Expect colour;
};

// label becomes the test name through the generator at INSTANTIATE_TEST_SUITE_P, so labels must be
// unique and contain only letters and digits.
struct BevelCase {
    const char* label;
    TBevelShape shape;
    TBevelStyle style;
    bool caption;
    std::uint8_t border;
    // Probes: x from the left (negative: from Width; GapMid and AfterGap see below), y from the
    // drawing top (negative: from Height, so -Height is row 0).
    std::vector<Probe> probes;
};

class BevelPaintTest : public ::testing::TestWithParam<BevelCase> {};

// Both sentinels lie far below −Width, so no real right-edge offset matches them; they are checked
// after the ordinary negative-x rule and override it.
constexpr int GapMid = -1000;   // x stands for the middle of the caption gap
constexpr int AfterGap = -2000; // x stands for a few pixels after the frame's gap

TEST_P(BevelPaintTest, DrawsShapeAndCaptionGap) {
    const BevelCase& c = GetParam();
    TBeveles bevel;
    UseTestColours(bevel);
    bevel.resize(Width, Height);
    bevel.setShape(c.shape);
    bevel.setBevelStyle(c.style);
    bevel.setBorderWidth(c.border);
    if (c.caption) bevel.setCaption(BlankCaption);
    const QImage image = Render(bevel);

    const QFontMetrics metrics(bevel.font());
    // With a caption, the frame's top line sits at half the font height minus one (a 16-pixel font
    // gives row 7). Non-negative y probes count from there; negative ones count from the bottom,
    // so −Height reaches row 0 whatever the caption does.
    const int top = c.caption ? metrics.height() / 2 - 1 : 0;
    const int captionWidth = metrics.horizontalAdvance(BlankCaption);
    for (const Probe& p : c.probes) {
        int x = p.x < 0 ? Width + p.x : p.x;
        // GapMid resolves to 8 plus half the caption width, and AfterGap resolves to the caption
        // width plus 9.
        if (p.x == GapMid) x = 8 + captionWidth / 2;
        if (p.x == AfterGap) x = 6 + captionWidth + 3;
        const int y = p.y < 0 ? Height + p.y : top + p.y;
        // Attaches the pixel and its expected role to any failure, since many probes share one
        // assertion.
        SCOPED_TRACE(testing::Message()
                     << "pixel " << x << "," << y << " should be " << NameOf(p.colour));
        EXPECT_EQ(QColor(image.pixel(x, y)), ColourOf(p.colour));
    }
}

// The name generator turns each case's label into the instance name.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BevelPaintTest,
    ::testing::Values(
        // Etched frame: shadow outline with a highlight outline one pixel right and down.
        BevelCase{"FrameNoCaption",
                  bsFrame,
                  bsLowered,
                  false,
                  0,
                  {{3, 0, Sh},
                   {3, 1, Hi},
                   {0, 20, Sh},
                   {1, 20, Hi},
                   {-2, 20, Sh},
                   {-1, 20, Hi},
                   {40, -3, Sh},
                   {40, -2, Hi},
                   {40, -1, Bg},
                   {5, 5, Bg},
                   {GapMid, 0, Sh}}},
        BevelCase{"FrameCaptionGap",
                  bsFrame,
                  bsLowered,
                  true,
                  0,
                  {{3, 0, Sh},
                   {3, 1, Hi},
                   {GapMid, 0, Bg},
                   {GapMid, 1, Bg},
                   {AfterGap, 0, Sh},
                   {AfterGap, 1, Hi},
                   {3, -1, Bg}}},
        BevelCase{"FrameRaised", bsFrame, bsRaised, false, 0, {{3, 0, Hi}, {3, 1, Sh}}},
        // Inner box 4 pixels inside a frame, colours reversed: highlight top-left.
        BevelCase{"FrameBorder4",
                  bsFrame,
                  bsLowered,
                  false,
                  4,
                  {{5, 20, Hi},
                   {4, 20, Bg},
                   {6, 20, Bg},
                   {30, 4, Hi},
                   {-5, 20, Sh},
                   {30, -5, Sh},
                   {30, 3, Bg}}},
        BevelCase{"BoxNoCaption",
                  bsBox,
                  bsLowered,
                  false,
                  0,
                  {{3, 0, Sh}, {0, 20, Sh}, {-1, 20, Hi}, {40, -1, Hi}, {3, 1, Bg}}},
        BevelCase{"BoxCaptionGap",
                  bsBox,
                  bsLowered,
                  true,
                  0,
                  {{3, 0, Sh}, {GapMid, 0, Bg}, {AfterGap, 0, Bg}, {-5, 0, Sh}}},
        BevelCase{"BoxBorder2",
                  bsBox,
                  bsLowered,
                  false,
                  2,
                  {{2, 20, Hi}, {30, 2, Hi}, {-2, 20, Sh}, {30, -2, Sh}, {1, 20, Bg}}},
        // Lines ignore the caption gap; the caption is drawn over them.
        BevelCase{"TopLineCaption",
                  bsTopLine,
                  bsLowered,
                  true,
                  0,
                  {{GapMid, -Height, Sh}, {GapMid, 1 - Height, Hi}, {3, 2 - Height, Bg}}},
        BevelCase{"BottomLine",
                  bsBottomLine,
                  bsLowered,
                  false,
                  0,
                  {{30, -2, Sh}, {30, -1, Hi}, {30, 0, Bg}}},
        BevelCase{
            "LeftLine", bsLeftLine, bsRaised, false, 0, {{0, 30, Hi}, {1, 30, Sh}, {2, 30, Bg}}},
        BevelCase{"RightLine",
                  bsRightLine,
                  bsLowered,
                  false,
                  0,
                  {{-2, 30, Sh}, {-1, 30, Hi}, {-3, 30, Bg}}},
        BevelCase{"SpacerDrawsNothing",
                  bsSpacer,
                  bsLowered,
                  true,
                  3,
                  {{0, -Height, Bg}, {3, 0, Bg}, {-1, 20, Bg}, {30, -1, Bg}}}),
    [](const ::testing::TestParamInfo<BevelCase>& info) { return info.param.label; });

// Uses the default shape and style with a visible caption. It counts black pixels in columns 8 to
// 59 over the rows of one text line; the frame and background use other colours, so more than 10
// black pixels means glyphs were drawn.
TEST(BevelTest, CaptionIsDrawnInTheGap) {
    TBeveles bevel;
    UseTestColours(bevel);
    bevel.resize(Width, Height);
    bevel.setCaption(QStringLiteral(" MMMM "));
    const QImage image = Render(bevel);
    const int textHeight = QFontMetrics(bevel.font()).height();
    int ink = 0;
    for (int y = 0; y < textHeight; ++y)
        for (int x = 8; x < 60; ++x) ink += QColor(image.pixel(x, y)) == QColor(Qt::black);
    EXPECT_GT(ink, 10);
}

// Counts paintEvent calls before handing each one on to the bevel's own painting.
class CountingBevel : public TBeveles {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TBeveles::paintEvent(event);
    }
};

TEST(BevelTest, SettingTheSameValueDoesNotRepaint) {
    CountingBevel bevel;
    bevel.resize(Width, Height);
    bevel.setCaption(QStringLiteral(" Decoding Filter(s):  "));
    // Showing the widget and processing events lets the first paints happen, so settled is the
    // count once the widget is on screen.
    bevel.show();
    QApplication::processEvents();
    const int settled = bevel.paints;
    ASSERT_GT(settled, 0);

    // Sets the same caption again plus the default border, shape and style checked in
    // LanguageLoaderFindsItByKind; none of these may schedule a paint.
    bevel.setCaption(QStringLiteral(" Decoding Filter(s):  "));
    bevel.setBorderWidth(0);
    bevel.setShape(bsFrame);
    bevel.setBevelStyle(bsLowered);
    QApplication::processEvents();
    EXPECT_EQ(bevel.paints, settled);

    // A different caption must both repaint and be stored.
    bevel.setCaption(QStringLiteral(" Audio:  "));
    QApplication::processEvents();
    EXPECT_GT(bevel.paints, settled);
    EXPECT_EQ(bevel.caption(), QStringLiteral(" Audio:  "));
}

// Finds the bevel by object name and requires the exact class name TBeveles. It also pins the
// defaults: frame, lowered, border 0. The form is the parent and deletes the bevel.
TEST(BevelTest, LanguageLoaderFindsItByKind) {
    QWidget form;
    auto* bevel = new TBeveles(&form);
    bevel->setObjectName(QStringLiteral("DecoderBevel"));
    QObject* found = form.findChild<QObject*>(QStringLiteral("DecoderBevel"));
    EXPECT_EQ(qobject_cast<TBeveles*>(found), bevel);
    EXPECT_STREQ(found->metaObject()->className(), "TBeveles");
    EXPECT_EQ(bevel->shape(), bsFrame);
    EXPECT_EQ(bevel->bevelStyle(), bsLowered);
    EXPECT_EQ(bevel->borderWidth(), 0);
}

} // namespace
