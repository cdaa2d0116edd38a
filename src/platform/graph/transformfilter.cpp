/*
 * Runs TBCTransformFilter subclasses as GStreamer elements. MakeElement registers one element type
 * per type name, with request input pads and one output pad sharing the caps string given at the
 * first registration. The constructor then points the element at its filter under a reader-writer
 * lock, and the destructor clears that pointer. Each pad callback in Glue takes the filter through
 * OwnerRef and lets go of it before pushing downstream. Chain wraps each buffer of the active
 * input in a TMediaSample with 100 ns stream times, runs Transform into a shared work buffer and
 * pushes a copy along with any pending caps and segment events; other inputs are drained and
 * ignored.
 */
#include "platform/graph/transformfilter.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace platform::graph {

namespace {

// The instance and class records of the element types made for our transform filters.
struct TransformElement {
    // Must come first so the GObject instance pointer can be cast to this record.
    GstElement parent;
    GRWLock ownerLock; // readers use owner; the filter's destructor clears it as the writer
    // Null until the filter's constructor sets it and again after its destructor, so every
    // callback must handle null.
    TBCTransformFilter* owner;
};

// One per registered type; its caps are parsed once in ClassInit and kept for the type's lifetime.
struct TransformElementClass {
    GstElementClass parent;
    GstCaps* caps; // what the inputs and the output may carry
};

// Set by the first ClassInit; every type here derives directly from GstElement, so all share it
// for chaining ChangeState and Finalize.
GstElementClass* parentClass = nullptr;

// Only valid for elements made by MakeElement.
TransformElementClass* ClassOf(GstElement* element) {
    return reinterpret_cast<TransformElementClass*>(G_OBJECT_GET_CLASS(element));
}

// Holds the owner of an element for the length of a callback.
class OwnerRef {
public:
    // The reader lock is held from construction until Release or destruction, so the filter's
    // destructor, taking the writer lock, waits for any callback in progress; release before any
    // call that may block.
    explicit OwnerRef(GstObject* parent) : self_(reinterpret_cast<TransformElement*>(parent)) {
        g_rw_lock_reader_lock(&self_->ownerLock);
        locked_ = true;
    }
    ~OwnerRef() { Release(); }
    OwnerRef(const OwnerRef&) = delete;
    OwnerRef& operator=(const OwnerRef&) = delete;
    // Null after Release, so the owner is never read outside the lock.
    TBCTransformFilter* get() const { return locked_ ? self_->owner : nullptr; }
    void Release() {
        if (locked_) g_rw_lock_reader_unlock(&self_->ownerLock);
        locked_ = false;
    }

private:
    TransformElement* self_;
    bool locked_ = false;
};

// Maps each type name to the GType registered for it; FromElement scans every entry.
std::mutex typesLock; // guards types
std::map<std::string, GType> types;

// Nanoseconds per 100 ns unit of REFERENCE_TIME: one second, 1,000,000,000 ns, is 10,000,000
// units.
constexpr REFERENCE_TIME kNsPer100 = 100;

} // namespace

// ---------------------------------------------------------------------------------------------
// TMediaSample

HRESULT TMediaSample::SetActualDataLength(long length) {
    // Accepts 0 through size_; with size_ 4096, a length of 4097 gives E_INVALIDARG.
    if (length < 0 || length > size_) return E_INVALIDARG;
    length_ = length;
    return S_OK;
}

HRESULT TMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) const {
    if (!start || !stop) return E_POINTER;
    // Without a stop, stop repeats start and the result is VFW_S_NO_STOP_TIME, still a success
    // code.
    if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *stop = hasStop_ ? stop_ : start_;
    return hasStop_ ? S_OK : VFW_S_NO_STOP_TIME;
}

// A stop without a start is dropped, and a null start clears both times.
HRESULT TMediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* stop) {
    hasStart_ = start != nullptr;
    hasStop_ = start && stop;
    start_ = start ? *start : 0;
    stop_ = hasStop_ ? *stop : 0;
    return S_OK;
}

HRESULT TMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop) const {
    if (!start || !stop) return E_POINTER;
    if (!hasMediaStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = mediaStart_;
    *stop = hasMediaStop_ ? mediaStop_ : mediaStart_;
    // Unlike GetTime, a missing stop still gives S_OK.
    return S_OK;
}

HRESULT TMediaSample::SetMediaTime(const LONGLONG* start, const LONGLONG* stop) {
    hasMediaStart_ = start != nullptr;
    hasMediaStop_ = start && stop;
    mediaStart_ = start ? *start : 0;
    mediaStop_ = hasMediaStop_ ? *stop : 0;
    return S_OK;
}

HRESULT TMediaSample::SetDiscontinuity(bool value) {
    discontinuity_ = value;
    return S_OK;
}

HRESULT TMediaSample::SetSyncPoint(bool value) {
    syncPoint_ = value;
    return S_OK;
}

HRESULT TMediaSample::SetPreroll(bool value) {
    preroll_ = value;
    return S_OK;
}

// S_FALSE when no type change is attached; a null type just asks whether one is.
HRESULT TMediaSample::GetMediaType(AM_MEDIA_TYPE* type) const {
    if (!type_) return S_FALSE;
    if (type) *type = *type_;
    return S_OK;
}

// A null type removes any attached change.
HRESULT TMediaSample::SetMediaType(const AM_MEDIA_TYPE* type) {
    if (type)
        type_ = *type;
    else
        type_.reset();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The element's callbacks. They reach the filter through its owner pointer and never hold that
// pointer while they push data or events downstream (a sink may block there).

struct TBCTransformFilter::Glue {
    // Runs once per type name; classData is the caps string, and both pad templates share those
    // caps, so inputs and output carry the same family of formats.
    static void ClassInit(gpointer klass, gpointer classData) {
        auto* elementClass = GST_ELEMENT_CLASS(klass);
        auto* own = static_cast<TransformElementClass*>(klass);
        // Only the first type to initialise sets it.
        if (!parentClass) parentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
        own->caps = gst_caps_from_string(static_cast<const char*>(classData));
        gst_element_class_add_pad_template(
            elementClass,
            gst_pad_template_new("sink_%u", GST_PAD_SINK, GST_PAD_REQUEST, own->caps));
        gst_element_class_add_pad_template(
            elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, own->caps));
        const char* name = g_type_name(G_TYPE_FROM_CLASS(klass));
        // The type name serves as both long name and description.
        gst_element_class_set_metadata(elementClass, name, "Filter/Audio", name, "Qovra");
        elementClass->change_state = ChangeState;
        elementClass->request_new_pad = RequestPad;
        G_OBJECT_CLASS(klass)->finalize = Finalize;
    }

    // The lock is ready before the filter's constructor writes owner.
    static void InstanceInit(GTypeInstance* instance, gpointer) {
        auto* self = reinterpret_cast<TransformElement*>(instance);
        g_rw_lock_init(&self->ownerLock);
        self->owner = nullptr;
    }

    // Clears the lock, then lets the parent class release the rest.
    static void Finalize(GObject* object) {
        g_rw_lock_clear(&reinterpret_cast<TransformElement*>(object)->ownerLock);
        G_OBJECT_CLASS(parentClass)->finalize(object);
    }

    // The template and requested name are ignored: MakeInput names the pad by its index. Once the
    // filter is gone the request yields null.
    static GstPad* RequestPad(GstElement* element, GstPadTemplate*, const gchar*, const GstCaps*) {
        OwnerRef ref(GST_OBJECT(element));
        TBCTransformFilter* f = ref.get();
        return f ? f->InputPad(f->AddInput()) : nullptr;
    }

    static GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
        // The parent runs first so pads change activation before the filter hears of it; on
        // failure the filter is not told.
        const GstStateChangeReturn result = parentClass->change_state(element, transition);
        if (result == GST_STATE_CHANGE_FAILURE) return result;
        OwnerRef ref(GST_OBJECT(element));
        TBCTransformFilter* f = ref.get();
        if (!f) return result;
        switch (transition) {
        case GST_STATE_CHANGE_READY_TO_PAUSED:
            // A fresh start of streaming cancels any resend an earlier SetActiveInput asked for.
            f->resendSticky_ = false;
            f->StateChanged(State_Paused);
            break;
        case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
            f->StateChanged(State_Running);
            break;
        case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
            f->StateChanged(State_Paused);
            break;
        case GST_STATE_CHANGE_PAUSED_TO_READY:
            f->StateChanged(State_Stopped);
            break;
        default:
            break;
        }
        return result;
    }

    // The element behind a pad, looking through ghost pads into bins.
    static GstElement* ElementBehind(GstPad* pad) {
        // The initial ref lets the loop unref every pad it leaves the same way; at most 8 ghost
        // pads are followed. The element returned carries a ref the caller drops.
        GstPad* current = GST_PAD(gst_object_ref(pad));
        for (int depth = 0; depth < 8 && GST_IS_GHOST_PAD(current); ++depth) {
            GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(current));
            if (!target) break;
            gst_object_unref(current);
            current = target;
        }
        GstElement* element = gst_pad_get_parent_element(current);
        gst_object_unref(current);
        return element;
    }

    // The peer is identified as another of these filters or else by its factory's class id; the
    // filter's CheckConnect decides, and a failing code refuses the link.
    static GstPadLinkReturn Link(GstPad* pad, GstObject* parent, GstPad* peer) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        if (!f) return GST_PAD_LINK_REFUSED;
        GstElement* peerElement = ElementBehind(peer);
        TBCTransformFilter* peerFilter = peerElement ? FromElement(peerElement) : nullptr;
        CLSID peerClsid{};
        if (peerFilter) {
            peerFilter->GetClassID(&peerClsid);
        } else if (peerElement) {
            if (GstElementFactory* factory = gst_element_get_factory(peerElement))
                peerClsid = FactoryClsid(QString::fromUtf8(GST_OBJECT_NAME(factory)));
        }
        if (peerElement) gst_object_unref(peerElement);
        const PIN_DIRECTION direction = pad == f->src_ ? PINDIR_OUTPUT : PINDIR_INPUT;
        return FAILED(f->CheckConnect(direction, peerFilter, peerClsid)) ? GST_PAD_LINK_REFUSED
                                                                         : GST_PAD_LINK_OK;
    }

    // Fires after a link is made; the output reports index -1, an input its own index.
    static void Linked(GstPad* pad, GstPad*, gpointer element) {
        OwnerRef ref(GST_OBJECT(element));
        TBCTransformFilter* f = ref.get();
        if (!f) return;
        if (pad == f->src_)
            f->CompleteConnect(PINDIR_OUTPUT, -1);
        else
            f->CompleteConnect(PINDIR_INPUT, f->IndexOf(pad));
    }

    // Caps of the given pad's peer, narrowed to what the element carries and to filter.
    static GstCaps* PeerCaps(GstElement* element, GstPad* other, GstCaps* filter) {
        GstCaps* templ = ClassOf(element)->caps;
        GstCaps* result = nullptr;
        if (other && gst_pad_is_linked(other)) {
            GstCaps* peer = gst_pad_peer_query_caps(other, filter);
            result = gst_caps_intersect(peer, templ);
            gst_caps_unref(peer);
        } else {
            result = filter ? gst_caps_intersect(filter, templ) : gst_caps_ref(templ);
        }
        return result;
    }

    // The caps must fit the template, convert to a media type and pass CheckTransform.
    static bool Acceptable(TBCTransformFilter* f, GstElement* element, GstCaps* caps) {
        if (!gst_caps_is_subset(caps, ClassOf(element)->caps)) return false;
        AM_MEDIA_TYPE type;
        if (!MediaTypeFromCaps(caps, &type)) return false;
        return SUCCEEDED(f->CheckTransform(type));
    }

    static gboolean SinkQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        if (!f) return FALSE;
        GstElement* element = GST_ELEMENT(parent);
        switch (GST_QUERY_TYPE(query)) {
        // The output's downstream peer decides what inputs may carry; the owner is released first
        // because that query travels downstream.
        case GST_QUERY_CAPS: {
            GstCaps* filter = nullptr;
            gst_query_parse_caps(query, &filter);
            GstPad* src = f->src_;
            ref.Release();
            GstCaps* caps = PeerCaps(element, src, filter);
            gst_query_set_caps_result(query, caps);
            gst_caps_unref(caps);
            return TRUE;
        }
        case GST_QUERY_ACCEPT_CAPS: {
            GstCaps* caps = nullptr;
            gst_query_parse_accept_caps(query, &caps);
            gst_query_set_accept_caps_result(query, Acceptable(f, element, caps));
            return TRUE;
        }
        case GST_QUERY_ALLOCATION:
            return FALSE; // buffers are copied; upstream allocates as it likes
        default: {
            // Only the active input forwards other queries downstream; the rest answer false.
            const bool active = f->IndexOf(pad) == f->ActiveInput();
            GstPad* src = f->src_;
            ref.Release();
            return active ? gst_pad_peer_query(src, query) : FALSE;
        }
        }
    }

    static gboolean SrcQuery(GstPad*, GstObject* parent, GstQuery* query) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        if (!f) return FALSE;
        GstElement* element = GST_ELEMENT(parent);
        // The input pad gets its own ref so it stays valid once the owner is released for the
        // upstream query.
        GstPad* input = f->InputPad(f->ActiveInput());
        if (input) gst_object_ref(input);
        ref.Release();
        gboolean result = FALSE;
        switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_CAPS: {
            GstCaps* filter = nullptr;
            gst_query_parse_caps(query, &filter);
            GstCaps* caps = PeerCaps(element, input, filter);
            gst_query_set_caps_result(query, caps);
            gst_caps_unref(caps);
            result = TRUE;
            break;
        }
        case GST_QUERY_ACCEPT_CAPS: {
            GstCaps* caps = nullptr;
            gst_query_parse_accept_caps(query, &caps);
            gst_query_set_accept_caps_result(query,
                                             gst_caps_is_subset(caps, ClassOf(element)->caps));
            result = TRUE;
            break;
        }
        default:
            result = input ? gst_pad_peer_query(input, query) : FALSE;
            break;
        }
        if (input) gst_object_unref(input);
        return result;
    }

    // Flush and end-of-stream reach the filter only from the active input; events on other inputs
    // are swallowed with TRUE.
    static gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        if (!f) {
            gst_event_unref(event);
            return FALSE;
        }
        const int index = f->IndexOf(pad);
        const bool active = index >= 0 && index == f->ActiveInput();
        GstPad* src = f->src_;
        switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            AM_MEDIA_TYPE type;
            bool ok = MediaTypeFromCaps(caps, &type);
            // On the active input CheckInputType must accept and the type is marked pending so the
            // next Chain attaches it; other inputs only check CheckTransform.
            if (ok && active) {
                ok = SUCCEEDED(f->CheckInputType(type));
                if (ok) {
                    std::lock_guard<std::mutex> lock(f->padsLock_);
                    f->inputs_[std::size_t(index)].typePending = true;
                }
            } else if (ok) {
                ok = SUCCEEDED(f->CheckTransform(type));
            }
            ref.Release();
            // An inactive input's caps event stops here, but its answer still says whether the
            // type would be accepted.
            if (!ok || !active) {
                gst_event_unref(event);
                return ok;
            }
            return gst_pad_push_event(src, event);
        }
        case GST_EVENT_FLUSH_START:
            if (active) f->BeginFlush();
            break;
        case GST_EVENT_FLUSH_STOP:
            if (active) f->EndFlush();
            break;
        case GST_EVENT_EOS:
            if (active) f->EndOfStream();
            break;
        default:
            break;
        }
        ref.Release();
        if (!active) {
            gst_event_unref(event);
            return TRUE;
        }
        return gst_pad_push_event(src, event);
    }

    static gboolean SrcEvent(GstPad*, GstObject* parent, GstEvent* event) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        GstPad* input = f ? f->InputPad(f->ActiveInput()) : nullptr;
        if (input) gst_object_ref(input);
        ref.Release();
        if (!input) {
            gst_event_unref(event);
            return FALSE;
        }
        const gboolean result = gst_pad_push_event(input, event);
        gst_object_unref(input);
        return result;
    }

    // A position of the segment as a stream time (running time) in 100 ns units.
    static bool RunningTime(const GstSegment& segment, GstClockTime position,
                            REFERENCE_TIME* time) {
        guint64 running = 0;
        const int sign =
            gst_segment_to_running_time_full(&segment, GST_FORMAT_TIME, position, &running);
        if (sign == 0) return false;
        *time = REFERENCE_TIME(running / kNsPer100) * sign;
        return true;
    }

    // Sample times are stream times, as the segment of the input maps the buffer's time stamps.
    static void SetSampleFromBuffer(GstBuffer* buffer, const GstSegment& segment,
                                    TMediaSample* sample) {
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        const GstClockTime duration = GST_BUFFER_DURATION(buffer);
        REFERENCE_TIME start = 0, stop = 0;
        if (GST_CLOCK_TIME_IS_VALID(pts) && RunningTime(segment, pts, &start)) {
            const bool haveStop =
                GST_CLOCK_TIME_IS_VALID(duration) && RunningTime(segment, pts + duration, &stop);
            sample->SetTime(&start, haveStop ? &stop : nullptr);
        }
        if (GST_BUFFER_OFFSET_IS_VALID(buffer)) {
            const LONGLONG first = LONGLONG(GST_BUFFER_OFFSET(buffer));
            const LONGLONG last = LONGLONG(GST_BUFFER_OFFSET_END(buffer));
            sample->SetMediaTime(&first, GST_BUFFER_OFFSET_END_IS_VALID(buffer) ? &last : nullptr);
        }
        sample->discontinuity_ = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        sample->syncPoint_ = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    }

    // The output buffer's times: the input's own nanoseconds where Transform kept the 100 ns
    // value, so that passing through loses no precision. False when the start lies before 0.
    static bool SetBufferFromSample(const TMediaSample& in, GstBuffer* source,
                                    const GstSegment& segment, const TMediaSample& out,
                                    GstBuffer* buffer) {
        // Running time runs at the rate's magnitude, so times scale back by it; a zero rate counts
        // as 1.
        const double scale = std::abs(segment.rate) > 0 ? std::abs(segment.rate) : 1.0;
        GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DURATION(buffer) = GST_CLOCK_TIME_NONE;
        if (out.hasStart_) {
            // The stream-time shift, as a shift of the time stamp.
            std::int64_t pts =
                std::int64_t(segment.start) + std::int64_t(out.start_ * kNsPer100 * scale);
            // Otherwise the shift is measured from the source PTS: an unchanged start keeps that
            // PTS exactly, and 1,000 units later at rate 1 adds 100,000 ns.
            if (in.hasStart_) {
                pts = std::int64_t(GST_BUFFER_PTS(source)) +
                      std::int64_t(double(out.start_ - in.start_) * kNsPer100 * scale);
            }
            if (pts < 0) return false;
            GST_BUFFER_PTS(buffer) = GstClockTime(pts);
            if (out.hasStop_) {
                const REFERENCE_TIME length = out.stop_ - out.start_;
                // An unchanged length reuses the source duration to keep its nanoseconds.
                if (in.hasStop_ && length == in.stop_ - in.start_)
                    GST_BUFFER_DURATION(buffer) = GST_BUFFER_DURATION(source);
                else if (length >= 0)
                    GST_BUFFER_DURATION(buffer) = GstClockTime(double(length) * kNsPer100 * scale);
            }
        }
        GST_BUFFER_OFFSET(buffer) =
            out.hasMediaStart_ ? guint64(out.mediaStart_) : GST_BUFFER_OFFSET_NONE;
        GST_BUFFER_OFFSET_END(buffer) =
            out.hasMediaStop_ ? guint64(out.mediaStop_) : GST_BUFFER_OFFSET_NONE;
        // Flags are only ever set; the newly allocated buffer starts with none.
        if (out.discontinuity_) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
        if (!out.syncPoint_) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        return true;
    }

    static GstFlowReturn Chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
        OwnerRef ref(parent);
        TBCTransformFilter* f = ref.get();
        if (!f) {
            gst_buffer_unref(buffer);
            return GST_FLOW_FLUSHING;
        }
        const int index = f->IndexOf(pad);
        // Buffers on inactive or unknown pads are dropped with OK so their upstream keeps running.
        if (index < 0 || index != f->ActiveInput()) {
            gst_buffer_unref(buffer);
            return GST_FLOW_OK;
        }
        GstPad* src = f->src_;
        std::vector<GstEvent*> events; // to go downstream before the buffer
        // After an input switch, the new pad's caps and segment go downstream before its first
        // buffer.
        if (f->resendSticky_.exchange(false)) {
            for (GstEventType kind : {GST_EVENT_CAPS, GST_EVENT_SEGMENT}) {
                if (GstEvent* sticky = gst_pad_get_sticky_event(pad, kind, 0))
                    events.push_back(sticky);
            }
        }
        // Read and cleared together under padsLock_ so a pending type is attached to one sample
        // only.
        bool typePending = false;
        {
            std::lock_guard<std::mutex> lock(f->padsLock_);
            typePending = f->inputs_[std::size_t(index)].typePending;
            f->inputs_[std::size_t(index)].typePending = false;
        }

        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            gst_buffer_unref(buffer);
            return GST_FLOW_ERROR;
        }
        GstSegment segment;
        // Falls back to a plain time segment when the pad has none.
        gst_segment_init(&segment, GST_FORMAT_TIME);
        if (GstEvent* sticky = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
            gst_event_copy_segment(sticky, &segment);
            gst_event_unref(sticky);
        }
        TMediaSample in;
        // The sample borrows the mapped memory, valid until the unmap below.
        in.data_ = map.data;
        in.size_ = in.length_ = long(map.size);
        SetSampleFromBuffer(buffer, segment, &in);
        if (typePending) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            AM_MEDIA_TYPE type;
            if (caps && MediaTypeFromCaps(caps, &type)) in.type_ = type;
            if (caps) gst_caps_unref(caps);
        }

        HRESULT hr = S_OK;
        TMediaSample out;
        {
            // receiveLock_ serialises Transform and the shared work_ buffer; room is the larger of
            // DecideBufferSize and the input, so 8192 against 4096 bytes gives 8192 and a negative
            // size gives 4096.
            std::lock_guard<std::recursive_mutex> lock(f->receiveLock_);
            const std::size_t room = std::max<std::size_t>(
                std::size_t(std::max<long>(f->DecideBufferSize(), 0)), map.size);
            if (f->work_.size() < room) f->work_.resize(room);
            out.data_ = f->work_.data();
            out.size_ = long(room);
            hr = f->Transform(in, out);
        }
        GstBuffer* result = nullptr;
        // Only S_OK makes output; the data is copied out because work_ is reused by the next
        // buffer.
        if (hr == S_OK) {
            result = gst_buffer_new_allocate(nullptr, gsize(out.length_), nullptr);
            gst_buffer_fill(result, 0, out.data_, gsize(out.length_));
            if (!SetBufferFromSample(in, buffer, segment, out, result)) {
                gst_buffer_unref(result);
                result = nullptr;
            }
        }
        // A type set by Transform becomes a caps event only when it differs from the output's
        // current caps.
        if (out.type_) {
            GstCaps* now = gst_pad_get_current_caps(src);
            GstCaps* caps = CapsFromMediaType(*out.type_);
            if (caps && (!now || !gst_caps_is_equal(now, caps)))
                events.push_back(gst_event_new_caps(caps));
            if (caps) gst_caps_unref(caps);
            if (now) gst_caps_unref(now);
        }
        // The input and the owner are both released before anything is pushed downstream.
        gst_buffer_unmap(buffer, &map);
        gst_buffer_unref(buffer);
        ref.Release();

        // Queued events go out even when Transform failed.
        for (GstEvent* event : events) gst_pad_push_event(src, event);
        if (FAILED(hr)) {
            // A failing Transform posts an element error and stops the stream as not negotiated.
            GST_ELEMENT_ERROR(parent, STREAM, FORMAT, ("The stream's format was refused."),
                              ("Transform failed with 0x%08x", unsigned(hr)));
            return GST_FLOW_NOT_NEGOTIATED;
        }
        if (!result) return GST_FLOW_OK; // dropped by Transform or before the start of time
        return gst_pad_push(src, result);
    }
};

// ---------------------------------------------------------------------------------------------
// TBCTransformFilter

GstElement* TBCTransformFilter::MakeElement(const char* typeName, const char* inputCaps) {
    // Registers the type once per name under typesLock; inputCaps is used only at that
    // registration, so later calls with the same name keep the first caps.
    EnsureGStreamer();
    GType type = 0;
    {
        std::lock_guard<std::mutex> lock(typesLock);
        auto it = types.find(typeName);
        if (it == types.end()) {
            GTypeInfo info{};
            info.class_size = sizeof(TransformElementClass);
            info.class_init = Glue::ClassInit;
            info.class_data = g_strdup(inputCaps); // lives as long as the type
            info.instance_size = sizeof(TransformElement);
            info.instance_init = Glue::InstanceInit;
            type = g_type_register_static(GST_TYPE_ELEMENT, typeName, &info, GTypeFlags(0));
            types.emplace(typeName, type);
        } else {
            type = it->second;
        }
    }
    // The new element holds a floating reference.
    return GST_ELEMENT(g_object_new(type, nullptr));
}

// The owner is set before any pad exists so their callbacks find it; the first input is made
// before the output is added, and RefreshPins runs after both.
TBCTransformFilter::TBCTransformFilter(const CLSID& clsid, const QString& description,
                                       const char* typeName, const char* inputCaps)
    : ElementFilter(MakeElement(typeName, inputCaps), clsid, description) {
    GstElement* element = Element();
    auto* self = reinterpret_cast<TransformElement*>(element);
    g_rw_lock_writer_lock(&self->ownerLock);
    self->owner = this;
    g_rw_lock_writer_unlock(&self->ownerLock);

    GstPadTemplate* templ =
        gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(element), "src");
    src_ = gst_pad_new_from_template(templ, "src");
    gst_pad_set_event_function(src_, Glue::SrcEvent);
    gst_pad_set_query_function(src_, Glue::SrcQuery);
    gst_pad_set_link_function(src_, Glue::Link);
    // The signal's user data is the element, which Linked hands to OwnerRef.
    g_signal_connect(src_, "linked", G_CALLBACK(Glue::Linked), element);
    MakeInput();
    gst_element_add_pad(element, src_);
    RefreshPins();
}

// Taking the writer lock waits for callbacks holding the reader lock; after it they see null and
// return early.
TBCTransformFilter::~TBCTransformFilter() {
    auto* self = reinterpret_cast<TransformElement*>(Element());
    g_rw_lock_writer_lock(&self->ownerLock);
    self->owner = nullptr;
    g_rw_lock_writer_unlock(&self->ownerLock);
}

// Index 0 or an unknown pad is "Input"; index 1 is "Input 2".
QString TBCTransformFilter::PinNameFor(GstPad* pad, PIN_DIRECTION direction) const {
    if (direction == PINDIR_OUTPUT) return QStringLiteral("Output");
    const int index = IndexOf(pad);
    if (index <= 0) return QStringLiteral("Input");
    return QStringLiteral("Input %1").arg(index + 1);
}

GstPad* TBCTransformFilter::MakeInput() {
    GstElement* element = Element();
    GstPadTemplate* templ =
        gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(element), "sink_%u");
    // The index is read under the lock, but the pad is built outside it and appended after.
    int index = 0;
    {
        std::lock_guard<std::mutex> lock(padsLock_);
        index = int(inputs_.size());
    }
    const std::string name = "sink_" + std::to_string(index);
    GstPad* pad = gst_pad_new_from_template(templ, name.c_str());
    gst_pad_set_chain_function(pad, Glue::Chain);
    gst_pad_set_event_function(pad, Glue::SinkEvent);
    gst_pad_set_query_function(pad, Glue::SinkQuery);
    gst_pad_set_link_function(pad, Glue::Link);
    g_signal_connect(pad, "linked", G_CALLBACK(Glue::Linked), element);
    {
        std::lock_guard<std::mutex> lock(padsLock_);
        inputs_.push_back(Input{pad, false});
    }
    // Pads added while the element is past READY, or going there, are activated first, since
    // adding them does not activate them.
    if (GST_STATE(element) > GST_STATE_READY || GST_STATE_PENDING(element) > GST_STATE_READY)
        gst_pad_set_active(pad, TRUE);
    gst_element_add_pad(element, pad);
    return pad;
}

// Index of the newly added input, the last one.
int TBCTransformFilter::AddInput() {
    MakeInput();
    return InputCount() - 1;
}

// -1 for pads not among the inputs, such as the output.
int TBCTransformFilter::IndexOf(GstPad* pad) const {
    std::lock_guard<std::mutex> lock(padsLock_);
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        if (inputs_[i].pad == pad) return int(i);
    }
    return -1;
}

FILTER_STATE TBCTransformFilter::State() const {
    GstState state = GST_STATE_NULL;
    // A zero timeout reads the current state without waiting for a pending change.
    gst_element_get_state(Element(), &state, nullptr, 0);
    if (state == GST_STATE_PLAYING) return State_Running;
    if (state == GST_STATE_PAUSED) return State_Paused;
    return State_Stopped;
}

int TBCTransformFilter::InputCount() const {
    std::lock_guard<std::mutex> lock(padsLock_);
    return int(inputs_.size());
}

GstPad* TBCTransformFilter::InputPad(int index) const {
    std::lock_guard<std::mutex> lock(padsLock_);
    if (index < 0 || index >= int(inputs_.size())) return nullptr;
    return inputs_[std::size_t(index)].pad;
}

bool TBCTransformFilter::IsInputConnected(int index) const {
    GstPad* pad = InputPad(index);
    return pad && gst_pad_is_linked(pad);
}

int TBCTransformFilter::ConnectedInputCount() const {
    int count = 0;
    for (int i = 0, n = InputCount(); i < n; ++i) count += IsInputConnected(i) ? 1 : 0;
    return count;
}

// VFW_E_WRONG_STATE when the input is linked but has no caps yet or they do not convert.
HRESULT TBCTransformFilter::InputConnectionType(int index, AM_MEDIA_TYPE* type) const {
    if (!type) return E_POINTER;
    if (!IsInputConnected(index)) return VFW_E_NOT_CONNECTED;
    GstCaps* caps = gst_pad_get_current_caps(InputPad(index));
    if (!caps) return VFW_E_WRONG_STATE;
    const bool ok = MediaTypeFromCaps(caps, type);
    gst_caps_unref(caps);
    return ok ? S_OK : VFW_E_WRONG_STATE;
}

bool TBCTransformFilter::IsOutputConnected() const {
    return gst_pad_is_linked(src_);
}

// Out-of-range indexes are ignored; only a real change marks the new input's type pending and asks
// Chain to resend its caps and segment.
void TBCTransformFilter::SetActiveInput(int index) {
    if (index < 0 || index >= InputCount()) return;
    if (active_.exchange(index) != index) {
        std::lock_guard<std::mutex> lock(padsLock_);
        inputs_[std::size_t(index)].typePending = true;
        resendSticky_ = true;
    }
}

// Clock time minus base time: now 5,000,000,000 ns with base 3,000,000,000 gives 20,000,000 units.
// E_FAIL without a clock or before the base time.
HRESULT TBCTransformFilter::StreamTime(REFERENCE_TIME* time) const {
    if (!time) return E_POINTER;
    GstClock* clock = gst_element_get_clock(Element());
    if (!clock) return E_FAIL;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const GstClockTime base = gst_element_get_base_time(Element());
    if (!GST_CLOCK_TIME_IS_VALID(now) || now < base) return E_FAIL;
    *time = REFERENCE_TIME((now - base) / kNsPer100);
    return S_OK;
}

// Checks the element against each registered type; it reads owner without the reader-writer lock.
TBCTransformFilter* TBCTransformFilter::FromElement(GstElement* element) {
    if (!element) return nullptr;
    std::lock_guard<std::mutex> lock(typesLock);
    for (const auto& [name, type] : types) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(element, type)) {
            // The owner pointer is written once at creation and cleared at destruction.
            return reinterpret_cast<TransformElement*>(element)->owner;
        }
    }
    return nullptr;
}

// By default any peer is accepted.
HRESULT TBCTransformFilter::CheckConnect(PIN_DIRECTION, TBCTransformFilter*, const CLSID&) {
    return S_OK;
}

// The filter's hooks do nothing unless overridden.
void TBCTransformFilter::CompleteConnect(PIN_DIRECTION, int) {}
void TBCTransformFilter::BeginFlush() {}
void TBCTransformFilter::EndFlush() {}
void TBCTransformFilter::EndOfStream() {}
void TBCTransformFilter::StateChanged(FILTER_STATE) {}

} // namespace platform::graph
