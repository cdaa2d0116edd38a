#pragma once
// The player's audio DSP filter: every playback graph carries one between the audio decoder and
// the audio renderer. It passes the audio through unchanged in format, hands each buffer to its
// owner's PCM callback (which works in place), shifts the time stamps by the audio delay, keeps the
// last four seconds in a history for visualisations, and switches between the audio streams of a
// medium: each stream comes in on an input of its own and only the selected one goes out.
//
// Threads: control calls, stream selection and the visual tap come from the GUI thread; the sample
// path and the PCM callback run on the streaming thread. Locks, always taken in this order: the
// receive lock (the sample path), the filter lock (options, formats, callback), the history lock
// (the history buffer). Enable takes the switch lock alone and holds no other while it stops and
// restarts the graph.

#include "audio/QvDSPTypes.h"
#include "platform/graph/transformfilter.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

inline constexpr platform::graph::CLSID CLSID_QvDSPFilter = {
    0x817079D4, 0x49A8, 0x4045, {0xB8, 0xA7, 0x99, 0x5E, 0x3D, 0x46, 0xDF, 0x4D}};

// The control surface of the filter. Booleans cross as 32-bit values: getters write DSPTrue or
// DSPFalse, setters take any non-zero value as true. Every method takes the filter lock and
// answers S_OK.
class IQvDSPFilterControl : public virtual platform::graph::IUnknown {
public:
    static constexpr platform::graph::GUID IID = {
        0x270446F4, 0x941E, 0x4E7E, {0x93, 0x0A, 0xDC, 0x56, 0xC6, 0xCC, 0x71, 0x28}};

    // The owner's callback (a counted reference; null clears it).
    virtual HRESULT SetPCMCallback(std::shared_ptr<IQvDSPFilterPCMCallBack> callback) = 0;
    // Kept for the owner; has no effect on the output.
    virtual HRESULT SetCallbackOrder(LONG value) = 0;
    virtual HRESULT GetDelayEnabled(LONG* value) = 0;
    virtual HRESULT SetDelayEnabled(LONG value) = 0;
    // The audio delay in milliseconds, signed; applies from the next buffer.
    virtual HRESULT GetDelay(LONG* value) = 0;
    virtual HRESULT SetDelay(LONG value) = 0;
    // Every audio stream on an input of its own, with stream selection.
    virtual HRESULT GetStreamSwitching(LONG* value) = 0;
    virtual HRESULT SetStreamSwitching(LONG value) = 0;
    // No stream choice while at most one input is connected.
    virtual HRESULT GetHideSingleStream(LONG* value) = 0;
    virtual HRESULT SetHideSingleStream(LONG value) = 0;
    // Kept for the owner: the renderer always sees a new stream's type, which goes downstream
    // with its first buffer.
    virtual HRESULT GetReconnectOutput(LONG* value) = 0;
    virtual HRESULT SetReconnectOutput(LONG value) = 0;
    // Kept for the owner: the buffers of unselected inputs are dropped and their sources run on.
    virtual HRESULT GetStopUnselectedSource(LONG* value) = 0;
    virtual HRESULT SetStopUnselectedSource(LONG value) = 0;
    // A filter created while another lives refuses every connection.
    virtual HRESULT GetFirstInstanceOnly(LONG* value) = 0;
    virtual HRESULT SetFirstInstanceOnly(LONG value) = 0;
    // The address of the format record the callback receives (valid while the filter lives).
    virtual HRESULT GetStreamFormatPointer(const TDSPStreamFormatRecord** format) = 0;
    // Always 1000.
    virtual HRESULT GetHistoryLength(LONG* value) = 0;
    // 1 for the first filter alive in the process, 2 for a second one...
    virtual HRESULT GetInstanceNumber(LONG* value) = 0;
    // There is no running object table on this platform: the flag is only stored.
    virtual HRESULT GetRotRegistration(LONG* value) = 0;
    virtual HRESULT SetRotRegistration(LONG value) = 0;
};

// The block of the history that is playing now, for visualisations.
class IQvDSPFilterVisualTap : public virtual platform::graph::IUnknown {
public:
    static constexpr platform::graph::GUID IID = {
        0xFD08E26D, 0xF2A9, 0x4C8C, {0x91, 0x15, 0xAA, 0x80, 0x89, 0xC4, 0x2A, 0x47}};

    virtual HRESULT GetHistoryAfterCallback(LONG* value) = 0;
    // False (the start value) stores the audio as it arrives, true as the callback left it.
    virtual HRESULT SetHistoryAfterCallback(LONG value) = 0;
    // S_OK with a copy of 16,384 frames of the history around the stream time (the pointer stays
    // valid until the next call or the next format change) and its size in bytes; S_FALSE with
    // null and 0 when no block can be given (not running, flushing, no history yet, pass-through
    // data, at the end of the stream). format always receives the record's address.
    virtual HRESULT GetVisualBuffer(const BYTE** buffer, DWORD* size,
                                    const TDSPStreamFormatRecord** format) = 0;
};

// One stream's name and locale (0 when none).
struct TStreamNameEntry {
    platform::graph::LCID Locale = 0;
    QString Name; // at most 1023 characters
};

class TQvDSPFilter final : public platform::graph::TBCTransformFilter,
                           public IQvDSPFilterControl,
                           public IQvDSPFilterVisualTap,
                           public platform::graph::IAMStreamSelect {
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;

    // The name the graph builders give the filter.
    static QString FriendlyName() { return QStringLiteral("Qovra Player Audio Filter"); }

    // Creates a filter (outside any graph, stopped): the next instance number of the process, no
    // callback, delay 0 and off, every option off. *result: S_OK.
    static std::shared_ptr<TQvDSPFilter> Create(const QString& name, HRESULT* result = nullptr);

    // Use Create; public for std::make_shared.
    explicit TQvDSPFilter(const QString& name);
    ~TQvDSPFilter() override;

    // IQvDSPFilterControl
    HRESULT SetPCMCallback(std::shared_ptr<IQvDSPFilterPCMCallBack> callback) override;
    HRESULT SetCallbackOrder(LONG value) override;
    HRESULT GetDelayEnabled(LONG* value) override;
    HRESULT SetDelayEnabled(LONG value) override;
    HRESULT GetDelay(LONG* value) override;
    HRESULT SetDelay(LONG value) override;
    HRESULT GetStreamSwitching(LONG* value) override;
    HRESULT SetStreamSwitching(LONG value) override;
    HRESULT GetHideSingleStream(LONG* value) override;
    HRESULT SetHideSingleStream(LONG value) override;
    HRESULT GetReconnectOutput(LONG* value) override;
    HRESULT SetReconnectOutput(LONG value) override;
    HRESULT GetStopUnselectedSource(LONG* value) override;
    HRESULT SetStopUnselectedSource(LONG value) override;
    HRESULT GetFirstInstanceOnly(LONG* value) override;
    HRESULT SetFirstInstanceOnly(LONG value) override;
    HRESULT GetStreamFormatPointer(const TDSPStreamFormatRecord** format) override;
    HRESULT GetHistoryLength(LONG* value) override;
    HRESULT GetInstanceNumber(LONG* value) override;
    HRESULT GetRotRegistration(LONG* value) override;
    HRESULT SetRotRegistration(LONG value) override;

    // IQvDSPFilterVisualTap
    HRESULT GetHistoryAfterCallback(LONG* value) override;
    HRESULT SetHistoryAfterCallback(LONG value) override;
    HRESULT GetVisualBuffer(const BYTE** buffer, DWORD* size,
                            const TDSPStreamFormatRecord** format) override;

    // IAMStreamSelect: the audio streams on the inputs, group 1. While stream switching is off,
    // or hide single stream is on with at most one input connected, the filter offers no choice:
    // Count answers 0 and Info S_FALSE.
    HRESULT Count(DWORD* streams) override;
    HRESULT Info(long index, platform::graph::AM_MEDIA_TYPE* mediaType, DWORD* flags,
                 platform::graph::LCID* lcid, DWORD* group, QString* name) override;
    // Selects input index (GUI thread only): E_NOTIMPL for flags 0 or the enable-all request;
    // S_FALSE when switching is off or the input is missing, unconnected or already selected.
    // Otherwise a paused or running graph is stopped, the input selected, the graph sought back
    // to its position and restored to its state; S_OK.
    HRESULT Enable(long index, DWORD flags) override;
    // Whether the filter offers the stream choice now (see Count).
    bool OffersStreamSelect() const;

    // A copy of the live format (its size field follows every buffer).
    TDSPStreamFormatRecord GetStreamFormat() const;
    // The stream names found for the inputs (entry i names input i); the graph code may fill it.
    void SetStreamNames(const QList<TStreamNameEntry>& names);
    // The name of an input for the stream menus: its entry's name, else "Audio Track " + (i + 1).
    QString InputName(int index) const;
    // True when the filter's graph holds a DVD navigator (its time base then follows the history
    // and not the sample times).
    bool GraphHasDvdNavigator() const;

    // The history of a format: capacity C (four seconds), spare size M (65,536 frames) and the
    // block a visualisation gets (16,384 frames), in bytes.
    struct HistorySizes {
        std::int64_t capacity = 0, spare = 0, visualBlock = 0;
    };
    static HistorySizes HistorySizesFor(const TDSPStreamFormatRecord& format);

    // The type checks (filter lock). CheckInputType refuses a non-audio major type
    // (VFW_E_INVALIDMEDIATYPE), a subtype other than PCM, float, AC-3 over S/PDIF or none
    // (VFW_E_INVALIDSUBTYPE), a format that is no wave format, has no channels or samples of other
    // than 8, 16, 24 or 32 bits (VFW_E_TYPE_NOT_ACCEPTED); an accepted type becomes the live and
    // snapshot format, and a changed snapshot is reported to the callback's FormatChanged.
    // CheckTransform makes the first three checks only and records nothing.
    HRESULT CheckInputType(const platform::graph::AM_MEDIA_TYPE& type) override;
    HRESULT CheckTransform(const platform::graph::AM_MEDIA_TYPE& input) override;

protected:
    long DecideBufferSize() override;
    HRESULT Transform(platform::graph::TMediaSample& in,
                      platform::graph::TMediaSample& out) override;
    HRESULT CheckConnect(platform::graph::PIN_DIRECTION direction,
                         platform::graph::TBCTransformFilter* peer,
                         const platform::graph::CLSID& peerClsid) override;
    void CompleteConnect(platform::graph::PIN_DIRECTION direction, int input) override;
    void BeginFlush() override;
    void EndFlush() override;
    void EndOfStream() override;
    void StateChanged(platform::graph::FILTER_STATE state) override;
    // Notes whether the graph holds a DVD navigator (the sources are added before this filter).
    void OnJoinedGraph(platform::graph::FilterGraphManager* graph) override;

private:
    static constexpr REFERENCE_TIME kTimeUnknown = -1; // all bits set: the time base is not known

    void SetupPCMHistory();
    void ResetHistory();
    HRESULT StorePCMHistory(const BYTE* buffer, std::int64_t length);
    void StoreBlock(const BYTE* buffer, std::int64_t length);
    bool LocateHistory(REFERENCE_TIME time, std::int64_t* offset, std::int64_t* size) const;
    // Names the streams once per graph: from the splitter's stream list, else from the ".mss"
    // file beside the medium. Calls into other filters, so it runs without the filter lock.
    void CollectStreamNames();

    // Guarded by the filter lock.
    std::shared_ptr<IQvDSPFilterPCMCallBack> callback_;
    bool callbackOrder_ = false;
    bool delayEnabled_ = false;
    LONG delay_ = 0;
    bool streamSwitching_ = false, hideSingleStream_ = false, reconnectOutput_ = false;
    bool stopUnselectedSource_ = false, firstInstanceOnly_ = false, rotRegistration_ = false;
    bool historyAfterCallback_ = false;
    bool running_ = false, flushing_ = false, formatCheckRunning_ = false;
    bool endOfStreamReached_ = false;
    REFERENCE_TIME endOfStreamTime_ = 0;
    bool dvdNavigatorPresent_ = false;
    bool namesCollected_ = false;
    bool switchPending_ = false;
    bool forceRetype_ = false;
    int defaultStream_ = -1;
    TDSPStreamFormatRecord live_;
    TDSPStreamFormatRecord snapshot_;
    TDSPStreamFormatRecord reported_;
    bool haveReported_ = false;
    platform::graph::AM_MEDIA_TYPE currentType_;
    bool haveCurrentType_ = false;
    QList<TStreamNameEntry> names_;
    const LONG instanceNumber_;

    // Guarded by the history lock.
    mutable std::mutex historyLock_;
    std::vector<BYTE> history_; // C + 2M bytes
    TDSPStreamFormatRecord historyFormat_;
    bool haveHistoryFormat_ = false;
    std::int64_t fill_ = 0, capacity_ = 0, spareSize_ = 0, spareFill_ = 0, spareOffset_ = 0;
    bool spareActive_ = false;
    std::int64_t ring_ = 0;
    REFERENCE_TIME timeBase_ = 0;
    double timePerByte_ = 0;
    std::int64_t blockAlign_ = 0;
    REFERENCE_TIME lastDuration_ = 0;
    bool firstTimeStampPending_ = true;
    std::vector<BYTE> visual_; // the block GetVisualBuffer hands out

    std::mutex switchLock_; // serialises Enable
};

// Registers the filter's class (CLSID_QvDSPFilter, FriendlyName) with the graph layer, so that
// CoCreateInstance creates it. Call once at start-up, on the GUI thread.
void RegisterQvDSPFilter();
