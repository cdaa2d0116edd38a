// Shadowed and outlined text drawn onto images, anchors, the border hit test of skinned windows,
// bringing windows to the front, display modes and the user-input message test.

#include "utilities/general_gfxtext.h"

#include "app/qvvars.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// --- Text ---

constexpr int ImageWidth = 120;
// Every drawing in these tests starts at (10, 8), and the clipping tests measure columns 20 and
// 22, so all of it has to fit inside this canvas.
constexpr int ImageHeight = 40;
// White differs from every shadow and outline colour below, so counting FontColour pixels counts
// only the text itself, never a copy.
const QRgb FontColour = qRgb(255, 255, 255);
const QString Sample = QStringLiteral("Hx");

// Colours as 0x00BBGGRR values and the pixels they give.
constexpr int Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, Yellow = 0x00FFFF, Black = 0;
// Passing None for a direction draws no copy for it; Plain passes None for all four and gets
// nothing but the text.
constexpr int None = -1;
// The 0x00BBGGRR values above reach the image as these RGB triples; for example Blue, 0xFF0000,
// must show up as qRgb(0, 0, 255). These values are opaque, so BlackPixel differs from the
// transparent qRgba(0, 0, 0, 0).
const QRgb RedPixel = qRgb(255, 0, 0), GreenPixel = qRgb(0, 255, 0), BluePixel = qRgb(0, 0, 255),
           YellowPixel = qRgb(255, 255, 0), BlackPixel = qRgb(0, 0, 0);

// Antialiasing is off so every glyph pixel is exactly the pen colour; blended edge pixels would
// slip past the exact-colour counts and neighbour checks. A pixel size keeps the glyphs the same
// on any screen resolution.
QFont SampleFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Paints onto a transparent image with the sample font in FontColour. The canvas asks for an
// opaque red background, which the routines must not paint.
QImage Paint(const std::function<void(QPainter&)>& draw) {
    // An ARGB32 image filled with transparent pixels lets a test tell untouched pixels, which
    // compare equal to qRgba(0, 0, 0, 0), from anything a routine painted.
    QImage image(ImageWidth, ImageHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.setFont(SampleFont());
    canvas.setPen(QColor(FontColour));
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setBackground(QColor(Qt::red));
    draw(canvas);
    // After the routine returns, the painter must still have the caller's pen, background mode and
    // no clip region. A routine that swaps the pen to draw a copy, or clips to a width, has to put
    // it back.
    EXPECT_EQ(canvas.pen().color().rgb(), FontColour) << "font colour restored";
    EXPECT_EQ(canvas.backgroundMode(), Qt::OpaqueMode);
    EXPECT_FALSE(canvas.hasClipping());
    return image;
}

// Coordinates outside the image count as a mismatch instead of being passed to QImage::pixel, so
// neighbour checks can look one step past any edge.
bool Is(const QImage& image, int x, int y, QRgb colour) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           image.pixel(x, y) == colour;
}

// Only exact matches are counted, alpha included.
int Count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

// Every pixel of colour lies one step (dx, dy) away from ink of the plain text.
bool IsShiftedCopy(const QImage& drawn, const QImage& plain, QRgb colour, int dx, int dy) {
    // The check looks back by the offset. With dx = -1, a shadow pixel at column 30 needs plain
    // ink at column 31.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) == colour && !Is(plain, x - dx, y - dy, FontColour)) return false;
    return true;
}

// The reference image is painted once and kept in a function-local static. It uses the same
// position (10, 8) and sample as every other drawing, so tests can compare images pixel by pixel.
const QImage& Plain() {
    static const QImage plain =
        Paint([](QPainter& c) { DrawShadowedText(c, 10, 8, Sample, None, None, None, None); });
    return plain;
}

TEST(DrawShadowedText, WithoutColoursDrawsOnlyTheTextAtItsTopLeftCorner) {
    const QImage& plain = Plain();
    // More than 20 ink pixels make sure the font really rendered; the tests after this one would
    // pass trivially on an empty image.
    ASSERT_GT(Count(plain, FontColour), 20);
    // Both values start past the last row and column, so the first ink pixel found lowers them to
    // real coordinates.
    int top = ImageHeight, left = ImageWidth;
    for (int y = 0; y < ImageHeight; ++y)
        for (int x = 0; x < ImageWidth; ++x)
            if (plain.pixel(x, y) == FontColour) top = std::min(top, y), left = std::min(left, x);
    EXPECT_GE(top, 8) << "y is the top of the text, not its baseline";
    EXPECT_LT(top, 8 + 10);
    EXPECT_GE(left, 10);
    // Text pixels plus fully transparent pixels add up to the whole image, so the opaque red
    // background set by Paint was never filled in.
    EXPECT_EQ(Count(plain, FontColour) + Count(plain, qRgba(0, 0, 0, 0)), ImageWidth * ImageHeight)
        << "nothing but the text, on a transparent background";
}

// The four colour fields go, in this order, to the left, right, above and below arguments. shadow
// is the pixel expected from the one colour set, and (dx, dy) is where that copy should lie
// relative to the text.
struct ShadowCase {
    const char* label;
    int left, right, above, below;
    QRgb shadow;
    int dx, dy;
};

// Lets gtest print a case by its label instead of a byte dump.
void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << c.label;
}

class ShadowCopies : public ::testing::TestWithParam<ShadowCase> {};

// The three checks together show that the copy exists, that it is the text moved by exactly one
// step, and that no copy pixel is left where the text itself has ink.
TEST_P(ShadowCopies, EachColourDrawsACopyOnePixelAwayUnderTheText) {
    const ShadowCase& c = GetParam();
    const QImage drawn = Paint([&](QPainter& p) {
        DrawShadowedText(p, 10, 8, Sample, c.left, c.right, c.above, c.below);
    });
    EXPECT_GT(Count(drawn, c.shadow), 3);
    EXPECT_TRUE(IsShiftedCopy(drawn, Plain(), c.shadow, c.dx, c.dy));
    EXPECT_EQ(Count(drawn, FontColour), Count(Plain(), FontColour)) << "the text lies on top";
}

// The name generator turns each label into the test name, so a failure reads, for example,
// Directions/ShadowCopies…/left.
INSTANTIATE_TEST_SUITE_P(
    Directions, ShadowCopies,
    ::testing::Values(ShadowCase{"left", Red, None, None, None, RedPixel, -1, 0},
                      ShadowCase{"right", None, Green, None, None, GreenPixel, 1, 0},
                      ShadowCase{"above", None, None, Blue, None, BluePixel, 0, -1},
                      ShadowCase{"below", None, None, None, Yellow, YellowPixel, 0, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DrawShadowedText, LaterCopiesCoverEarlierOnes) {
    // Order: right, left, below, above. Where the right and the above copy overlap, above wins.
    const QImage drawn =
        Paint([](QPainter& c) { DrawShadowedText(c, 10, 8, Sample, Red, Green, Blue, Yellow); });
    // Scans every non-ink pixel that has ink directly below it. The above copy covers all of them,
    // while the left, right and below copies reach only some. Blue everywhere therefore shows the
    // above copy is painted after the other three.
    for (int y = 0; y < ImageHeight; ++y)
        for (int x = 0; x < ImageWidth; ++x)
            if (Is(Plain(), x, y + 1, FontColour) && !Is(Plain(), x, y, FontColour)) {
                EXPECT_EQ(drawn.pixel(x, y), BluePixel) << x << "," << y;
            }
}

// With the flag false, the whole image must equal Plain exactly. With it true, the text pixels are
// unchanged and only green is added.
TEST(DrawOutlinedText, OutlineSurroundsTheTextOnlyWhenAsked) {
    const QImage outlined =
        Paint([](QPainter& c) { DrawOutlinedText(c, 10, 8, Sample, true, Green); });
    const QImage bare =
        Paint([](QPainter& c) { DrawOutlinedText(c, 10, 8, Sample, false, Green); });
    EXPECT_EQ(bare, Plain());
    EXPECT_NE(outlined, Plain());
    EXPECT_EQ(Count(outlined, FontColour), Count(Plain(), FontColour));
    ASSERT_GT(Count(outlined, GreenPixel), 10);
    // Every green pixel touches ink through one of its four sides, so the outline is one pixel
    // wide and never has a pixel that touches ink only diagonally.
    for (int y = 0; y < ImageHeight; ++y)
        for (int x = 0; x < ImageWidth; ++x)
            if (outlined.pixel(x, y) == GreenPixel) {
                EXPECT_TRUE(Is(Plain(), x - 1, y, FontColour) ||
                            Is(Plain(), x + 1, y, FontColour) ||
                            Is(Plain(), x, y - 1, FontColour) || Is(Plain(), x, y + 1, FontColour))
                    << x << "," << y;
            }
}

// The black outline must have as many pixels as the green outline of the same text, so only the
// colour differs. The count works because BlackPixel is opaque and so never matches a transparent
// pixel.
TEST(DrawBlackOutlinedText, OutlineIsBlack) {
    const QImage drawn = Paint([](QPainter& c) { DrawBlackOutlinedText(c, 10, 8, Sample, true); });
    const QImage green =
        Paint([](QPainter& c) { DrawOutlinedText(c, 10, 8, Sample, true, Green); });
    EXPECT_EQ(Count(drawn, BlackPixel), Count(green, GreenPixel));
    EXPECT_GT(Count(drawn, BlackPixel), 10);
}

// Any pixel with non-zero alpha counts as ink here, whatever its colour.
bool InkRightOf(const QImage& image, int column) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = column; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}

TEST(DrawShadowedTextClipped, CopiesStopAtTheWidth) {
    const QImage full =
        Paint([](QPainter& c) { DrawShadowedText(c, 10, 8, Sample, Red, Red, Red, Red); });
    // Makes sure the unclipped drawing reaches past column 20; otherwise the clipped check could
    // not fail.
    ASSERT_TRUE(InkRightOf(full, 20));
    const QImage clipped = Paint(
        [](QPainter& c) { DrawShadowedTextClipped(c, 10, 8, 20, Sample, Red, Red, Red, Red); });
    EXPECT_FALSE(InkRightOf(clipped, 20));
    for (int y = 0; y < ImageHeight; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(clipped.pixel(x, y), full.pixel(x, y));
    const QImage none = Paint(
        [](QPainter& c) { DrawShadowedTextClipped(c, 10, 8, 0, Sample, Red, Red, Red, Red); });
    // A width of zero leaves every pixel transparent: neither the copies nor the text get drawn.
    EXPECT_EQ(Count(none, qRgba(0, 0, 0, 0)), ImageWidth * ImageHeight);
}

TEST(DrawTextInWidth, CopiesStayInTheBandFromXToXPlusWidth) {
    const QImage full = Paint([](QPainter& c) { DrawOutlinedText(c, 10, 8, Sample, true, Red); });
    // The outline must reach past column 22, which is the right end of the band below.
    ASSERT_TRUE(InkRightOf(full, 22));
    const QImage band =
        Paint([](QPainter& c) { DrawTextInWidth(c, 10, 8, Sample, true, Red, 12); });
    for (int y = 0; y < ImageHeight; ++y)
        for (int x = 0; x < ImageWidth; ++x)
            EXPECT_EQ(band.pixel(x, y), x >= 10 && x < 22 ? full.pixel(x, y) : qRgba(0, 0, 0, 0))
                << x << "," << y;
    // At least some text survives the band, so an image cut away entirely would fail.
    EXPECT_GT(Count(band, FontColour), 0);
}

TEST(DrawTextInWidth, KeepsTheCallersClipping) {
    // The caller clips to columns 0..14, while the requested band would reach column 60. No ink at
    // column 15 or beyond shows the routine narrows the caller's clip instead of replacing it.
    // Clipping is switched off again before Paint checks hasClipping.
    const QImage drawn = Paint([](QPainter& c) {
        c.setClipRect(QRect(0, 0, 15, ImageHeight));
        DrawTextInWidth(c, 10, 8, Sample, true, Red, 50);
        c.setClipping(false);
    });
    EXPECT_FALSE(InkRightOf(drawn, 15));
}

// --- Anchors ---

struct AnchorCase {
    // The first six fields are the arguments; x and y are the position expected back in the
    // by-reference pair.
    int itemWidth, itemHeight, areaWidth, areaHeight, anchor, margin;
    int x, y;
};

TEST(GetAnchoredPosition, PlacesByAnchor) {
    // The 640 x 480 rows show that anchor / 3 picks the column (margin, centre, right edge less
    // margin) and anchor % 3 picks the row. For example, anchor 4 gives (640 - 40) / 2 = 300 and
    // (480 - 20) / 2 = 230. Centring rounds toward zero, so (51 - 100) / 2 = -24 and (640 - 41) /
    // 2 = 299, and it ignores the margin. Items larger than the area go negative: 640 - 700 = -60.
    // Anchors -1 and 9 are out of range.
    const AnchorCase cases[] = {
        {40, 20, 640, 480, 0, 5, 5, 5},      {40, 20, 640, 480, 1, 5, 5, 230},
        {40, 20, 640, 480, 2, 5, 5, 455},    {40, 20, 640, 480, 3, 5, 300, 5},
        {40, 20, 640, 480, 4, 5, 300, 230},  {40, 20, 640, 480, 5, 5, 300, 455},
        {40, 20, 640, 480, 6, 5, 595, 5},    {40, 20, 640, 480, 7, 5, 595, 230},
        {40, 20, 640, 480, 8, 5, 595, 455},  {100, 100, 51, 51, 4, 0, -24, -24},
        {41, 21, 640, 480, 4, 9, 299, 229},  {700, 10, 640, 480, 8, 0, -60, 470},
        {10, 10, 100, 100, -1, 5, 111, 222}, {10, 10, 100, 100, 9, 5, 111, 222},
    };
    for (const AnchorCase& c : cases) {
        // Both coordinates start at 111, 222 so the out-of-range anchors can show that the
        // function leaves them untouched.
        int x = 111, y = 222;
        GetAnchoredPosition(c.itemWidth, c.itemHeight, c.areaWidth, c.areaHeight, x, y, c.anchor,
                            c.margin);
        EXPECT_EQ(x, c.x) << "anchor " << c.anchor << " item " << c.itemWidth;
        EXPECT_EQ(y, c.y) << "anchor " << c.anchor << " item " << c.itemHeight;
    }
}

// --- Border hit test ---

// A shown borderless window at 100, 100, 200 x 150.
class BorderHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A frameless window has a frame geometry equal to its geometry, which the assertion
        // checks. Every offset below relies on the window's corner being at (100, 100).
        form.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        form.setGeometry(100, 100, 200, 150);
        form.show();
        ASSERT_EQ(form.frameGeometry(), QRect(100, 100, 200, 150));
    }
    // Turns an offset from the window's corner into a global point. result is the hit-test answer
    // to adjust. The false argument keeps resize boxes out of the test.
    int At(int dx, int dy, bool noVerticalSizing = false, int result = HTCLIENT) {
        return HandleBorderHitTest(&form, QPoint(100 + dx, 100 + dy), result, false,
                                   noVerticalSizing);
    }
    QWidget form;
};

// plain is the expected result with vertical sizing allowed, and noVertical the result with it
// forbidden.
struct HitCase {
    int dx, dy; // from the window's top-left corner
    int plain, noVertical;
};

TEST_F(BorderHitTest, EdgesAndCornersSizeTheWindow) {
    // Left and top zones are 4 pixels deep (0..3), right and bottom ones 6 (width - 5 ...).
    const HitCase cases[] = {
        {100, 75, HTCLIENT, HTCLIENT},
        {3, 75, HTLEFT, HTLEFT},
        {4, 75, HTCLIENT, HTCLIENT},
        {5, 75, HTCLIENT, HTCLIENT},
        {195, 75, HTRIGHT, HTRIGHT},
        {194, 75, HTCLIENT, HTCLIENT},
        {199, 75, HTRIGHT, HTRIGHT},
        {100, 3, HTTOP, HTCLIENT},
        {100, 4, HTCLIENT, HTCLIENT},
        {100, 145, HTBOTTOM, HTCLIENT},
        {100, 144, HTCLIENT, HTCLIENT},
        {0, 0, HTTOPLEFT, HTTOPLEFT},
        {199, 0, HTTOPRIGHT, HTTOPRIGHT},
        {0, 149, HTBOTTOMLEFT, HTBOTTOMLEFT},
        {199, 149, HTBOTTOMRIGHT, HTBOTTOMRIGHT},
        {3, 146, HTBOTTOMLEFT, HTBOTTOMLEFT},
    };
    // Forbidding vertical sizing turns only the pure top and bottom zones into HTCLIENT; the four
    // corners keep their corner codes.
    for (const HitCase& c : cases) {
        EXPECT_EQ(At(c.dx, c.dy), c.plain) << c.dx << "," << c.dy;
        EXPECT_EQ(At(c.dx, c.dy, true), c.noVertical) << c.dx << "," << c.dy << " no vertical";
    }
}

TEST_F(BorderHitTest, OnlyAClientResultOfANormalWindowChanges) {
    constexpr int Caption = 2;
    // A result that is not HTCLIENT comes back as it was passed, even on a corner.
    EXPECT_EQ(At(0, 0, false, Caption), Caption);
    EXPECT_EQ(At(100, 75, true, HTTOP), HTTOP) << "the no-vertical rule needs a client result";
    // A maximised or a minimised window gets HTCLIENT even at its frame's top-left corner, which
    // on a normal window would resize it.
    form.showMaximized();
    EXPECT_EQ(HandleBorderHitTest(&form, form.frameGeometry().topLeft(), HTCLIENT, false, false),
              HTCLIENT);
    form.showMinimized();
    EXPECT_EQ(HandleBorderHitTest(&form, form.frameGeometry().topLeft(), HTCLIENT, false, false),
              HTCLIENT);
}

class ResizeBoxHitTest : public BorderHitTest {
protected:
    // The boxes live in the global ResizeBoxList, so clearing it stops them from reaching other
    // tests.
    void TearDown() override { ResizeBoxList.Clear(); }
    // Position and size are expression strings measured from the form's top-left corner. The owner
    // is the widget whose hit tests the box takes part in.
    void AddBox(const char* x, const char* width, const char* y, const char* height, int code,
                QWidget* owner) {
        ResizeBoxList.Add(std::make_unique<TResizeBoxClass>(x, width, y, height, code, owner));
    }
    int WithBoxes(int dx, int dy, bool noVerticalSizing = false) {
        return HandleBorderHitTest(&form, QPoint(100 + dx, 100 + dy), HTCLIENT, true,
                                   noVerticalSizing);
    }
};

TEST_F(ResizeBoxHitTest, ThePointInsideTheLastBoxOfThisFormWins) {
    QWidget other;
    AddBox("20", "30", "20", "30", HTBOTTOMRIGHT, &form);
    AddBox("40", "20", "40", "20", HTLEFT, &form);
    AddBox("0", "200", "0", "150", HTTOPRIGHT, &other);
    // "100-90" and "5+5" both evaluate to 10, so this box covers columns 10..19 and rows 70..79.
    AddBox("100-90", "5+5", "70", "10", HTTOPLEFT, &form);
    AddBox("0", "200", "100", "10", HTBOTTOM, &form);

    // Boxes in use: (20..49, 20..49) HTBOTTOMRIGHT, (40..59, 40..59) HTLEFT, (10..19, 70..79)
    // HTTOPLEFT and (0..199, 100..109) HTBOTTOM. The whole-window HTTOPRIGHT box belongs to
    // another widget. At (3, 75) no box applies, so the 4-pixel left edge gives HTLEFT.
    const HitCase cases[] = {
        {20, 20, HTBOTTOMRIGHT, HTBOTTOMRIGHT}, // boxes include their left and top edge
        {49, 39, HTBOTTOMRIGHT, HTBOTTOMRIGHT},
        {50, 20, HTCLIENT, HTCLIENT}, // and exclude their right edge
        {20, 50, HTCLIENT, HTCLIENT},
        {45, 45, HTLEFT, HTLEFT}, // the later of two boxes
        {59, 59, HTLEFT, HTLEFT},
        {15, 75, HTTOPLEFT, HTTOPLEFT}, // expressions are evaluated
        {3, 75, HTLEFT, HTLEFT},        // the edge where no box lies
        {100, 105, HTBOTTOM, HTCLIENT}, // no vertical sizing applies to boxes too
        {120, 5, HTCLIENT, HTCLIENT},   // another window's box does not count
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(WithBoxes(c.dx, c.dy), c.plain) << c.dx << "," << c.dy;
        EXPECT_EQ(WithBoxes(c.dx, c.dy, true), c.noVertical) << c.dx << "," << c.dy;
    }
    // With the box flag false, the point covered by two boxes falls back to the plain edge test.
    EXPECT_EQ(At(45, 45), HTCLIENT) << "boxes only count when asked";
}

TEST_F(ResizeBoxHitTest, ABoxOverridesTheEdgeAndABoxOfADestroyedWindowIsSkipped) {
    // The whole-window box stays in the list after its owner is deleted. HTCLIENT at (100, 75)
    // shows it is no longer matched.
    auto gone = std::make_unique<QWidget>();
    AddBox("0", "200", "0", "150", HTTOPRIGHT, gone.get());
    gone.reset();
    AddBox("0", "10", "70", "10", HTTOPLEFT, &form);
    // (2, 75) lies in the left edge zone, yet the form's box there turns the answer into
    // HTTOPLEFT.
    EXPECT_EQ(WithBoxes(2, 75), HTTOPLEFT);
    EXPECT_EQ(WithBoxes(100, 75), HTCLIENT);
}

// --- Foreground ---

TEST(ForceForegroundWindow, RestoresAMinimisedWindow) {
    QWidget window;
    window.setGeometry(50, 50, 120, 80);
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    // The window must come back from minimised and be visible.
    ForceForegroundWindow(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(ForceForegroundWindow, AnswersWhetherTheWindowIsActiveAfterwards) {
    QWidget window;
    window.show();
    // The test compares the answer with the window's actual active state rather than requiring
    // true, since activation is up to the windowing system. A null window gives false.
    EXPECT_EQ(ForceForegroundWindow(&window), window.isActiveWindow());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

// --- Display modes ---

TEST(GetDisplayMode, ReadsThePrimaryScreenAndKeepsTheRecordForAMissingDisplay) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    TDisplayModeRecord mode;
    // Display number 1 reads the primary screen, and the record keeps the number it was asked for.
    GetDisplayMode(mode, 1);
    // The expected size is in device pixels, that is the logical screen size times the device
    // pixel ratio.
    const QSize size = primary->size() * primary->devicePixelRatio();
    EXPECT_EQ(mode.Width, size.width());
    EXPECT_EQ(mode.Height, size.height());
    EXPECT_EQ(mode.BitsPerPixel, primary->depth());
    EXPECT_EQ(mode.DisplayNumber, 1);

    // The first field is Width and the fifth DisplayNumber, as the checks below show. Both a
    // number one past the screen count and zero must leave all of the preset values alone.
    TDisplayModeRecord untouched{1, 2, 3, 4, 5};
    GetDisplayMode(untouched, QGuiApplication::screens().size() + 1);
    GetDisplayMode(untouched, 0);
    EXPECT_EQ(untouched.Width, 1);
    EXPECT_EQ(untouched.DisplayNumber, 5);
}

TEST(SetDisplayMode, IsRefusedAndChangesNothing) {
    TDisplayModeRecord before, after;
    GetDisplayMode(before, 1);
    // Both flag combinations, with an empty and a non-empty string, are tried. The mode read
    // afterwards still has the same width and height.
    SetDisplayMode(320, 200, 8, 70, true, true, QString());
    SetDisplayMode(320, 200, 8, 70, false, false, QStringLiteral("x"));
    GetDisplayMode(after, 1);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
}

// --- Shell objects that do not exist here ---

TEST(SetMinimizeAnimation, AnswersAsAFailedQueryDoes) {
    // HideTaskbar and ShowTaskbar only have to return. SetMinimizeAnimation answers false whether
    // it is asked to enable or to disable.
    HideTaskbar();
    ShowTaskbar();
    EXPECT_FALSE(SetMinimizeAnimation(true));
    EXPECT_FALSE(SetMinimizeAnimation(false));
}

// --- User input ---

TEST(IsUserInputMessage, TrueInsideEachRangeFalseJustOutside) {
    struct Range {
        // Both ends of a range are inclusive.
        UINT first, last;
    };
    // Each range is checked at both ends and one step outside each end.
    const Range ranges[] = {{6, 8},     {33, 33},   {50, 51},   {132, 132}, {160, 169}, {256, 263},
                            {273, 274}, {278, 279}, {287, 288}, {512, 522}, {533, 533}, {786, 786}};
    for (const Range& r : ranges) {
        EXPECT_TRUE(IsUserInputMessage(r.first)) << r.first;
        EXPECT_TRUE(IsUserInputMessage(r.last)) << r.last;
        EXPECT_FALSE(IsUserInputMessage(r.first - 1)) << r.first - 1;
        EXPECT_FALSE(IsUserInputMessage(r.last + 1)) << r.last + 1;
    }
    int count = 0;
    // Scans every 16-bit value. The total must equal the sum of the range lengths, 44, so nothing
    // outside the listed ranges is true in that span.
    for (UINT msg = 0; msg < 0x10000; ++msg) count += IsUserInputMessage(msg);
    EXPECT_EQ(count, 3 + 1 + 2 + 1 + 10 + 8 + 2 + 2 + 2 + 11 + 1 + 1);
    // The largest unsigned value lies past the scan and must be false as well.
    EXPECT_FALSE(IsUserInputMessage(0xFFFFFFFFu));
}

} // namespace
