/*
 * Implements the complex transforms behind the equaliser. The reorder and twiddle tables are built
 * once, behind a call_once. The split-radix recursion is unrolled into one forward and one inverse
 * routine per size, in a scalar set and, on x86-64, an SSE set. FFTKernelTable picks one set for
 * the whole program. PerformFFT wraps a kernel: a forward call runs the kernel and then gathers
 * the bins into natural order, while an inverse call scales, scatters into kernel order and then
 * runs the kernel. TQvFFT owns two aligned buffers of the largest size and hands its own scratch
 * to PerformFFT.
 */
#include "audio/dspFastFourier.h"

#include "audio/dspUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
// Defined only on x86-64; elsewhere only the scalar set is compiled and SSEFFTKernels answers
// nullptr.
#define QOVRA_FFT_SSE 1
#endif

// Conjugate-pair split radix. Forward (decimation in frequency) on x[0 .. N-1], w = e^{+2 pi i/N}:
// for k < N/4, with a, b, c, d = x[k], x[k + N/4], x[k + N/2], x[k + 3N/4]:
//   x[k] = a + c, x[k + N/4] = b + d,
//   x[k + N/2] = ((a - c) + i(b - d)) w^k, x[k + 3N/4] = ((a - c) - i(b - d)) w^-k,
// then the N/4-point transforms of x[3N/4 ..] and x[N/2 ..] and the N/2-point one of x[0 ..].
// The inverse is the mirror image (decimation in time). The recursion is unrolled at compile time
// into one routine per size.

namespace {

// The smallest l with 2^l >= n, exact for powers of two (Log2(1024) = 10); constexpr so each
// unrolled kernel picks its twiddle arrays by a constant index.
constexpr int Log2(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}

// Twiddles w^k = (cos, sin) of 2 pi k / N for k = 0 .. N/4 - 1, one pair of arrays per N >= 4,
// indexed by log2 N.
struct QuarterTwiddles {
    std::vector<float> cos;
    std::vector<float> sin;
};

// reorder and twiddle are indexed by the size index (N = 2^(index + 1)), quarter by log2 N, which
// is why quarter has one extra slot; twiddle only feeds quarter.
struct Tables {
    std::vector<std::uint16_t> reorder[QvFFTSizeCount];
    // For N = 32 .. 8192: the pairs for k = 1 .. C - 1 (C = N/4 up to 512, N/8 from 1024 on).
    std::vector<std::pair<float, float>> twiddle[QvFFTSizeCount];
    QuarterTwiddles quarter[QvFFTSizeCount + 1];
};

// tables and the raw twCos/twSin pointers stay null until BuildTables has run; the kernels read
// the pointers directly, so any kernel needs EnsureTables first.
Tables* tables = nullptr;
const float* twCos[QvFFTSizeCount + 1] = {};
const float* twSin[QvFFTSizeCount + 1] = {};

// cos and sin of pi/4 rounded to float, used for the k = N/8 entry.
constexpr float SqrtHalf = 0.70710677f;

void BuildTables() {
    // A function-local static, so the vectors live for the whole program and the pointers taken
    // into them never dangle.
    static Tables built;
    // Kernel order: t_2 = (0, 1); t_2M[i] = 2 t_M[i mod M] + (1 when s <= i < s + M), s =
    // ceil(2M/3).
    built.reorder[0] = {0, 1};
    for (int l = 1; l < QvFFTSizeCount; ++l) {
        const int m = 1 << l;
        // Equals ceil(2m/3) because 2m is never a multiple of 3; with m = 2: s = 2 and prev = {0,
        // 1}, so t = {0, 2, 1, 3}, which matches the N = 4 kernel leaving bin 1 at position 2.
        const int s = (2 * m + 2) / 3;
        const auto& prev = built.reorder[l - 1];
        auto& t = built.reorder[l];
        t.resize(2 * m);
        for (int i = 0; i < 2 * m; ++i) {
            t[i] = static_cast<std::uint16_t>(2 * prev[i % m] + (i >= s && i < s + m ? 1 : 0));
        }
    }
    // Sizes 32 to 8192 (n = 2 << l); from 1024 on only the first octant is stored, the rest
    // follows by symmetry; the angle is formed in long double before rounding to float.
    for (int l = 4; l < QvFFTSizeCount; ++l) {
        const int n = 2 << l;
        const int c = n <= 512 ? n / 4 : n / 8;
        auto& table = built.twiddle[l];
        for (int i = 1; i < c; ++i) {
            const long double theta = 2.0L * 3.14159265358979323846264338327950288L * i / n;
            table.emplace_back(static_cast<float>(std::cos(theta)),
                               static_cast<float>(std::sin(theta)));
        }
    }
    // quarter[lg] covers n = 4 .. 8192; its source is twiddle[lg - 1], since that index names the
    // same n.
    for (int lg = 2; lg <= QvFFTSizeCount; ++lg) {
        const int n = 1 << lg;
        auto& q = built.quarter[lg];
        q.cos.assign(n / 4, 0.0f);
        q.sin.assign(n / 4, 0.0f);
        q.cos[0] = 1.0f;
        for (int k = 1; k < n / 4; ++k) {
            float c = 0, s = 0;
            // The twiddle tables start at 32 points, so smaller sizes compute their few angles
            // directly.
            if (n < 32) {
                const long double theta = 2.0L * 3.14159265358979323846264338327950288L * k / n;
                c = static_cast<float>(std::cos(theta));
                s = static_cast<float>(std::sin(theta));
            } else {
                const auto& table = built.twiddle[lg - 1];
                if (n <= 512 || k < n / 8) {
                    std::tie(c, s) = table[k - 1];
                } else if (k == n / 8) {
                    c = s = SqrtHalf;
                } else {
                    // Second octant: the first octant's entry of N/8 - j, cosine and sine swapped.
                    std::tie(s, c) = table[n / 4 - k - 1];
                }
            }
            q.cos[k] = c;
            q.sin[k] = s;
        }
        twCos[lg] = q.cos.data();
        twSin[lg] = q.sin.data();
    }
    tables = &built;
}

void EnsureTables() {
    static std::once_flag once;
    std::call_once(once, BuildTables);
}

// ---- Scalar kernels ----

template <int N> void ForwardScalar(float* x) {
    // Two-point butterfly: sum and difference of the two complex values.
    if constexpr (N == 2) {
        const float ar = x[0], ai = x[1], br = x[2], bi = x[3];
        x[0] = ar + br;
        x[1] = ai + bi;
        x[2] = ar - br;
        x[3] = ai - bi;
    } else if constexpr (N >= 4) {
        constexpr int Q = N / 4;
        const float* cs = twCos[Log2(N)];
        const float* sn = twSin[Log2(N)];
        for (int k = 0; k < Q; ++k) {
            float* a = x + 2 * k;
            float* b = a + 2 * Q;
            float* c = b + 2 * Q;
            float* d = c + 2 * Q;
            const float sr = a[0] - c[0], si = a[1] - c[1];
            const float tr = b[0] - d[0], ti = b[1] - d[1];
            a[0] = a[0] + c[0];
            a[1] = a[1] + c[1];
            b[0] = b[0] + d[0];
            b[1] = b[1] + d[1];
            // u = s + i t and v = s - i t; u is then multiplied by w^k and v by w^-k.
            const float ur = sr - ti, ui = si + tr;
            const float vr = sr + ti, vi = si - tr;
            // w^0 = 1, so the product is skipped.
            if (k == 0) {
                c[0] = ur;
                c[1] = ui;
                d[0] = vr;
                d[1] = vi;
            } else {
                const float wc = cs[k], ws = sn[k];
                c[0] = ur * wc - ui * ws;
                c[1] = ur * ws + ui * wc;
                d[0] = vr * wc + vi * ws;
                d[1] = vi * wc - vr * ws;
            }
        }
        // The three sub-transforms work on disjoint ranges; for N = 4, Q = 1 and the one-point
        // instantiation is empty, which is the identity.
        ForwardScalar<Q>(x + 6 * Q);
        ForwardScalar<Q>(x + 4 * Q);
        ForwardScalar<N / 2>(x);
    }
}

template <int N> void InverseScalar(float* x) {
    if constexpr (N == 2) {
        // Unscaled, the two-point butterfly is its own inverse.
        ForwardScalar<2>(x);
    } else if constexpr (N >= 4) {
        constexpr int Q = N / 4;
        InverseScalar<N / 2>(x);
        InverseScalar<Q>(x + 4 * Q);
        InverseScalar<Q>(x + 6 * Q);
        const float* cs = twCos[Log2(N)];
        const float* sn = twSin[Log2(N)];
        for (int k = 0; k < Q; ++k) {
            float* a = x + 2 * k;
            float* b = a + 2 * Q;
            float* p = b + 2 * Q;
            float* q = p + 2 * Q;
            // The twiddles are applied before combining: z1 = p·w^-k and z3 = q·w^k, the
            // conjugates of the forward pass; b then takes b - i(z1 - z3) and q takes b + i(z1 -
            // z3).
            float z1r = p[0], z1i = p[1], z3r = q[0], z3i = q[1];
            if (k != 0) {
                const float wc = cs[k], ws = sn[k];
                z1r = p[0] * wc + p[1] * ws;
                z1i = p[1] * wc - p[0] * ws;
                z3r = q[0] * wc - q[1] * ws;
                z3i = q[0] * ws + q[1] * wc;
            }
            const float sr = z1r + z3r, si = z1i + z3i;
            const float dr = z1r - z3r, di = z1i - z3i;
            const float ar = a[0], ai = a[1], br = b[0], bi = b[1];
            a[0] = ar + sr;
            a[1] = ai + si;
            p[0] = ar - sr;
            p[1] = ai - si;
            b[0] = br + di;
            b[1] = bi - dr;
            q[0] = br - di;
            q[1] = bi + dr;
        }
    }
}

template <std::size_t... I> TQvFFTKernelTable MakeScalarTable(std::index_sequence<I...>) {
    return {(I % 2 == 0 ? &ForwardScalar<(2 << (I / 2))> : &InverseScalar<(2 << (I / 2))>)...};
}

// ---- SSE kernels: the passes of 32 points and more work on four values of k at once ----

#ifdef QOVRA_FFT_SSE

// Four complex values at p as separate real and imaginary lanes.
inline void Load4(const float* p, __m128& re, __m128& im) {
    // Splits four interleaved pairs into lanes: re = p[0], p[2], p[4], p[6] and im = p[1], p[3],
    // p[5], p[7]; Store4 interleaves them back.
    const __m128 lo = _mm_loadu_ps(p);
    const __m128 hi = _mm_loadu_ps(p + 4);
    re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

inline void Store4(float* p, __m128 re, __m128 im) {
    _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
}

template <int N> void ForwardSSE(float* x) {
    // Stepping k by four needs Q to be a multiple of four, so smaller sizes fall back to the
    // scalar kernels.
    if constexpr (N < 32) {
        ForwardScalar<N>(x);
    } else {
        constexpr int Q = N / 4;
        const float* cs = twCos[Log2(N)];
        const float* sn = twSin[Log2(N)];
        for (int k = 0; k < Q; k += 4) {
            float* pa = x + 2 * k;
            float* pb = pa + 2 * Q;
            float* pc = pb + 2 * Q;
            float* pd = pc + 2 * Q;
            __m128 ar, ai, br, bi, cr, ci, dr, di;
            Load4(pa, ar, ai);
            Load4(pb, br, bi);
            Load4(pc, cr, ci);
            Load4(pd, dr, di);
            const __m128 sr = _mm_sub_ps(ar, cr), si = _mm_sub_ps(ai, ci);
            const __m128 tr = _mm_sub_ps(br, dr), ti = _mm_sub_ps(bi, di);
            Store4(pa, _mm_add_ps(ar, cr), _mm_add_ps(ai, ci));
            Store4(pb, _mm_add_ps(br, dr), _mm_add_ps(bi, di));
            const __m128 ur = _mm_sub_ps(sr, ti), ui = _mm_add_ps(si, tr);
            const __m128 vr = _mm_add_ps(sr, ti), vi = _mm_sub_ps(si, tr);
            // Unlike the scalar loop, k = 0 is not special-cased; it relies on cos[0] = 1 and
            // sin[0] = 0, whose products are exact.
            const __m128 wc = _mm_loadu_ps(cs + k), ws = _mm_loadu_ps(sn + k);
            Store4(pc, _mm_sub_ps(_mm_mul_ps(ur, wc), _mm_mul_ps(ui, ws)),
                   _mm_add_ps(_mm_mul_ps(ur, ws), _mm_mul_ps(ui, wc)));
            Store4(pd, _mm_add_ps(_mm_mul_ps(vr, wc), _mm_mul_ps(vi, ws)),
                   _mm_sub_ps(_mm_mul_ps(vi, wc), _mm_mul_ps(vr, ws)));
        }
        ForwardSSE<Q>(x + 6 * Q);
        ForwardSSE<Q>(x + 4 * Q);
        ForwardSSE<N / 2>(x);
    }
}

template <int N> void InverseSSE(float* x) {
    if constexpr (N < 32) {
        InverseScalar<N>(x);
    } else {
        constexpr int Q = N / 4;
        InverseSSE<N / 2>(x);
        InverseSSE<Q>(x + 4 * Q);
        InverseSSE<Q>(x + 6 * Q);
        const float* cs = twCos[Log2(N)];
        const float* sn = twSin[Log2(N)];
        for (int k = 0; k < Q; k += 4) {
            float* pa = x + 2 * k;
            float* pb = pa + 2 * Q;
            float* pp = pb + 2 * Q;
            float* pq = pp + 2 * Q;
            __m128 ar, ai, br, bi, pr, pi, qr, qi;
            Load4(pa, ar, ai);
            Load4(pb, br, bi);
            Load4(pp, pr, pi);
            Load4(pq, qr, qi);
            const __m128 wc = _mm_loadu_ps(cs + k), ws = _mm_loadu_ps(sn + k);
            const __m128 z1r = _mm_add_ps(_mm_mul_ps(pr, wc), _mm_mul_ps(pi, ws));
            const __m128 z1i = _mm_sub_ps(_mm_mul_ps(pi, wc), _mm_mul_ps(pr, ws));
            const __m128 z3r = _mm_sub_ps(_mm_mul_ps(qr, wc), _mm_mul_ps(qi, ws));
            const __m128 z3i = _mm_add_ps(_mm_mul_ps(qr, ws), _mm_mul_ps(qi, wc));
            const __m128 sr = _mm_add_ps(z1r, z3r), si = _mm_add_ps(z1i, z3i);
            const __m128 dr = _mm_sub_ps(z1r, z3r), di = _mm_sub_ps(z1i, z3i);
            Store4(pa, _mm_add_ps(ar, sr), _mm_add_ps(ai, si));
            Store4(pp, _mm_sub_ps(ar, sr), _mm_sub_ps(ai, si));
            Store4(pb, _mm_add_ps(br, di), _mm_sub_ps(bi, dr));
            Store4(pq, _mm_sub_ps(br, di), _mm_add_ps(bi, dr));
        }
    }
}

template <std::size_t... I> TQvFFTKernelTable MakeSSETable(std::index_sequence<I...>) {
    return {(I % 2 == 0 ? &ForwardSSE<(2 << (I / 2))> : &InverseSSE<(2 << (I / 2))>)...};
}

#endif

// Maps 2, 4, ..., 8192 to 0 .. 12 and every other n to -1, so callers reject sizes that are not
// powers of two.
int SizeIndex(int n) {
    for (int i = 0; i < QvFFTSizeCount; ++i) {
        if (n == (2 << i)) return i;
    }
    return -1;
}

} // namespace

const TQvFFTKernelTable& FloatingPointFFTKernels() {
    // The pointers themselves need no tables, but every kernel reads twCos/twSin, so the tables
    // are built before the set is handed out.
    EnsureTables();
    static const TQvFFTKernelTable table =
        MakeScalarTable(std::make_index_sequence<2 * QvFFTSizeCount>());
    return table;
}

const TQvFFTKernelTable* SSEFFTKernels() {
#ifdef QOVRA_FFT_SSE
    EnsureTables();
    static const TQvFFTKernelTable table =
        MakeSSETable(std::make_index_sequence<2 * QvFFTSizeCount>());
    // The SSE table is built even when HasSSE is false; only the pointer is withheld.
    return HasSSE ? &table : nullptr;
#else
    return nullptr;
#endif
}

const TQvFFTKernelTable& FFTKernelTable() {
    // The choice is made once, on the first call, and every later call answers the same set.
    static const TQvFFTKernelTable* chosen = [] {
        const TQvFFTKernelTable* sse = SSEFFTKernels();
        return sse ? sse : &FloatingPointFFTKernels();
    }();
    return *chosen;
}

const std::uint16_t* FFTReorderTable(int n) {
    const int index = SizeIndex(n);
    if (index < 0) return nullptr;
    EnsureTables();
    return tables->reorder[index].data();
}

void PerformFFT(float* data, int n, bool inverse, float* scratch, bool reorder, bool scale) {
    PerformFFT(data, n, inverse, scratch, reorder, scale, FFTKernelTable());
}

void PerformFFT(float* data, int n, bool inverse, float* scratch, bool reorder, bool scale,
                const TQvFFTKernelTable& kernels) {
    const int index = SizeIndex(n);
    if (index < 0) return;
    EnsureTables();
    // Allocated only when reordering is asked for without scratch, so such a call allocates on
    // every use.
    std::vector<float> own;
    if (reorder && !scratch) {
        own.resize(2 * static_cast<std::size_t>(n));
        scratch = own.data();
    }
    const std::uint16_t* t = tables->reorder[index].data();
    if (!inverse) {
        // Forward: the kernel runs first, then the gather data[i] = scratch[t[i]] restores natural
        // order; with N = 4, bin 1 is read from position 2.
        kernels[2 * index](data);
        if (reorder) {
            std::memcpy(scratch, data, sizeof(float) * 2 * n);
            for (int i = 0; i < n; ++i) {
                data[2 * i] = scratch[2 * t[i]];
                data[2 * i + 1] = scratch[2 * t[i] + 1];
            }
        }
        return;
    }
    // The inverse is linear, so scaling its input gives the same result as scaling its output.
    if (scale) {
        // 1/N is a power of two, so the product is exact but for underflow.
        const float factor = 1.0f / static_cast<float>(n);
        for (int i = 0; i < 2 * n; ++i) data[i] *= factor;
    }
    if (reorder) {
        std::memcpy(scratch, data, sizeof(float) * 2 * n);
        for (int i = 0; i < n; ++i) {
            // Scatters natural order into kernel order, the inverse of the forward gather, because
            // the inverse kernel expects its input in that order.
            data[2 * t[i]] = scratch[2 * i];
            data[2 * t[i] + 1] = scratch[2 * i + 1];
        }
    }
    kernels[2 * index + 1](data);
}

void TQvFFT::AlignedFree::operator()(float* p) const {
    // The buffers come from aligned_alloc, which std::free releases.
    std::free(p);
}

namespace {
float* AllocateBuffer() {
    constexpr std::size_t bytes = sizeof(float) * 2 * TQvFFT::MaxPoints;
    // 2 × 8192 floats are 65536 bytes, a multiple of the 64-byte alignment as aligned_alloc
    // requires; both buffers have the largest size, so changing FFTSize never reallocates.
    void* p = std::aligned_alloc(64, bytes);
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return static_cast<float*>(p);
}
} // namespace

// Building the tables here means Forward and Inverse never run a kernel before them; scratch_ is
// declared before buffer_, matching this initialisation order.
TQvFFT::TQvFFT() : scratch_(AllocateBuffer()), buffer_(AllocateBuffer()) {
    EnsureTables();
}

TQvFFT::~TQvFFT() = default;

void TQvFFT::Clear() {
    std::memset(buffer_.get(), 0, sizeof(float) * 2 * MaxPoints);
}

void TQvFFT::Forward() {
    // The instance's own scratch is passed, so reordering here never allocates.
    PerformFFT(buffer_.get(), GetFFTSizeInt(), false, scratch_.get(), reorder_, scale_);
}

void TQvFFT::Inverse() {
    PerformFFT(buffer_.get(), GetFFTSizeInt(), true, scratch_.get(), reorder_, scale_);
}
