#pragma once
// The frequency equalizer of the audio DSP chain: filters PCM buffers in place with a finite
// impulse response designed from one gain per FFT bin, applied by fast convolution with
// overlap-add. Each channel carries its convolution tail from one call to the next, so consecutive
// buffers join without seams. With N the transform length, every block takes 3N/4 new frames, the
// filter has N/4 + 1 taps centred on N/8, and the audio comes out delayed by N/8 frames.
//
// Gains: 2.0 is unity (the kernel keeps the real part of the inverse transform of a one-sided
// spectrum, which halves every bin but bin 0); a setting v stores 2 × 10^(v/100), so v counts
// hundredths of a decade of amplitude (v = 5 is 1 dB).
//
// Threads: Process runs on the streaming thread; the settings come from the GUI thread. Band gains
// are stored without a lock, each whole, before the kernels are marked for rebuilding, and a
// rebuild clears the mark before it reads them: a gain written during a rebuild always leads to one
// more rebuild. FFT-size changes, flushes, switching on and per-channel mode take the component's
// lock, which Process holds while it works.
//
// Buffers hold interleaved frames (the sample of channel c in frame i is sample i × channels + c):
// 8 bits unsigned with 128 as silence, 16 and 24 bits signed little-endian (24 packed in three
// bytes), 32 bits signed integers or single floats when the float flag is set. The state exists
// for 10 channels; channels from the eleventh on pass through unchanged.

#include "audio/dspConst.h"
#include "audio/dspFastFourier.h"
#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The control surface for outside hosts. Every method answers S_OK; booleans read as -1 (true) or
// 0; AddRef and Release answer -1, since the owner of the component controls its lifetime.
class IQvEqualizerControl {
public:
    static constexpr platform::graph::GUID IID = {
        0x0CA27EEF, 0x8C0D, 0x4BE2, {0xAA, 0x76, 0xF6, 0x59, 0x43, 0xF9, 0xB4, 0xDD}};

    virtual HRESULT QueryInterface(const platform::graph::GUID& iid, void** object) = 0;
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;
    virtual HRESULT GetEnabled(LONG* value) = 0;
    virtual HRESULT SetEnabled(LONG value) = 0;
    virtual HRESULT GetSeperate(LONG* value) = 0;
    virtual HRESULT SetSeperate(LONG value) = 0;
    // The TQvFFTSize ordinal; SetFFTSize takes the low 8 bits and ignores ordinals past fts8192.
    virtual HRESULT GetFFTSize(BYTE* value) = 0;
    virtual HRESULT SetFFTSize(LONG value) = 0;
    // channel: the low 8 bits count; bin: the low 16 bits; value: the low 8 bits, signed.
    virtual HRESULT GetBandGain(LONG channel, LONG bin, std::int8_t* value) = 0;
    virtual HRESULT SetBandGain(LONG channel, LONG bin, LONG value) = 0;

protected:
    ~IQvEqualizerControl() = default;
};

class TQvEqualizer {
public:
    static constexpr int MaxChannels = 10;
    static constexpr int MaxBins = 8192;
    static constexpr int HistoryLength = 2048;

    // All gains 2.0, history zero, Seperate, Enabled and ProcessMessages false, SampleSize 8192,
    // FFTSize fts1024; the kernels are built at the first enabled Process.
    TQvEqualizer();
    ~TQvEqualizer();
    TQvEqualizer(const TQvEqualizer&) = delete;
    TQvEqualizer& operator=(const TQvEqualizer&) = delete;

    // false: channel 0's kernel filters every channel; true: channel c uses kernel c. A change
    // marks the kernels for rebuilding.
    bool Seperate() const { return seperate_.load(std::memory_order_relaxed); }
    void SetSeperate(bool value);
    // false: Process leaves buffers untouched and the history alone. Switching on clears the
    // history first; switching off keeps it.
    bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
    void SetEnabled(bool value);
    // After each chunk, let pending GUI messages run (only when Process runs on the GUI thread).
    bool ProcessMessages() const { return processMessages_.load(std::memory_order_relaxed); }
    void SetProcessMessages(bool value) {
        processMessages_.store(value, std::memory_order_relaxed);
    }
    // Frames per chunk; 0 processes the whole buffer as one chunk. Since the history carries
    // across chunks, the chunk length changes the output only within single-precision rounding.
    std::uint32_t SampleSize() const { return sampleSize_.load(std::memory_order_relaxed); }
    void SetSampleSize(std::uint32_t value) { sampleSize_.store(value, std::memory_order_relaxed); }

    // The transform length N = 2^(ordinal + 1); setting it marks the kernels for rebuilding.
    TQvFFTSize GetFFTSize() const;
    void SetFFTSize(TQvFFTSize size);

    // Zeroes the history of all channels (the main window does so when it closes media).
    void Flush();

    // Stores 2 × 10^(value/100) as the gain of channel 0 .. 9 at bin 0 .. 8191 and marks the
    // kernels for rebuilding; anything out of range is ignored. Bins from N/2 on are kept but
    // unused at the current size.
    void SetBandGain(std::uint8_t channel, std::uint16_t bin, std::int8_t value);
    // round(100 × log10(gain / 2)), ties to even: the value SetBandGain stored. 0 out of range.
    std::int8_t GetBandGain(std::uint8_t channel, std::uint16_t bin) const;
    // The stored gain itself (2.0 is unity); 0 out of range.
    float BandGainFactor(std::uint8_t channel, std::uint16_t bin) const;

    // Filters size bytes at buffer in place, in chunks of SampleSize frames; the byte count does
    // not change, a trailing partial frame stays untouched. Does nothing while disabled, and
    // refuses formats it cannot frame: no channels, or bits other than 8, 16, 24 and 32.
    // Streaming thread.
    void Process(void* buffer, std::int32_t size, std::uint8_t bits, std::uint8_t channels,
                 bool isFloat);

    // The control interface for IQvEqualizerControl::IID; E_NOINTERFACE (object set to null) for
    // any other; E_POINTER without object.
    HRESULT QueryInterface(const platform::graph::GUID& iid, void** object);
    IQvEqualizerControl* Control() { return &control_; }

private:
    class ControlImpl final : public IQvEqualizerControl {
    public:
        explicit ControlImpl(TQvEqualizer* owner) : owner_(owner) {}
        HRESULT QueryInterface(const platform::graph::GUID& iid, void** object) override;
        LONG AddRef() override { return -1; }
        LONG Release() override { return -1; }
        HRESULT GetEnabled(LONG* value) override;
        HRESULT SetEnabled(LONG value) override;
        HRESULT GetSeperate(LONG* value) override;
        HRESULT SetSeperate(LONG value) override;
        HRESULT GetFFTSize(BYTE* value) override;
        HRESULT SetFFTSize(LONG value) override;
        HRESULT GetBandGain(LONG channel, LONG bin, std::int8_t* value) override;
        HRESULT SetBandGain(LONG channel, LONG bin, LONG value) override;

    private:
        TQvEqualizer* owner_;
    };

    // The following run with lock_ held.
    void SetFFTSizeLocked(TQvFFTSize size);
    void FlushLocked();
    // Rebuilds the kernel spectra: channel 0's, or with Seperate those of the first channels.
    void BuildEqualizerKernel(int channels);
    // Filters one chunk.
    void EqualizeBlock(std::uint8_t* buffer, std::int32_t size, std::uint8_t bits,
                       std::uint8_t channels, bool isFloat);

    // Guards the transforms, the lengths derived from N, the history and the built kernels.
    mutable std::mutex lock_;
    std::unique_ptr<TQvFFT> block_;
    std::unique_ptr<TQvFFT> kernels_[MaxChannels];
    int n_ = 0;
    int blockLength_ = 0; // 3N/4: new frames per block
    int half_ = 0;        // N/2: bins that carry gains
    int quarter_ = 0;     // N/4: overlap length
    int eighth_ = 0;      // N/8: shift of the impulse response
    int builtKernels_ = 0;
    std::unique_ptr<float[]> history_; // MaxChannels × HistoryLength; the first N/4 used

    std::atomic<bool> seperate_{false};
    std::atomic<bool> enabled_{false};
    std::atomic<bool> processMessages_{false};
    std::atomic<std::uint32_t> sampleSize_{8192};
    std::atomic<bool> kernelDirty_{true};
    std::unique_ptr<std::atomic<float>[]> gains_; // MaxChannels × MaxBins
    ControlImpl control_{this};
};
