#pragma once
// What the audio DSP filter and its owner share: the stream format record and the PCM callback
// through which the filter hands every audio buffer to the owner (the main window's chain:
// amplifier, equalizer, plug-ins).

#include "platform/graph/interfaces.h"
#include "platform/wintypes.h"

#include <cstdint>

// The 32-bit Boolean of the DSP interfaces: true is all bits set.
inline constexpr DWORD DSPTrue = 0xFFFFFFFFu;
inline constexpr DWORD DSPFalse = 0;

// The format of the audio passing the filter, seven 32-bit fields in this order.
struct TDSPStreamFormatRecord {
    DWORD Size = 0;          // byte length of the most recent buffer
    DWORD SampleRate = 0;    // samples per second
    DWORD Channels = 0;      // channel count
    DWORD BitsPerSample = 0; // 8, 16, 24 or 32
    DWORD Float = 0;         // DSPTrue: the samples are IEEE single floats
    DWORD SPDIF = 0;         // DSPTrue: AC-3 pass-through data
    DWORD DTS = 0;           // DSPTrue: DTS pass-through data

    friend bool operator==(const TDSPStreamFormatRecord&, const TDSPStreamFormatRecord&) = default;
};
static_assert(sizeof(TDSPStreamFormatRecord) == 28);

// Implemented by the filter's owner. The filter ignores the results.
class IQvDSPFilterPCMCallBack : public virtual platform::graph::IUnknown {
public:
    static constexpr platform::graph::GUID IID = {
        0xF0415D7E, 0xDA22, 0x45F0, {0xBA, 0x1D, 0xA6, 0xC6, 0x2A, 0xBD, 0xA5, 0x5D}};

    // Called once per buffer (never for pass-through data) on the streaming thread, inside the
    // filter's receive lock. buffer holds length bytes of interleaved PCM with room for capacity
    // bytes; the owner works in place and must write *newLength, which may grow up to capacity
    // (a longer value is ignored and the buffer keeps its length). format stays valid for the
    // call.
    virtual HRESULT ProcessBuffer(BYTE* buffer, LONG length, LONG capacity, LONG* newLength,
                                  const TDSPStreamFormatRecord* format) = 0;
    // The format changed (inside the filter lock, on the thread that checks the type: the
    // streaming thread for changes within a stream).
    virtual HRESULT FormatChanged(const TDSPStreamFormatRecord* format) = 0;
    // The stream is flushed (a seek), on the thread that flushes.
    virtual HRESULT Flush() = 0;
};
