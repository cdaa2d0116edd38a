#pragma once
// The player's own video presenter: the video sink hands it decoded frames and it composes each
// frame with up to 19 numbered overlay layers (the OSD, the library panel, the control bar, the
// blanking bars) into one picture the size of the video window, in software, and hands that
// picture to a VideoSurface widget on the GUI thread.
//
// The video renderers use one internally; in renderless mode the player creates its own and plugs
// it into the VMR-9 (IVMRSurfaceAllocator9 + IVMRImagePresenter9).
//
// Threads: the sink's streaming thread calls PresentImage and the allocator calls; the GUI thread
// calls the layer operations, DrawScene (repaint), PlaceVideoQuad (layout), SetMovieSnapshot and
// the window calls. Every call takes the presenter's lock, so layers may change while another
// thread draws.
//
// Pixel rules of the layers:
// - A bitmap in format 21 (A8R8G8B8) is blended by its alpha. When every alpha byte of it is 0 it
// is
//   drawn opaque: GDI-style drawing leaves alpha at 0, and such a bitmap would otherwise not show.
// - A pixel or rectangle colour whose alpha is 16 or less is not drawn at all (the alpha test).
// - A bitmap in format 22 (X8R8G8B8) is drawn opaque.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/graph/rendererinterfaces.h"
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

// The format the renderer last announced (InitializeDevice), for the GUI thread to copy into the
// movie record.
struct PresenterVideoFormat {
    int VideoWidth = 0;
    int VideoHeight = 0;
    double DisplayAspect = 0.0; // picture aspect cx / cy
    double AspectRatio = 0.0;   // native width / height
};

class SurfaceMailbox;

// A widget that shows the pictures a presenter composes. Pictures may be posted from any thread;
// only the newest waiting one is painted. Lives on the GUI thread, owned by its parent.
class VideoSurface final : public QWidget {
public:
    // fillParent: the surface covers its parent's whole client area and follows its size.
    VideoSurface(QWidget* parent, bool fillParent);
    ~VideoSurface() override;

    // The picture shown now (GUI thread).
    QImage Picture() const { return picture_; }
    // Called on the GUI thread after the surface changed its size.
    void SetResizeHandler(std::function<void(QSize)> handler) { resized_ = std::move(handler); }
    // The mailbox through which any thread posts pictures (shared; outlives the widget safely).
    std::shared_ptr<SurfaceMailbox> Mailbox() const { return mailbox_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SurfaceMailbox;
    void TakePosted(); // GUI thread

    std::shared_ptr<SurfaceMailbox> mailbox_;
    QImage picture_;
    std::function<void(QSize)> resized_;
};

// Posts pictures to a VideoSurface from any thread; posting after the surface is gone does nothing.
class SurfaceMailbox {
public:
    void Post(const QImage& picture);
    bool Alive() const;

private:
    friend class VideoSurface;
    mutable std::mutex lock_;         // guards everything below
    VideoSurface* surface_ = nullptr; // null once the widget is destroyed
    QImage waiting_;
    bool posted_ = false; // a delivery is queued on the GUI thread
};

class TAllocator : public IVMRSurfaceAllocator9,
                   public IVMRImagePresenter9,
                   public IVMRWindowlessControl9 {
public:
    // windowSize: the client size of the video window, which is also the size of composed scenes.
    // Such a presenter shows its scenes nowhere until SetDeviceWindow.
    explicit TAllocator(QSize windowSize);
    // The presenter of a device window (GUI thread): scenes take the window's size and show in a
    // VideoSurface covering it. *result: S_OK, or E_INVALIDARG without a window. exclusive: the
    // window is a full-screen one (reported by IsExclusive).
    TAllocator(bool exclusive, QWidget* deviceWindow, HRESULT* result);
    ~TAllocator() override;
    TAllocator(const TAllocator&) = delete;
    TAllocator& operator=(const TAllocator&) = delete;

    // The video window's client size changed (GUI thread). Placed quads keep their pixel
    // rectangles.
    void SetWindowSize(QSize windowSize);
    // Shows the scenes in window (GUI thread): a VideoSurface itself, or any widget, which then
    // gets a VideoSurface child covering it. Null stops showing. The scene size follows the
    // surface.
    void SetDeviceWindow(QWidget* window);
    // The surface the scenes show in (GUI thread), or null.
    VideoSurface* Surface() const { return surface_; }
    bool IsExclusive() const { return exclusive_; }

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

    // The part of the video frame shown in quad 0, in frame pixels; a null rectangle shows all.
    void SetVideoSource(QRect source);

    // Composes a scene into target, which becomes an RGB32 picture of the window's size: black, the
    // video frame scaled into quad 0, then the used layers in number order; the scene also goes to
    // the surface when there is one. frame is a new video frame (kept for repaints) or null to
    // repaint the last one. E_POINTER when no frame has been presented yet (target is then left
    // as it was); S_FALSE while the window has no size (only the frame is kept). Any thread.
    HRESULT DrawScene(const QImage* frame, QImage& target);
    // The same without a target of the caller's: repaints into the surface (GUI thread).
    HRESULT DrawScene(const QImage* frame = nullptr);
    // The streaming thread's entry: keeps frame as the current video frame and composes into
    // target.
    HRESULT PresentImage(const QImage& frame, QImage& target);
    // The last frame presented (null before the first), shared.
    QImage CurrentFrame() const;

    // IVMRSurfaceAllocator9 (streaming thread). InitializeDevice records the announced format
    // (size, aspect) and raises the size-changed flag when it differs; layers are kept.
    // TerminateDevice clears the layers and drops the last frame.
    HRESULT InitializeDevice(DWORD_PTR userId, VMR9AllocationInfo* info, DWORD* buffers) override;
    HRESULT TerminateDevice(DWORD_PTR userId) override;
    HRESULT AdviseNotify(const std::shared_ptr<IVMRSurfaceAllocatorNotify9>& notify) override;
    // IVMRImagePresenter9 (streaming thread).
    HRESULT StartPresenting(DWORD_PTR userId) override;
    HRESULT StopPresenting(DWORD_PTR userId) override;
    HRESULT PresentImage(DWORD_PTR userId, VMR9PresentationInfo* info) override;

    // The size-changed flag (GUI thread): true once after each change the renderer announced,
    // with the new format in *format (may be null).
    bool TakeSizeChanged(PresenterVideoFormat* format);

    // Movie fields (GUI thread): a copy is kept; the presenter never reads the movie record itself.
    void SetMovieSnapshot(const PresenterMovieSnapshot& snapshot);
    // The renderer's picture aspect ratio (streaming thread); -1, -1 until set.
    void SetPictureAspect(int aspectX, int aspectY);
    // Video width and height from the snapshot (or the renderer's announced size, whichever came
    // last) and the picture aspect. E_POINTER for a null pointer.
    HRESULT GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectX, LONG* aspectY) override;
    // Source = (VideoArea) to (VideoArea + VideoWidth, VideoHeight), destination = VideoRect.
    HRESULT GetVideoPosition(QRect* source, QRect* destination) const;

    // IVMRWindowlessControl9: the presenter places the video itself (PlaceVideoQuad), so most
    // calls answer E_NOTIMPL; GetAspectRatioMode and GetBorderColor answer 0.
    HRESULT GetMinIdealVideoSize(LONG* width, LONG* height) override;
    HRESULT GetMaxIdealVideoSize(LONG* width, LONG* height) override;
    HRESULT SetVideoPosition(const RECT* source, const RECT* destination) override;
    HRESULT GetVideoPosition(RECT* source, RECT* destination) override;
    HRESULT GetAspectRatioMode(DWORD* mode) override;
    HRESULT SetAspectRatioMode(DWORD mode) override;
    HRESULT SetVideoClippingWindow(QWidget* window) override;
    HRESULT RepaintVideo(QWidget* window) override;
    HRESULT DisplayModeChanged() override;
    HRESULT GetCurrentImage(QByteArray* dib) override;
    HRESULT SetBorderColor(COLORREF colour) override;
    HRESULT GetBorderColor(COLORREF* colour) override;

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
    HRESULT DrawSceneLocked(const QImage* frame, QImage& target);

    const bool exclusive_ = false;
    QPointer<VideoSurface> surface_; // GUI thread only
    bool ownSurface_ = false;        // surface_ was made by this presenter

    mutable std::mutex lock_; // guards everything below
    QSize windowSize_;
    std::array<Slot, kLastLayer + 1> slots_;
    QImage frame_; // the last presented video frame
    QRect videoSource_;
    PresenterMovieSnapshot movie_;
    int aspectX_ = -1;
    int aspectY_ = -1;
    std::shared_ptr<SurfaceMailbox> mailbox_; // where scenes go; null when nowhere
    std::weak_ptr<IVMRSurfaceAllocatorNotify9> notify_;
    PresenterVideoFormat format_;
    bool sizeChanged_ = false;
};

} // namespace platform::graph
