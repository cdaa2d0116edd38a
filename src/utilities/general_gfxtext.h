#pragma once
// Text drawing with shadows and outlines, placement by anchors, and the window helpers of the
// skinned windows: the border hit test, bringing a window to the front, the taskbar, the minimise
// animation, display modes and the test for user-input messages. GUI thread only.

#include "platform/wintypes.h"

#include <QPoint>
#include <QString>

class QPainter;
class QWidget;

// One display mode.
struct TDisplayModeRecord {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RefreshRate = 0; // hertz
    int DisplayNumber = 0;
};

// --- Text on a canvas ---
//
// The text's top-left corner is at x, y. The canvas brings the font and the font's colour (its
// pen colour); the background stays transparent, and the canvas's pen, clipping and background
// mode are as before when a routine returns. Colours are 0x00BBGGRR values; a negative colour
// draws no copy.

// Up to four copies of the text one pixel away, in the order right (x + 1), left (x - 1), below
// (y + 1), above (y - 1), each in its colour; then the text itself at x, y in the font's colour.
void DrawShadowedText(QPainter& canvas, int x, int y, const QString& text, int colourLeft,
                      int colourRight, int colourAbove, int colourBelow);

// As DrawShadowedText, with every copy clipped to the rectangle 0, 0 to width, 200.
void DrawShadowedTextClipped(QPainter& canvas, int x, int y, int width, const QString& text,
                             int colourLeft, int colourRight, int colourAbove, int colourBelow);

// With outline set, the four shifted copies (right, left, below, above) in the outline colour
// and then the text in the font's colour; without it only the text.
void DrawOutlinedText(QPainter& canvas, int x, int y, const QString& text, bool outline,
                      int outlineColour);

// DrawOutlinedText with a black outline.
void DrawBlackOutlinedText(QPainter& canvas, int x, int y, const QString& text, bool outline);

// As DrawOutlinedText, with every copy clipped to the band from x to x + width (0 to 32767 down).
void DrawTextInWidth(QPainter& canvas, int x, int y, const QString& text, bool outline,
                     int outlineColour, int width);

// --- Placement ---

// The position of an item inside an area by anchor 0..8: anchor / 3 picks left, centre or right,
// anchor % 3 top, middle or bottom. Left and top are at margin, right and bottom margin away from
// the area's far edge; centring halves the difference truncating toward zero and ignores the
// margin. An anchor outside 0..8 leaves x and y unchanged.
void GetAnchoredPosition(int itemWidth, int itemHeight, int areaWidth, int areaHeight, int& x,
                         int& y, int anchor, int margin);

// --- Windows ---

// The hit-test result of a borderless skinned window (form) for a point in screen coordinates,
// given the result of the default handling. Only a client-area result of a window that is
// neither minimised nor maximised changes: points within 4 pixels of the left or top edge or
// 6 pixels of the right or bottom edge size the window by that edge or corner (HTLEFT ...
// HTBOTTOMRIGHT, wintypes.h); with useResizeBoxes the skin's resize boxes of this form are tried
// next in list order, the last one holding the point winning; with noVerticalSizing a top or
// bottom result becomes HTCLIENT (corners stay).
int HandleBorderHitTest(const QWidget* form, QPoint point, int result, bool useResizeBoxes,
                        bool noVerticalSizing);

// Restores the window when it is minimised and brings it to the front and activates it, trying
// harder (hide, minimise, show) when the first attempt leaves it inactive. True when the window
// is the active window afterwards; the window system may grant activation later, in which case
// the result is false although the window comes to the front.
bool ForceForegroundWindow(QWidget* window);

// This desktop has no taskbar window of the program's to hide: both do nothing.
void HideTaskbar();
void ShowTaskbar();

// The desktop's minimise animation cannot be switched from here: nothing changes and the result
// is false, the setting a failed query of the animation gives.
bool SetMinimizeAnimation(bool on);

// Reads the current mode of display number (1 is the primary screen; the others follow in the
// desktop's screen order) into mode and stores the number there. A number without a screen
// leaves mode as it was.
void GetDisplayMode(TDisplayModeRecord& mode, int displayNumber);

// Asks for the mode on display displayNumber ("1" when empty), with interlace when asked, stored
// as the display's setting with keep. The desktop's compositor owns the display modes here, so
// the request is refused and nothing changes.
void SetDisplayMode(int width, int height, int bitsPerPixel, int refreshRate, bool interlaced,
                    bool keep, const QString& displayNumber);

// True for the window-message numbers that user input causes (activation, focus, hot keys,
// hit tests, non-client and client mouse messages, keyboard, commands, menus, capture changes).
bool IsUserInputMessage(UINT msg);
