#pragma once
// In-place complex fast Fourier transform of 2 to 8192 points on single-precision data.
//
// Data are N complex values, each a pair (real, imaginary) of floats at float positions 2k and
// 2k + 1. The forward transform computes X[k] = sum x[n] e^{+2 pi i nk/N} (positive exponent, no
// scaling); the inverse computes x[n] = s sum X[k] e^{-2 pi i nk/N}, s = 1/N with scaling on,
// else 1. With reordering on, spectra are in natural bin order. With it off, the forward transform
// leaves bin k at position FFTReorderTable(N)[k] (the kernel order) and the inverse takes its input
// in that order; a forward transform, a bin-wise product of spectra and an inverse transform, all
// with reordering off, give a circular convolution.
//
// The tables are built once, on first use, and only read afterwards: the transforms may run on
// several threads at once on different data. A TQvFFT instance is for one thread at a time.

#include "audio/dspConst.h"

#include <array>
#include <cstdint>
#include <memory>

// One kernel: transforms the N complex values at data in place, leaving the kernel order
// (forward) or taking it (inverse). No scaling, no reordering.
using TQvFFTKernel = void (*)(float* data);

// 26 kernels: entry 2k is the forward and entry 2k + 1 the inverse kernel of N = 2^(k + 1).
using TQvFFTKernelTable = std::array<TQvFFTKernel, 2 * QvFFTSizeCount>;

// The scalar kernels: the reference every vector set must match within single-precision rounding.
const TQvFFTKernelTable& FloatingPointFFTKernels();

// The SSE kernels (four floats per step), or nullptr when the processor has no SSE.
const TQvFFTKernelTable* SSEFFTKernels();

// The kernels the transforms use: the SSE set when present, else the scalar set.
const TQvFFTKernelTable& FFTKernelTable();

// The kernel order of N points (N a power of two from 2 to 8192): N entries, position t[k] of a
// kernel's output holds bin k. nullptr for any other N.
const std::uint16_t* FFTReorderTable(int n);

// The transform of n points at data, as described above. n not one of the thirteen sizes: data
// untouched. scratch: n complex values of working space for reordering; nullptr makes the call
// allocate its own. kernels: the kernel set to run (the tests compare sets); by default the chosen
// one.
void PerformFFT(float* data, int n, bool inverse, float* scratch, bool reorder, bool scale);
void PerformFFT(float* data, int n, bool inverse, float* scratch, bool reorder, bool scale,
                const TQvFFTKernelTable& kernels);

// An FFT with its own buffer of 8192 complex values (zero-filled, 64-byte aligned) and working
// space. Callers fill Buffer() directly, call Forward or Inverse and read the result from the same
// buffer. After construction FFTSize is fts512, ReOrder and Scale are true.
class TQvFFT {
public:
    static constexpr int MaxPoints = 8192;

    TQvFFT();
    ~TQvFFT();
    TQvFFT(const TQvFFT&) = delete;
    TQvFFT& operator=(const TQvFFT&) = delete;

    // 2 × MaxPoints floats: real parts at even, imaginary parts at odd positions.
    float* Buffer() { return buffer_.get(); }
    const float* Buffer() const { return buffer_.get(); }

    // Zeroes all MaxPoints values, whatever the size.
    void Clear();
    void Forward();
    void Inverse();

    bool Scale() const { return scale_; }
    void SetScale(bool value) { scale_ = value; }
    bool ReOrder() const { return reorder_; }
    void SetReOrder(bool value) { reorder_ = value; }
    TQvFFTSize FFTSize() const { return size_; }
    void SetFFTSize(TQvFFTSize value) { size_ = value; }
    // N = 2^(FFTSize + 1).
    int GetFFTSizeInt() const { return QvFFTSizePoints(size_); }

private:
    struct AlignedFree {
        void operator()(float* p) const;
    };
    std::unique_ptr<float[], AlignedFree> scratch_;
    std::unique_ptr<float[], AlignedFree> buffer_;
    bool scale_ = true;
    bool reorder_ = true;
    TQvFFTSize size_ = TQvFFTSize::fts512;
};
