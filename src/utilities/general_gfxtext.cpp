/*
 * Draws text with one-pixel offset copies for shadow and outline effects, places an item inside an
 * area by an anchor index, and handles window-level work through Qt and the platform layer. That
 * work covers border hit testing for resizing, bringing a window to the front, and querying and
 * changing display modes. Every text routine ends in DrawWithCopies, which saves and restores the
 * painter, so callers keep their pen and clip. HandleBorderHitTest reads the shared ResizeBoxList
 * and evaluates each box's position and size expressions on every call. IsUserInputMessage sorts
 * numeric message codes into fixed ranges.
 */
#include "utilities/general_gfxtext.h"

#include "app/qvvars.h"
#include "platform/colour.h"
#include "platform/system.h"
#include "utilities/parseunit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// The int colour is reinterpreted as 32 bits for TColor. Callers pass a negative value to mean "no
// copy", so only non-negative colours reach this function.
QColor ColourOf(int colour) {
    return TColor(static_cast<std::uint32_t>(colour)).ToQColor();
}

// One run of text with its top-left corner at x, y in the given colour.
void DrawTextAt(QPainter& canvas, int x, int y, const QString& text, const QColor& colour) {
    canvas.setPen(colour);
    // y is the top of the text; adding the font's ascent turns it into the baseline that drawText
    // expects.
    canvas.drawText(QPoint(x, y + QFontMetrics(canvas.font()).ascent()), text);
}

// The shifted copies and the text in its own colour; clip, when given, bounds every copy (an
// empty clip draws nothing).
void DrawWithCopies(QPainter& canvas, int x, int y, const QString& text, int colourLeft,
                    int colourRight, int colourAbove, int colourBelow,
                    const std::optional<QRect>& clip) {
    // save and restore keep the caller's pen, background mode and clip. The main text uses the pen
    // colour in force on entry.
    canvas.save();
    const QColor fontColour = canvas.pen().color();
    canvas.setBackgroundMode(Qt::TransparentMode);
    // A given clip is intersected with any clip already set, so it can only narrow the drawing
    // area.
    if (clip) canvas.setClipRect(*clip, canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Copies are drawn right, left, below, then above, and the text itself last so it sits on top.
    // A negative colour skips its copy.
    if (colourRight >= 0) DrawTextAt(canvas, x + 1, y, text, ColourOf(colourRight));
    if (colourLeft >= 0) DrawTextAt(canvas, x - 1, y, text, ColourOf(colourLeft));
    if (colourBelow >= 0) DrawTextAt(canvas, x, y + 1, text, ColourOf(colourBelow));
    if (colourAbove >= 0) DrawTextAt(canvas, x, y - 1, text, ColourOf(colourAbove));
    DrawTextAt(canvas, x, y, text, fontColour);
    canvas.restore();
}

void DrawOutlined(QPainter& canvas, int x, int y, const QString& text, bool outline, int colour,
                  const std::optional<QRect>& clip) {
    // Without an outline, all four colours are −1, so only the text itself is drawn.
    const int c = outline ? colour : -1;
    DrawWithCopies(canvas, x, y, text, c, c, c, c, clip);
}

} // namespace

void DrawShadowedText(QPainter& canvas, int x, int y, const QString& text, int colourLeft,
                      int colourRight, int colourAbove, int colourBelow) {
    DrawWithCopies(canvas, x, y, text, colourLeft, colourRight, colourAbove, colourBelow,
                   std::nullopt);
}

void DrawShadowedTextClipped(QPainter& canvas, int x, int y, int width, const QString& text,
                             int colourLeft, int colourRight, int colourAbove, int colourBelow) {
    // This clip starts at the painter's origin, not at x, and is 200 pixels high. A negative width
    // becomes an empty clip, which draws nothing.
    DrawWithCopies(canvas, x, y, text, colourLeft, colourRight, colourAbove, colourBelow,
                   QRect(0, 0, std::max(width, 0), 200));
}

void DrawOutlinedText(QPainter& canvas, int x, int y, const QString& text, bool outline,
                      int outlineColour) {
    DrawOutlined(canvas, x, y, text, outline, outlineColour, std::nullopt);
}

void DrawBlackOutlinedText(QPainter& canvas, int x, int y, const QString& text, bool outline) {
    // Outline colour 0 is passed on to ColourOf like any other colour.
    DrawOutlinedText(canvas, x, y, text, outline, 0);
}

void DrawTextInWidth(QPainter& canvas, int x, int y, const QString& text, bool outline,
                     int outlineColour, int width) {
    // Here the clip starts at x, so width counts from the text's own left edge. The height of
    // 32767 keeps the vertical bound far away.
    DrawOutlined(canvas, x, y, text, outline, outlineColour,
                 QRect(x, 0, std::max(width, 0), 32767));
}

void GetAnchoredPosition(int itemWidth, int itemHeight, int areaWidth, int areaHeight, int& x,
                         int& y, int anchor, int margin) {
    // Anchors outside 0..8 leave x and y unchanged.
    if (anchor < 0 || anchor > 8) return;
    // anchor / 3 picks the column and anchor % 3 the row. Anchor 5 centres horizontally (5 / 3 =
    // 1) and puts the item at the bottom (5 % 3 = 2); the margin is not applied when centring.
    switch (anchor / 3) {
    case 0:
        x = margin;
        break;
    case 1:
        x = (areaWidth - itemWidth) / 2;
        break;
    default:
        x = areaWidth - itemWidth - margin;
        break;
    }
    switch (anchor % 3) {
    case 0:
        y = margin;
        break;
    case 1:
        y = (areaHeight - itemHeight) / 2;
        break;
    default:
        y = areaHeight - itemHeight - margin;
        break;
    }
}

int HandleBorderHitTest(const QWidget* form, QPoint point, int result, bool useResizeBoxes,
                        bool noVerticalSizing) {
    // Only a client-area result for a form that is neither minimised nor maximised is changed; any
    // other result passes straight through.
    if (form == nullptr || result != HTCLIENT || form->isMinimized() || form->isMaximized())
        return result;
    constexpr int Border = 6;
    // Windows use their frame geometry and child widgets their rectangle in global coordinates, so
    // point must be global.
    const QRect frame =
        form->isWindow() ? form->frameGeometry() : QRect(form->mapToGlobal(QPoint()), form->size());
    const int left = frame.x(), top = frame.y(), width = frame.width(), height = frame.height();
    const int x = point.x(), y = point.y();

    // The left and top bands are 4 pixels deep; the right and bottom bands are 5 pixels (x > left
    // + width − 6). Later assignments win, so a corner code overrides the edge codes.
    const bool atLeft = x < left + Border - 2;
    const bool atRight = x > left + width - Border;
    const bool atTop = y < top + Border - 2;
    const bool atBottom = y > top + height - Border;
    if (atRight) result = HTRIGHT;
    if (atBottom) result = HTBOTTOM;
    if (atLeft) result = HTLEFT;
    if (atTop) result = HTTOP;
    if (atRight && atBottom) result = HTBOTTOMRIGHT;
    if (atLeft && atBottom) result = HTBOTTOMLEFT;
    if (atRight && atTop) result = HTTOPRIGHT;
    if (atLeft && atTop) result = HTTOPLEFT;

    if (useResizeBoxes) {
        // Resize boxes that belong to this form override the border result, and a later box
        // overrides an earlier one. Each box's position is taken relative to the frame's top-left
        // corner.
        for (const TResizeBoxClass* box : ResizeBoxList) {
            if (box == nullptr || box->Owner.data() != form) continue;
            const int boxLeft = left + EvalIntExpression(box->X);
            const int boxTop = top + EvalIntExpression(box->Y);
            if (x >= boxLeft && x < boxLeft + EvalIntExpression(box->Width) && y >= boxTop &&
                y < boxTop + EvalIntExpression(box->Height))
                result = box->HitCode;
        }
    }

    // Only the plain top and bottom codes turn back into client; the corner codes keep vertical
    // sizing.
    if (noVerticalSizing && (result == HTTOP || result == HTBOTTOM)) result = HTCLIENT;
    return result;
}

bool ForceForegroundWindow(QWidget* window) {
    if (window == nullptr) return false;
    // A minimised window is first taken out of the minimised state and shown, and only then
    // raised.
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    if (window->isActiveWindow()) return true;

    window->raise();
    window->activateWindow();
    if (!window->isActiveWindow()) {
        // Some window managers only hand the focus to a window that is newly mapped.
        window->hide();
        window->showMinimized();
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
    return window->isActiveWindow();
}

void HideTaskbar() {}

void ShowTaskbar() {}

bool SetMinimizeAnimation(bool) {
    return false;
}

void GetDisplayMode(TDisplayModeRecord& mode, int displayNumber) {
    platform::DisplayMode current;
    // A failed query leaves mode untouched.
    if (!platform::GetCurrentDisplayMode(displayNumber, &current)) return;
    mode.Width = current.width;
    mode.Height = current.height;
    mode.BitsPerPixel = current.bitsPerPixel;
    mode.RefreshRate = current.refreshRate;
    mode.DisplayNumber = displayNumber;
}

void SetDisplayMode(int width, int height, int bitsPerPixel, int refreshRate, bool interlaced,
                    bool keep, const QString& displayNumber) {
    // An empty display number means display 1; toInt gives 0 for text that is not a number.
    const int number = displayNumber.isEmpty() ? 1 : displayNumber.toInt();
    const platform::DisplayMode mode{width, height, bitsPerPixel, refreshRate};
    // The forms are realigned after a change; a refused change leaves them where they are.
    platform::ChangeDisplayMode(number, mode, interlaced, keep);
}

bool IsUserInputMessage(UINT msg) {
    struct Range {
        UINT first, last;
    };
    // Ranges are inclusive at both ends; a message in any of them counts as user input.
    static constexpr Range UserInput[] = {
        {6, 8},     // WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS
        {33, 33},   // WM_MOUSEACTIVATE
        {50, 51},   // WM_SETHOTKEY, WM_GETHOTKEY
        {132, 132}, // WM_NCHITTEST
        {160, 169}, // non-client mouse messages
        {256, 263}, // keyboard messages
        {273, 274}, // WM_COMMAND, WM_SYSCOMMAND
        {278, 279}, // WM_INITMENU, WM_INITMENUPOPUP
        {287, 288}, // WM_MENUSELECT, WM_MENUCHAR
        {512, 522}, // client mouse messages, the wheel included
        {533, 533}, // WM_CAPTURECHANGED
        {786, 786}, // WM_HOTKEY
    };
    for (const Range& range : UserInput)
        if (msg >= range.first && msg <= range.last) return true;
    return false;
}
