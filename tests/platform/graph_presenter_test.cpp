/*
 * Tests the overlay presenter TAllocator against a one-colour video frame. Each fixture test
 * places a video quad that covers the whole window, adds layers as bitmaps or filled rectangles,
 * composes a scene with DrawScene and samples single pixels of it. Bitmaps go through SetBitmap,
 * which flips a top-down QImage into the bottom-up row order the layer calls read, so a test can
 * describe a picture top row first. Draw hands over a fresh frame each time; Repaint passes none,
 * so the presenter has to reuse the frame it kept from an earlier call. Other tests cover argument
 * checks, the movie snapshot getters, drawing on one thread while another thread changes layers,
 * and TBCSubClock's stored time.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <thread>

#include "platform/graph/overlaypresenter.h"
#include "platform/graph/subtitleclock.h"

using namespace platform::graph;

namespace {

// Opaque colour of every video frame; pixels that no layer touches must read back as exactly this
// value.
constexpr QRgb kVideo = 0xFF2060A0;
// Window size and therefore scene size, as SceneIsWindowSizedVideoFrame checks.
constexpr QSize kWindow(320, 240);

// ARGB32 by default so that layer bitmaps keep their alpha, while the fixture's video frame asks
// for RGB32.
QImage Solid(QSize size, QRgb colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// The rows of image in the order the layer calls take them: bottom row first.
QImage BottomUp(const QImage& image) {
    // mirrored() with no arguments flips vertically, so row 0 of the result is the picture's
    // bottom row; the conversion first gives every source 4-byte pixels.
    return image.convertToFormat(QImage::Format_ARGB32).mirrored();
}

// Passes the flipped rows with their own stride, so the test picture's top-left pixel lands at (x,
// y) in the scene, as BottomUpRowsLandTopDown checks; the format defaults to the alpha-carrying
// one and OpaqueFormatIgnoresAlpha overrides it.
HRESULT SetBitmap(TAllocator& presenter, const QImage& picture, int layer, int x, int y,
                  int format = D3DFMT_A8R8G8B8) {
    const QImage rows = BottomUp(picture);
    return presenter.SetLayerBitmap(rows.constBits(), static_cast<int>(rows.bytesPerLine()), layer,
                                    x, y, rows.width(), rows.height(), format);
}

// A presenter whose whole window shows a one-colour video frame.
struct PresenterTest : ::testing::Test {
    TAllocator presenter{kWindow};
    // An RGB32 frame, so the scene takes that format (checked in SceneIsWindowSizedVideoFrame) and
    // the frame carries no alpha of its own.
    QImage frame = Solid(kWindow, kVideo, QImage::Format_RGB32);
    // Starts as a null image; DrawScene fills it and each later Draw reuses it.
    QImage scene;

    // Covers the whole 320x240 window, so every pixel that no layer covers reads kVideo.
    void SetUp() override { ASSERT_EQ(presenter.PlaceVideoQuad(0, 0, 0, 240, 320), S_OK); }
    // ORing in full alpha makes the comparison ignore the top byte of the sampled pixel, whatever
    // format the scene has.
    QRgb Draw(QPoint at) {
        EXPECT_EQ(presenter.DrawScene(&frame, scene), S_OK);
        return scene.pixel(at) | 0xFF000000;
    }
    // Passes no frame, so the scene is recomposed from the frame the presenter kept; this shows
    // layer changes without new video.
    QRgb Repaint(QPoint at) {
        EXPECT_EQ(presenter.DrawScene(nullptr, scene), S_OK);
        return scene.pixel(at) | 0xFF000000;
    }
};

} // namespace

TEST_F(PresenterTest, SceneIsWindowSizedVideoFrame) {
    EXPECT_EQ(Draw({160, 120}), kVideo);
    EXPECT_EQ(scene.size(), kWindow);
    EXPECT_EQ(scene.format(), QImage::Format_RGB32);
}

// Outside the smaller quad the scene is black, not the frame colour: (10,10) and (290,230) lie
// outside it and (50,30) inside.
TEST_F(PresenterTest, VideoIsDrawnInsideItsQuadOnBlack) {
    presenter.PlaceVideoQuad(40, 20, 0, 200, 240);
    EXPECT_EQ(Draw({10, 10}), 0xFF000000u);
    EXPECT_EQ(Draw({50, 30}), kVideo);
    EXPECT_EQ(Draw({290, 230}), 0xFF000000u);
}

// When no frame was ever given and none is passed, DrawScene returns E_POINTER and leaves the
// target a null image.
TEST(PresenterNoFrame, DrawWithoutAnyFrameFailsAndLeavesTarget) {
    TAllocator presenter(kWindow);
    QImage target;
    EXPECT_EQ(presenter.DrawScene(nullptr, target), E_POINTER);
    EXPECT_TRUE(target.isNull());
}

TEST_F(PresenterTest, OsdBitmapWithAlphaBlendsOverVideoOnlyInsideLayer) {
    // Left half opaque red, right half half-transparent white, top row fully transparent.
    QImage osd = Solid({40, 20}, 0xFFFF0000);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) osd.setPixel(x, y, 0x80FFFFFF);
    for (int x = 0; x < 40; ++x) osd.setPixel(x, 0, 0x00000000);
    // Placed at (100,50), the 40x20 layer spans columns 100 to 139 and rows 50 to 69, which the
    // edge samples below probe one pixel beyond.
    ASSERT_EQ(SetBitmap(presenter, osd, 5, 100, 50), S_OK);
    EXPECT_TRUE(presenter.IsLayerUsed(5));

    EXPECT_EQ(Draw({105, 60}), 0xFFFF0000u);
    const QRgb blended = Draw({130, 60});
    // Alpha 0x80 is about half, so each channel is close to the mean of video and white, for
    // example red (0x20+0xFF)/2 = 143; 0x80/255 is not exactly 0.5, which the tolerance of 2
    // absorbs.
    EXPECT_NEAR(qRed(blended), (0x20 + 0xFF) / 2, 2);
    EXPECT_NEAR(qBlue(blended), (0xA0 + 0xFF) / 2, 2);
    EXPECT_EQ(Draw({105, 50}), kVideo) << "transparent top row";
    // Columns 99 and 140 and row 70 lie just outside the layer and must show the video untouched.
    EXPECT_EQ(Draw({99, 60}), kVideo);
    EXPECT_EQ(Draw({140, 60}), kVideo);
    EXPECT_EQ(Draw({105, 70}), kVideo);
}

TEST_F(PresenterTest, BottomUpRowsLandTopDown) {
    QImage osd = Solid({10, 10}, 0xFF00FF00);
    for (int x = 0; x < 10; ++x) osd.setPixel(x, 0, 0xFFFF0000); // top row red
    ASSERT_EQ(SetBitmap(presenter, osd, 5, 0, 0), S_OK);
    // The red picture row 0 must appear at scene row 0 and green at row 9, which proves the
    // presenter turns the bottom-up rows back to top-down.
    EXPECT_EQ(Draw({5, 0}), 0xFFFF0000u);
    EXPECT_EQ(Draw({5, 9}), 0xFF00FF00u);
}

// When every pixel has alpha 0, the whole bitmap is drawn opaque: 0x0000FF00 comes out as full
// green, while column 90, left of the layer, stays video.
TEST_F(PresenterTest, BitmapWithAllZeroAlphaIsOpaque) {
    ASSERT_EQ(SetBitmap(presenter, Solid({40, 20}, 0x0000FF00), 5, 100, 50), S_OK);
    EXPECT_EQ(Draw({110, 60}), 0xFF00FF00u);
    EXPECT_EQ(Draw({90, 60}), kVideo);
}

TEST_F(PresenterTest, AlphaAtOrBelowReferenceIsNotDrawn) {
    QImage osd = Solid({20, 10}, 0x10FFFFFF);
    osd.setPixel(0, 0, 0xFFFF0000); // some alpha elsewhere, so the opaque rule does not apply
    ASSERT_EQ(SetBitmap(presenter, osd, 5, 0, 0), S_OK);
    // Alpha 0x10 is skipped outright rather than blended faintly, so (10,5) reads exactly kVideo.
    EXPECT_EQ(Draw({10, 5}), kVideo);
    EXPECT_EQ(Draw({0, 0}), 0xFFFF0000u);
}

TEST_F(PresenterTest, RectangleLayerFillsItsColourAndLaterLayersDrawOnTop) {
    // A black bar 320 wide and 40 high from row 200 down to the bottom of the window.
    ASSERT_EQ(presenter.SetLayerRect(10, 0, 200, 320, 40, 0xFF000000), S_OK);
    ASSERT_EQ(SetBitmap(presenter, Solid({40, 40}, 0xFFFF0000), 5, 0, 180), S_OK);
    EXPECT_TRUE(presenter.IsLayerUsed(10));

    EXPECT_EQ(Draw({200, 220}), 0xFF000000u) << "inside the bar";
    EXPECT_EQ(Draw({200, 199}), kVideo) << "above the bar";
    EXPECT_EQ(Draw({10, 190}), 0xFFFF0000u) << "layer 5 outside the bar";
    // Layer 5 spans rows 180 to 219, so row 190 is above the bar and row 210 is under it.
    EXPECT_EQ(Draw({10, 210}), 0xFF000000u) << "layer 10 covers layer 5";

    // Layer 4 lies under layer 5 although it was set later, so stacking follows the layer number,
    // not the order of the calls.
    presenter.SetLayerRect(4, 0, 180, 40, 40, 0xFF0000FF);
    EXPECT_EQ(Draw({10, 190}), 0xFFFF0000u) << "layer 5 covers layer 4";
}

TEST_F(PresenterTest, RectangleReplacesBitmapAndBitmapReplacesRectangle) {
    SetBitmap(presenter, Solid({40, 40}, 0xFFFF0000), 7, 0, 0);
    // The same layer number: the 20x20 rectangle replaces the 40x40 bitmap, so (30,30) shows video
    // again until the bitmap comes back.
    presenter.SetLayerRect(7, 0, 0, 20, 20, 0xFF00FF00);
    EXPECT_EQ(Draw({10, 10}), 0xFF00FF00u);
    EXPECT_EQ(Draw({30, 30}), kVideo);
    SetBitmap(presenter, Solid({40, 40}, 0xFFFF0000), 7, 0, 0);
    EXPECT_EQ(Draw({30, 30}), 0xFFFF0000u);
}

TEST_F(PresenterTest, ClearedLayerIsUnusedAndNotDrawn) {
    SetBitmap(presenter, Solid({40, 40}, 0xFFFF0000), 5, 0, 0);
    presenter.SetLayerRect(10, 100, 100, 40, 40, 0xFF000000);
    ASSERT_EQ(Draw({10, 10}), 0xFFFF0000u);
    // Clearing removes both kinds of layer, bitmap and rectangle, from IsLayerUsed and from the
    // scene.
    presenter.ClearLayer(5);
    presenter.ClearLayer(10);
    EXPECT_FALSE(presenter.IsLayerUsed(5));
    EXPECT_FALSE(presenter.IsLayerUsed(10));
    EXPECT_EQ(Draw({10, 10}), kVideo);
    EXPECT_EQ(Draw({110, 110}), kVideo);
}

TEST_F(PresenterTest, MovedLayerShowsAtNewPlaceInNextScene) {
    SetBitmap(presenter, Solid({20, 20}, 0xFFFF0000), 5, 0, 0);
    ASSERT_EQ(Draw({10, 10}), 0xFFFF0000u);
    presenter.MoveLayer(5, 200, 100);
    // A repaint without a new frame already shows the layer at its new place, (200,100), and no
    // longer at (0,0).
    EXPECT_EQ(Repaint({10, 10}), kVideo);
    EXPECT_EQ(Repaint({210, 110}), 0xFFFF0000u);
}

TEST_F(PresenterTest, UpdateOfSameSizeReplacesPixelsInPlace) {
    SetBitmap(presenter, Solid({20, 20}, 0xFFFF0000), 5, 50, 50);
    const QImage rows = BottomUp(Solid({20, 20}, 0xFF0000FF));
    // UpdateLayerBitmap takes no position: a same-size update keeps the layer at (50,50) and only
    // swaps its pixels.
    ASSERT_EQ(presenter.UpdateLayerBitmap(rows.constBits(), static_cast<int>(rows.bytesPerLine()),
                                          5, 20, 20, D3DFMT_A8R8G8B8),
              S_OK);
    EXPECT_EQ(Draw({60, 60}), 0xFF0000FFu);
}

TEST_F(PresenterTest, UpdateOfNewSizeRebuildsLayerAtItsPlace) {
    SetBitmap(presenter, Solid({20, 20}, 0xFFFF0000), 5, 50, 50);
    presenter.MoveLayer(5, 100, 100);
    const QImage rows = BottomUp(Solid({60, 10}, 0xFF0000FF));
    ASSERT_EQ(presenter.UpdateLayerBitmap(rows.constBits(), static_cast<int>(rows.bytesPerLine()),
                                          5, 60, 10, D3DFMT_A8R8G8B8),
              S_OK);
    // The 60x10 picture is rebuilt at (100,100), where MoveLayer put the layer, not at the
    // original (50,50): (155,105) is inside it, (105,115) lies below its 10 rows, and (60,60) is
    // left empty.
    EXPECT_EQ(Draw({155, 105}), 0xFF0000FFu);
    EXPECT_EQ(Draw({105, 115}), kVideo);
    EXPECT_EQ(Draw({60, 60}), kVideo);
}

TEST_F(PresenterTest, BadLayerCallsFailAndChangeNothing) {
    const QImage rows = BottomUp(Solid({20, 20}, 0xFFFF0000));
    const auto* bits = rows.constBits();
    const int stride = static_cast<int>(rows.bytesPerLine());
    struct Case {
        const char* what;
        HRESULT expected;
        HRESULT got;
    };
    // Each call runs, in order, as the array is built, before any check; each bitmap case varies
    // the one argument its label names. In the short-stride case, 40 bytes is less than the 80
    // that a row of 20 four-byte pixels takes, and the layer numbers 0 and 20 fall outside the 1
    // to 19 that the thread test uses.
    const Case cases[] = {
        {"layer 0", E_INVALIDARG, presenter.SetLayerBitmap(bits, stride, 0, 0, 0, 20, 20, 21)},
        {"layer 20", E_INVALIDARG, presenter.SetLayerBitmap(bits, stride, 20, 0, 0, 20, 20, 21)},
        {"no pixels", E_POINTER, presenter.SetLayerBitmap(nullptr, stride, 5, 0, 0, 20, 20, 21)},
        {"short stride", E_INVALIDARG, presenter.SetLayerBitmap(bits, 40, 5, 0, 0, 20, 20, 21)},
        {"empty", E_INVALIDARG, presenter.SetLayerBitmap(bits, stride, 5, 0, 0, 0, 20, 21)},
        {"format", E_INVALIDARG, presenter.SetLayerBitmap(bits, stride, 5, 0, 0, 20, 20, 23)},
        {"rect layer", E_INVALIDARG, presenter.SetLayerRect(-1, 0, 0, 20, 20, 0xFF000000)},
        {"quad", E_INVALIDARG, presenter.PlaceVideoQuad(0, 0, 20, 20, 20)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // None of the refused calls left layer 5 in use.
    EXPECT_FALSE(presenter.IsLayerUsed(5));
    EXPECT_FALSE(presenter.IsLayerUsed(0));
    // The results are ignored; layer numbers out of range must leave the scene as it was.
    presenter.MoveLayer(42, 1, 1);
    presenter.ClearLayer(-3);
    EXPECT_EQ(Draw({10, 10}), kVideo);
}

TEST_F(PresenterTest, OpaqueFormatIgnoresAlpha) {
    // With the opaque format, alpha 0x40 is ignored and the pixel is drawn as full red.
    ASSERT_EQ(SetBitmap(presenter, Solid({20, 20}, 0x40FF0000), 5, 0, 0, D3DFMT_X8R8G8B8), S_OK);
    EXPECT_EQ(Draw({10, 10}), 0xFFFF0000u);
}

TEST_F(PresenterTest, QImageLayerIsTopRowFirst) {
    QImage osd = Solid({10, 10}, 0xFF00FF00);
    for (int x = 0; x < 10; ++x) osd.setPixel(x, 0, 0xFFFF0000);
    // The QImage overload takes rows top first, with no flip: red lands on scene row 30 and green
    // on row 39.
    ASSERT_EQ(presenter.SetLayerBitmap(osd, 6, 30, 30), S_OK);
    EXPECT_EQ(Draw({35, 30}), 0xFFFF0000u);
    EXPECT_EQ(Draw({35, 39}), 0xFF00FF00u);
}

TEST(PresenterMovie, ReportsSnapshotFields) {
    TAllocator presenter(kWindow);
    presenter.SetMovieSnapshot({640, 360, QPoint(8, 4), QRect(10, 20, 300, 200)});
    int w = 0, h = 0, ax = 0, ay = 0;
    ASSERT_EQ(presenter.GetNativeVideoSize(&w, &h, &ax, &ay), S_OK);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // Until a picture aspect is set, both aspect outputs read -1.
    EXPECT_EQ(ax, -1);
    EXPECT_EQ(ay, -1);
    presenter.SetPictureAspect(16, 9);
    presenter.GetNativeVideoSize(&w, &h, &ax, &ay);
    EXPECT_EQ(ax, 16);
    EXPECT_EQ(ay, 9);
    QRect source, destination;
    ASSERT_EQ(presenter.GetVideoPosition(&source, &destination), S_OK);
    // The source rectangle is built from the snapshot's offset (8,4) and its native 640x360 size.
    EXPECT_EQ(source, QRect(8, 4, 640, 360));
    EXPECT_EQ(destination, QRect(10, 20, 300, 200));
    // A null for any output pointer is refused with E_POINTER.
    EXPECT_EQ(presenter.GetVideoPosition(nullptr, &destination), E_POINTER);
    EXPECT_EQ(presenter.GetNativeVideoSize(&w, nullptr, &ax, &ay), E_POINTER);
}

TEST(PresenterThreads, DrawingWhileGuiThreadChangesLayers) {
    TAllocator presenter(kWindow);
    presenter.PlaceVideoQuad(0, 0, 0, 240, 320);
    const QImage frame = Solid(kWindow, kVideo, QImage::Format_RGB32);
    std::atomic<bool> stop{false};
    std::atomic<int> scenes{0};
    std::thread renderer([&] {
        QImage scene;
        while (!stop.load()) {
            // Only successful PresentImage calls are counted; the repaint that follows exercises
            // the kept-frame path while the main thread changes layers.
            if (presenter.PresentImage(frame, scene) == S_OK) scenes.fetch_add(1);
            presenter.DrawScene(nullptr, scene);
        }
    });
    const QImage small = BottomUp(Solid({40, 20}, 0x80FFFFFF));
    // The small picture is half-transparent and the large one has all-zero alpha, so both alpha
    // paths are exercised.
    const QImage large = BottomUp(Solid({80, 30}, 0x00FF0000));
    for (int i = 0; i < 2000; ++i) {
        // Cycles through layers 1 to 19.
        const int layer = 1 + i % 19;
        const QImage& rows = i % 2 ? small : large;
        presenter.SetLayerBitmap(rows.constBits(), static_cast<int>(rows.bytesPerLine()), layer,
                                 i % 300, i % 220, rows.width(), rows.height(), D3DFMT_A8R8G8B8);
        // Even iterations placed the large picture, so this update takes the resize path; odd
        // iterations take the same-size path.
        presenter.UpdateLayerBitmap(small.constBits(), static_cast<int>(small.bytesPerLine()),
                                    layer, small.width(), small.height(), D3DFMT_A8R8G8B8);
        presenter.MoveLayer(layer, i % 200, i % 100);
        // Targets the layer seven ahead of the bitmap's, which iteration i+7 then turns back into
        // a bitmap, so rectangles and bitmaps replace each other.
        presenter.SetLayerRect(1 + (i + 7) % 19, 0, i % 240, 320, 10, 0xFF000000);
        presenter.PlaceVideoQuad(i % 10, i % 10, 0, 200, 300);
        presenter.SetMovieSnapshot({i, i, QPoint(i, i), QRect(0, 0, i, i)});
        if (i % 3 == 0) presenter.ClearLayer(1 + (i * 5) % 19);
    }
    while (scenes.load() < 10) std::this_thread::yield();
    // The loop above keeps the renderer running until it has composed at least ten scenes, so the
    // test hangs rather than passes if PresentImage never succeeds.
    stop = true;
    renderer.join();
    // The test passes by finishing without a crash or deadlock; SUCCEED only records that.
    SUCCEED();
}

TEST(SubtitleClock, StartsAtZeroAndReturnsWhatWasSet) {
    TBCSubClock clock;
    EXPECT_EQ(clock.GetTime(), 0);
    // Negative, large and maximum 64-bit values must all come back unchanged.
    for (const std::int64_t time : {std::int64_t{1}, std::int64_t{-5}, std::int64_t{36'000'000'000},
                                    std::int64_t{0x7FFF'FFFF'FFFF'FFFF}}) {
        EXPECT_EQ(clock.SetTime(time), S_OK);
        EXPECT_EQ(clock.GetTime(), time);
    }
}

TEST(SubtitleClock, TimeSetOnOneThreadIsSeenOnAnother) {
    TBCSubClock clock;
    constexpr std::int64_t kLast = 200'000;
    // Values with both 32-bit halves set, so a torn read would show.
    auto value = [](std::int64_t i) { return i << 32 | i; };
    std::thread reader([&] {
        std::int64_t previous = 0;
        for (;;) {
            const std::int64_t seen = clock.GetTime();
            // Equal upper and lower halves mean that the 64-bit value was read whole; an ASSERT in
            // this void lambda returns from it, which ends the reader at the first failure.
            ASSERT_EQ(seen >> 32, seen & 0xFFFFFFFF);
            // The written values only grow, so a lower reading would be an older value seen after
            // a newer one.
            ASSERT_GE(seen, previous);
            previous = seen;
            // The reader stops only on the last value; if that value is never seen, the reader
            // loops forever and join hangs.
            if (seen == value(kLast)) return;
        }
    });
    // For i up to 200000, i << 32 | i stays positive and keeps the two halves equal.
    for (std::int64_t i = 1; i <= kLast; ++i) clock.SetTime(value(i));
    reader.join();
}
