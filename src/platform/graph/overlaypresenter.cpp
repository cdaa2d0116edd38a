/*
 * Composes each video frame with up to 19 overlay layers into one RGB32 picture the size of the
 * window, then delivers it to a widget on the GUI thread. TAllocator keeps the layers in slots
 * guarded by lock_. Layer calls store content and mark the slot changed, and DrawSceneLocked turns
 * each changed slot's position into its quad before painting black, the frame into quad 0, and the
 * layers in number order. Finished scenes go through a SurfaceMailbox, which holds only the newest
 * picture and queues at most one TakePosted call at a time. SetDeviceWindow attaches a
 * VideoSurface whose resize handler resizes and redraws the scene.
 */
#include "platform/graph/overlaypresenter.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>

#include <cstring>

namespace platform::graph {

namespace {

// Pixels with an alpha at or below this are not drawn.
constexpr int kAlphaReference = 16;

// result is written only on failure, so the caller must set it to S_OK first. A null pointer wins
// over a bad size; for width 100 the stride must be at least 400.
bool ValidBitmap(const std::uint8_t* pixels, int stride, int width, int height, int format,
                 HRESULT& result) {
    if (!pixels) {
        result = E_POINTER;
        return false;
    }
    if (width <= 0 || height <= 0 || stride < width * 4 ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
        result = E_INVALIDARG;
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// VideoSurface

VideoSurface::VideoSurface(QWidget* parent, bool fillParent)
    : QWidget(parent), mailbox_(std::make_shared<SurfaceMailbox>()) {
    // The back pointer is cleared by the destructor under the mailbox lock. The mailbox is shared,
    // so a presenter holding it can post after the widget is gone.
    mailbox_->surface_ = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // The event filter on the parent keeps this surface's geometry equal to the parent's rect on
    // every resize.
    if (fillParent && parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

// After this returns, Post sees a null surface_ and does nothing. A Post already holding the lock
// delays destruction until its queued call is made.
VideoSurface::~VideoSurface() {
    std::lock_guard guard(mailbox_->lock_);
    mailbox_->surface_ = nullptr;
}

// Each post replaces waiting_, but only the first post since the last TakePosted queues a call.
// For example, three posts before the GUI thread runs give one TakePosted, which shows the third
// picture.
void SurfaceMailbox::Post(const QImage& picture) {
    std::lock_guard guard(lock_);
    if (!surface_) return;
    waiting_ = picture;
    if (posted_) return;
    posted_ = true;
    // The surface cannot be destroyed while the lock is held (its destructor takes it), and a
    // queued call dies with its receiver.
    VideoSurface* surface = surface_;
    QMetaObject::invokeMethod(
        surface, [surface] { surface->TakePosted(); }, Qt::QueuedConnection);
}

// The answer may be stale as soon as the lock is released.
bool SurfaceMailbox::Alive() const {
    std::lock_guard guard(lock_);
    return surface_ != nullptr;
}

// Clearing posted_ under the lock lets the next Post queue a new delivery. update() runs outside
// the lock and only schedules a paint.
void VideoSurface::TakePosted() {
    {
        std::lock_guard guard(mailbox_->lock_);
        picture_ = std::move(mailbox_->waiting_);
        mailbox_->waiting_ = QImage();
        mailbox_->posted_ = false;
    }
    update();
}

// With WA_OpaquePaintEvent the widget must cover its whole area itself. The black fill covers
// whatever the unscaled picture, drawn at the origin, leaves uncovered.
void VideoSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

// The presenter's handler uses this to resize its scenes and redraw the last frame.
void VideoSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized_) resized_(event->size());
}

// The event is passed on, not consumed, so the parent still handles its own resize.
bool VideoSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TAllocator

TAllocator::TAllocator(QSize windowSize) : windowSize_(windowSize) {}

// Without a window the object is still built; it only keeps frames until SetDeviceWindow is
// called.
TAllocator::TAllocator(bool exclusive, QWidget* deviceWindow, HRESULT* result)
    : exclusive_(exclusive) {
    HRESULT hr = E_INVALIDARG;
    if (deviceWindow) {
        SetDeviceWindow(deviceWindow);
        hr = S_OK;
    }
    if (result) *result = hr;
}

// Detaches from the surface and destroys it when this presenter made it.
TAllocator::~TAllocator() {
    SetDeviceWindow(nullptr);
}

void TAllocator::SetWindowSize(QSize windowSize) {
    std::lock_guard guard(lock_);
    windowSize_ = windowSize;
}

// The old handler captures this presenter and is cleared first. surface_ is a QPointer, so a
// surface already destroyed with its parent reads as null and is neither detached nor deleted.
void TAllocator::SetDeviceWindow(QWidget* window) {
    if (surface_) {
        surface_->SetResizeHandler(nullptr);
        if (ownSurface_) {
            // A widget dies on its own thread.
            if (QThread::currentThread() == surface_->thread())
                delete surface_.data();
            else
                surface_->deleteLater();
        }
    }
    surface_ = nullptr;
    ownSurface_ = false;
    // The new mailbox is swapped in under lock_ at the end, so a drawing thread posts either to
    // the old surface or to the new one.
    std::shared_ptr<SurfaceMailbox> mailbox;
    if (window) {
        // A VideoSurface passed in is used as is and is not owned; any other widget gets a new
        // owned child that covers it.
        auto* surface = dynamic_cast<VideoSurface*>(window);
        if (!surface) {
            surface = new VideoSurface(window, true);
            surface->show();
            ownSurface_ = true;
        }
        surface_ = surface;
        mailbox = surface->Mailbox();
        // Runs on the GUI thread outside lock_; SetWindowSize and DrawScene each take the lock
        // themselves.
        surface->SetResizeHandler([this](QSize size) {
            SetWindowSize(size);
            DrawScene(nullptr);
        });
    }
    std::lock_guard guard(lock_);
    mailbox_ = std::move(mailbox);
    if (surface_) windowSize_ = surface_->size();
}

// Rows are flipped: with height 3, source row 0 goes to scanline 2 and row 2 to scanline 0. Only
// width x 4 bytes are copied per row, so stride padding is dropped. Format 22 becomes RGB32, which
// ignores the alpha byte.
QImage TAllocator::CopyPixels(const std::uint8_t* pixels, int stride, int width, int height,
                              int format) {
    QImage image(width, height,
                 format == D3DFMT_A8R8G8B8 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The source's first row is the picture's bottom row.
    for (int r = 0; r < height; ++r)
        std::memcpy(image.scanLine(height - 1 - r),
                    pixels + static_cast<std::ptrdiff_t>(r) * stride,
                    static_cast<std::size_t>(width) * 4);
    if (format == D3DFMT_A8R8G8B8) ApplyAlphaRules(image);
    return image;
}

// The first pass stops at the first non-zero alpha. An all-zero bitmap is reinterpreted as RGB32
// without a copy, so it draws opaque. Otherwise, a pixel with alpha 16 becomes fully transparent,
// while alpha 17 is kept.
void TAllocator::ApplyAlphaRules(QImage& image) {
    bool anyAlpha = false;
    for (int y = 0; y < image.height() && !anyAlpha; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                anyAlpha = true;
                break;
            }
    }
    if (!anyAlpha) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) <= kAlphaReference) row[x] = 0;
    }
}

// The caller holds lock_. Validation comes before any slot write, so a failed call leaves the
// layer as it was. Setting changed makes the next scene move the quad to (x, y).
HRESULT TAllocator::SetLayerBitmapLocked(const std::uint8_t* pixels, int stride, int layer, int x,
                                         int y, int width, int height, int format) {
    if (!ValidLayer(layer)) return E_INVALIDARG;
    HRESULT result = S_OK;
    if (!ValidBitmap(pixels, stride, width, height, format, result)) return result;
    Slot& slot = slots_[layer];
    slot.image = CopyPixels(pixels, stride, width, height, format);
    slot.width = width;
    slot.height = height;
    slot.format = format;
    slot.x = x;
    slot.y = y;
    slot.changed = true;
    slot.rectangleOnly = false;
    return S_OK;
}

HRESULT TAllocator::SetLayerBitmap(const std::uint8_t* pixels, int stride, int layer, int x, int y,
                                   int width, int height, int format) {
    std::lock_guard guard(lock_);
    return SetLayerBitmapLocked(pixels, stride, layer, x, y, width, height, format);
}

// Mirroring turns the top-row-first QImage into the bottom-row-first order that CopyPixels flips
// back. argb owns the bits for the whole call. An image without an alpha channel is stored as
// format 22 and drawn opaque.
HRESULT TAllocator::SetLayerBitmap(const QImage& image, int layer, int x, int y) {
    if (image.isNull()) return E_POINTER;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32).mirrored();
    return SetLayerBitmap(argb.constBits(), static_cast<int>(argb.bytesPerLine()), layer, x, y,
                          argb.width(), argb.height(),
                          image.hasAlphaChannel() ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
}

// The size is not checked; a zero or negative width or height gives an empty quad, which drawing
// skips. The stored bitmap format is kept for a later UpdateLayerBitmap.
HRESULT TAllocator::SetLayerRect(int layer, int x, int y, int width, int height,
                                 std::uint32_t colour) {
    if (!ValidLayer(layer)) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[layer];
    slot.height = height;
    slot.width = width;
    slot.x = x;
    slot.y = y;
    slot.colour = colour;
    slot.changed = true;
    slot.rectangleOnly = true;
    slot.image = QImage();
    return S_OK;
}

// quad keeps its old rectangle, but drawing skips the slot because it now holds neither a bitmap
// nor a rectangle.
void TAllocator::ClearLayer(int layer) {
    if (!ValidLayer(layer)) return;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[layer];
    slot.image = QImage();
    slot.changed = false;
    slot.rectangleOnly = false;
}

// The new position reaches the quad in the next scene only if the slot still holds a bitmap or a
// rectangle.
void TAllocator::MoveLayer(int layer, int x, int y) {
    if (!ValidLayer(layer)) return;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[layer];
    slot.x = x;
    slot.y = y;
    slot.changed = true;
}

bool TAllocator::IsLayerUsed(int layer) const {
    if (!ValidLayer(layer)) return false;
    std::lock_guard guard(lock_);
    const Slot& slot = slots_[layer];
    return !slot.image.isNull() || slot.rectangleOnly;
}

// The fast path replaces only the pixels and keeps position, quad and changed flag. For example, a
// slot stored as format 22 and given a new width is rebuilt as 22, even when 21 is passed.
HRESULT TAllocator::UpdateLayerBitmap(const std::uint8_t* pixels, int stride, int layer, int width,
                                      int height, int format) {
    if (!ValidLayer(layer)) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[layer];
    if (!slot.image.isNull() && width == slot.width && height == slot.height) {
        HRESULT result = S_OK;
        if (!ValidBitmap(pixels, stride, width, height, slot.format, result)) return result;
        slot.image = CopyPixels(pixels, stride, width, height, slot.format);
        return S_OK;
    }
    const int keptFormat = slot.format != 0 ? slot.format : format;
    return SetLayerBitmapLocked(pixels, stride, layer, slot.x, slot.y, width, height, keptFormat);
}

// Note the argument order: height comes before width. A quad placed here for a changed layer is
// overwritten by the layer's own position in the next scene.
HRESULT TAllocator::PlaceVideoQuad(int x, int y, int n, int height, int width) {
    if (n < 0 || n > kLastLayer) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    slots_[n].quad = QRect(x, y, width, height);
    return S_OK;
}

// A null rectangle makes quad 0 show the whole frame.
void TAllocator::SetVideoSource(QRect source) {
    std::lock_guard guard(lock_);
    videoSource_ = source;
}

QImage TAllocator::CurrentFrame() const {
    std::lock_guard guard(lock_);
    return frame_;
}

// Post runs while lock_ is held, so the lock order is lock_ then the mailbox lock; the mailbox
// never takes lock_. S_FALSE and E_POINTER post nothing.
HRESULT TAllocator::DrawScene(const QImage* frame, QImage& target) {
    std::lock_guard guard(lock_);
    const HRESULT hr = DrawSceneLocked(frame, target);
    if (hr == S_OK && mailbox_) mailbox_->Post(target);
    return hr;
}

HRESULT TAllocator::DrawScene(const QImage* frame) {
    std::lock_guard guard(lock_);
    // A fresh picture each time: the one posted before may still be on its way to the surface.
    QImage scene;
    const HRESULT hr = DrawSceneLocked(frame, scene);
    if (hr == S_OK && mailbox_) mailbox_->Post(scene);
    return hr;
}

// The frame is kept before any check, so an S_FALSE call still replaces it. E_POINTER is returned
// for an empty window only when no frame exists.
HRESULT TAllocator::DrawSceneLocked(const QImage* frame, QImage& target) {
    if (frame) frame_ = *frame;
    // A presenter that shows nowhere yet only keeps the frame.
    if (windowSize_.isEmpty()) return frame_.isNull() ? E_POINTER : S_FALSE;
    // Changed layers take their new place before drawing, so a set or moved layer shows in this
    // very scene (a paused video draws no further frame that would show it).
    for (int n = kFirstLayer; n <= kLastLayer; ++n) {
        Slot& slot = slots_[n];
        if (slot.changed && (!slot.image.isNull() || slot.rectangleOnly)) {
            slot.quad = QRect(slot.x, slot.y, slot.width, slot.height);
            slot.changed = false;
        }
    }
    // Layer positions have already been applied above, even when no frame exists yet.
    if (frame_.isNull()) return E_POINTER;

    // target's storage is reused when it already has the right size and format; it is refilled
    // black either way.
    if (target.size() != windowSize_ || target.format() != QImage::Format_RGB32)
        target = QImage(windowSize_, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // quad 0 is set only by PlaceVideoQuad, so no video is drawn until the layout places it.
    if (!slots_[0].quad.isEmpty()) {
        const QRect source = videoSource_.isNull() ? frame_.rect() : videoSource_;
        painter.drawImage(slots_[0].quad, frame_, source);
    }
    // Higher layer numbers are drawn later and cover lower ones.
    for (int n = kFirstLayer; n <= kLastLayer; ++n) {
        const Slot& slot = slots_[n];
        if (slot.quad.isEmpty()) continue;
        if (!slot.image.isNull())
            painter.drawImage(slot.quad, slot.image);
        else if (slot.rectangleOnly && qAlpha(slot.colour) > kAlphaReference)
            painter.fillRect(slot.quad, QColor::fromRgba(slot.colour));
    }
    return S_OK;
}

HRESULT TAllocator::PresentImage(const QImage& frame, QImage& target) {
    return DrawScene(&frame, target);
}

void TAllocator::SetMovieSnapshot(const PresenterMovieSnapshot& snapshot) {
    std::lock_guard guard(lock_);
    movie_ = snapshot;
}

void TAllocator::SetPictureAspect(int aspectX, int aspectY) {
    std::lock_guard guard(lock_);
    aspectX_ = aspectX;
    aspectY_ = aspectY;
}

// movie_ size is written both by SetMovieSnapshot and InitializeDevice, so whichever ran last
// decides.
HRESULT TAllocator::GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectX, LONG* aspectY) {
    if (!width || !height || !aspectX || !aspectY) return E_POINTER;
    std::lock_guard guard(lock_);
    *width = movie_.VideoWidth;
    *height = movie_.VideoHeight;
    *aspectX = aspectX_;
    *aspectY = aspectY_;
    return S_OK;
}

HRESULT TAllocator::GetVideoPosition(QRect* source, QRect* destination) const {
    if (!source || !destination) return E_POINTER;
    std::lock_guard guard(lock_);
    *source = QRect(movie_.VideoArea, QSize(movie_.VideoWidth, movie_.VideoHeight));
    *destination = movie_.VideoRect;
    return S_OK;
}

// Fails with E_FAIL unless a notifier was advised and still exists. For example, an aspect of 16x9
// gives a DisplayAspect of about 1.778, and a native size of 720x576 gives an AspectRatio of 1.25.
// A zero or negative cy skips that ratio, but aspectX_ and aspectY_ are overwritten regardless.
HRESULT TAllocator::InitializeDevice(DWORD_PTR, VMR9AllocationInfo* info, DWORD* buffers) {
    if (!buffers || *buffers == 0 || !info) return E_POINTER;
    std::lock_guard guard(lock_);
    if (notify_.expired()) return E_FAIL;
    bool changed = false;
    const SIZE ar = info->szAspectRatio;
    const SIZE native = info->szNativeSize;
    if (ar.cy > 0) {
        const double aspect = double(ar.cx) / ar.cy;
        if (aspect != format_.DisplayAspect) {
            format_.DisplayAspect = aspect;
            changed = true;
        }
    }
    if (native.cy > 0) {
        const double aspect = double(native.cx) / native.cy;
        if (aspect != format_.AspectRatio) {
            format_.AspectRatio = aspect;
            changed = true;
        }
    }
    if (native.cx != movie_.VideoWidth || native.cy != movie_.VideoHeight) {
        movie_.VideoWidth = native.cx;
        movie_.VideoHeight = native.cy;
        changed = true;
    }
    format_.VideoWidth = movie_.VideoWidth;
    format_.VideoHeight = movie_.VideoHeight;
    aspectX_ = ar.cx;
    aspectY_ = ar.cy;
    info->dwFlags |= VMR9AllocFlag_TextureSurface;
    // The flag stays raised until TakeSizeChanged consumes it, however many changes come first.
    if (changed) sizeChanged_ = true;
    return S_OK;
}

// Quads, positions and stored formats survive. Dropping the frame makes DrawScene(nullptr) return
// E_POINTER until a new frame is presented.
HRESULT TAllocator::TerminateDevice(DWORD_PTR) {
    std::lock_guard guard(lock_);
    for (int n = kFirstLayer; n <= kLastLayer; ++n) {
        Slot& slot = slots_[n];
        slot.image = QImage();
        slot.changed = false;
        slot.rectangleOnly = false;
    }
    frame_ = QImage();
    return S_OK;
}

// Only a weak reference is kept; the presenter does not keep the notifier alive.
HRESULT TAllocator::AdviseNotify(const std::shared_ptr<IVMRSurfaceAllocatorNotify9>& notify) {
    std::lock_guard guard(lock_);
    notify_ = notify;
    return S_OK;
}

HRESULT TAllocator::StartPresenting(DWORD_PTR) {
    return S_OK;
}
HRESULT TAllocator::StopPresenting(DWORD_PTR) {
    return S_OK;
}

// Composes into a fresh scene and posts it to the surface when there is one.
HRESULT TAllocator::PresentImage(DWORD_PTR, VMR9PresentationInfo* info) {
    if (!info || info->frame.isNull()) return E_POINTER;
    return DrawScene(&info->frame);
}

bool TAllocator::TakeSizeChanged(PresenterVideoFormat* format) {
    std::lock_guard guard(lock_);
    if (!sizeChanged_) return false;
    sizeChanged_ = false;
    if (format) *format = format_;
    return true;
}

HRESULT TAllocator::GetMinIdealVideoSize(LONG*, LONG*) {
    return E_NOTIMPL;
}
HRESULT TAllocator::GetMaxIdealVideoSize(LONG*, LONG*) {
    return E_NOTIMPL;
}
HRESULT TAllocator::SetVideoPosition(const RECT*, const RECT*) {
    return E_NOTIMPL;
}

// A null pointer reaches the QRect overload, which returns E_POINTER before either write below.
// Right and bottom are exclusive: QRect(10,20,100,50) gives {10,20,110,70}.
HRESULT TAllocator::GetVideoPosition(RECT* source, RECT* destination) {
    QRect s, d;
    const HRESULT hr = GetVideoPosition(source ? &s : nullptr, destination ? &d : nullptr);
    if (hr != S_OK) return hr;
    *source = RECT{s.left(), s.top(), s.left() + s.width(), s.top() + s.height()};
    *destination = RECT{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
    return S_OK;
}

HRESULT TAllocator::GetAspectRatioMode(DWORD* mode) {
    if (!mode) return E_POINTER;
    *mode = VMR9ARMode_None;
    return S_OK;
}

HRESULT TAllocator::SetAspectRatioMode(DWORD) {
    return E_NOTIMPL;
}
HRESULT TAllocator::SetVideoClippingWindow(QWidget*) {
    return E_NOTIMPL;
}
HRESULT TAllocator::RepaintVideo(QWidget*) {
    return E_NOTIMPL;
}
HRESULT TAllocator::DisplayModeChanged() {
    return E_NOTIMPL;
}
HRESULT TAllocator::GetCurrentImage(QByteArray*) {
    return E_NOTIMPL;
}
HRESULT TAllocator::SetBorderColor(COLORREF) {
    return E_NOTIMPL;
}

HRESULT TAllocator::GetBorderColor(COLORREF* colour) {
    if (!colour) return E_POINTER;
    *colour = 0;
    return S_OK;
}

} // namespace platform::graph
