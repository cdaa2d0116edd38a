/*
 * Equalizes interleaved PCM in place by FFT fast convolution with overlap-add. Band gains are
 * stored as amplitude factors, 2.0 for a setting of 0. BuildEqualizerKernel turns them into the
 * spectrum of an N/4 + 1 tap windowed FIR: one per channel in per-channel mode, or one shared
 * kernel. Process holds lock_, rebuilds kernels when they are dirty or more channels arrive, and
 * hands chunks to EqualizeBlock. EqualizeBlock filters each channel in blocks of 3N/4 frames,
 * carrying an N/4-sample tail per channel in history_ across blocks and calls.
 */
#include "audio/dspEqualizer.h"

#include "audio/dspUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

constexpr double Pi = 3.14159265358979323846;

// Round to nearest, ties to even, in double: exact for |y| < 2^51, which the clamp keeps.
inline std::int64_t RoundEven(float y) {
    constexpr double limit = 1125899906842624.0; // 2^50
    constexpr double magic = 6755399441055744.0; // 2^52 + 2^51
    double d = static_cast<double>(y);
    // NaN fails every comparison, so it lands on -2^50 and then saturates at the sample's lower
    // limit.
    if (!(d >= -limit)) d = -limit; // also NaN
    if (d > limit) d = limit;
    // Adding 2^52 + 2^51 leaves no fraction bits, so the sum is rounded to an integer in the
    // default nearest-even mode, and subtracting restores it: 2.5 gives 2, 3.5 gives 4, -2.5 gives
    // -2.
    return static_cast<std::int64_t>((d + magic) - magic);
}

bool Frameable(std::int32_t size, std::uint8_t bits, std::uint8_t channels) {
    return size > 0 && channels > 0 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

enum class Format { U8, S16, S24, S32, F32 };

Format FormatOf(std::uint8_t bits, bool isFloat) {
    switch (bits) {
    case 8:
        return Format::U8;
    case 16:
        return Format::S16;
    case 24:
        return Format::S24;
    default:
        return isFloat ? Format::F32 : Format::S32;
    }
}

// Reads count samples, stride bytes apart, into the real parts at dest (imaginary parts are left).
template <Format F>
void ReadSamples(const std::uint8_t* p, std::size_t stride, int count, float* dest) {
    for (int j = 0; j < count; ++j, p += stride) {
        float v;
        if constexpr (F == Format::U8) {
            v = static_cast<float>(int(*p) - 128);
        } else if constexpr (F == Format::S16) {
            std::int16_t s;
            std::memcpy(&s, p, 2);
            v = s;
        } else if constexpr (F == Format::S24) {
            v = static_cast<float>(Int24ToInt(p[0], p[1], p[2]));
        } else if constexpr (F == Format::S32) {
            std::int32_t s;
            std::memcpy(&s, p, 4);
            // 32-bit integers are brought to the 16-bit scale before filtering: 98304 reads as
            // 3.0, and full scale reads as ±65536.
            v = static_cast<float>(s) / 32768.0f;
        } else {
            std::memcpy(&v, p, 4);
        }
        // Only real parts are written; the caller zeroes the whole block first, so the imaginary
        // parts are 0.
        dest[2 * j] = v;
    }
}

template <Format F>
void WriteSamples(std::uint8_t* p, std::size_t stride, int count, const float* src) {
    for (int j = 0; j < count; ++j, p += stride) {
        const float y = src[2 * j];
        if constexpr (F == Format::U8) {
            const std::int64_t r = RoundEven(y);
            *p = static_cast<std::uint8_t>((r > 127 ? 127 : r < -128 ? -128 : r) + 128);
        } else if constexpr (F == Format::S16) {
            const std::int64_t r = RoundEven(y);
            const std::int16_t s = static_cast<std::int16_t>(r > 32767    ? 32767
                                                             : r < -32768 ? -32768
                                                                          : r);
            std::memcpy(p, &s, 2);
        } else if constexpr (F == Format::S24) {
            const std::int64_t r = RoundEven(y);
            IntToInt24(static_cast<std::int32_t>(r > 8388607    ? 8388607
                                                 : r < -8388608 ? -8388608
                                                                : r),
                       p);
        } else if constexpr (F == Format::S32) {
            // Rounded before the multiplication: every result is a multiple of 32768.
            const std::int32_t s = ClampInt32(RoundEven(y) * 32768);
            // At unity gain, a sample of 100000 reads as about 3.05, rounds to 3 and is written
            // back as 98304.
            std::memcpy(p, &s, 4);
        } else {
            std::memcpy(p, &y, 4);
        }
    }
}

void ReadChannel(Format f, const std::uint8_t* p, std::size_t stride, int count, float* dest) {
    switch (f) {
    case Format::U8:
        ReadSamples<Format::U8>(p, stride, count, dest);
        break;
    case Format::S16:
        ReadSamples<Format::S16>(p, stride, count, dest);
        break;
    case Format::S24:
        ReadSamples<Format::S24>(p, stride, count, dest);
        break;
    case Format::S32:
        ReadSamples<Format::S32>(p, stride, count, dest);
        break;
    case Format::F32:
        ReadSamples<Format::F32>(p, stride, count, dest);
        break;
    }
}

void WriteChannel(Format f, std::uint8_t* p, std::size_t stride, int count, const float* src) {
    switch (f) {
    case Format::U8:
        WriteSamples<Format::U8>(p, stride, count, src);
        break;
    case Format::S16:
        WriteSamples<Format::S16>(p, stride, count, src);
        break;
    case Format::S24:
        WriteSamples<Format::S24>(p, stride, count, src);
        break;
    case Format::S32:
        WriteSamples<Format::S32>(p, stride, count, src);
        break;
    case Format::F32:
        WriteSamples<Format::F32>(p, stride, count, src);
        break;
    }
}

// x[j] := x[j] × k[j] as complex numbers, for n values.
void MultiplySpectra(float* x, const float* k, int n) {
    int j = 0;
#if defined(__x86_64__)
    if (HasSSE) {
        for (; j + 4 <= n; j += 4) {
            float* px = x + 2 * j;
            const float* pk = k + 2 * j;
            const __m128 x0 = _mm_loadu_ps(px), x1 = _mm_loadu_ps(px + 4);
            const __m128 k0 = _mm_loadu_ps(pk), k1 = _mm_loadu_ps(pk + 4);
            // Each step loads four interleaved complex values from each array. The shuffles split
            // them into four real and four imaginary parts, and the unpacks interleave the
            // products back. The scalar loop, doing the same per-lane arithmetic, finishes any n
            // not a multiple of 4; n = 2 uses only it.
            const __m128 xr = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 xi = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 kr = _mm_shuffle_ps(k0, k1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 ki = _mm_shuffle_ps(k0, k1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 re = _mm_sub_ps(_mm_mul_ps(xr, kr), _mm_mul_ps(xi, ki));
            const __m128 im = _mm_add_ps(_mm_mul_ps(xr, ki), _mm_mul_ps(xi, kr));
            _mm_storeu_ps(px, _mm_unpacklo_ps(re, im));
            _mm_storeu_ps(px + 4, _mm_unpackhi_ps(re, im));
        }
    }
#endif
    for (; j < n; ++j) {
        const float xr = x[2 * j], xi = x[2 * j + 1];
        const float kr = k[2 * j], ki = k[2 * j + 1];
        x[2 * j] = xr * kr - xi * ki;
        x[2 * j + 1] = xr * ki + xi * kr;
    }
}

} // namespace

TQvEqualizer::TQvEqualizer()
    : block_(std::make_unique<TQvFFT>()),
      history_(std::make_unique<float[]>(MaxChannels * HistoryLength)),
      gains_(std::make_unique<std::atomic<float>[]>(MaxChannels * MaxBins)) {
    block_->SetScale(true);
    block_->SetReOrder(false);
    for (int i = 0; i < MaxChannels * MaxBins; ++i)
        gains_[i].store(2.0f, std::memory_order_relaxed);
    for (auto& kernel : kernels_) {
        kernel = std::make_unique<TQvFFT>();
        kernel->SetScale(true);
        kernel->SetReOrder(false);
    }
    SetFFTSizeLocked(TQvFFTSize::fts1024);
    kernelDirty_.store(true);
}

TQvEqualizer::~TQvEqualizer() = default;

void TQvEqualizer::SetSeperate(bool value) {
    std::lock_guard guard(lock_);
    // A real change marks the kernels dirty, since common mode builds one kernel and per-channel
    // mode builds one per channel.
    if (value == Seperate()) return;
    seperate_.store(value, std::memory_order_relaxed);
    kernelDirty_.store(true, std::memory_order_release);
}

void TQvEqualizer::SetEnabled(bool value) {
    std::lock_guard guard(lock_);
    if (value == Enabled()) return;
    // Turning on clears every channel's tail, so samples filtered before the last disable are not
    // added into the first new block.
    if (value) FlushLocked();
    enabled_.store(value, std::memory_order_relaxed);
}

TQvFFTSize TQvEqualizer::GetFFTSize() const {
    std::lock_guard guard(lock_);
    return block_->FFTSize();
}

void TQvEqualizer::SetFFTSize(TQvFFTSize size) {
    std::lock_guard guard(lock_);
    SetFFTSizeLocked(size);
}

void TQvEqualizer::SetFFTSizeLocked(TQvFFTSize size) {
    block_->SetFFTSize(size);
    for (auto& kernel : kernels_) kernel->SetFFTSize(size);
    n_ = QvFFTSizePoints(size);
    // Blocks of 3N/4 samples convolved with N/4 + 1 taps give 3N/4 + (N/4 + 1) - 1 = N outputs,
    // which fit the N-point transform without wrapping. At N = 1024 this means 768-frame blocks,
    // 257 taps, a 256-sample tail and the kernel centred at 128.
    blockLength_ = 3 * n_ / 4;
    half_ = n_ / 2;
    quarter_ = n_ / 4;
    eighth_ = n_ / 8;
    kernelDirty_.store(true, std::memory_order_release);
}

void TQvEqualizer::Flush() {
    std::lock_guard guard(lock_);
    FlushLocked();
}

void TQvEqualizer::FlushLocked() {
    std::fill_n(history_.get(), MaxChannels * HistoryLength, 0.0f);
}

void TQvEqualizer::SetBandGain(std::uint8_t channel, std::uint16_t bin, std::int8_t value) {
    if (channel >= MaxChannels || bin >= MaxBins) return;
    // Each unit is a hundredth of a decade in amplitude, 0.2 dB. Value 20 stores 2 × 10^0.2 ≈
    // 3.17, which is +4 dB, and the int8 range spans -25.6 to +25.4 dB. No lock is taken; the
    // dirty flag stored after the gain makes the next Process rebuild.
    const auto gain = static_cast<float>(2.0 * std::pow(10.0, value / 100.0));
    gains_[channel * MaxBins + bin].store(gain, std::memory_order_relaxed);
    kernelDirty_.store(true, std::memory_order_release);
}

std::int8_t TQvEqualizer::GetBandGain(std::uint8_t channel, std::uint16_t bin) const {
    if (channel >= MaxChannels || bin >= MaxBins) return 0;
    // The inverse of SetBandGain, rounded to the nearest step and clamped to the int8 range, so a
    // stored 3.17 reads back as 20.
    const double v = std::nearbyint(100.0 * std::log10(BandGainFactor(channel, bin) / 2.0));
    return static_cast<std::int8_t>(std::clamp(v, -128.0, 127.0));
}

float TQvEqualizer::BandGainFactor(std::uint8_t channel, std::uint16_t bin) const {
    if (channel >= MaxChannels || bin >= MaxBins) return 0;
    return gains_[channel * MaxBins + bin].load(std::memory_order_relaxed);
}

void TQvEqualizer::Process(void* buffer, std::int32_t size, std::uint8_t bits,
                           std::uint8_t channels, bool isFloat) {
    std::unique_lock guard(lock_);
    if (!Enabled() || !Frameable(size, bits, channels)) return;
    // Cleared before the gains are read: a gain stored meanwhile marks the kernels again.
    bool rebuild = kernelDirty_.exchange(false, std::memory_order_acq_rel);
    // Per-channel kernels built for fewer channels than this buffer has are built again.
    if (Seperate() && std::min<int>(channels, MaxChannels) > builtKernels_) rebuild = true;
    // For example, per-channel kernels built for stereo number 2, so a 6-channel buffer rebuilds
    // all 6.
    if (rebuild) BuildEqualizerKernel(channels);

    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t frames = SampleSize();
    if (frames == 0) {
        EqualizeBlock(bytes, size, bits, channels, isFloat);
        return;
    }
    // Chunks are whole frames, so EqualizeBlock sees every channel in step. The tail in history_
    // joins chunk to chunk just as it joins buffer to buffer.
    const std::int64_t chunk = std::int64_t(bits / 8) * frames * channels;
    for (std::int64_t remaining = size; remaining > 0; remaining -= chunk) {
        const std::int64_t length = remaining < chunk ? remaining : chunk;
        EqualizeBlock(bytes + (size - remaining), static_cast<std::int32_t>(length), bits, channels,
                      isFloat);
        if (ProcessMessages()) {
            // A GUI handler run by the pump may change the settings: not while the lock is held.
            guard.unlock();
            ProcessPendingGuiMessages();
            guard.lock();
        }
    }
}

void TQvEqualizer::BuildEqualizerKernel(int channels) {
    // Common mode builds only kernel 0, from channel 0's gains, and EqualizeBlock uses it for
    // every channel.
    const int count = Seperate() ? std::min(channels, MaxChannels) : 1;
    const int n = n_;
    for (int c = 0; c < count; ++c) {
        TQvFFT& kernel = *kernels_[c];
        float* x = kernel.Buffer();
        kernel.Clear();
        // A one-sided spectrum: its inverse's real part is the response, every bin but 0 halved.
        for (int j = 0; j < half_; ++j) {
            // Bins 0 to N/2 - 1 take channel c's gains as real values; bins from N/2 up are not
            // written here.
            x[2 * j] = gains_[c * MaxBins + j].load(std::memory_order_relaxed);
        }
        kernel.SetReOrder(true);
        kernel.Inverse();
        kernel.SetReOrder(false);
        // Centre the response on N/8 (through the imaginary parts), keep N/4 + 1 taps, window them.
        for (int i = 0; i < n; ++i) x[2 * ((i + eighth_) % n) + 1] = x[2 * i];
        for (int i = 0; i < n; ++i) x[2 * i] = i <= quarter_ ? x[2 * i + 1] : 0.0f;
        for (int i = 0; i < n; ++i) {
            // A raised-cosine window over quarter_ + 2 points: tap 0 gets weight 0 and the weights
            // peak at N/8 + 1. Taps past N/4 are already zero.
            const double w = 0.5 - 0.5 * std::cos(2.0 * Pi * i / (quarter_ + 2));
            x[2 * i] = static_cast<float>(x[2 * i] * w);
        }
        // The imaginary parts left over reach only the imaginary parts of filtered blocks.
        kernel.Forward();
    }
    builtKernels_ = count;
}

void TQvEqualizer::EqualizeBlock(std::uint8_t* buffer, std::int32_t size, std::uint8_t bits,
                                 std::uint8_t channels, bool isFloat) {
    if (!Frameable(size, bits, channels)) return;
    const std::size_t width = bits / 8;
    const std::size_t stride = width * channels;
    // A trailing partial frame is not counted and stays untouched.
    const int frames = static_cast<int>(std::size_t(size) / channels / width);
    const Format format = FormatOf(bits, isFloat);
    const bool seperate = Seperate();
    const int n = n_;
    float* x = block_->Buffer();
    // Channels from MaxChannels on are left as they are; each filtered channel has its own tail in
    // history_.
    for (int c = 0; c < std::min<int>(channels, MaxChannels); ++c) {
        float* history = history_.get() + c * HistoryLength;
        const float* kernel = kernels_[seperate ? c : 0]->Buffer();
        // o is the block's first frame and r the frames left: 1000 frames at N = 1024 run as a
        // block of 768, then one of 232.
        for (int o = 0, r = frames; r > 0; o += blockLength_, r -= blockLength_) {
            const int length = std::min(r, blockLength_);
            std::uint8_t* first = buffer + std::size_t(o) * stride + c * width;
            // Zeroing all 2N floats pads the block to N samples, which keeps the linear
            // convolution from wrapping, and it also clears the imaginary parts.
            std::fill_n(x, 2 * n, 0.0f);
            ReadChannel(format, first, stride, length, x);
            block_->Forward();
            MultiplySpectra(x, kernel, n);
            block_->Inverse();
            // Overlap-add: the previous block's N/4-sample tail joins the first N/4 outputs of
            // this block.
            for (int j = 0; j < quarter_; ++j) x[2 * j] += history[j];
            // After the overlap-add, so that a block shorter than the tail carries the old tail on.
            for (int j = 0; j < quarter_; ++j) history[j] = x[2 * (length + j)];
            WriteChannel(format, first, stride, length, x);
        }
    }
}

HRESULT TQvEqualizer::QueryInterface(const platform::graph::GUID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IQvEqualizerControl::IID) {
        *object = static_cast<IQvEqualizerControl*>(&control_);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TQvEqualizer::ControlImpl::QueryInterface(const platform::graph::GUID& iid, void** object) {
    return owner_->QueryInterface(iid, object);
}

HRESULT TQvEqualizer::ControlImpl::GetEnabled(LONG* value) {
    if (value) *value = owner_->Enabled() ? -1 : 0;
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::SetEnabled(LONG value) {
    owner_->SetEnabled(value != 0);
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::GetSeperate(LONG* value) {
    if (value) *value = owner_->Seperate() ? -1 : 0;
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::SetSeperate(LONG value) {
    owner_->SetSeperate(value != 0);
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::GetFFTSize(BYTE* value) {
    if (value) *value = static_cast<BYTE>(owner_->GetFFTSize());
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::SetFFTSize(LONG value) {
    // Only the low 8 bits count: 10 selects fts2048, and so does 266. Ordinals from 13 up are
    // dropped, still with S_OK.
    const auto ordinal = static_cast<BYTE>(value);
    if (ordinal < QvFFTSizeCount) owner_->SetFFTSize(static_cast<TQvFFTSize>(ordinal));
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::GetBandGain(LONG channel, LONG bin, std::int8_t* value) {
    if (value) {
        *value = owner_->GetBandGain(static_cast<std::uint8_t>(channel),
                                     static_cast<std::uint16_t>(bin));
    }
    return S_OK;
}

HRESULT TQvEqualizer::ControlImpl::SetBandGain(LONG channel, LONG bin, LONG value) {
    // channel keeps 8 bits, bin 16 bits and value 8 bits, so a value of 200 arrives as -56.
    owner_->SetBandGain(static_cast<std::uint8_t>(channel), static_cast<std::uint16_t>(bin),
                        static_cast<std::int8_t>(value));
    return S_OK;
}
