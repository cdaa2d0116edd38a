/*
 * Passes audio samples from the active input to the output, recording the stream format, letting
 * an owner callback rework PCM in place, moving sample times by a delay and keeping recent PCM in
 * a history ring for visuals. Control and format state live under the recursive FilterLock(); the
 * history ring, its time base and sizes live under historyLock_. Wherever both are held,
 * FilterLock() is taken first. CheckInputType sets live_ and snapshot_, SetupPCMHistory sizes the
 * ring from snapshot_, Transform stores each buffer into it, and GetVisualBuffer hands out a copy
 * of one block. Several inputs can be connected, and the IAMStreamSelect methods pick which one
 * plays.
 */
#include "audio/QvDSPFilter.h"

#include "audio/QvDSPStreamNames.h"
#include "platform/graph/filtergraph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace platform::graph;

namespace {

// Each constructor takes the incremented count as its instance number and each destructor lowers
// it; FirstInstanceOnly refuses connections for every number above 1.
std::atomic<LONG> instanceCounter{0};

// The caps every input and the output carry: interleaved integer PCM of 8 to 32 bits and floats.
constexpr const char* kAudioCaps =
    "audio/x-raw, format=(string){ U8, S16LE, S24LE, S32LE, F32LE }, "
    "layout=(string)interleaved, rate=(int)[ 1, MAX ], channels=(int)[ 1, MAX ]";

// Built from the same tag number as WAVE_FORMAT_DOLBY_AC3_SPDIF below, so either the subtype or
// the tag marks S/PDIF input.
constexpr GUID MEDIASUBTYPE_DOLBY_AC3_SPDIF = FourCCGuid(0x00000092);
constexpr WORD WAVE_FORMAT_DOLBY_AC3_SPDIF = 0x0092;
constexpr WORD WAVE_FORMAT_AC3 = 0x2000;
constexpr WORD WAVE_FORMAT_DTS_MS = 0x0008;
constexpr WORD WAVE_FORMAT_DTS = 0x2001;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
// Only a format block at least this long is searched for the extensible sub-format GUID at
// kSubFormatOffset.
constexpr int kExtensibleSize = 40; // WAVEFORMATEX, valid bits, channel mask, sub-format
constexpr int kSubFormatOffset = 24;
// DecideBufferSize multiplies this by the frame size: 16-bit stereo gives 4 × 352800 = 1,411,200
// bytes.
constexpr std::int64_t kBufferFrames = 352800; // output room: lets the callback grow a buffer
// Frames in each spare region of the history and the largest piece StorePCMHistory writes at once;
// 16-bit stereo gives 262,144 bytes.
constexpr std::int64_t kSpareFrames = 65536;
// Frames in each block GetVisualBuffer returns; 16-bit stereo gives 65,536 bytes.
constexpr std::int64_t kVisualFrames = 16384;
// Used only when a DVD navigator is in the graph: the visual read point is then timeBase_ plus
// this, not the stream time.
constexpr REFERENCE_TIME kDvdWindowOffset = 29200000; // 2.92 s into the history window

// A downstream filter the DSP filter never connects to.
constexpr CLSID kRefusedDownstream = {
    0xD3CD7858, 0x971A, 0x4838, {0xAC, 0xEC, 0x40, 0xCA, 0x5D, 0x52, 0x9D, 0xC8}};

// The DVD navigators (the platform's and two others).
constexpr CLSID kDvdNavigators[] = {
    {0x9B8C4620, 0x2C1A, 0x11D0, {0x84, 0x93, 0x00, 0xA0, 0x24, 0x38, 0xAD, 0x48}},
    {0xAABC1235, 0x776D, 0x11D2, {0x80, 0x10, 0x00, 0x10, 0x4B, 0x9B, 0x85, 0x92}},
    {0x10D5F9E1, 0x0360, 0x11D5, {0x8F, 0x2A, 0x00, 0x80, 0xC8, 0x4E, 0x9C, 0x39}},
};

// The DWORD flag form the format record stores.
DWORD Bool32(bool value) {
    return value ? DSPTrue : DSPFalse;
}

// Writes the flag as DSPTrue or DSPFalse; a null out pointer gives E_POINTER.
HRESULT Get(bool flag, LONG* value) {
    if (!value) return E_POINTER;
    *value = LONG(Bool32(flag));
    return S_OK;
}

} // namespace

// Creation has no failing step, so result, when given, is always S_OK.
std::shared_ptr<TQvDSPFilter> TQvDSPFilter::Create(const QString& name, HRESULT* result) {
    auto filter = std::make_shared<TQvDSPFilter>(name);
    if (result) *result = S_OK;
    return filter;
}

TQvDSPFilter::TQvDSPFilter(const QString& name)
    : TBCTransformFilter(CLSID_QvDSPFilter, name, "QovraDSPFilter", kAudioCaps),
      instanceNumber_(++instanceCounter) {}

TQvDSPFilter::~TQvDSPFilter() {
    --instanceCounter;
}

// --- Control interface ---------------------------------------------------------------------

HRESULT TQvDSPFilter::SetPCMCallback(std::shared_ptr<IQvDSPFilterPCMCallBack> callback) {
    // Transform and BeginFlush copy the shared_ptr under this lock and call it after releasing the
    // lock, so a replaced callback can still receive one call already in progress.
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    callback_ = std::move(callback);
    return S_OK;
}

HRESULT TQvDSPFilter::SetCallbackOrder(LONG value) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // Any nonzero value counts as on.
    callbackOrder_ = value != 0;
    return S_OK;
}

// Defines a getter and setter per flag, both under FilterLock(); the setter takes any nonzero
// value as on, and the getter reports through Get, so a null pointer gives E_POINTER.
#define QV_DSP_BOOL_OPTION(Name, field)                                                            \
    HRESULT TQvDSPFilter::Get##Name(LONG* value) {                                                 \
        std::lock_guard<std::recursive_mutex> lock(FilterLock());                                  \
        return Get(field, value);                                                                  \
    }                                                                                              \
    HRESULT TQvDSPFilter::Set##Name(LONG value) {                                                  \
        std::lock_guard<std::recursive_mutex> lock(FilterLock());                                  \
        field = value != 0;                                                                        \
        return S_OK;                                                                               \
    }

QV_DSP_BOOL_OPTION(DelayEnabled, delayEnabled_)
QV_DSP_BOOL_OPTION(StreamSwitching, streamSwitching_)
QV_DSP_BOOL_OPTION(HideSingleStream, hideSingleStream_)
QV_DSP_BOOL_OPTION(ReconnectOutput, reconnectOutput_)
QV_DSP_BOOL_OPTION(StopUnselectedSource, stopUnselectedSource_)
QV_DSP_BOOL_OPTION(FirstInstanceOnly, firstInstanceOnly_)
QV_DSP_BOOL_OPTION(RotRegistration, rotRegistration_)
QV_DSP_BOOL_OPTION(HistoryAfterCallback, historyAfterCallback_)

#undef QV_DSP_BOOL_OPTION

HRESULT TQvDSPFilter::GetDelay(LONG* value) {
    // Checked before the lock is taken.
    if (!value) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    *value = delay_;
    return S_OK;
}

// Transform multiplies this by 10000 to get 100 ns units, so 250 shifts every sample by 2,500,000;
// negative values shift earlier.
HRESULT TQvDSPFilter::SetDelay(LONG value) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    delay_ = value;
    return S_OK;
}

// Hands out the address of snapshot_ itself, read without the lock; a later CheckInputType
// rewrites it in place.
HRESULT TQvDSPFilter::GetStreamFormatPointer(const TDSPStreamFormatRecord** format) {
    if (!format) return E_POINTER;
    *format = &snapshot_;
    return S_OK;
}

HRESULT TQvDSPFilter::GetHistoryLength(LONG* value) {
    // A fixed value, whatever the format.
    if (!value) return E_POINTER;
    *value = 1000;
    return S_OK;
}

HRESULT TQvDSPFilter::GetInstanceNumber(LONG* value) {
    if (!value) return E_POINTER;
    *value = instanceNumber_;
    return S_OK;
}

// Returns live_, which also carries the Size of the last buffer, unlike snapshot_.
TDSPStreamFormatRecord TQvDSPFilter::GetStreamFormat() const {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    return live_;
}

void TQvDSPFilter::SetStreamNames(const QList<TStreamNameEntry>& names) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    names_ = names;
    // Each name keeps at most 1023 characters.
    for (TStreamNameEntry& entry : names_) entry.Name.truncate(1023);
}

QString TQvDSPFilter::InputName(int index) const {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    if (index >= 0 && index < names_.size() && !names_[index].Name.isEmpty())
        return names_[index].Name;
    // The fallback numbers tracks from 1: index 0 gives "Audio Track 1".
    return QStringLiteral("Audio Track %1").arg(index + 1);
}

// The graph is enumerated without FilterLock(); only the final replacement of names_ takes it.
// defaultStream_ changes only when the ".mss" file named a default.
void TQvDSPFilter::CollectStreamNames() {
    QList<TStreamNameEntry> names;
    int defaultStream = -1;
    FILTER_INFO info;
    QueryFilterInfo(&info);
    QList<FilterPtr> filters;
    if (info.pGraph && SUCCEEDED(info.pGraph->EnumFilters(&filters))) {
        // The splitter's own list names the streams; another DSP filter's list is no source.
        for (const FilterPtr& filter : filters) {
            auto streams = QueryInterface<IAMStreamSelect>(filter);
            if (!streams || QueryInterface<IQvDSPFilterControl>(filter)) continue;
            CollectStreamSelectNames(*streams, &names);
            // A stream-select filter that yields no names lets the search go on to the next
            // filter.
            if (!names.isEmpty()) break;
        }
        // Else the ".mss" file beside the medium of the first file source.
        if (names.isEmpty()) {
            for (const FilterPtr& filter : filters) {
                auto source = QueryInterface<IFileSourceFilter>(filter);
                if (!source) continue;
                QString file;
                if (SUCCEEDED(source->GetCurFile(&file, nullptr)))
                    CollectMssNames(file, ThreadLocaleLanguage(), &names, &defaultStream);
                // Only the first file source is tried, whether or not GetCurFile succeeds.
                break;
            }
        }
    }
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    names_ = names;
    if (defaultStream >= 0) defaultStream_ = defaultStream;
}

bool TQvDSPFilter::GraphHasDvdNavigator() const {
    FILTER_INFO info;
    // QueryFilterInfo is not const, hence the cast.
    const_cast<TQvDSPFilter*>(this)->QueryFilterInfo(&info);
    if (!info.pGraph) return false;
    QList<FilterPtr> filters;
    if (FAILED(info.pGraph->EnumFilters(&filters))) return false;
    for (const FilterPtr& filter : filters) {
        CLSID clsid{};
        if (!filter || FAILED(filter->GetClassID(&clsid))) continue;
        for (const CLSID& navigator : kDvdNavigators) {
            // Any of the three class IDs counts; filters whose ID cannot be read are skipped.
            if (clsid == navigator) return true;
        }
    }
    return false;
}

// --- Types ---------------------------------------------------------------------------------

HRESULT TQvDSPFilter::CheckTransform(const AM_MEDIA_TYPE& input) {
    if (input.majortype != MEDIATYPE_Audio) return VFW_E_INVALIDMEDIATYPE;
    // GUID_NULL passes too, so an input with no subtype is judged by its wave format alone.
    if (input.subtype != MEDIASUBTYPE_PCM && input.subtype != MEDIASUBTYPE_DOLBY_AC3_SPDIF &&
        input.subtype != MEDIASUBTYPE_IEEE_FLOAT && input.subtype != GUID_NULL)
        return VFW_E_INVALIDSUBTYPE;
    // A block shorter than the wave format's fixed part cannot be read.
    if (input.formattype != FORMAT_WaveFormatEx || input.format.size() < 16)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT TQvDSPFilter::CheckInputType(const AM_MEDIA_TYPE& type) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    const HRESULT hr = CheckTransform(type);
    if (FAILED(hr)) return hr;
    WAVEFORMATEX wave;
    // Copies no more than the block holds, so a short block never reads past its end.
    std::memcpy(&wave, type.format.constData(),
                std::min<std::size_t>(sizeof(wave), std::size_t(type.format.size())));
    const WORD bits = wave.wBitsPerSample;
    // Without channels or with another sample width the format is refused and nothing recorded.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || wave.nChannels == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A rate of 0 is recorded as 44100.
    live_.SampleRate = wave.nSamplesPerSec ? wave.nSamplesPerSec : 44100;
    live_.Channels = wave.nChannels;
    live_.BitsPerSample = bits;
    const WORD tag = wave.wFormatTag;
    // S/PDIF is set by either tag or subtype, DTS only by the tag; either one later makes
    // Transform skip the callback and StorePCMHistory skip the ring.
    live_.SPDIF = Bool32(tag == WAVE_FORMAT_DOLBY_AC3_SPDIF || tag == WAVE_FORMAT_AC3 ||
                         type.subtype == MEDIASUBTYPE_DOLBY_AC3_SPDIF);
    live_.DTS = Bool32(tag == WAVE_FORMAT_DTS_MS || tag == WAVE_FORMAT_DTS);
    bool isFloat = type.subtype == MEDIASUBTYPE_IEEE_FLOAT || tag == WAVE_FORMAT_IEEE_FLOAT;
    // Float is also detected from an extensible format's sub-format when the block is long enough
    // to hold it.
    if (tag == WAVE_FORMAT_EXTENSIBLE && type.format.size() >= kExtensibleSize) {
        GUID subFormat;
        std::memcpy(&subFormat, type.format.constData() + kSubFormatOffset, sizeof(subFormat));
        isFloat = isFloat || subFormat == MEDIASUBTYPE_IEEE_FLOAT;
    }
    live_.Float = Bool32(isFloat);

    snapshot_ = live_;
    // FormatChanged fires only when the format differs from the last one recorded; reported_
    // follows every accepted format, with or without a callback, so the same format is never
    // reported twice in a row.
    if (callback_ && snapshot_ != reported_) callback_->FormatChanged(&snapshot_);
    reported_ = snapshot_;
    // Kept so Transform can tell whether a switched-to input's type really differs.
    currentType_ = type;
    haveCurrentType_ = true;
    return S_OK;
}

long TQvDSPFilter::DecideBufferSize() {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    return long(std::int64_t(live_.BitsPerSample / 8) * live_.Channels * kBufferFrames);
}

// --- Sample path ---------------------------------------------------------------------------

HRESULT TQvDSPFilter::Transform(TMediaSample& in, TMediaSample& out) {
    // 1. Copy the sample: times, media times, marks, bytes and an in-band type.
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT times = in.GetTime(&start, &stop);
    if (times == S_OK)
        out.SetTime(&start, &stop);
    else if (times == VFW_S_NO_STOP_TIME)
        out.SetTime(&start, nullptr);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (in.GetMediaTime(&mediaStart, &mediaStop) == S_OK) out.SetMediaTime(&mediaStart, &mediaStop);
    out.SetDiscontinuity(in.IsDiscontinuity() == S_OK);
    out.SetPreroll(in.IsPreroll() == S_OK);
    const long inLength = std::min(in.GetActualDataLength(), out.GetSize());
    std::memcpy(out.GetPointer(), in.GetPointer(), std::size_t(inLength));
    out.SetActualDataLength(inLength);
    AM_MEDIA_TYPE inBand;
    const bool haveInBand = in.GetMediaType(&inBand) == S_OK;
    if (haveInBand) out.SetMediaType(&inBand);

    // 2.
    std::int64_t length = inLength;
    // Kept so step 10 can tell whether the callback changed the length.
    const std::int64_t length0 = length;
    BYTE* data = out.GetPointer();

    // A unique_lock, so it can be released before the history work and the callback.
    std::unique_lock<std::recursive_mutex> lock(FilterLock());
    // 3. A type change that comes with the sample.
    if (haveInBand) {
        // While set, GetVisualBuffer returns S_FALSE as the format and ring are rebuilt. A refused
        // in-band type fails this sample with its HRESULT.
        formatCheckRunning_ = true;
        const HRESULT hr = CheckInputType(inBand);
        if (FAILED(hr)) {
            formatCheckRunning_ = false;
            return hr;
        }
        SetupPCMHistory();
        ResetHistory();
        formatCheckRunning_ = false;
        // The in-band type already describes the new stream, so no re-announcement is needed.
        switchPending_ = false;
    }
    // 6. A stream switch re-announces the selected input's type.
    if (switchPending_ || forceRetype_) {
        switchPending_ = false;
        AM_MEDIA_TYPE selected;
        if (SUCCEEDED(InputConnectionType(ActiveInput(), &selected))) {
            const bool same = haveCurrentType_ && selected.majortype == currentType_.majortype &&
                              selected.subtype == currentType_.subtype &&
                              selected.formattype == currentType_.formattype &&
                              selected.format == currentType_.format;
            // A switched-to input with the same type as the current one is only re-announced when
            // forceRetype_ asks for it.
            if (!same || forceRetype_) {
                forceRetype_ = false;
                // A refused type leaves the output's type and the history as they were.
                if (SUCCEEDED(CheckInputType(selected))) {
                    out.SetMediaType(&selected);
                    SetupPCMHistory();
                    ResetHistory();
                }
            }
        }
    }
    // Copies of the settings, so the rest of the sample runs without FilterLock(); changes made
    // meanwhile apply from the next sample.
    const TDSPStreamFormatRecord format = snapshot_;
    const bool passThrough = format.SPDIF || format.DTS;
    const bool dvd = dvdNavigatorPresent_;
    const bool afterCallback = historyAfterCallback_;
    const bool delayOn = delayEnabled_;
    const LONG delay = delay_;
    const std::shared_ptr<IQvDSPFilterPCMCallBack> callback = callback_;
    // The length before the callback.
    live_.Size = DWORD(length); // 8.
    lock.unlock();

    {
        std::lock_guard<std::mutex> history(historyLock_);
        // 4. The duration of this buffer.
        lastDuration_ = REFERENCE_TIME(std::trunc(double(length) * timePerByte_));
        // 5. The history's time base follows the sample times.
        REFERENCE_TIME sampleStart = 0, sampleStop = 0;
        // Skipped with a DVD navigator or an untimed sample; otherwise taken when the base is
        // unknown or later than this start, as after a backward seek. The first sample after the
        // output connects sets the base to its start; later ones set start minus lastDuration_.
        if (!dvd && out.GetTime(&sampleStart, &sampleStop) != VFW_E_SAMPLE_TIME_NOT_SET &&
            (timeBase_ == kTimeUnknown || timeBase_ > sampleStart)) {
            if (firstTimeStampPending_) {
                timeBase_ = sampleStart;
                firstTimeStampPending_ = false;
            } else {
                timeBase_ = sampleStart - lastDuration_;
            }
        }
    }
    // 7. The history as the audio arrives.
    if (!afterCallback) StorePCMHistory(data, length);

    // 9. The owner's processing, in place; it may change the length within the buffer's room.
    if (!passThrough) {
        out.SetActualDataLength(long(length));
        if (callback) {
            LONG newLength = LONG(length);
            // The callback gets the buffer, its length, the room in the buffer, an out length and
            // the copied format.
            callback->ProcessBuffer(data, LONG(length), LONG(out.GetSize()), &newLength, &format);
            // A new length outside 0 to the buffer size is ignored and the old length kept.
            if (newLength != length && newLength >= 0 && newLength <= out.GetSize()) {
                length = newLength;
                out.SetActualDataLength(long(length));
            }
        }
    }
    // 10. A changed length changes the stop times.
    if (length != length0 && format.Channels && format.BitsPerSample >= 8 && format.SampleRate) {
        // 8000 Hz mono 8-bit with 400 bytes gives a duration of 400 × 10,000,000 / 8000 = 500,000
        // units and 400 frames.
        const std::int64_t duration = length * 10000000 / std::int64_t(format.Channels) /
                                      std::int64_t(format.BitsPerSample / 8) /
                                      std::int64_t(format.SampleRate);
        const std::int64_t frames =
            length / (std::int64_t(format.Channels) * (format.BitsPerSample / 8));
        if (out.GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
            // Media times count frames here, so the stop moves by the frames now in the buffer.
            const LONGLONG newStop = mediaStart + frames;
            out.SetMediaTime(&mediaStart, &newStop);
        }
        if (out.GetTime(&start, &stop) != VFW_E_SAMPLE_TIME_NOT_SET) {
            const REFERENCE_TIME newStop = start + duration;
            out.SetTime(&start, &newStop);
        }
    }
    // 11.
    out.SetSyncPoint(true);
    // 12. The delay, in 64 bits so that no delay overflows.
    if (delayOn && out.GetTime(&start, &stop) != VFW_E_SAMPLE_TIME_NOT_SET) {
        // 64-bit math: a delay of 250 moves start and stop by 2,500,000.
        const REFERENCE_TIME shift = REFERENCE_TIME(delay) * 10000;
        const REFERENCE_TIME newStart = start + shift, newStop = stop + shift;
        out.SetTime(&newStart, &newStop);
    }
    // 13. The history as the callback left it.
    if (afterCallback) StorePCMHistory(data, length);
    return S_OK;
}

// The callback's Flush runs outside FilterLock(), after the history is emptied.
void TQvDSPFilter::BeginFlush() {
    std::shared_ptr<IQvDSPFilterPCMCallBack> callback;
    {
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        flushing_ = true;
        callback = callback_;
    }
    ResetHistory();
    if (callback) callback->Flush();
}

void TQvDSPFilter::EndFlush() {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    flushing_ = false;
}

// Visuals stop once the stream time reaches this point: the end plus the time base plus two buffer
// lengths.
void TQvDSPFilter::EndOfStream() {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    REFERENCE_TIME now = 0;
    StreamTime(&now);
    std::lock_guard<std::mutex> history(historyLock_);
    endOfStreamTime_ = now + timeBase_ + 2 * lastDuration_;
    endOfStreamReached_ = true;
}

void TQvDSPFilter::StateChanged(FILTER_STATE state) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // GetVisualBuffer serves only while running; starting to run clears the end-of-stream mark,
    // and stopping empties the ring.
    running_ = state == State_Running;
    if (state == State_Running) endOfStreamReached_ = false;
    if (state == State_Stopped) {
        std::lock_guard<std::mutex> history(historyLock_);
        fill_ = 0;
    }
}

// --- Connections ---------------------------------------------------------------------------

HRESULT TQvDSPFilter::CheckConnect(PIN_DIRECTION direction, TBCTransformFilter* peer,
                                   const CLSID& peerClsid) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    if (firstInstanceOnly_ && instanceNumber_ > 1) return E_FAIL;
    if (direction == PINDIR_OUTPUT) {
        // Two DSP filters are never chained.
        if (peerClsid == kRefusedDownstream || dynamic_cast<IQvDSPFilterControl*>(peer))
            return E_FAIL;
    }
    return S_OK;
}

// Decisions are made under FilterLock(); the graph enumeration, history setup and new pin come
// after it is released.
void TQvDSPFilter::CompleteConnect(PIN_DIRECTION direction, int input) {
    (void)input;
    bool addInput = false;
    bool collectNames = false;
    {
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        // The default stream a name source chose is selected before any data flows.
        if (direction == PINDIR_INPUT && streamSwitching_ && defaultStream_ >= 0 &&
            defaultStream_ < InputCount()) {
            SetActiveInput(defaultStream_);
            defaultStream_ = -1;
        }
        // Names are collected at the first output connection only; switchPending_ makes the next
        // sample re-announce the active input's type.
        if (direction == PINDIR_OUTPUT && streamSwitching_ && !namesCollected_) {
            namesCollected_ = true;
            switchPending_ = true;
            collectNames = true;
        }
        // Once every input is connected, another is added so a free one remains.
        addInput =
            direction == PINDIR_INPUT && streamSwitching_ && ConnectedInputCount() == InputCount();
        // The next timed sample then sets the history's time base to its own start.
        if (direction == PINDIR_OUTPUT && IsInputConnected(0)) {
            std::lock_guard<std::mutex> history(historyLock_);
            firstTimeStampPending_ = true;
        }
    }
    if (collectNames) CollectStreamNames();
    if (direction == PINDIR_OUTPUT && IsInputConnected(0)) SetupPCMHistory();
    // A free input always waits for the next stream.
    if (addInput) AddInput();
}

void TQvDSPFilter::OnJoinedGraph(FilterGraphManager* graph) {
    TBCTransformFilter::OnJoinedGraph(graph);
    // A null graph counts as no DVD navigator.
    const bool dvd = graph && GraphHasDvdNavigator();
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    dvdNavigatorPresent_ = dvd;
}

// --- Stream selection ----------------------------------------------------------------------

bool TQvDSPFilter::OffersStreamSelect() const {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // With HideSingleStream, one or no connected input offers no selection.
    return streamSwitching_ && !(hideSingleStream_ && ConnectedInputCount() <= 1);
}

HRESULT TQvDSPFilter::Count(DWORD* streams) {
    if (!streams) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    *streams = OffersStreamSelect() ? DWORD(ConnectedInputCount()) : 0;
    return S_OK;
}

HRESULT TQvDSPFilter::Info(long index, AM_MEDIA_TYPE* mediaType, DWORD* flags, LCID* lcid,
                           DWORD* group, QString* name) {
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // Range is checked against all inputs, connected or not.
    if (!OffersStreamSelect() || index < 0 || index >= InputCount()) return S_FALSE;
    if (mediaType) {
        AM_MEDIA_TYPE type;
        *mediaType = SUCCEEDED(InputConnectionType(int(index), &type)) ? type : AM_MEDIA_TYPE{};
    }
    if (flags)
        *flags =
            index == ActiveInput() ? AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE : 0;
    // Inputs without a name entry report locale 0.
    if (lcid) *lcid = index < names_.size() ? names_[int(index)].Locale : 0;
    // All streams share group 1, so only one plays at a time.
    if (group) *group = 1;
    if (name) *name = InputName(int(index));
    return S_OK;
}

HRESULT TQvDSPFilter::Enable(long index, DWORD flags) {
    // Only enabling a single stream is supported; disabling (flags 0) and enable-all give
    // E_NOTIMPL.
    if (flags == 0 || (flags & AMSTREAMSELECTENABLE_ENABLEALL)) return E_NOTIMPL;
    // Serialises switches; FilterLock() is not held while the graph is stopped, paused or run.
    std::lock_guard<std::mutex> switching(switchLock_);
    {
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        // Returns S_FALSE, with no change, for an index out of range, unconnected, or already
        // active.
        if (!streamSwitching_ || index < 0 || index >= InputCount() ||
            !IsInputConnected(int(index)) || index == ActiveInput())
            return S_FALSE;
    }
    FILTER_INFO info;
    QueryFilterInfo(&info);
    IMediaControl* control = info.pGraph ? dynamic_cast<IMediaControl*>(info.pGraph) : nullptr;
    IMediaSeeking* seeking = info.pGraph ? dynamic_cast<IMediaSeeking*>(info.pGraph) : nullptr;
    const FILTER_STATE state = State();
    LONGLONG position = 0;
    const bool havePosition = seeking && SUCCEEDED(seeking->GetCurrentPosition(&position));
    // A stopped graph switches without a restart.
    const bool restart = control && state != State_Stopped;
    if (restart) control->Stop();
    {
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        SetActiveInput(int(index));
        switchPending_ = true;
    }
    // The position read before the stop is restored, so playback resumes where it was.
    if (havePosition && restart) {
        // The graph must be paused before it can seek.
        control->Pause();
        seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                              AM_SEEKING_NoPositioning);
    }
    // The graph returns to the state it had, running or paused.
    if (restart) {
        if (state == State_Running)
            control->Run();
        else
            control->Pause();
    }
    return S_OK;
}

// --- History -------------------------------------------------------------------------------

TQvDSPFilter::HistorySizes TQvDSPFilter::HistorySizesFor(const TDSPStreamFormatRecord& format) {
    const std::int64_t frame = std::int64_t(format.Channels) * (format.BitsPerSample / 8);
    HistorySizes sizes;
    // Four seconds of audio: 48000 Hz 16-bit stereo gives 768,000 bytes, spare 262,144, visual
    // block 65,536.
    sizes.capacity = std::int64_t(format.SampleRate) * frame * 4;
    sizes.spare = frame * kSpareFrames;
    sizes.visualBlock = frame * kVisualFrames;
    return sizes;
}

void TQvDSPFilter::SetupPCMHistory() {
    TDSPStreamFormatRecord format;
    {
        std::lock_guard<std::recursive_mutex> lock(FilterLock());
        format = snapshot_;
    }
    std::lock_guard<std::mutex> history(historyLock_);
    // The fill and time base are reset on every call; the buffer is reallocated only when the
    // format changed.
    fill_ = 0;
    timeBase_ = 0;
    if (haveHistoryFormat_ && format == historyFormat_) return;
    historyFormat_ = format;
    haveHistoryFormat_ = true;
    const HistorySizes sizes = HistorySizesFor(format);
    const std::int64_t frame = std::int64_t(format.Channels) * (format.BitsPerSample / 8);
    // With no frame size or rate, the ring is emptied, so StorePCMHistory and LocateHistory
    // refuse.
    if (frame <= 0 || format.SampleRate == 0) {
        history_.clear();
        capacity_ = spareSize_ = blockAlign_ = 0;
        timePerByte_ = 0;
        return;
    }
    // 100 ns units per byte: 8000 Hz mono 8-bit gives 1250.
    timePerByte_ = 10000000.0 / format.SampleRate / format.Channels / (format.BitsPerSample / 8);
    capacity_ = sizes.capacity;
    spareSize_ = sizes.spare;
    // Room for the capacity plus two spare regions, so a block written past the capacity still
    // fits.
    history_.assign(std::size_t(capacity_ + 2 * spareSize_), 0);
    blockAlign_ = frame;
}

void TQvDSPFilter::ResetHistory() {
    std::lock_guard<std::mutex> history(historyLock_);
    fill_ = 0;
    // Unknown until the next timed sample in Transform sets it; LocateHistory finds nothing until
    // then.
    timeBase_ = kTimeUnknown;
    spareFill_ = 0;
}

HRESULT TQvDSPFilter::StorePCMHistory(const BYTE* buffer, std::int64_t length) {
    std::lock_guard<std::mutex> history(historyLock_);
    // Pass-through formats and an unsized ring store nothing and give S_FALSE.
    if (!buffer || historyFormat_.SPDIF || historyFormat_.DTS || history_.empty() ||
        spareSize_ <= 0)
        return S_FALSE;
    // The ring's arithmetic holds for blocks of up to M bytes; a longer buffer goes in as several.
    for (std::int64_t done = 0; done < length;) {
        const std::int64_t n = std::min(spareSize_, length - done);
        StoreBlock(buffer + done, n);
        done += n;
    }
    return S_OK;
}

// Until fill_ passes capacity_ the ring fills in order. Then ring_ is the write point, timeBase_
// advances by each block's duration, and a block written once ring_ is past capacity_ goes both to
// the start and at ring_, restarting ring_ after it. A copy that would leave the buffer is skipped
// entirely.
void TQvDSPFilter::StoreBlock(const BYTE* block, std::int64_t n) {
    const std::int64_t room = std::int64_t(history_.size());
    auto copy = [&](std::int64_t offset, std::int64_t count) {
        if (offset >= 0 && count >= 0 && offset + count <= room)
            std::memcpy(history_.data() + offset, block, std::size_t(count));
    };
    // fill_ may end above capacity_ by up to one block, which the spare room holds.
    if (fill_ <= capacity_) {
        copy(fill_, n);
        fill_ += n;
        ring_ = 0;
        spareFill_ = 0;
        spareOffset_ = 0;
        spareActive_ = false;
        return;
    }
    if (timeBase_ != kTimeUnknown)
        timeBase_ += REFERENCE_TIME(std::trunc(double(n) * timePerByte_));
    // The spare region keeps filling only while the block still fits within spareSize_; otherwise
    // it stops.
    if (spareActive_ && spareFill_ + n < spareSize_) {
        copy(spareOffset_, n);
        spareOffset_ += n;
        spareFill_ += n;
    } else {
        spareActive_ = false;
    }
    if (ring_ > capacity_) {
        spareActive_ = true;
        spareFill_ = n;
        spareOffset_ = ring_ + n;
        copy(0, n);
        copy(ring_, n);
        ring_ = n;
    } else {
        copy(ring_, n);
        ring_ += n;
    }
}

// The offset is the bytes since timeBase_ plus ring_, wrapped once by fill_ and rounded down to a
// frame. 8000 Hz mono 8-bit, 1,250,000 units after the base and ring_ 500 give 1000 + 500 = 1500;
// with fill_ 32000 there is no wrap, and 16384 bytes are returned from there.
bool TQvDSPFilter::LocateHistory(REFERENCE_TIME time, std::int64_t* offset,
                                 std::int64_t* size) const {
    *offset = 0;
    *size = 0;
    if (historyFormat_.SPDIF || historyFormat_.DTS || history_.empty() || blockAlign_ <= 0 ||
        timePerByte_ <= 0)
        return false;
    if (timeBase_ == kTimeUnknown || timeBase_ > time) return false;
    const double o = std::trunc(double(time - timeBase_) / timePerByte_);
    // Times too far past the base are refused before the integer conversion.
    if (!std::isfinite(o) || o > 1e15) return false;
    std::int64_t p = std::int64_t(o) + ring_;
    if (p > fill_) p -= fill_;
    p -= p % blockAlign_;
    const std::int64_t block = blockAlign_ * kVisualFrames;
    // The whole block must lie inside the buffer.
    if (p > fill_ || p < 0 || p + block > std::int64_t(history_.size())) return false;
    *offset = p;
    *size = block;
    return true;
}

HRESULT TQvDSPFilter::GetVisualBuffer(const BYTE** buffer, DWORD* size,
                                      const TDSPStreamFormatRecord** format) {
    // The format pointer is set even when the call returns S_FALSE.
    if (format) *format = &snapshot_;
    if (buffer) *buffer = nullptr;
    if (size) *size = 0;
    std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // No buffer during a format check or flush, or while not running.
    if (formatCheckRunning_ || flushing_ || !running_) return S_FALSE;
    REFERENCE_TIME now = 0;
    if (StreamTime(&now) != S_OK) return S_FALSE;
    std::lock_guard<std::mutex> history(historyLock_);
    if (history_.empty()) return S_FALSE;
    if (endOfStreamReached_ && now >= endOfStreamTime_) return S_FALSE;
    // With a DVD navigator the read point follows the time base rather than the stream time.
    const REFERENCE_TIME t = dvdNavigatorPresent_ ? timeBase_ + kDvdWindowOffset : now;
    std::int64_t offset = 0, length = 0;
    if (!LocateHistory(t, &offset, &length)) return S_FALSE;
    // A copy, so that the caller never reads the ring while the streaming thread writes it.
    visual_.assign(history_.begin() + offset, history_.begin() + offset + length);
    // The pointer is into visual_, which the next successful call overwrites.
    if (buffer) *buffer = visual_.data();
    if (size) *size = DWORD(length);
    return S_OK;
}

// Registers a factory that creates the filter under its friendly name.
void RegisterQvDSPFilter() {
    RegisterFilterClass(CLSID_QvDSPFilter, TQvDSPFilter::FriendlyName(),
                        []() -> std::shared_ptr<IUnknown> {
                            return TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
                        });
}
