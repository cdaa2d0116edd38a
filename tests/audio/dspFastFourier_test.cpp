// The FFT against a direct DFT computed in double precision, for every size and kernel set, in
// natural and in kernel order.

#include "audio/dspFastFourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

using Cd = std::complex<double>;
constexpr double Pi = 3.14159265358979323846;

// X[k] = sum x[n] e^{sign 2 pi i nk/N}.
std::vector<Cd> DirectDft(const std::vector<Cd>& x, int sign) {
    // Builds the n twiddles once, then takes each product's twiddle as w[(m*k) mod n], since
    // e^{sign 2 pi i mk/n} repeats every n steps of m*k; each bin costs n multiply-adds, so the
    // reference is O(N^2), which is fine up to 8192.
    const int n = static_cast<int>(x.size());
    std::vector<Cd> w(n);
    for (int i = 0; i < n; ++i) w[i] = std::polar(1.0, sign * 2.0 * Pi * i / n);
    std::vector<Cd> out(n);
    for (int k = 0; k < n; ++k) {
        Cd sum = 0;
        for (int m = 0; m < n; ++m) sum += x[m] * w[(std::int64_t(m) * k) % n];
        out[k] = sum;
    }
    return out;
}

// The kernel order written out from its rule: t_2 = (0, 1); t_2M[i] = 2 t_M[i mod M] + 1 when
// ceil(2M/3) <= i < ceil(2M/3) + M, else + 0.
std::vector<int> KernelOrder(int n) {
    // Doubles the table until it reaches n, so n = 2 returns {0, 1} untouched; for m = 2, s = 2
    // gives 2*t[0], 2*t[1], 2*t[0]+1, 2*t[1]+1 = {0, 2, 1, 3}.
    std::vector<int> t = {0, 1};
    for (int m = 2; m < n; m *= 2) {
        // The integer form of ceil(2m/3): m = 4 gives 10 / 3 = 3, and ceil(8/3) is also 3.
        const int s = (2 * m + 2) / 3;
        std::vector<int> next(2 * m);
        for (int i = 0; i < 2 * m; ++i) next[i] = 2 * t[i % m] + (i >= s && i < s + m);
        t = next;
    }
    return t;
}

// A fixed seed makes each run reproducible, and drawing floats means every value survives ToFloats
// exactly, so the reference DFT and the FFT see the same input.
std::vector<Cd> RandomData(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<Cd> x(n);
    for (auto& v : x) v = Cd(dist(rng), dist(rng));
    return x;
}

// Interleaves real and imaginary parts, the layout PerformFFT and the component's buffer use.
std::vector<float> ToFloats(const std::vector<Cd>& x) {
    std::vector<float> f(2 * x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        f[2 * i] = static_cast<float>(x[i].real());
        f[2 * i + 1] = static_cast<float>(x[i].imag());
    }
    return f;
}

// Largest error allowed against the exact result: single-precision rounding growing with log2 N.
double Tolerance(const std::vector<Cd>& exact) {
    // Scales with the RMS of the expected result, so scaled and unscaled outputs each get a
    // matching bound; for N = 1024 and RMS 1 it is 2e-6 * log2(1025) + 1e-6, about 2.1e-5.
    double energy = 0;
    for (const auto& v : exact) energy += std::norm(v);
    const double rms = std::sqrt(energy / exact.size());
    return 2e-6 * std::log2(double(exact.size()) + 1) * rms + 1e-6;
}

// Compares data (element k at position position[k], or at k) with exact.
void ExpectMatches(const std::vector<float>& data, const std::vector<Cd>& exact,
                   const std::vector<int>* position, const char* what) {
    const double tolerance = Tolerance(exact);
    double worst = 0;
    int worstBin = -1;
    for (std::size_t k = 0; k < exact.size(); ++k) {
        // In kernel order, bin k sits at position order[k]; with no position table, bin k is at k.
        const std::size_t p = position ? (*position)[k] : k;
        const double err = std::abs(Cd(data[2 * p], data[2 * p + 1]) - exact[k]);
        // The strict comparison keeps the first bin among equal worst errors.
        if (err > worst) worst = err, worstBin = static_cast<int>(k);
    }
    EXPECT_LE(worst, tolerance) << what << ", N = " << exact.size() << ", worst bin " << worstBin;
}

struct KernelSet {
    const char* name;
    const TQvFFTKernelTable* table;
};

std::vector<KernelSet> KernelSets() {
    // The plain floating-point kernels are always tested; the SSE set is added only when
    // SSEFFTKernels returns a table.
    std::vector<KernelSet> sets = {{"floating-point", &FloatingPointFFTKernels()}};
    if (SSEFFTKernels()) sets.push_back({"SSE", SSEFFTKernels()});
    return sets;
}

class FFTSizes : public ::testing::TestWithParam<int> {};

TEST_P(FFTSizes, EveryKernelSetMatchesTheDirectTransformInBothOrders) {
    const int n = GetParam();
    // Seeds differ per size and per test, so no two cases share input data.
    const std::vector<Cd> x = RandomData(n, 1000u + n);
    // The forward transform uses the positive exponent, and the expected inverse is the
    // negative-exponent DFT divided by n.
    const std::vector<Cd> forward = DirectDft(x, +1);
    const std::vector<Cd> spectrum = RandomData(n, 2000u + n);
    std::vector<Cd> inverse = DirectDft(spectrum, -1);
    for (auto& v : inverse) v /= n;
    const std::vector<int> order = KernelOrder(n);
    // One scratch buffer serves every kernel set; it is passed only to the natural-order calls,
    // and the kernel-order calls pass nullptr.
    std::vector<float> scratch(2 * n);
    for (const auto& set : KernelSets()) {
        SCOPED_TRACE(set.name);
        std::vector<float> data = ToFloats(x);
        // Arguments as used here are data, size, inverse flag, scratch, natural-order flag, scale
        // flag and kernel table.
        PerformFFT(data.data(), n, false, scratch.data(), true, false, *set.table);
        ExpectMatches(data, forward, nullptr, "forward, natural order");

        data = ToFloats(x);
        PerformFFT(data.data(), n, false, nullptr, false, false, *set.table);
        ExpectMatches(data, forward, &order, "forward, kernel order");

        data = ToFloats(spectrum);
        // Scaling on divides by n, which matches the expected inverse computed above.
        PerformFFT(data.data(), n, true, scratch.data(), true, true, *set.table);
        ExpectMatches(data, inverse, nullptr, "inverse, natural order, scaled");

        // The inverse takes its spectrum in kernel order.
        std::vector<float> permuted(2 * n);
        // Scatters bin k to position order[k], the layout a kernel-order forward transform
        // produces.
        for (int k = 0; k < n; ++k) {
            permuted[2 * order[k]] = static_cast<float>(spectrum[k].real());
            permuted[2 * order[k] + 1] = static_cast<float>(spectrum[k].imag());
        }
        PerformFFT(permuted.data(), n, true, nullptr, false, false, *set.table);
        // This call is unscaled, so the expected result is the inverse multiplied back by n.
        std::vector<Cd> unscaled = inverse;
        for (auto& v : unscaled) v *= n;
        ExpectMatches(permuted, unscaled, nullptr, "inverse, kernel order, unscaled");
    }
}

TEST_P(FFTSizes, ForwardThenInverseReturnsTheInputInEitherOrder) {
    const int n = GetParam();
    const std::vector<Cd> x = RandomData(n, 3000u + n);
    for (bool reorder : {true, false}) {
        TQvFFT fft;
        // The size enumerators are counted from two points at 0, so 512 becomes log2(512) - 1 = 8.
        fft.SetFFTSize(static_cast<TQvFFTSize>(std::log2(n) - 1));
        fft.SetReOrder(reorder);
        const std::vector<float> in = ToFloats(x);
        // Forward and Inverse both work in place on the component's buffer.
        std::copy(in.begin(), in.end(), fft.Buffer());
        fft.Forward();
        fft.Inverse();
        // Expecting x unchanged relies on Inverse applying the default scale and, in kernel order,
        // accepting the forward's kernel-order output directly.
        ExpectMatches(std::vector<float>(fft.Buffer(), fft.Buffer() + 2 * n), x, nullptr,
                      reorder ? "round trip, natural order" : "round trip, kernel order");
    }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FFTSizes,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                           8192));

TEST(FFT, KernelOrderTablesFollowTheDecomposition) {
    // Small tables are spelled out literally, which also checks KernelOrder; larger sizes are then
    // compared with KernelOrder alone.
    const std::vector<std::vector<int>> known = {
        {0, 1},
        {0, 2, 1, 3},
        {0, 4, 2, 7, 1, 5, 3, 6},
        {0, 8, 4, 14, 2, 10, 7, 13, 1, 9, 5, 15, 3, 11, 6, 12},
    };
    for (const auto& t : known) {
        const int n = static_cast<int>(t.size());
        const std::uint16_t* table = FFTReorderTable(n);
        ASSERT_NE(table, nullptr) << n;
        EXPECT_EQ(std::vector<int>(table, table + n), t) << n;
    }
    for (int n = 32; n <= 8192; n *= 2) {
        const std::uint16_t* table = FFTReorderTable(n);
        EXPECT_EQ(std::vector<int>(table, table + n), KernelOrder(n)) << n;
    }
    // 3 is not a power of two and 16384 is above the largest size, so neither has a table.
    EXPECT_EQ(FFTReorderTable(3), nullptr);
    EXPECT_EQ(FFTReorderTable(16384), nullptr);
}

TEST(FFT, KnownTransforms) {
    // A positive-frequency tone lands in the last bin (the forward exponent is positive).
    for (int n : {8, 64, 2048}) {
        std::vector<float> x(2 * n);
        for (int i = 0; i < n; ++i) {
            // e^{2 pi i n/N} times the forward kernel e^{2 pi i nk/N} sums to N only when 1 + k is
            // a multiple of N, that is k = N - 1.
            x[2 * i] = static_cast<float>(std::cos(2 * Pi * i / n));
            x[2 * i + 1] = static_cast<float>(std::sin(2 * Pi * i / n));
        }
        PerformFFT(x.data(), n, false, nullptr, true, false);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(x[2 * k], k == n - 1 ? n : 0, 2e-3) << n << " bin " << k;
            EXPECT_NEAR(x[2 * k + 1], 0, 2e-3) << n << " bin " << k;
        }
    }
    // N = 4, (1, 2, 3, 4) in kernel order: bins 0, 2, 1, 3.
    std::vector<float> four = {1, 0, 2, 0, 3, 0, 4, 0};
    // Traced: X = (10, -2-2i, -2, -2+2i); with order {0, 2, 1, 3}, bin 1 moves to position 2 and
    // bin 2 to position 1.
    PerformFFT(four.data(), 4, false, nullptr, false, false);
    EXPECT_EQ(four, (std::vector<float>{10, 0, -2, 0, -2, -2, -2, 2}));
    // N = 2: forward and unscaled inverse are the same butterfly.
    for (bool inverse : {false, true}) {
        // (3+i, 5-2i) gives sum 8-i and difference -2+3i; the twiddle for N = 2 is -1 in both
        // directions, and small integers make the result exact.
        std::vector<float> two = {3, 1, 5, -2};
        PerformFFT(two.data(), 2, inverse, nullptr, true, false);
        EXPECT_EQ(two, (std::vector<float>{8, -1, -2, 3})) << inverse;
    }
    // Only bin 0 set to N: every element becomes 1 scaled, N unscaled.
    for (bool scale : {true, false}) {
        std::vector<float> x(2 * 512);
        x[0] = 512;
        // A spectrum with only bin 0 set gives the same value at every element; 512 / 512 is exact
        // in float, so exact equality holds.
        PerformFFT(x.data(), 512, true, nullptr, true, scale);
        for (int i = 0; i < 512; ++i) {
            ASSERT_EQ(x[2 * i], scale ? 1.0f : 512.0f) << i;
            ASSERT_EQ(x[2 * i + 1], 0.0f) << i;
        }
    }
}

TEST(FFT, SizesOutsideTheRangeLeaveTheDataUntouched) {
    // Covers zero, one, a negative size, non-powers of two and a size above the range; 64 floats
    // is enough because nothing may be read or written.
    for (int n : {0, 1, 3, 6, 1000, 16384, -4}) {
        std::vector<float> x(64, 1.5f);
        PerformFFT(x.data(), n, false, nullptr, true, true);
        PerformFFT(x.data(), n, true, nullptr, true, true);
        EXPECT_EQ(x, std::vector<float>(64, 1.5f)) << n;
    }
}

TEST(FFT, ComponentDefaultsSizesAndClear) {
    TQvFFT fft;
    EXPECT_EQ(fft.FFTSize(), TQvFFTSize::fts512);
    EXPECT_TRUE(fft.ReOrder());
    EXPECT_TRUE(fft.Scale());
    // The buffer address must be 16-byte aligned, and the whole MaxPoints buffer must start
    // zeroed.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fft.Buffer()) % 16, 0u);
    for (int i = 0; i < 2 * TQvFFT::MaxPoints; ++i) ASSERT_EQ(fft.Buffer()[i], 0.0f) << i;
    fft.SetFFTSize(TQvFFTSize::fts2);
    EXPECT_EQ(fft.GetFFTSizeInt(), 2);
    fft.SetFFTSize(TQvFFTSize::fts8192);
    EXPECT_EQ(fft.GetFFTSizeInt(), 8192);
    fft.SetFFTSize(TQvFFTSize::fts2);
    // Fills the full buffer while the size is two, so Clear must zero every element, not just the
    // active points.
    std::fill_n(fft.Buffer(), 2 * TQvFFT::MaxPoints, 7.0f);
    fft.Clear();
    for (int i = 0; i < 2 * TQvFFT::MaxPoints; ++i) ASSERT_EQ(fft.Buffer()[i], 0.0f) << i;
}

TEST(FFT, TheChosenKernelsAreTheFastestThisProcessorHas) {
    const TQvFFTKernelTable* sse = SSEFFTKernels();
    // FFTKernelTable must be the SSE table whenever one exists, else the floating-point one.
    EXPECT_EQ(&FFTKernelTable(), sse ? sse : &FloatingPointFFTKernels());
}

} // namespace
