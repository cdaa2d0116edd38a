#include "utilities/Beveles.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Distance from a box's left edge to the end of the first piece of its top edge, and the part of
// the caption gap beyond the caption for boxes and frames.
constexpr int GapStart = 6;
constexpr int BoxGapExtra = 6;
constexpr int CaptionLeft = 8;

// Pixels [x1, x2) of row y.
void HLine(QPainter& painter, const QColor& colour, int x1, int x2, int y) {
    if (x2 > x1) painter.fillRect(QRect(x1, y, x2 - x1, 1), colour);
}

// Pixels [y1, y2) of column x.
void VLine(QPainter& painter, const QColor& colour, int x, int y1, int y2) {
    if (y2 > y1) painter.fillRect(QRect(x, y1, 1, y2 - y1), colour);
}

// A top edge [left, right) of row y, broken from left + GapStart to gapEnd when gapEnd > 0.
void TopEdge(QPainter& painter, const QColor& colour, int left, int right, int y, int gapEnd) {
    if (gapEnd > 0) {
        HLine(painter, colour, left, std::min(left + GapStart, right), y);
        HLine(painter, colour, gapEnd, right, y);
    } else {
        HLine(painter, colour, left, right, y);
    }
}

// A box in the rectangle [left, right) × [top, bottom): top and left edges in topLeft, right and
// bottom edges (the last column and row inside the rectangle) in bottomRight. With a caption width
// the top edge leaves a gap from left + 6 to left + 12 + caption width.
void BevelBox(QPainter& painter, const QColor& topLeft, const QColor& bottomRight, int left,
              int top, int right, int bottom, int captionWidth, bool gap) {
    const int gapEnd = gap ? left + GapStart + BoxGapExtra + captionWidth : 0;
    VLine(painter, topLeft, left, top, bottom - 1);
    TopEdge(painter, topLeft, left, right - 1, top, gapEnd);
    VLine(painter, bottomRight, right - 1, top, bottom);
    HLine(painter, bottomRight, left, right - 1, bottom - 1);
}

// The outline of [left, right) × [top, bottom) in one colour, the top edge with a gap from
// left + 6 to left + 6 + caption width.
void OutlineRect(QPainter& painter, const QColor& colour, int left, int top, int right, int bottom,
                 int captionWidth, bool gap) {
    TopEdge(painter, colour, left, right, top, gap ? left + GapStart + captionWidth : 0);
    HLine(painter, colour, left, right, bottom - 1);
    VLine(painter, colour, left, top, bottom);
    VLine(painter, colour, right - 1, top, bottom);
}

} // namespace

TBeveles::TBeveles(QWidget* parent) : QWidget(parent) {}

void TBeveles::setCaption(const QString& caption) {
    if (caption == captionText) return;
    captionText = caption;
    update();
}

void TBeveles::setBorderWidth(std::uint8_t width) {
    if (width == border) return;
    border = width;
    update();
}

void TBeveles::setShape(TBevelShape shape) {
    if (shape == outline) return;
    outline = shape;
    update();
}

void TBeveles::setBevelStyle(TBevelStyle style) {
    if (style == bevel) return;
    bevel = style;
    update();
}

void TBeveles::paintEvent(QPaintEvent*) {
    if (outline == bsSpacer) return;
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor colour1 = bevel == bsLowered ? shadow : highlight;
    const QColor colour2 = bevel == bsLowered ? highlight : shadow;

    const QFontMetrics metrics(font());
    const bool gap = !captionText.isEmpty();
    const int captionWidth = gap ? metrics.horizontalAdvance(captionText) : 0;
    // Half the caption's line height, so that the top edge runs through the caption's middle.
    const int top = gap ? metrics.height() / 2 - 1 : 0;
    const int w = width();
    const int h = height();

    switch (outline) {
    case bsBox:
        BevelBox(painter, colour1, colour2, 0, top, w, h, captionWidth, gap);
        if (border > 0)
            BevelBox(painter, colour2, colour1, border, top + border, w + 1 - border,
                     h + 1 - border, captionWidth, gap);
        break;
    case bsFrame:
        OutlineRect(painter, colour1, 0, top, w - 1, h - 2, captionWidth, gap);
        OutlineRect(painter, colour2, 1, top + 1, w, h - 1, captionWidth, gap);
        if (border > 0)
            BevelBox(painter, colour2, colour1, 1 + border, top + border, w - border, h - border,
                     captionWidth, gap);
        break;
    case bsTopLine:
        HLine(painter, colour1, 0, w, 0);
        HLine(painter, colour2, 0, w, 1);
        break;
    case bsBottomLine:
        HLine(painter, colour1, 0, w, h - 2);
        HLine(painter, colour2, 0, w, h - 1);
        break;
    case bsLeftLine:
        VLine(painter, colour1, 0, 0, h);
        VLine(painter, colour2, 1, 0, h);
        break;
    case bsRightLine:
        VLine(painter, colour1, w - 2, 0, h);
        VLine(painter, colour2, w - 1, 0, h);
        break;
    case bsSpacer:
        break;
    }

    if (gap) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(CaptionLeft, 0, captionWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, captionText);
    }
}
