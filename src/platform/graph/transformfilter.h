#pragma once
// The base of our own transform filters: a GStreamer element with several inputs and one output
// that passes the active input's buffers, one by one, through a C++ Transform of the derived class
// and on downstream. It gives what a DirectShow transform filter relies on: pins (sink pads
// "sink_0", "sink_1"... and the source pad "src"), media types checked by the derived class (caps
// translated to AM_MEDIA_TYPE), an output buffer of the size the derived class asks for, sample
// times, flags and in-band type changes, flushing, end of stream and state changes.
//
// Threads: Transform, BeginFlush, EndFlush, EndOfStream and the type checks of a running stream
// are called on GStreamer's streaming threads; CompleteConnect on the thread that links the pads;
// state hooks on the thread that changes the element's state. Control calls come from the GUI
// thread.
//
// Inputs that are not active take part in linking and negotiation, but their buffers and events
// are dropped (answered as accepted), so that a demuxer feeding several inputs keeps running.

#include "platform/graph/elementfilter.h"
#include "platform/graph/interfaces.h"
#include "platform/graph/mediatypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace platform::graph {

inline constexpr HRESULT VFW_E_INVALIDSUBTYPE = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249u);
inline constexpr HRESULT VFW_S_NO_STOP_TIME = static_cast<HRESULT>(0x00040270u);

// One buffer on the sample path as Transform sees it: bytes, times in 100 ns units, flags, and the
// media type it announces when the stream's type changes with it. The filter owns the bytes.
class TMediaSample {
public:
    BYTE* GetPointer() const { return data_; }
    // The room of the buffer in bytes.
    long GetSize() const { return size_; }
    long GetActualDataLength() const { return length_; }
    // E_INVALIDARG for a length outside 0..GetSize().
    HRESULT SetActualDataLength(long length);

    // VFW_E_SAMPLE_TIME_NOT_SET when the sample has no start time; VFW_S_NO_STOP_TIME (stop =
    // start) when it has no stop.
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) const;
    // A null start removes the times; a null stop keeps only the start.
    HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop);
    // Media times: the sample positions of the first and the one past the last frame.
    HRESULT GetMediaTime(LONGLONG* start, LONGLONG* stop) const;
    HRESULT SetMediaTime(const LONGLONG* start, const LONGLONG* stop);

    // S_OK when set, S_FALSE when not.
    HRESULT IsDiscontinuity() const { return discontinuity_ ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(bool value);
    HRESULT IsSyncPoint() const { return syncPoint_ ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(bool value);
    HRESULT IsPreroll() const { return preroll_ ? S_OK : S_FALSE; }
    HRESULT SetPreroll(bool value);

    // The type the stream changes to with this sample: S_OK and a copy, or S_FALSE when none.
    HRESULT GetMediaType(AM_MEDIA_TYPE* type) const;
    // Attaches a type (null removes it).
    HRESULT SetMediaType(const AM_MEDIA_TYPE* type);

private:
    friend class TBCTransformFilter;
    BYTE* data_ = nullptr;
    long size_ = 0;
    long length_ = 0;
    bool hasStart_ = false, hasStop_ = false;
    REFERENCE_TIME start_ = 0, stop_ = 0;
    bool hasMediaStart_ = false, hasMediaStop_ = false;
    LONGLONG mediaStart_ = 0, mediaStop_ = 0;
    bool discontinuity_ = false, syncPoint_ = false, preroll_ = false;
    std::optional<AM_MEDIA_TYPE> type_;
};

// A filter of the layer (ElementFilter: pins wrap the pads, the graph adds and links it).
class TBCTransformFilter : public ElementFilter {
public:
    ~TBCTransformFilter() override;

    // Stopped, paused or running, from the element's state.
    FILTER_STATE State() const;

    // Inputs count from 0 in the order they were made; the first exists from the start.
    int InputCount() const;
    GstPad* InputPad(int index) const; // borrowed; null outside the list
    GstPad* OutputPad() const { return src_; }
    // Linked to an upstream pad.
    bool IsInputConnected(int index) const;
    int ConnectedInputCount() const;
    // The type of the input's current caps: VFW_E_NOT_CONNECTED when unlinked, VFW_E_WRONG_STATE
    // when linked but no caps have come yet.
    HRESULT InputConnectionType(int index, AM_MEDIA_TYPE* type) const;
    bool IsOutputConnected() const;
    // Adds an input at the end and returns its index.
    int AddInput();

    // The input whose buffers reach Transform (0 at the start). Changing it makes the next buffer
    // of the new input carry that input's caps and segment downstream first. Any thread.
    int ActiveInput() const { return active_.load(); }
    void SetActiveInput(int index);

    // The element's running time (clock time minus base time) in 100 ns units: E_FAIL when it
    // has no clock or is not running.
    HRESULT StreamTime(REFERENCE_TIME* time) const;

    // The filter lock guards the derived class's control state; the receive lock is held around
    // every Transform (the sample path). Take the filter lock before the receive lock.
    std::recursive_mutex& FilterLock() const { return filterLock_; }
    std::recursive_mutex& ReceiveLock() const { return receiveLock_; }

    // The derived filter of an element made by this class, or null for any other element.
    static TBCTransformFilter* FromElement(GstElement* element);

protected:
    // typeName: the GType name of this kind of filter (one type per name, made on first use);
    // inputCaps: the caps text every input and the output may carry; description: the filter's
    // name in a graph when it is added under none.
    TBCTransformFilter(const CLSID& clsid, const QString& description, const char* typeName,
                       const char* inputCaps);

    // Pins: "Input" for the first input, "Input 2", "Input 3"... for the others, "Output".
    QString PinNameFor(GstPad* pad, PIN_DIRECTION direction) const override;

    // Checks the type of an input and adopts it; called for the caps of the active input (at the
    // start and on every change; the next sample then carries the type). A failure refuses it.
    virtual HRESULT CheckInputType(const AM_MEDIA_TYPE& type) = 0;
    // Whether an input could take the type, with no side effect (caps queries, inactive inputs).
    virtual HRESULT CheckTransform(const AM_MEDIA_TYPE& input) = 0;
    // The room of the output buffer for the current type, in bytes; the input's length is the
    // least the base uses.
    virtual long DecideBufferSize() = 0;
    // Called with the receive lock held. in holds the input's bytes and properties; out is the
    // output buffer, empty, with nothing set. S_OK delivers out, S_FALSE drops it, a failure
    // stops the stream with an error.
    virtual HRESULT Transform(TMediaSample& in, TMediaSample& out) = 0;
    // A refusal code (E_FAIL) stops the link. peer: the filter of the peer pad when it is one of
    // ours, else null; peerClsid: its class id (of its element factory for other elements).
    virtual HRESULT CheckConnect(PIN_DIRECTION direction, TBCTransformFilter* peer,
                                 const CLSID& peerClsid);
    // After a pad is linked; input is the input's index (-1 for the output).
    virtual void CompleteConnect(PIN_DIRECTION direction, int input);
    // The active input's stream flushes, ends; the state changes (after the element's own).
    virtual void BeginFlush();
    virtual void EndFlush();
    virtual void EndOfStream();
    virtual void StateChanged(FILTER_STATE state);

private:
    struct Glue;
    friend struct Glue;
    struct Input {
        GstPad* pad = nullptr;
        bool typePending = false; // its new caps go with its next buffer
    };

    GstPad* MakeInput();
    int IndexOf(GstPad* pad) const;

    static GstElement* MakeElement(const char* typeName, const char* inputCaps);

    GstPad* src_ = nullptr;
    mutable std::mutex padsLock_; // guards inputs_ (the list, not the pads)
    std::vector<Input> inputs_;
    std::atomic<int> active_{0};
    std::atomic<bool> resendSticky_{false}; // the active input changed: re-send its caps, segment
    std::vector<BYTE> work_;                // the output buffer handed to Transform
    mutable std::recursive_mutex filterLock_;
    mutable std::recursive_mutex receiveLock_;
};

} // namespace platform::graph
