// The picture resampler against independent computations on small pictures: block means and
// finely sampled areas for the box average, explicit interpolation for the bilinear and cubic
// filters, the blend formula in floating point for the alpha blends.

#include "audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// A 32-bit picture with its own bytes.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bytes;

    // The picture holds four bytes per pixel, every byte set to fill.
    Picture(int w, int h, std::uint8_t fill = 0) : width(w), height(h), bytes(w * h * 4, fill) {}

    // mt19937 with a fixed seed gives the same picture on every run.
    static Picture Random(int w, int h, unsigned seed) {
        Picture p(w, h);
        std::mt19937 random(seed);
        for (auto& b : p.bytes) b = std::uint8_t(random());
        return p;
    }

    // Pixels are stored row-major, four bytes each; channel picks the byte within the pixel.
    std::uint8_t& At(int x, int y, int channel) { return bytes[(y * width + x) * 4 + channel]; }
    std::uint8_t At(int x, int y, int channel) const {
        return bytes[(y * width + x) * 4 + channel];
    }

    // The rectangle (x, y, w, h) as a pixmap.
    ResamplerPixmap Pixmap(int x, int y, int w, int h) {
        // The fields are the first pixel, format 0, width, height and the stride in bytes. The
        // stride stays that of the whole picture, so a sub-rectangle steps over full rows.
        return {&bytes[(y * width + x) * 4], 0, w, h, width * 4};
    }
    ResamplerPixmap Pixmap() { return Pixmap(0, 0, width, height); }
};

class Resampler : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from an initialised resampler with a context of its own.
        ASSERT_EQ(ResamplerInit(-1), 0);
        context_ = ResamplerCreateContext();
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override {
        // The context is destroyed before the shutdown.
        ResamplerDestroyContext(context_);
        ResamplerShutdown();
    }

    // Scales all of source onto all of destination with the given filter in both directions.
    void Scale(Picture& destination, Picture& source, int filter) {
        // Both sides are 8 bits, the same filter is used horizontally and vertically, and the
        // flags are 0.
        ASSERT_EQ(ResamplerSetMapping(context_, destination.width, destination.height, 8,
                                      source.width, source.height, 8, filter, filter, 0),
                  0);
        const ResamplerPixmap dst = destination.Pixmap(), src = source.Pixmap();
        // The rectangle is given as left, top, right and bottom in destination pixels.
        ASSERT_EQ(ResamplerProcessPixmap(context_, &dst, 0, 0, destination.width,
                                         destination.height, &src, 0, 0, 0, 0),
                  0);
    }

    // Every channel of every pixel is the reference value rounded (either neighbour at a half).
    static void ExpectRounded(const Picture& got,
                              const std::function<double(int x, int y, int ch)>& reference) {
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    // The clamp matters because cubic weights can push the reference past 0 or
                    // 255.
                    const double want = std::clamp(reference(x, y, ch), 0.0, 255.0);
                    // The tolerance of 0.5 + 1e-3 accepts either neighbour when the reference lies
                    // exactly on a half. The ASSERT stops at the first bad value.
                    ASSERT_LE(std::fabs(got.At(x, y, ch) - want), 0.5 + 1e-3)
                        << "pixel " << x << "," << y << " channel " << ch << " want " << want;
                }
    }

    ResamplerContext context_ = nullptr;
};

TEST_F(Resampler, BoxAverageOfWholeBlocksIsTheirMean) {
    Picture source = Picture::Random(6, 4, 1);
    Picture destination(3, 2);
    Scale(destination, source, ResamplerBoxAverage);
    // Scaling 6 x 4 onto 3 x 2 makes each destination pixel exactly the 2 x 2 block at (2x, 2y).
    ExpectRounded(destination, [&](int x, int y, int ch) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) sum += source.At(2 * x + dx, 2 * y + dy, ch);
        return sum / 4.0;
    });
}

TEST_F(Resampler, BoxAverageOfPartPixelsWeighsTheCoveredArea) {
    // 5 x 3 onto 2 x 2: each destination pixel covers 2.5 x 1.5 source pixels.
    Picture source = Picture::Random(5, 3, 2);
    Picture destination(2, 2);
    Scale(destination, source, ResamplerBoxAverage);
    // The mean over a grid of sample points inside each destination pixel's footprint; with 150
    // points a side, every source pixel edge falls between two points.
    const int n = 150;
    ExpectRounded(destination, [&](int x, int y, int ch) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // This is the point's position in source pixels; int() picks the pixel it lies in.
                const double sx = (x + (i + 0.5) / n) * 2.5, sy = (y + (j + 0.5) / n) * 1.5;
                sum += source.At(int(sx), int(sy), ch);
            }
        return sum / (n * n);
    });
}

TEST_F(Resampler, BilinearDoublingInterpolatesBetweenNeighbours) {
    Picture source = Picture::Random(2, 2, 3);
    Picture destination(4, 4);
    Scale(destination, source, ResamplerBilinear);
    // Destination centres fall a quarter and three quarters between the source centres; the
    // outer ones lie beyond the last source centre and take the edge pixel.
    const double w[4] = {0, 0.25, 0.75, 1}; // share of the second source pixel
    ExpectRounded(destination, [&](int x, int y, int ch) {
        auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
        // Interpolate each row horizontally, then blend the two rows by the vertical share.
        return lerp(lerp(source.At(0, 0, ch), source.At(1, 0, ch), w[x]),
                    lerp(source.At(0, 1, ch), source.At(1, 1, ch), w[x]), w[y]);
    });
}

TEST_F(Resampler, OneToOneLeavesThePictureAsItIsWithEveryFilter) {
    for (int filter : {ResamplerBilinear, ResamplerBoxAverage, ResamplerCubic}) {
        Picture source = Picture::Random(7, 5, 4);
        Picture destination(7, 5);
        Scale(destination, source, filter);
        // The copy must be exact, not merely within rounding.
        EXPECT_EQ(destination.bytes, source.bytes) << "filter " << filter;
    }
}

TEST_F(Resampler, CubicHalfPixelWeightsFollowTheSplineFactor) {
    const struct {
        double factor, inner, outer; // weights at distance 0.5 and 1.5
    } cases[] = {{-0.5, 9.0 / 16, -1.0 / 16}, {-1.0, 5.0 / 8, -1.0 / 8}, {0.0, 0.5, 0.0}};
    for (const auto& c : cases) {
        ASSERT_EQ(ResamplerSetSplineFactor(context_, c.factor), 0);
        Picture source(8, 1);
        const int row[8] = {10, 200, 40, 90, 250, 0, 128, 60};
        for (int x = 0; x < 8; ++x)
            for (int ch = 0; ch < 4; ++ch) source.At(x, 0, ch) = std::uint8_t(row[x] + ch);
        Picture destination(8, 1);
        ASSERT_EQ(
            ResamplerSetMapping(context_, 8, 1, 8, 8, 1, 8, ResamplerCubic, ResamplerCubic, 0), 0);
        // Shifted left by half a pixel: destination pixel x lies midway between x and x + 1.
        const ResamplerPixmap dst = destination.Pixmap(), src = source.Pixmap();
        ASSERT_EQ(ResamplerProcessPixmap(context_, &dst, -0.5, 0, 7.5, 1, &src, 0, 0, 0, 0), 0);
        // Only pixels whose four taps x - 1 .. x + 2 lie inside the row are checked.
        for (int x = 1; x <= 5; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                const double want = std::clamp(c.outer * (row[x - 1] + row[x + 2]) +
                                                   c.inner * (row[x] + row[x + 1]) + ch,
                                               0.0, 255.0);
                EXPECT_LE(std::fabs(destination.At(x, 0, ch) - want), 0.5 + 1e-3)
                    << "factor " << c.factor << " pixel " << x << " channel " << ch;
            }
    }
}

TEST_F(Resampler, WritesOnlyTheDestinationRectangleInsideThePixmap) {
    Picture source = Picture::Random(4, 4, 5);
    // 0xAB marks bytes that must stay untouched.
    Picture destination(6, 6, 0xAB);
    ASSERT_EQ(
        ResamplerSetMapping(context_, 4, 4, 8, 4, 4, 8, ResamplerBilinear, ResamplerBilinear, 0),
        0);
    // The rectangle starts at (3, 1) and runs past the right edge.
    const ResamplerPixmap dst = destination.Pixmap(), src = source.Pixmap();
    // Columns 3 to 6 are asked for, but only 3 to 5 exist. With a 1:1 mapping, those pixels copy
    // the source shifted by (3, 1).
    ASSERT_EQ(ResamplerProcessPixmap(context_, &dst, 3, 1, 7, 5, &src, 0, 0, 0, 0), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                const bool inside = x >= 3 && y >= 1 && y < 5;
                EXPECT_EQ(destination.At(x, y, ch), inside ? source.At(x - 3, y - 1, ch) : 0xAB)
                    << x << "," << y;
            }
}

TEST_F(Resampler, BottomUpSourceRowsReadLikeTopDownOnes) {
    Picture source = Picture::Random(6, 4, 6);
    // The same picture stored bottom-up: row 0 is the last row in memory.
    Picture flipped(6, 4);
    // 24 bytes are one row of six pixels.
    for (int y = 0; y < 4; ++y) std::copy_n(&source.At(0, y, 0), 24, &flipped.At(0, 3 - y, 0));
    // The pixmap starts at the last row in memory and has stride -24, so its row y is flipped row
    // 3 - y, which holds source row y.
    ResamplerPixmap upward{&flipped.At(0, 3, 0), 0, 6, 4, -24};

    Picture a(3, 2), b(3, 2);
    Scale(a, source, ResamplerBoxAverage);
    const ResamplerPixmap dst = b.Pixmap();
    ASSERT_EQ(ResamplerProcessPixmap(context_, &dst, 0, 0, 3, 2, &upward, 0, 0, 0, 0), 0);
    EXPECT_EQ(a.bytes, b.bytes);
}

// The blend of one channel in floating point.
int BlendChannel(int d, int s, int a) {
    // floor rather than truncation, because (s - d) may be negative. For d = 100, s = 0 and a =
    // 128, the quotient is (-12800 + 128) / 256 = -49.5, which gives 100 - 50 = 50. For d = 0, s =
    // 255 and a = 255, it gives 254, not 255.
    return d + int(std::floor(((s - d) * a + 128) / 256.0));
}

struct BlendCase {
    const char* name;
    int shift; // -1: ResamplerAlphaBlend
};

// The blend calls take no context, so this suite runs without ResamplerInit.
class ResamplerBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(ResamplerBlend, FollowsTheMaskPixelByPixel) {
    const BlendCase& c = GetParam();
    Picture destination = Picture::Random(5, 4, 7), source = Picture::Random(6, 5, 8);
    Picture mask = Picture::Random(4, 3, 9);
    // Mask pixels with their own rules: none, white, white with a fourth byte, a grey.
    const std::uint32_t special[] = {0, 0x00FFFFFF, 0xFFFFFFFF, 0x00808080};
    for (int i = 0; i < 4; ++i)
        for (int ch = 0; ch < 4; ++ch) mask.At(i, 0, ch) = std::uint8_t(special[i] >> (8 * ch));
    const Picture before = destination;

    const ResamplerPixmap d = destination.Pixmap(), s = source.Pixmap(), m = mask.Pixmap();
    // A 4 x 3 area is blended: destination from (1, 1), source from (2, 1) and the mask from (0,
    // 0). It reaches exactly the right and bottom edges of the destination.
    const int result =
        c.shift < 0 ? ResamplerAlphaBlend(&d, 1, 1, &s, 2, 1, &m, 0, 0, 4, 3)
                    : ResamplerAlphaBlendShifted(&d, 1, 1, &s, 2, 1, &m, 0, 0, 4, 3, c.shift);
    ASSERT_EQ(result, 0);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && y >= 1;
            std::uint32_t M = 0;
            if (inside)
                for (int ch = 0; ch < 4; ++ch)
                    M |= std::uint32_t(mask.At(x - 1, y - 1, ch)) << 8 * ch;
            for (int ch = 0; ch < 4; ++ch) {
                const int d0 = before.At(x, y, ch);
                int want = d0;
                // A mask pixel of 0, all four bytes included, leaves the destination as it was.
                if (inside && M != 0) {
                    const int s0 = source.At(x + 1, y, ch);
                    // Only the plain blend copies all four source channels for 0x00FFFFFF. With
                    // its fourth byte set, 0xFFFFFFFF goes through the formula.
                    if (c.shift < 0 && M == 0x00FFFFFF) {
                        want = s0;
                    } else {
                        // The alpha is the mask's low byte shifted right; for example, grey 0x80
                        // with shift 1 gives 64. The fourth channel is written as 0.
                        const int a = (M & 0xFF) >> std::max(c.shift, 0);
                        want = ch == 3 ? 0 : BlendChannel(d0, s0, a);
                    }
                }
                EXPECT_EQ(destination.At(x, y, ch), want) << x << "," << y << " channel " << ch;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResamplerBlend,
                         ::testing::Values(BlendCase{"Plain", -1}, BlendCase{"ShiftedBy0", 0},
                                           BlendCase{"ShiftedBy1", 1}, BlendCase{"ShiftedBy3", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Resampler, RefusedCallsDrawNothing) {
    Picture destination(4, 4, 0x11), source(4, 4, 0x99), mask(4, 4, 0xFF);
    const ResamplerPixmap d = destination.Pixmap(), s = source.Pixmap(), m = mask.Pixmap();
    ResamplerPixmap otherFormat = s;
    otherFormat.Format = 1;

    // Each call is refused for a single reason: the source or mask rectangle runs past its pixmap
    // (1 + 4 > 4 and 3 + 2 > 4), the destination spot is negative, the shift is 9, the source
    // format is 1, there is no context, the argument after the source pointer is 1, or there is no
    // source.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"blend past the source",
         [&] { return ResamplerAlphaBlend(&d, 0, 0, &s, 1, 0, &m, 0, 0, 4, 4); }},
        {"blend at a negative spot",
         [&] { return ResamplerAlphaBlend(&d, -1, 0, &s, 0, 0, &m, 0, 0, 2, 2); }},
        {"blend past the mask",
         [&] { return ResamplerAlphaBlendShifted(&d, 0, 0, &s, 0, 0, &m, 0, 3, 2, 2, 1); }},
        {"shift of 9",
         [&] { return ResamplerAlphaBlendShifted(&d, 0, 0, &s, 0, 0, &m, 0, 0, 2, 2, 9); }},
        {"other pixel format",
         [&] { return ResamplerAlphaBlend(&d, 0, 0, &otherFormat, 0, 0, &m, 0, 0, 2, 2); }},
        {"no context",
         [&] { return ResamplerProcessPixmap(nullptr, &d, 0, 0, 4, 4, &s, 0, 0, 0, 0); }},
        {"reserved set",
         [&] { return ResamplerProcessPixmap(context_, &d, 0, 0, 4, 4, &s, 1, 0, 0, 0); }},
        {"no source",
         [&] { return ResamplerProcessPixmap(context_, &d, 0, 0, 4, 4, nullptr, 0, 0, 0, 0); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), ResamplerBadArgument) << name;
        // 64 bytes are 4 x 4 pixels of four bytes each, and every one must still be 0x11.
        EXPECT_EQ(destination.bytes, std::vector<std::uint8_t>(64, 0x11)) << name;
    }
}

TEST_F(Resampler, RefusedMappingsKeepTheContextsMapping) {
    ASSERT_EQ(ResamplerSetMapping(context_, 2, 2, 8, 4, 4, 8, ResamplerBoxAverage,
                                  ResamplerBoxAverage, 0),
              0);
    const struct {
        const char* name;
        double dstWidth, srcWidth;
        int bits, filter, flags;
    } refused[] = {{"zero size", 0, 4, 8, 2, 0},
                   {"16 bits", 2, 4, 16, 2, 0},
                   {"filter 4", 2, 4, 8, 4, 0},
                   {"flags", 2, 4, 8, 2, 1},
                   {"not a number", NAN, 4, 8, 2, 0}};
    // Each entry carries the one argument that the call must refuse.
    for (const auto& r : refused)
        EXPECT_EQ(ResamplerSetMapping(context_, r.dstWidth, 2, r.bits, r.srcWidth, 4, r.bits,
                                      r.filter, r.filter, r.flags),
                  ResamplerBadArgument)
            << r.name;
    EXPECT_EQ(ResamplerSetSplineFactor(context_, 1.0), ResamplerBadArgument);

    // Still 4 x 4 onto 2 x 2 by block means.
    Picture source = Picture::Random(4, 4, 10), destination(2, 2);
    const ResamplerPixmap dst = destination.Pixmap(), src = source.Pixmap();
    // The earlier 4 x 4 onto 2 x 2 mapping is still in force, so pixel (0, 0) is the mean of the
    // top-left 2 x 2 block.
    ASSERT_EQ(ResamplerProcessPixmap(context_, &dst, 0, 0, 2, 2, &src, 0, 0, 0, 0), 0);
    for (int ch = 0; ch < 4; ++ch) {
        const double mean = (source.At(0, 0, ch) + source.At(1, 0, ch) + source.At(0, 1, ch) +
                             source.At(1, 1, ch)) /
                            4.0;
        EXPECT_LE(std::fabs(destination.At(0, 0, ch) - mean), 0.5 + 1e-3);
    }
}

// This test runs without the fixture because it drives ResamplerInit and ResamplerShutdown itself.
TEST(ResamplerLifetime, ContextsNeedAnInitialisedResampler) {
    EXPECT_EQ(ResamplerCreateContext(), nullptr);
    ASSERT_EQ(ResamplerInit(-1), 0);
    ResamplerContext context = ResamplerCreateContext();
    EXPECT_NE(context, nullptr);
    ResamplerShutdown();
    EXPECT_EQ(ResamplerCreateContext(), nullptr);
    // A context made before the shutdown stays usable until it is destroyed.
    EXPECT_EQ(ResamplerSetSplineFactor(context, -0.75), 0);
    ResamplerDestroyContext(context);
    // Destroying a null context must be accepted.
    ResamplerDestroyContext(nullptr);
}

} // namespace
