#include "platform/graph/overlaypresenter.h"

#include <QPainter>

#include <cstring>

namespace platform::graph {

namespace {

// Pixels with an alpha at or below this are not drawn.
constexpr int kAlphaReference = 16;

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

TAllocator::TAllocator(QSize windowSize) : windowSize_(windowSize) {}

void TAllocator::SetWindowSize(QSize windowSize) {
    std::lock_guard guard(lock_);
    windowSize_ = windowSize;
}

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

HRESULT TAllocator::SetLayerBitmap(const QImage& image, int layer, int x, int y) {
    if (image.isNull()) return E_POINTER;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32).mirrored();
    return SetLayerBitmap(argb.constBits(), static_cast<int>(argb.bytesPerLine()), layer, x, y,
                          argb.width(), argb.height(),
                          image.hasAlphaChannel() ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
}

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

void TAllocator::ClearLayer(int layer) {
    if (!ValidLayer(layer)) return;
    std::lock_guard guard(lock_);
    Slot& slot = slots_[layer];
    slot.image = QImage();
    slot.changed = false;
    slot.rectangleOnly = false;
}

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

HRESULT TAllocator::PlaceVideoQuad(int x, int y, int n, int height, int width) {
    if (n < 0 || n > kLastLayer) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    slots_[n].quad = QRect(x, y, width, height);
    return S_OK;
}

HRESULT TAllocator::DrawScene(const QImage* frame, QImage& target) {
    std::lock_guard guard(lock_);
    if (frame) frame_ = *frame;
    // Changed layers take their new place before drawing, so a set or moved layer shows in this
    // very scene (a paused video draws no further frame that would show it).
    for (int n = kFirstLayer; n <= kLastLayer; ++n) {
        Slot& slot = slots_[n];
        if (slot.changed && (!slot.image.isNull() || slot.rectangleOnly)) {
            slot.quad = QRect(slot.x, slot.y, slot.width, slot.height);
            slot.changed = false;
        }
    }
    if (frame_.isNull()) return E_POINTER;

    if (target.size() != windowSize_ || target.format() != QImage::Format_RGB32)
        target = QImage(windowSize_, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!slots_[0].quad.isEmpty()) painter.drawImage(slots_[0].quad, frame_);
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

HRESULT TAllocator::GetNativeVideoSize(int* width, int* height, int* aspectX, int* aspectY) const {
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

} // namespace platform::graph
