/*
 * Scales interleaved PCM in place by gains in ten-thousandths. Process cuts a buffer into chunks
 * of SampleSize frames and passes each to AmplifyBlock, which picks a scaler by sample width. That
 * scaler runs once over every sample with channel 0's gain, or once per channel, stepping a frame
 * at a time. Integer samples are scaled through 64-bit products and saturated; 32-bit floats are
 * only multiplied.
 */
#include "audio/dspAmplify.h"

#include "audio/dspUtils.h"

#include <cstring>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// trunc(s × g / 10000), formed in 64 bits so that nothing overflows.
inline std::int64_t Scale(std::int64_t s, std::int64_t g) {
    // Division truncates toward zero: s = -3 at g = 5000 gives -15000 / 10000 = -1, and s = 3
    // gives 1, so the rounding is symmetric about zero.
    return s * g / TQvAmplify::Unity;
}

void Scale8(std::uint8_t* p, std::size_t count, std::size_t stride, std::int32_t g) {
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        // 8-bit samples are centred on 128 before scaling and shifted back after: 200 at gain
        // 20000 is 72 × 2 = 144, saturated to 127 and stored as 255.
        const auto v = static_cast<std::int32_t>(Scale(std::int32_t(*p) - 128, g));
        *p = static_cast<std::uint8_t>(ClampInt8(v) + 128);
    }
}

void Scale16(std::uint8_t* p, std::size_t count, std::size_t stride, std::int32_t g) {
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        // |s × g / 10000| stays within 32 bits only for moderate gains: clamp in 64 bits.
        const std::int64_t v = Scale(s, g);
        const std::int16_t r = v > 32767 ? 32767 : v < -32768 ? -32768 : std::int16_t(v);
        std::memcpy(p, &r, 2);
    }
}

void Scale24(std::uint8_t* p, std::size_t count, std::size_t stride, std::int32_t g) {
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        const std::int64_t v = Scale(Int24ToInt(p[0], p[1], p[2]), g);
        IntToInt24(v > 8388607 ? 8388607 : v < -8388608 ? -8388608 : std::int32_t(v), p);
    }
}

void Scale32(std::uint8_t* p, std::size_t count, std::size_t stride, std::int32_t g) {
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        std::int32_t s;
        std::memcpy(&s, p, 4);
        // A 32-bit sample times a 32-bit gain always fits in 64 bits, so only the final quotient
        // needs clamping to 32 bits.
        const std::int32_t r = ClampInt32(Scale(s, g));
        std::memcpy(p, &r, 4);
    }
}

// memcpy reads a float at any alignment. The product is not limited, so a gain above unity can
// take a sample past ±1.0.
void ScaleFloatStrided(std::uint8_t* p, std::size_t count, std::size_t stride, float f) {
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        float s;
        std::memcpy(&s, p, 4);
        s = s * f;
        std::memcpy(p, &s, 4);
    }
}

inline float FloatFactor(std::int32_t g) {
    // Formed in double and rounded once to float: 15000 gives exactly 1.5f.
    return static_cast<float>(static_cast<double>(g) / TQvAmplify::Unity);
}

bool Frameable(std::int32_t size, std::uint8_t bits, std::uint8_t channels) {
    return size > 0 && channels > 0 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

} // namespace

void AmplifyFloatSamplesScalar(float* samples, std::size_t count, float factor) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = samples[i] * factor;
}

void AmplifyFloatSamples(float* samples, std::size_t count, float factor) {
#if defined(__x86_64__)
    if (HasSSE) {
        const std::size_t vectors = count / 4;
        const __m128 f = _mm_set1_ps(factor);
        float* p = samples;
        // p advances 16 bytes per step, so an alignment checked once at the start holds for the
        // whole run. A count of 10 gives two vectors and leaves two samples for the scalar tail.
        if (reinterpret_cast<std::uintptr_t>(p) % 16 == 0) {
            for (std::size_t i = 0; i < vectors; ++i, p += 4) {
                _mm_store_ps(p, _mm_mul_ps(_mm_load_ps(p), f));
            }
        } else {
            for (std::size_t i = 0; i < vectors; ++i, p += 4) {
                _mm_storeu_ps(p, _mm_mul_ps(_mm_loadu_ps(p), f));
            }
        }
        AmplifyFloatSamplesScalar(p, count - vectors * 4, factor);
        return;
    }
#endif
    AmplifyFloatSamplesScalar(samples, count, factor);
}

TQvAmplify::TQvAmplify() {
    for (auto& g : gains_) g.store(Unity, std::memory_order_relaxed);
}

void TQvAmplify::SetGain(std::uint8_t channel, std::int32_t value) {
    if (channel < MaxChannels) gains_[channel].store(value, std::memory_order_relaxed);
}

std::int32_t TQvAmplify::GetGain(std::uint8_t channel) const {
    return channel < MaxChannels ? gains_[channel].load(std::memory_order_relaxed) : 0;
}

void TQvAmplify::Process(void* buffer, std::int32_t size, std::uint8_t bits, std::uint8_t channels,
                         bool isFloat) {
    if (!Enabled() || !Frameable(size, bits, channels)) return;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t frames = SampleSize();
    if (frames == 0) {
        AmplifyBlock(bytes, size, bits, channels, isFloat);
        return;
    }
    // Bytes per chunk, in 64 bits. For 16-bit stereo at 8192 frames this is 32768, so a 50000-byte
    // buffer runs as 32768 bytes, then 17232.
    const std::int64_t chunk = std::int64_t(bits / 8) * frames * channels;
    for (std::int64_t remaining = size; remaining > 0; remaining -= chunk) {
        const std::int64_t length = remaining < chunk ? remaining : chunk;
        // Every chunk but the last is whole frames, so each chunk starts on a frame boundary and
        // per-channel strides stay in step.
        AmplifyBlock(bytes + (size - remaining), static_cast<std::int32_t>(length), bits, channels,
                     isFloat);
        if (ProcessMessages()) ProcessPendingGuiMessages();
    }
}

void TQvAmplify::AmplifyBlock(void* buffer, std::int32_t size, std::uint8_t bits,
                              std::uint8_t channels, bool isFloat) {
    if (!Frameable(size, bits, channels)) return;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t width = bits / 8;
    // isFloat counts only at 32 bits; with 8, 16 or 24 bits the samples are scaled as integers
    // whatever the flag says.
    const bool asFloat = isFloat && bits == 32;
    auto scale = [&](std::uint8_t* p, std::size_t count, std::size_t stride, std::int32_t g) {
        switch (bits) {
        case 8:
            Scale8(p, count, stride, g);
            break;
        case 16:
            Scale16(p, count, stride, g);
            break;
        case 24:
            Scale24(p, count, stride, g);
            break;
        default:
            if (asFloat) {
                if (stride == 4) {
                    // Contiguous floats: the vector path. The buffer may start anywhere.
                    float* f = reinterpret_cast<float*>(p);
                    // Stride 4 means common mode or a single channel. An unaligned start cannot be
                    // read through float* and takes the memcpy loop instead.
                    if (reinterpret_cast<std::uintptr_t>(p) % alignof(float) == 0) {
                        AmplifyFloatSamples(f, count, FloatFactor(g));
                        break;
                    }
                }
                ScaleFloatStrided(p, count, stride, FloatFactor(g));
            } else {
                Scale32(p, count, stride, g);
            }
        }
    };
    if (Seperate()) {
        // Whole frames only: 10 bytes of 16-bit stereo give 2 frames, and the last 2 bytes stay as
        // they are.
        const std::size_t frames = std::size_t(size) / width / channels;
        // Channel c starts c samples into the first frame and steps one frame at a time.
        for (int c = 0; c < channels; ++c) {
            scale(bytes + c * width, frames, width * channels,
                  GetGain(static_cast<std::uint8_t>(c)));
        }
    } else {
        scale(bytes, std::size_t(size) / width, width, GetGain(0));
    }
}

// The pointer is the embedded control object; no count is taken, since it lives exactly as long as
// this object.
HRESULT TQvAmplify::QueryInterface(const platform::graph::GUID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IQvAmplifyControl::IID) {
        *object = static_cast<IQvAmplifyControl*>(&control_);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TQvAmplify::ControlImpl::QueryInterface(const platform::graph::GUID& iid, void** object) {
    return owner_->QueryInterface(iid, object);
}

HRESULT TQvAmplify::ControlImpl::GetEnabled(LONG* value) {
    if (value) *value = owner_->Enabled() ? -1 : 0;
    return S_OK;
}

HRESULT TQvAmplify::ControlImpl::SetEnabled(LONG value) {
    owner_->SetEnabled(value != 0);
    return S_OK;
}

HRESULT TQvAmplify::ControlImpl::GetSeperate(LONG* value) {
    if (value) *value = owner_->Seperate() ? -1 : 0;
    return S_OK;
}

HRESULT TQvAmplify::ControlImpl::SetSeperate(LONG value) {
    owner_->SetSeperate(value != 0);
    return S_OK;
}

HRESULT TQvAmplify::ControlImpl::GetGain(LONG channel, LONG* value) {
    // The cast keeps the low 8 bits: channel 258 reads gain 2, while 266 becomes 10 and reads 0.
    if (value) *value = owner_->GetGain(static_cast<std::uint8_t>(channel));
    return S_OK;
}

HRESULT TQvAmplify::ControlImpl::SetGain(LONG channel, LONG value) {
    owner_->SetGain(static_cast<std::uint8_t>(channel), value);
    return S_OK;
}
