#pragma once
// The gain stage of the audio DSP chain: multiplies the PCM samples of a buffer, in place, by a
// gain given in ten-thousandths (10000 is unity, 0 silences, a negative gain inverts), saturating
// integer samples at the limits of their width.
//
// Threads: Process runs on the streaming thread; the gains and switches are written from the GUI
// thread without a lock. Each is one whole word, so a change takes effect within the chunk being
// processed or the next one.
//
// Buffers hold interleaved frames (the sample of channel c in frame i is sample i × channels + c):
// 8 bits unsigned with 128 as silence, 16 and 24 bits signed little-endian (24 packed in three
// bytes), 32 bits signed integers or single floats when the float flag is set.

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The control surface for outside hosts. Every method answers S_OK; booleans read as -1 (true) or
// 0; AddRef and Release answer -1, since the owner of the component controls its lifetime.
class IQvAmplifyControl {
public:
    static constexpr platform::graph::GUID IID = {
        0xEFCA7F5F, 0x7344, 0x4414, {0x8E, 0xA2, 0x0C, 0x85, 0x1C, 0x9E, 0xA0, 0xE1}};

    virtual HRESULT QueryInterface(const platform::graph::GUID& iid, void** object) = 0;
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;
    virtual HRESULT GetEnabled(LONG* value) = 0;
    virtual HRESULT SetEnabled(LONG value) = 0;
    virtual HRESULT GetSeperate(LONG* value) = 0;
    virtual HRESULT SetSeperate(LONG value) = 0;
    // channel: the low 8 bits count.
    virtual HRESULT GetGain(LONG channel, LONG* value) = 0;
    virtual HRESULT SetGain(LONG channel, LONG value) = 0;

protected:
    ~IQvAmplifyControl() = default;
};

class TQvAmplify {
public:
    static constexpr int MaxChannels = 10;
    static constexpr std::int32_t Unity = 10000;

    // All gains 10000, Seperate, Enabled and ProcessMessages false, SampleSize 8192.
    TQvAmplify();
    TQvAmplify(const TQvAmplify&) = delete;
    TQvAmplify& operator=(const TQvAmplify&) = delete;

    // false: channel 0's gain scales every sample; true: channel c uses gain c (channels from 10
    // on get gain 0 and are silenced).
    bool Seperate() const { return seperate_.load(std::memory_order_relaxed); }
    void SetSeperate(bool value) { seperate_.store(value, std::memory_order_relaxed); }
    // false: Process leaves buffers untouched.
    bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetEnabled(bool value) { enabled_.store(value, std::memory_order_relaxed); }
    // After each chunk, let pending GUI messages run (only when Process runs on the GUI thread).
    bool ProcessMessages() const { return processMessages_.load(std::memory_order_relaxed); }
    void SetProcessMessages(bool value) {
        processMessages_.store(value, std::memory_order_relaxed);
    }
    // Frames per chunk; 0 processes the whole buffer as one chunk.
    std::uint32_t SampleSize() const { return sampleSize_.load(std::memory_order_relaxed); }
    void SetSampleSize(std::uint32_t value) { sampleSize_.store(value, std::memory_order_relaxed); }

    // Stores the gain of channel 0 .. 9; other channels are ignored.
    void SetGain(std::uint8_t channel, std::int32_t value);
    // The gain of channel 0 .. 9, else 0.
    std::int32_t GetGain(std::uint8_t channel) const;

    // Scales size bytes at buffer in place, in chunks of SampleSize frames; the byte count does
    // not change. Does nothing while disabled, and refuses formats it cannot frame: no channels,
    // or bits other than 8, 16, 24 and 32. A trailing partial sample (common mode) or frame
    // (per-channel mode) stays untouched. Streaming thread.
    void Process(void* buffer, std::int32_t size, std::uint8_t bits, std::uint8_t channels,
                 bool isFloat);
    // The gains applied to one chunk, with the same arguments and refusals.
    void AmplifyBlock(void* buffer, std::int32_t size, std::uint8_t bits, std::uint8_t channels,
                      bool isFloat);

    // The control interface for IQvAmplifyControl::IID; E_NOINTERFACE (object set to null) for
    // any other; E_POINTER without object.
    HRESULT QueryInterface(const platform::graph::GUID& iid, void** object);
    IQvAmplifyControl* Control() { return &control_; }

private:
    class ControlImpl final : public IQvAmplifyControl {
    public:
        explicit ControlImpl(TQvAmplify* owner) : owner_(owner) {}
        HRESULT QueryInterface(const platform::graph::GUID& iid, void** object) override;
        LONG AddRef() override { return -1; }
        LONG Release() override { return -1; }
        HRESULT GetEnabled(LONG* value) override;
        HRESULT SetEnabled(LONG value) override;
        HRESULT GetSeperate(LONG* value) override;
        HRESULT SetSeperate(LONG value) override;
        HRESULT GetGain(LONG channel, LONG* value) override;
        HRESULT SetGain(LONG channel, LONG value) override;

    private:
        TQvAmplify* owner_;
    };

    std::atomic<bool> seperate_{false};
    std::atomic<bool> enabled_{false};
    std::atomic<bool> processMessages_{false};
    std::atomic<std::uint32_t> sampleSize_{8192};
    std::atomic<std::int32_t> gains_[MaxChannels];
    ControlImpl control_{this};
};

// Multiplies count floats at samples by factor, each product rounded to single precision. The
// fast path uses the processor's vector unit when present; the scalar path is the reference it
// must match exactly. Any thread.
void AmplifyFloatSamples(float* samples, std::size_t count, float factor);
void AmplifyFloatSamplesScalar(float* samples, std::size_t count, float factor);
