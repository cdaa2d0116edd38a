/*
 * Scales and blends pixmaps of four bytes per pixel. Contexts can be created only while
 * ResamplerInit calls outnumber ResamplerShutdown calls. A context holds the mapping that
 * ResamplerSetMapping sets: source and destination sizes, a filter for each direction, and the
 * cubic spline factor. ResamplerProcessPixmap builds tap lists of source index and weight for each
 * direction with MakeTaps. It filters the needed source rows across into a float buffer, then
 * filters that buffer down into the destination rectangle. The blend functions mix source pixels
 * into the destination by the first byte of a mask pixel.
 */
#include "audio/resampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

struct ResamplerContextRec {
    // These defaults give a 1:1 mapping with bilinear filtering, so a fresh context can process
    // before ResamplerSetMapping is called.
    double dstWidth = 1, dstHeight = 1, srcWidth = 1, srcHeight = 1;
    int filterX = ResamplerBilinear, filterY = ResamplerBilinear;
    double splineFactor = -0.5;
};

namespace {

// Counts ResamplerInit calls not yet matched by ResamplerShutdown; ResamplerCreateContext refuses
// while it is zero.
std::atomic<int> initCount{0};

bool IsPixmap(const ResamplerPixmap* p) {
    // Format 0 is the only pixmap format accepted, and each pixel is read as four bytes.
    return p && p->Bits && p->Format == 0 && p->Width > 0 && p->Height > 0;
}

std::uint8_t* PixelAt(const ResamplerPixmap& p, int x, int y) {
    // The ptrdiff_t casts keep the offset from overflowing int on large pixmaps.
    return p.Bits + std::ptrdiff_t(y) * p.Stride + std::ptrdiff_t(x) * 4;
}

bool RectInside(const ResamplerPixmap& p, int x, int y, int width, int height) {
    // The size is compared against the space left after x and y rather than adding, so x + width
    // cannot overflow.
    return x >= 0 && y >= 0 && width <= p.Width - x && height <= p.Height - y;
}

// One source pixel's share of one destination pixel.
struct Tap {
    int index;
    float weight;
};

// The taps of every destination pixel of one direction, pixel after pixel.
struct Taps {
    std::vector<int> first; // first[k] .. first[k + 1] - 1 are pixel k's taps
    std::vector<Tap> taps;
};

double CubicWeight(double d, double a) {
    d = std::fabs(d);
    // The weight is 1 at d = 0. At d = 1 both pieces are 0, and at d = 2 the outer piece is 0, so
    // the curve is continuous. With a = -0.5 and d = 0.5, the weight is (1.5·0.5 − 2.5)·0.25 + 1 =
    // 0.5625.
    if (d < 1) return ((a + 2) * d - (a + 3)) * d * d + 1;
    if (d < 2) return ((a * d - 5 * a) * d + 8 * a) * d - 4 * a;
    return 0;
}

// Taps for destination pixels begin .. end - 1 whose origin lies at origin, scale source pixels per
// destination pixel, over a source of size pixels (indexes beyond it repeat the edge).
Taps MakeTaps(int filter, int begin, int end, double origin, double scale, int size,
              double splineFactor) {
    Taps t;
    auto add = [&](int index, double weight) {
        // Zero weights are skipped; for example, bilinear at a whole-pixel position adds only one
        // tap.
        if (weight == 0) return;
        // Clamping the index makes taps outside the source repeat the edge pixel.
        t.taps.push_back({std::clamp(index, 0, size - 1), float(weight)});
    };
    for (int k = begin; k < end; ++k) {
        t.first.push_back(int(t.taps.size()));
        // The destination pixel centre is k + 0.5, measured from origin and scaled into source
        // pixels. With origin 0 and scale 2, pixel 0 has its centre at source position 1.
        const double centre = (k + 0.5 - origin) * scale; // in source pixels
        if (filter == ResamplerBoxAverage) {
            const double from = centre - scale / 2, to = centre + scale / 2;
            for (int j = int(std::floor(from)); j < to; ++j)
                add(j, (std::min(to, j + 1.0) - std::max(from, double(j))) / scale);
        } else {
            // p shifts to pixel-centre coordinates. With centre 1, p = 0.5 and f = 0.5, so
            // bilinear gives pixels 0 and 1 a weight of 0.5 each.
            const double p = centre - 0.5;
            const int j0 = int(std::floor(p));
            const double f = p - j0;
            if (filter == ResamplerBilinear) {
                add(j0, 1 - f);
                add(j0 + 1, f);
            } else {
                // Cubic uses the four source pixels around p, from j0 − 1 to j0 + 2.
                for (int j = j0 - 1; j <= j0 + 2; ++j) add(j, CubicWeight(p - j, splineFactor));
            }
        }
    }
    // A closing entry makes first[k + 1] the end of the last pixel's taps.
    t.first.push_back(int(t.taps.size()));
    return t;
}

// The destination pixels whose centres lie in [from, to) and inside 0 .. size - 1.
void PixelRange(double from, double to, int size, int* begin, int* end) {
    *begin = std::clamp(int(std::ceil(from - 0.5)), 0, size);
    *end = std::clamp(int(std::ceil(to - 0.5)), *begin, size);
}

bool IsFilter(int filter) {
    return filter == ResamplerBilinear || filter == ResamplerBoxAverage || filter == ResamplerCubic;
}

bool IsSize(double size) {
    // Sizes must be finite and between 1 and 1e6. This keeps the scale ratios finite and positive.
    return std::isfinite(size) && size >= 1 && size <= 1e6;
}

int Blend(const ResamplerPixmap* destination, int dstX, int dstY, const ResamplerPixmap* source,
          int srcX, int srcY, const ResamplerPixmap* mask, int maskX, int maskY, int width,
          int height, int shift, bool copyWhite) {
    if (!IsPixmap(destination) || !IsPixmap(source) || !IsPixmap(mask)) return ResamplerBadArgument;
    if (shift < 0 || shift > 8) return ResamplerBadArgument;
    // An empty rectangle succeeds without touching anything.
    if (width <= 0 || height <= 0) return 0;
    if (!RectInside(*destination, dstX, dstY, width, height) ||
        !RectInside(*source, srcX, srcY, width, height) ||
        !RectInside(*mask, maskX, maskY, width, height))
        return ResamplerBadArgument;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* d = PixelAt(*destination, dstX, dstY + y);
        const std::uint8_t* s = PixelAt(*source, srcX, srcY + y);
        const std::uint8_t* m = PixelAt(*mask, maskX, maskY + y);
        for (int x = 0; x < width; ++x, d += 4, s += 4, m += 4) {
            // The four mask bytes are packed with the first byte lowest. M == 0x00FFFFFF therefore
            // means three bytes of 255 and a fourth byte of 0.
            const std::uint32_t M = m[0] | m[1] << 8 | m[2] << 16 | std::uint32_t(m[3]) << 24;
            if (M == 0) continue;
            if (copyWhite && M == 0x00FFFFFF) {
                // The exact copy matters because the formula below, with a = 255, turns source 255
                // over destination 0 into (65025 + 128) >> 8 = 254.
                std::copy(s, s + 4, d);
                continue;
            }
            // Only the mask's first byte sets the weight. Shifting scales it down, and a shift of
            // 8 leaves colours unchanged.
            const int a = m[0] >> shift;
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t(d[c] + (((s[c] - d[c]) * a + 128) >> 8));
            // The fourth byte of every blended pixel is set to 0.
            d[3] = 0;
        }
    }
    return 0;
}

} // namespace

int ResamplerInit(int /*flags*/) {
    // Flags are ignored, and each call must be matched by one ResamplerShutdown.
    ++initCount;
    return 0;
}

void ResamplerShutdown() {
    int count = initCount.load();
    // The compare-exchange loop decrements the count but never takes it below zero. On failure,
    // count is reloaded and checked again.
    while (count > 0 && !initCount.compare_exchange_weak(count, count - 1)) {
    }
}

ResamplerContext ResamplerCreateContext() {
    if (initCount.load() <= 0) return nullptr;
    return new ResamplerContextRec;
}

void ResamplerDestroyContext(ResamplerContext context) {
    delete context;
}

int ResamplerSetSplineFactor(ResamplerContext context, double factor) {
    // The negated test also refuses NaN, since every comparison with NaN is false.
    if (!context || !(factor >= -3 && factor <= 0)) return ResamplerBadArgument;
    context->splineFactor = factor;
    return 0;
}

int ResamplerSetMapping(ResamplerContext context, double dstWidth, double dstHeight,
                        int dstBitsPerChannel, double srcWidth, double srcHeight,
                        int srcBitsPerChannel, int filterX, int filterY, int flags) {
    // Only 8 bits per channel and flags of 0 are accepted.
    if (!context || dstBitsPerChannel != 8 || srcBitsPerChannel != 8 || flags != 0)
        return ResamplerBadArgument;
    if (!IsSize(dstWidth) || !IsSize(dstHeight) || !IsSize(srcWidth) || !IsSize(srcHeight))
        return ResamplerBadArgument;
    if (!IsFilter(filterX) || !IsFilter(filterY)) return ResamplerBadArgument;
    context->dstWidth = dstWidth;
    context->dstHeight = dstHeight;
    context->srcWidth = srcWidth;
    context->srcHeight = srcHeight;
    context->filterX = filterX;
    context->filterY = filterY;
    return 0;
}

int ResamplerProcessPixmap(ResamplerContext context, const ResamplerPixmap* destination,
                           double left, double top, double right, double bottom,
                           const ResamplerPixmap* source, int reserved1, int reserved2,
                           int reserved3, int reserved4) {
    if (!context || !IsPixmap(destination) || !IsPixmap(source)) return ResamplerBadArgument;
    if (reserved1 || reserved2 || reserved3 || reserved4) return ResamplerBadArgument;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return ResamplerBadArgument;

    int x0, x1, y0, y1;
    // left and top become the origin of the mapping: the destination position left maps to source
    // column 0. Only destination pixels whose centres lie inside the rectangle and the pixmap are
    // written.
    PixelRange(left, right, destination->Width, &x0, &x1);
    PixelRange(top, bottom, destination->Height, &y0, &y1);
    if (x0 == x1 || y0 == y1) return 0;

    const ResamplerContextRec& c = *context;
    const Taps across =
        MakeTaps(c.filterX, x0, x1, left, c.srcWidth / c.dstWidth, source->Width, c.splineFactor);
    const Taps down =
        MakeTaps(c.filterY, y0, y1, top, c.srcHeight / c.dstHeight, source->Height, c.splineFactor);

    // First across, for the source rows that the rows down need.
    int rowFrom = source->Height, rowTo = 0;
    // This finds the source rows that any vertical tap uses. If there are no taps, rowFrom exceeds
    // rowTo, and the buffer below is empty.
    for (const Tap& t : down.taps) {
        rowFrom = std::min(rowFrom, t.index);
        rowTo = std::max(rowTo, t.index + 1);
    }
    const int columns = x1 - x0;
    // The buffer holds four float channels per destination column for each needed source row, and
    // keeps fractional values unrounded between the two passes.
    std::vector<float> rows(std::size_t(std::max(rowTo - rowFrom, 0)) * columns * 4);
    for (int r = rowFrom; r < rowTo; ++r) {
        const std::uint8_t* src = PixelAt(*source, 0, r);
        float* out = &rows[std::size_t(r - rowFrom) * columns * 4];
        for (int k = 0; k < columns; ++k, out += 4) {
            float sum[4] = {};
            for (int i = across.first[k]; i < across.first[k + 1]; ++i) {
                const std::uint8_t* p = src + across.taps[i].index * 4;
                for (int ch = 0; ch < 4; ++ch) sum[ch] += p[ch] * across.taps[i].weight;
            }
            std::copy(sum, sum + 4, out);
        }
    }

    // Then down, into the destination.
    for (int k = 0; k < y1 - y0; ++k) {
        std::uint8_t* dst = PixelAt(*destination, x0, y0 + k);
        for (int col = 0; col < columns; ++col, dst += 4) {
            float sum[4] = {};
            for (int i = down.first[k]; i < down.first[k + 1]; ++i) {
                const float* p =
                    &rows[(std::size_t(down.taps[i].index - rowFrom) * columns + col) * 4];
                for (int ch = 0; ch < 4; ++ch) sum[ch] += p[ch] * down.taps[i].weight;
            }
            // int() truncates toward zero, which rounds to nearest for every sum above -0.5; lower
            // sums end at 0 either way.
            for (int ch = 0; ch < 4; ++ch)
                dst[ch] = std::uint8_t(std::clamp(int(sum[ch] + 0.5f), 0, 255));
        }
    }
    return 0;
}

int ResamplerAlphaBlend(const ResamplerPixmap* destination, int dstX, int dstY,
                        const ResamplerPixmap* source, int srcX, int srcY,
                        const ResamplerPixmap* mask, int maskX, int maskY, int width, int height) {
    // The full blend also copies any pixel whose mask is 0x00FFFFFF unchanged.
    return Blend(destination, dstX, dstY, source, srcX, srcY, mask, maskX, maskY, width, height, 0,
                 true);
}

int ResamplerAlphaBlendShifted(const ResamplerPixmap* destination, int dstX, int dstY,
                               const ResamplerPixmap* source, int srcX, int srcY,
                               const ResamplerPixmap* mask, int maskX, int maskY, int width,
                               int height, int shift) {
    // The shifted blend never copies directly, so white mask pixels are blended like any others.
    return Blend(destination, dstX, dstY, source, srcX, srcY, mask, maskX, maskY, width, height,
                 shift, false);
}
