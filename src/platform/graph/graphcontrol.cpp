// Graph control, seeking, rate, clock and frame stepping on the pipeline.

#include "platform/graph/filtergraphmanager.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace platform::graph {

namespace {

// Drives the GStreamer pipeline through DirectShow-style graph calls. Run, Pause and Stop all go
// through ChangeState: leaving stop prunes unfed filters, sets pin probes, picks the clock,
// prerolls to PAUSED and replays any pending seek, while stopping records the position and puts
// pruned filters back. Seeking calls convert caller units to and from nanoseconds under
// timeFormat_, and frame units use the rate found by FrameRate. While stopped, a requested start,
// stop or rate is only stored in stoppedPosition_, stopPosition_ and rate_ and applied by
// ChangeState's seek on the next start; while flowing it goes straight to Seek.
constexpr GstClockTime kPrerollLimit = 5 * GST_SECOND; // before a seek that follows a stop
constexpr std::int64_t kNsPerUnit = 100;               // REFERENCE_TIME counts 100 ns

// Any state below PAUSED, including READY, NULL and VOID_PENDING, maps to State_Stopped.
FILTER_STATE FilterStateOf(GstState state) {
    switch (state) {
    case GST_STATE_PLAYING:
        return State_Running;
    case GST_STATE_PAUSED:
        return State_Paused;
    default:
        return State_Stopped;
    }
}

// NO_PREROLL and SUCCESS both map to S_OK, so a live source that cannot preroll is not reported as
// an error here.
HRESULT ResultOf(GstStateChangeReturn result) {
    switch (result) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE; // the state is reached later
    default:
        return S_OK;
    }
}

// Reports whether the pin's first caps structure is a video/ or image/ type, and stores a positive
// framerate in fps if one is given; a 0/1 or missing framerate leaves fps untouched.
bool HasVideoCaps(const ElementPinPtr& pin, double* fps) {
    GstPad* pad = pin->Pad();
    if (!pad) return false;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // Falls back to every format the pad could accept when nothing is negotiated yet, so an
    // unlinked or stopped pin can still be classed.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    // Pad() hands back a reference that is released here once the caps are fetched.
    gst_object_unref(pad);
    bool video = false;
    // Empty or ANY caps say nothing about the media, so they count as not video.
    if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const QByteArray name = gst_structure_get_name(s);
        video = name.startsWith("video/") || name.startsWith("image/");
        int num = 0;
        int den = 0;
        if (video && fps && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 &&
            den > 0)
            *fps = double(num) / den;
    }
    if (caps) gst_caps_unref(caps);
    return video;
}

} // namespace

// Uses the target state rather than the current one, so a pipeline that is still changing toward
// READY or NULL already counts as stopped.
bool FilterGraphManager::IsStopped() const {
    return GST_STATE_TARGET(pipeline_) <= GST_STATE_READY;
}

void FilterGraphManager::PrepareFlow() {
    // A filter joined to nothing (a renderer nobody feeds) leaves the pipeline while the graph
    // plays, as it would take no part in DirectShow: a sink with no data would hold up pausing
    // and the end of the stream.
    for (const ElementFilterPtr& filter : filters_) {
        const QList<ElementPinPtr> pins = filter->Pins();
        const bool joined = std::any_of(pins.begin(), pins.end(),
                                        [](const ElementPinPtr& p) { return bool(p->Peer()); });
        // Only elements sitting directly in the pipeline are removed; one already taken out stays
        // out, and the stop branch of ChangeState adds it back.
        if (!joined && GST_OBJECT_PARENT(filter->Element()) == GST_OBJECT(pipeline_)) {
            gst_element_set_state(filter->Element(), GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipeline_), filter->Element());
        }
    }
    // Probe mode 2 is put on output pins with no peer and taken off (0) once a peer exists; pins
    // in any other mode are left for ReleaseHeldPins.
    for (const ElementPinPtr& pin : OutputPins()) {
        const int probe = ProbeOf(pin);
        const bool connected = bool(pin->Peer());
        if (probe == 2 && connected) SetProbe(pin, 0);
        if (probe == 0 && !connected) SetProbe(pin, 2);
    }
}

// Run after the pipeline is asked to pause, this frees every pin in probe mode 1: to 0 if it is
// linked, or to 2 if it is not.
void FilterGraphManager::ReleaseHeldPins() {
    for (const ElementPinPtr& pin : OutputPins()) {
        if (ProbeOf(pin) == 1) SetProbe(pin, pin->Peer() ? 0 : 2);
    }
}

HRESULT FilterGraphManager::ChangeState(int target) {
    const GstState wanted = GstState(target);
    // Stopping always targets READY, never NULL, even when NULL is requested, so elements keep
    // their resources for the next start.
    if (wanted <= GST_STATE_READY) {
        if (!IsStopped()) {
            std::int64_t position = 0;
            // The position is captured before dropping to READY, because afterwards the pipeline
            // can no longer answer the query; GetCurrentPosition and the next start both read
            // stoppedPosition_.
            if (QueryPosition(&position)) stoppedPosition_ = position;
        }
        const GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_READY);
        for (const ElementFilterPtr& filter : filters_) {
            // A filter with no parent was pruned by PrepareFlow; it is re-added and brought to
            // READY so the graph is whole again while stopped.
            if (!GST_OBJECT_PARENT(filter->Element())) {
                gst_bin_add(GST_BIN(pipeline_), filter->Element());
                gst_element_set_state(filter->Element(), GST_STATE_READY);
            }
        }
        // flowing_ is written under eventLock_, the same lock Seek takes for completion_.
        std::lock_guard guard(eventLock_);
        flowing_ = false;
        return ResultOf(result);
    }
    // Only a start from stop reshapes the graph and replays positions; going from PAUSED to
    // PLAYING skips straight to the final state change.
    if (IsStopped()) {
        PrepareFlow();
        {
            std::lock_guard guard(eventLock_);
            flowing_ = true;
            completion_ = 0;
        }
        // A GraphClock is referenced here and a filter's clock comes from ProvidedClock; either
        // reference is dropped after use_clock, and a null clock makes the pipeline run with no
        // clock.
        if (syncSourceSet_) {
            GstClock* clock = nullptr;
            if (auto graphClock = std::dynamic_pointer_cast<GraphClock>(syncSource_))
                clock = GST_CLOCK(gst_object_ref(graphClock->Clock()));
            else if (auto filter = std::dynamic_pointer_cast<ElementFilter>(syncSource_))
                clock = filter->ProvidedClock();
            gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock);
            if (clock) gst_object_unref(clock);
        }
        const GstStateChangeReturn result = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        // Held pins are released only after the PAUSED request, so data starts moving into an
        // already pausing pipeline.
        ReleaseHeldPins();
        if (result == GST_STATE_CHANGE_FAILURE) return E_FAIL;
        // A seek is needed only when something differs from a plain start at 0 with no stop at
        // rate 1; the wait of up to kPrerollLimit lets preroll finish, since a seek before that
        // may fail.
        if (stoppedPosition_ != 0 || stopPosition_ >= 0 || rate_ != 1.0) {
            gst_element_get_state(pipeline_, nullptr, nullptr, kPrerollLimit);
            // For reverse play the segment runs from 0 up to the saved position, so playback goes
            // backwards from where it stopped; e.g. stopped at 8 s with rate -1 seeks over 0..8 s.
            if (rate_ > 0)
                Seek(rate_, stoppedPosition_, true, stopPosition_, stopPosition_ >= 0, false);
            else
                Seek(rate_, 0, true, stoppedPosition_, true, false);
        }
        // A Pause from stop returns the PAUSED result, so an async preroll gives S_FALSE.
        if (wanted == GST_STATE_PAUSED) return ResultOf(result);
    }
    return ResultOf(gst_element_set_state(pipeline_, wanted));
}

HRESULT FilterGraphManager::Run() {
    return ChangeState(GST_STATE_PLAYING);
}
HRESULT FilterGraphManager::Pause() {
    return ChangeState(GST_STATE_PAUSED);
}
HRESULT FilterGraphManager::Stop() {
    return ChangeState(GST_STATE_READY);
}

// Waits up to kPrerollLimit for preroll before stopping, so the renderers get data; a timeout is
// not checked and Stop runs anyway.
HRESULT FilterGraphManager::StopWhenReady() {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
    gst_element_get_state(pipeline_, nullptr, nullptr, kPrerollLimit);
    return Stop();
}

HRESULT FilterGraphManager::GetState(LONG msTimeout, OAFilterState* state) {
    if (!state) return E_POINTER;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    // A negative timeout waits without limit; e.g. 200 becomes 200 * GST_MSECOND, i.e. 200 ms.
    const GstClockTime limit =
        msTimeout < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(msTimeout) * GST_MSECOND;
    const GstStateChangeReturn result = gst_element_get_state(pipeline_, &current, &pending, limit);
    switch (result) {
    case GST_STATE_CHANGE_FAILURE:
        *state = FilterStateOf(GST_STATE_TARGET(pipeline_));
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        *state = FilterStateOf(pending == GST_STATE_VOID_PENDING ? current : pending);
        return VFW_S_STATE_INTERMEDIATE;
    case GST_STATE_CHANGE_NO_PREROLL:
        *state = FilterStateOf(current);
        // A live pipeline paused without preroll reports VFW_S_CANT_CUE, as it cannot cue data
        // while paused.
        return current == GST_STATE_PAUSED ? VFW_S_CANT_CUE : S_OK;
    default:
        *state = FilterStateOf(current);
        return S_OK;
    }
}

HRESULT FilterGraphManager::RenderFile(const QString& fileName) {
    return RenderFile(fileName, QString());
}

// --- Clock ---

HRESULT FilterGraphManager::SetSyncSource(const ClockPtr& clock) {
    // Only stored here; the clock takes effect on the next start from stop in ChangeState, and
    // passing a null clock still counts as set.
    syncSource_ = clock;
    syncSourceSet_ = true;
    return S_OK;
}

HRESULT FilterGraphManager::GetSyncSource(ClockPtr* clock) {
    if (!clock) return E_POINTER;
    if (syncSourceSet_) {
        *clock = syncSource_;
        return S_OK;
    }
    // With no chosen source, the pipeline's own clock is wrapped; before a clock is selected this
    // returns S_OK with a null pointer.
    GstClock* pipelineClock = gst_pipeline_get_clock(GST_PIPELINE(pipeline_));
    *clock = pipelineClock ? std::make_shared<GraphClock>(pipelineClock) : nullptr;
    if (pipelineClock) gst_object_unref(pipelineClock);
    return S_OK;
}

HRESULT FilterGraphManager::SetDefaultSyncSource() {
    syncSource_.reset();
    syncSourceSet_ = false;
    // Hands clock choice back to GStreamer; an explicit clock already given to a running pipeline
    // is replaced at once.
    gst_pipeline_auto_clock(GST_PIPELINE(pipeline_));
    return S_OK;
}

// --- Seeking ---

double FilterGraphManager::FrameRate() const {
    // Returns the framerate of the first linked output pin, in filters_ order, whose caps are
    // video with a positive rate; 0 means no frame unit is available.
    for (const ElementFilterPtr& filter : filters_) {
        for (const ElementPinPtr& pin : filter->Pins()) {
            double fps = 0;
            if (pin->Direction() == PINDIR_OUTPUT && pin->Peer() && HasVideoCaps(pin, &fps) &&
                fps > 0)
                return fps;
        }
    }
    return 0;
}

// Media time is in 100 ns units, so 10,000,000 becomes 1,000,000,000 ns (1 s); for frames, 50 at
// 25 fps gives 50 * 1e9 / 25 = 2e9 ns. Any other format, or frames with no known rate, fails.
bool FilterGraphManager::ToNanoseconds(LONGLONG value, const GUID& format, std::int64_t* ns) const {
    if (format == TIME_FORMAT_MEDIA_TIME) {
        *ns = value * kNsPerUnit;
        return true;
    }
    if (format == TIME_FORMAT_FRAME) {
        const double fps = FrameRate();
        if (fps <= 0) return false;
        *ns = std::int64_t(std::llround(double(value) * GST_SECOND / fps));
        return true;
    }
    return false;
}

// The inverse of ToNanoseconds: 2e9 ns is 50 frames at 25 fps or 20,000,000 media units. Frames
// with no known rate give 0, and any format other than frames falls back to media units.
LONGLONG FilterGraphManager::FromNanoseconds(std::int64_t ns, const GUID& format) const {
    if (format == TIME_FORMAT_FRAME) {
        const double fps = FrameRate();
        return fps > 0 ? LONGLONG(std::llround(double(ns) * fps / GST_SECOND)) : 0;
    }
    return ns / kNsPerUnit;
}

// Tries the pipeline first, then each output pad, and last a discoverer run on the first file
// source; only the discoverer result is cached.
bool FilterGraphManager::QueryDuration(std::int64_t* ns) {
    gint64 value = -1;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &value) && value >= 0) {
        *ns = value;
        return true;
    }
    // Stopped: the splitters prerolled on their own still know.
    for (const ElementPinPtr& pin : OutputPins()) {
        GstPad* pad = pin->Pad();
        const bool known =
            pad && gst_pad_query_duration(pad, GST_FORMAT_TIME, &value) && value >= 0;
        if (pad) gst_object_unref(pad);
        if (known) {
            *ns = value;
            return true;
        }
    }
    // Nothing prerolled knows yet: read the file's length the way a media inspector does (once).
    if (knownDuration_ < 0) {
        for (const ElementFilterPtr& filter : filters_) {
            const auto source = std::dynamic_pointer_cast<IFileSourceFilter>(filter);
            QString file;
            if (!source || FAILED(source->GetCurFile(&file, nullptr))) continue;
            GstDiscoverer* discoverer = gst_discoverer_new(kPrerollLimit, nullptr);
            if (!discoverer) break;
            const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
            GstDiscovererInfo* info =
                gst_discoverer_discover_uri(discoverer, uri.constData(), nullptr);
            if (info) {
                const GstClockTime duration = gst_discoverer_info_get_duration(info);
                if (GST_CLOCK_TIME_IS_VALID(duration)) knownDuration_ = std::int64_t(duration);
                g_object_unref(info);
            }
            g_object_unref(discoverer);
            // Only the first filter that reports a current file is examined, whether or not
            // discovery succeeds.
            break;
        }
    }
    if (knownDuration_ < 0) return false;
    *ns = knownDuration_;
    return true;
}

bool FilterGraphManager::QueryPosition(std::int64_t* ns) const {
    gint64 value = -1;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &value) || value < 0) return false;
    *ns = value;
    return true;
}

HRESULT FilterGraphManager::Seek(double rate, std::int64_t start, bool setStart, std::int64_t stop,
                                 bool setStop, bool keyFrame) {
    // Every seek flushes; key-frame seeks snap to the key unit before the target, while others
    // decode to the exact position.
    const GstSeekFlags flags = GstSeekFlags(
        GST_SEEK_FLAG_FLUSH |
        (keyFrame ? GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE : GST_SEEK_FLAG_ACCURATE));
    const bool ok = gst_element_seek(pipeline_, rate, GST_FORMAT_TIME, flags,
                                     setStart ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, start,
                                     setStop ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stop);
    if (ok) {
        std::lock_guard guard(eventLock_);
        // completion_ is cleared, as on a start from stop, so a count from the old segment does
        // not carry over.
        completion_ = 0;
    }
    return ok ? S_OK : E_FAIL;
}

HRESULT FilterGraphManager::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    bool seekable = false;
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    // A stopped pipeline may not answer the seeking query; then a known duration is taken as proof
    // that the medium can seek.
    if (gst_element_query(pipeline_, query)) {
        gboolean answer = FALSE;
        gst_query_parse_seeking(query, nullptr, &answer, nullptr, nullptr);
        seekable = answer;
    } else {
        std::int64_t duration = 0;
        seekable = QueryDuration(&duration); // stopped: a medium with a length seeks
    }
    gst_query_unref(query);
    *capabilities = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    if (seekable)
        *capabilities |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                         AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos;
    return S_OK;
}

HRESULT FilterGraphManager::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD have = 0;
    GetCapabilities(&have);
    // Returns S_OK if all asked bits are present, S_FALSE if only some are (0b1011 asked, 0b0011
    // present gives 0b0011), and E_FAIL if none are; an empty request yields S_OK.
    const DWORD asked = *capabilities;
    *capabilities = asked & have;
    if (*capabilities == asked) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT FilterGraphManager::IsFormatSupported(const GUID& format) {
    if (format == TIME_FORMAT_MEDIA_TIME) return S_OK;
    // Frames count as supported only while a linked video pin with a known framerate exists.
    if (format == TIME_FORMAT_FRAME) return FrameRate() > 0 ? S_OK : S_FALSE;
    return S_FALSE;
}

HRESULT FilterGraphManager::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT FilterGraphManager::GetTimeFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = timeFormat_;
    return S_OK;
}

HRESULT FilterGraphManager::IsUsingTimeFormat(const GUID& format) {
    return format == timeFormat_ ? S_OK : S_FALSE;
}

HRESULT FilterGraphManager::SetTimeFormat(const GUID& format) {
    // The format may change while stopped or paused, but not while running.
    if (GST_STATE_TARGET(pipeline_) == GST_STATE_PLAYING) return VFW_E_WRONG_STATE;
    if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
    timeFormat_ = format;
    return S_OK;
}

HRESULT FilterGraphManager::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    std::int64_t ns = 0;
    if (!QueryDuration(&ns)) return E_FAIL;
    *duration = FromNanoseconds(ns, timeFormat_);
    return S_OK;
}

HRESULT FilterGraphManager::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    // A negative stopPosition_ means no stop was set, so the end of the media stands in for it.
    std::int64_t ns = stopPosition_;
    if (ns < 0 && !QueryDuration(&ns)) return E_FAIL;
    *stop = FromNanoseconds(ns, timeFormat_);
    return S_OK;
}

HRESULT FilterGraphManager::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    std::int64_t ns = stoppedPosition_;
    // While flowing the live position is used; if the query fails, the value saved at the last
    // stop is reported.
    if (!IsStopped() && !QueryPosition(&ns)) ns = stoppedPosition_;
    *current = FromNanoseconds(ns, timeFormat_);
    return S_OK;
}

HRESULT FilterGraphManager::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                              LONGLONG source, const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    // A null format pointer means the current time format, on either side.
    const GUID from = sourceFormat ? *sourceFormat : timeFormat_;
    const GUID to = targetFormat ? *targetFormat : timeFormat_;
    std::int64_t ns = 0;
    if (!ToNanoseconds(source, from, &ns)) return E_INVALIDARG;
    // The target format is checked after the source, so converting into frames without a known
    // rate fails even when the source is valid.
    if (IsFormatSupported(to) != S_OK) return E_INVALIDARG;
    *target = FromNanoseconds(ns, to);
    return S_OK;
}

HRESULT FilterGraphManager::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) {
    const DWORD startMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer may be null only when its positioning bits ask for no change.
    if ((startMode != AM_SEEKING_NoPositioning && !current) ||
        (stopMode != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    std::int64_t now = stoppedPosition_;
    if (!IsStopped()) QueryPosition(&now);
    std::int64_t start = now;
    bool setStart = false;
    if (startMode != AM_SEEKING_NoPositioning) {
        std::int64_t value = 0;
        if (!ToNanoseconds(*current, timeFormat_, &value)) return E_INVALIDARG;
        // Relative start is added to the current position and clamped at 0; e.g. at 3 s a relative
        // -5 s gives -2 s, which becomes 0.
        start = startMode == AM_SEEKING_AbsolutePositioning ? value : now + value;
        start = qMax<std::int64_t>(start, 0);
        setStart = true;
    }
    std::int64_t end = stopPosition_;
    bool setStop = false;
    if (stopMode != AM_SEEKING_NoPositioning) {
        std::int64_t value = 0;
        if (!ToNanoseconds(*stop, timeFormat_, &value)) return E_INVALIDARG;
        std::int64_t base = 0;
        // A relative stop is measured from the set stop, or from the duration when none is set; if
        // the duration is unknown the base stays at the negative stopPosition_. An incremental
        // stop is measured from the new start.
        if (stopMode == AM_SEEKING_RelativePositioning && (base = stopPosition_) < 0)
            QueryDuration(&base);
        if (stopMode == AM_SEEKING_IncrementalPositioning) base = start;
        end = stopMode == AM_SEEKING_AbsolutePositioning ? value : base + value;
        setStop = true;
    }
    if (!setStart && !setStop) return S_OK;
    // stopPosition_ is updated even when the later seek fails.
    if (setStop) stopPosition_ = end;
    if (IsStopped()) {
        // While stopped, the start is only stored and the seek is replayed by ChangeState on the
        // next start.
        if (setStart) stoppedPosition_ = start;
    } else {
        const bool keyFrame = (currentFlags & AM_SEEKING_SeekToKeyFrame) != 0;
        // Reverse playback swaps roles: the new start becomes the segment's stop, from 0, as in
        // ChangeState.
        const HRESULT hr = rate_ > 0 ? Seek(rate_, start, setStart, end, setStop, keyFrame)
                                     : Seek(rate_, 0, true, start, true, keyFrame);
        if (FAILED(hr)) return hr;
    }
    if ((currentFlags & AM_SEEKING_ReturnTime) && current)
        *current = FromNanoseconds(start, timeFormat_);
    // With no stop set and none requested, end stays negative and *stop is left untouched.
    if ((stopFlags & AM_SEEKING_ReturnTime) && stop && end >= 0)
        *stop = FromNanoseconds(end, timeFormat_);
    return S_OK;
}

HRESULT FilterGraphManager::GetPositions(LONGLONG* current, LONGLONG* stop) {
    HRESULT hr = S_OK;
    // A failed current position skips the stop lookup, and that failure is returned.
    if (current) hr = GetCurrentPosition(current);
    if (stop && SUCCEEDED(hr)) hr = GetStopPosition(stop);
    return hr;
}

HRESULT FilterGraphManager::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    std::int64_t first = 0;
    std::int64_t last = -1;
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(pipeline_, query)) {
        gboolean seekable = FALSE;
        gint64 start = 0;
        gint64 end = -1;
        gst_query_parse_seeking(query, nullptr, &seekable, &start, &end);
        if (seekable) {
            // A negative seekable start is clamped to 0; if the media cannot seek or the end is
            // unknown (-1), the duration is used as the latest point.
            first = qMax<gint64>(start, 0);
            last = end;
        }
    }
    gst_query_unref(query);
    if (last < 0 && !QueryDuration(&last)) return E_FAIL;
    if (earliest) *earliest = FromNanoseconds(first, timeFormat_);
    if (latest) *latest = FromNanoseconds(last, timeFormat_);
    return S_OK;
}

HRESULT FilterGraphManager::SetRate(double rate) {
    // Zero, NaN and infinite rates are rejected; any other negative value means reverse play.
    if (rate == 0 || !std::isfinite(rate)) return E_INVALIDARG;
    // While flowing, the rate is applied by seeking from the current position; while stopped it is
    // only stored for ChangeState to apply on the next start.
    if (!IsStopped()) {
        std::int64_t now = 0;
        if (!QueryPosition(&now)) now = stoppedPosition_;
        const HRESULT hr = rate > 0
                               ? Seek(rate, now, true, stopPosition_, stopPosition_ >= 0, false)
                               : Seek(rate, 0, true, now, true, false);
        if (FAILED(hr)) return hr;
    }
    // rate_ changes only after a successful seek, so a failed SetRate keeps the old rate.
    rate_ = rate;
    return S_OK;
}

HRESULT FilterGraphManager::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = rate_;
    return S_OK;
}

HRESULT FilterGraphManager::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}

// --- Frame step ---

namespace {

// The renderer that a video pin of the graph feeds (a new reference), or null.
GstElement* VideoRendererOf(const QList<ElementFilterPtr>& filters) {
    // Returns the first renderer filter with a linked input pin carrying video caps; the caller
    // must unref the element.
    for (const ElementFilterPtr& filter : filters) {
        if (!filter->IsRenderer()) continue;
        for (const ElementPinPtr& pin : filter->Pins()) {
            if (pin->Direction() == PINDIR_INPUT && pin->Peer() && HasVideoCaps(pin, nullptr))
                return GST_ELEMENT(gst_object_ref(filter->Element()));
        }
    }
    return nullptr;
}

} // namespace

HRESULT FilterGraphManager::Step(DWORD frames, const std::shared_ptr<IUnknown>&) {
    // Asking for zero frames is rejected before any state change.
    if (frames == 0) return E_INVALIDARG;
    GstElement* renderer = VideoRendererOf(filters_);
    if (!renderer) return E_FAIL;
    // A pending pause counts as paused; any other target state is first driven to PAUSED, with a
    // wait of up to kPrerollLimit for preroll to finish.
    if (GST_STATE_TARGET(pipeline_) != GST_STATE_PAUSED) {
        // Stepping happens from pause; a running or stopped graph pauses first.
        if (FAILED(Pause())) {
            gst_object_unref(renderer);
            return E_FAIL;
        }
        gst_element_get_state(pipeline_, nullptr, nullptr, kPrerollLimit);
    }
    // Steps frames buffers at rate 1.0 with flush set, so a new step replaces one still running
    // rather than queueing behind it.
    const bool sent = gst_element_send_event(
        renderer, gst_event_new_step(GST_FORMAT_BUFFERS, frames, 1.0, TRUE, FALSE));
    // The renderer reference from VideoRendererOf is released on this path and on the failed-pause
    // path.
    gst_object_unref(renderer);
    return sent ? S_OK : E_FAIL;
}

// The frame count is ignored; stepping is possible whenever a linked video renderer exists.
HRESULT FilterGraphManager::CanStep(long, const std::shared_ptr<IUnknown>&) {
    GstElement* renderer = VideoRendererOf(filters_);
    if (!renderer) return S_FALSE;
    gst_object_unref(renderer);
    return S_OK;
}

HRESULT FilterGraphManager::CancelStep() {
    return S_OK;
}

} // namespace platform::graph
