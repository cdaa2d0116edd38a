#pragma once
// The composition core of the player's own video presenter: the video sink hands it decoded frames
// and it composes each frame with up to 19 numbered overlay layers (the OSD, the library panel, the
// control bar, the blanking bars) into one picture the size of the video window, in software.
//
// Threads: the sink's streaming thread calls PresentImage; the GUI thread calls the layer
// operations, DrawScene (repaint), PlaceVideoQuad (layout) and SetMovieSnapshot. Every call takes
// the presenter's lock, so layers may change while another thread draws.
//
// Pixel rules of the layers:
// - A bitmap in format 21 (A8R8G8B8) is blended by its alpha. When every alpha byte of it is 0 it
// is
//   drawn opaque: GDI-style drawing leaves alpha at 0, and such a bitmap would otherwise not show.
// - A pixel or rectangle colour whose alpha is 16 or less is not drawn at all (the alpha test).
// - A bitmap in format 22 (X8R8G8B8) is drawn opaque.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/wintypes.h"

namespace platform::graph {

// Pixel formats a layer bitmap may have.
inline constexpr int D3DFMT_A8R8G8B8 = 21;
inline constexpr int D3DFMT_X8R8G8B8 = 22;

// Layer numbers are 1 to 19; quad 0 is the video.
inline constexpr int kFirstLayer = 1;
inline constexpr int kLastLayer = 19;

// The movie's fields the presenter reports, copied in by the GUI thread whenever they change.
struct PresenterMovieSnapshot {
    int VideoWidth = 0;
    int VideoHeight = 0;
    QPoint VideoArea; // top-left of the source picture's shown part
    QRect VideoRect;  // where the video is shown in the window
};

class TAllocator {
public:
    // windowSize: the client size of the video window, which is also the size of composed scenes.
    explicit TAllocator(QSize windowSize);
    TAllocator(const TAllocator&) = delete;
    TAllocator& operator=(const TAllocator&) = delete;

    // The video window's client size changed (GUI thread). Placed quads keep their pixel
    // rectangles.
    void SetWindowSize(QSize windowSize);

    // Layer operations (GUI thread). An index outside 1..19 gives E_INVALIDARG, false or no effect.

    // Makes the layer a width x height bitmap at (x, y) of the window. pixels points at the first
    // row, which is the bottom row of the picture; stride is the byte distance between rows (at
    // least width x 4). The pixels are copied. E_POINTER without pixels, E_INVALIDARG for a bad
    // size, stride or format (21 or 22); the layer is unchanged then.
    HRESULT SetLayerBitmap(const std::uint8_t* pixels, int stride, int layer, int x, int y,
                           int width, int height, int format);
    // The same for a picture held as a QImage (top row first; any format, converted).
    HRESULT SetLayerBitmap(const QImage& image, int layer, int x, int y);
    // Makes the layer a width x height rectangle at (x, y) filled with colour (0xAARRGGBB).
    HRESULT SetLayerRect(int layer, int x, int y, int width, int height, std::uint32_t colour);
    // Removes the layer's bitmap or rectangle; it is no longer drawn.
    void ClearLayer(int layer);
    // Moves the layer; the next drawn scene shows it there.
    void MoveLayer(int layer, int x, int y);
    // True when the layer holds a bitmap or is a rectangle.
    bool IsLayerUsed(int layer) const;
    // New pixels for a bitmap layer (rows as in SetLayerBitmap). Of the same size, they replace the
    // old ones in place; of another size (or when the layer holds no bitmap) the layer is rebuilt
    // at its position in its stored format (format is used only when none is stored yet).
    HRESULT UpdateLayerBitmap(const std::uint8_t* pixels, int stride, int layer, int width,
                              int height, int format);

    // Places quad n (0 = the video, 1..19 = layers) at a pixel rectangle of the window (GUI
    // thread). E_INVALIDARG for another n.
    HRESULT PlaceVideoQuad(int x, int y, int n, int height, int width);

    // Composes a scene into target, which becomes an RGB32 picture of the window's size: black, the
    // video frame scaled into quad 0, then the used layers in number order. frame is a new video
    // frame (kept for repaints) or null to repaint the last one. E_POINTER when no frame has been
    // presented yet (target is then left as it was). Any thread.
    HRESULT DrawScene(const QImage* frame, QImage& target);
    // The streaming thread's entry: keeps frame as the current video frame and composes into
    // target.
    HRESULT PresentImage(const QImage& frame, QImage& target);

    // Movie fields (GUI thread): a copy is kept; the presenter never reads the movie record itself.
    void SetMovieSnapshot(const PresenterMovieSnapshot& snapshot);
    // The renderer's picture aspect ratio (streaming thread); -1, -1 until set.
    void SetPictureAspect(int aspectX, int aspectY);
    // Video width and height from the snapshot and the picture aspect. E_POINTER for a null
    // pointer.
    HRESULT GetNativeVideoSize(int* width, int* height, int* aspectX, int* aspectY) const;
    // Source = (VideoArea) to (VideoArea + VideoWidth, VideoHeight), destination = VideoRect.
    HRESULT GetVideoPosition(QRect* source, QRect* destination) const;

private:
    struct Slot {
        QImage image;   // the layer's bitmap; null when none
        int width = 0;  // pixels
        int height = 0; // pixels
        int x = 0;      // top-left in the window
        int y = 0;
        bool changed = false; // the position must be applied before the next scene
        bool rectangleOnly = false;
        std::uint32_t colour = 0; // 0xAARRGGBB of a rectangle
        int format = 0;           // 21 or 22 once a bitmap was set
        QRect quad;               // where the layer or the video is drawn
    };

    static bool ValidLayer(int layer) { return layer >= kFirstLayer && layer <= kLastLayer; }
    HRESULT SetLayerBitmapLocked(const std::uint8_t* pixels, int stride, int layer, int x, int y,
                                 int width, int height, int format);
    static QImage CopyPixels(const std::uint8_t* pixels, int stride, int width, int height,
                             int format);
    static void ApplyAlphaRules(QImage& image);

    mutable std::mutex lock_; // guards everything below
    QSize windowSize_;
    std::array<Slot, kLastLayer + 1> slots_;
    QImage frame_; // the last presented video frame
    PresenterMovieSnapshot movie_;
    int aspectX_ = -1;
    int aspectY_ = -1;
};

} // namespace platform::graph
