// Filters and pins over GStreamer elements and pads.

#include "platform/graph/elementfilter.h"

#include "platform/graph/filtergraphmanager.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>

namespace platform::graph {

namespace {

// PINDIR_INPUT maps to a sink pad; any other direction to a source pad.
GstPadDirection PadDirectionOf(PIN_DIRECTION direction) {
    return direction == PINDIR_INPUT ? GST_PAD_SINK : GST_PAD_SRC;
}

PIN_DIRECTION PinDirectionOf(GstPad* pad) {
    return GST_PAD_DIRECTION(pad) == GST_PAD_SINK ? PINDIR_INPUT : PINDIR_OUTPUT;
}

// The media types of caps, one per structure that the table knows (or a stand-in by name).
QList<AM_MEDIA_TYPE> MediaTypesOf(GstCaps* caps) {
    QList<AM_MEDIA_TYPE> types;
    // Null and ANY caps give an empty list rather than a type per possible format.
    if (!caps || gst_caps_is_any(caps)) return types;
    const guint n = gst_caps_get_size(caps);
    for (guint i = 0; i < n; ++i) {
        // Each structure is converted alone, so caps "audio/x-raw; video/x-raw" give two types;
        // structures MediaTypeOfCaps rejects are skipped.
        GstCaps* one = gst_caps_copy_nth(caps, i);
        AM_MEDIA_TYPE type;
        if (MediaTypeOfCaps(one, &type)) types.append(type);
        gst_caps_unref(one);
    }
    return types;
}

} // namespace

// Tries the conversion table first, then builds a type from the name of the first structure only.
// False only for null, empty or ANY caps, so any concrete caps yield some type.
bool MediaTypeOfCaps(GstCaps* caps, AM_MEDIA_TYPE* type) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    if (MediaTypeFromCaps(caps, type)) return true;
    // Not in the table: the major type by the caps' family, no subtype and no format.
    const QByteArray name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    *type = AM_MEDIA_TYPE();
    type->formattype = FORMAT_None;
    // Example: "application/x-ass" maps to MEDIATYPE_Subtitle, "image/png" to MEDIATYPE_Video, and
    // "application/ogg" falls through to MEDIATYPE_Stream.
    if (name.startsWith("audio/"))
        type->majortype = MEDIATYPE_Audio;
    else if (name.startsWith("video/") || name.startsWith("image/"))
        type->majortype = MEDIATYPE_Video;
    else if (name.startsWith("text/") || name.startsWith("subpicture/") ||
             name.startsWith("application/x-ssa") || name.startsWith("application/x-ass") ||
             name.startsWith("application/x-subtitle"))
        type->majortype = MEDIATYPE_Subtitle;
    else
        type->majortype = MEDIATYPE_Stream;
    return true;
}

// --- ElementPin ---

ElementPin::ElementPin(ElementFilter* filter, GstPad* pad, PIN_DIRECTION direction,
                       const QString& name)
    : filter_(filter), direction_(direction), name_(name),
      pad_(pad ? GST_PAD(gst_object_ref(pad)) : nullptr) {}

// The probe is removed while the pad is still referenced, then the pin's pad reference is dropped.
ElementPin::~ElementPin() {
    std::lock_guard guard(lock_);
    if (pad_) {
        if (probe_) gst_pad_remove_probe(pad_, probe_);
        gst_object_unref(pad_);
    }
}

std::shared_ptr<ElementFilter> ElementPin::Filter() const {
    // Empty when the filter is not held by a shared_ptr; the pin itself keeps only a raw pointer
    // to its filter.
    return filter_->weak_from_this().lock();
}

GstPad* ElementPin::Pad() const {
    std::lock_guard guard(lock_);
    // A new reference, or null after Unbind; callers must unref it.
    return pad_ ? GST_PAD(gst_object_ref(pad_)) : nullptr;
}

GstCaps* ElementPin::Caps() const {
    GstCaps* caps = filter_->PinCaps(*this);
    // Never null: missing caps become empty caps, so callers can intersect and unref without a
    // check.
    return caps ? caps : gst_caps_new_empty();
}

std::shared_ptr<ElementPin> ElementPin::Peer() const {
    std::lock_guard guard(lock_);
    return peer_.lock();
}

void ElementPin::Rebind(GstPad* pad) {
    std::lock_guard guard(lock_);
    // Rebinding to the same pad keeps the reference and any probe as they are.
    if (pad_ == pad) return;
    if (pad_) gst_object_unref(pad_);
    pad_ = GST_PAD(gst_object_ref(pad));
    probe_ = 0;
    probeKind_ = 0;
}

void ElementPin::Unbind() {
    std::lock_guard guard(lock_);
    if (pad_) gst_object_unref(pad_);
    pad_ = nullptr;
    probe_ = 0;
    probeKind_ = 0;
}

// Sets both ends under each pin's own lock in turn, so the two pin locks are never held together.
void ElementPin::Join(const std::shared_ptr<ElementPin>& out, const std::shared_ptr<ElementPin>& in,
                      const AM_MEDIA_TYPE& type) {
    {
        std::lock_guard guard(out->lock_);
        out->peer_ = in;
        out->type_ = type;
    }
    std::lock_guard guard(in->lock_);
    in->peer_ = out;
    in->type_ = type;
}

HRESULT ElementPin::Connect(const PinPtr& receivePin, const AM_MEDIA_TYPE* mediaType) {
    if (!receivePin) return E_POINTER;
    FilterGraphManager* graph = filter_->Graph();
    if (!graph) return VFW_E_NOT_IN_GRAPH;
    // Connecting goes through the graph's ConnectDirect, so a filter outside a graph cannot
    // connect.
    return graph->ConnectDirect(shared_from_this(), receivePin, mediaType);
}

// Clears only this pin's peer and type; the GStreamer link is cut whichever side is called.
HRESULT ElementPin::Disconnect() {
    std::shared_ptr<ElementPin> peer;
    GstPad* pad = nullptr;
    {
        std::lock_guard guard(lock_);
        peer = peer_.lock();
        if (!peer) return S_FALSE;
        peer_.reset();
        type_ = AM_MEDIA_TYPE();
        // A reference is taken under the lock so the unlink below runs without holding it.
        pad = pad_ ? GST_PAD(gst_object_ref(pad_)) : nullptr;
    }
    if (pad) {
        GstPad* peerPad = gst_pad_get_peer(pad);
        if (peerPad) {
            // gst_pad_unlink takes the source pad first, so the order depends on this pin's
            // direction.
            if (direction_ == PINDIR_OUTPUT)
                gst_pad_unlink(pad, peerPad);
            else
                gst_pad_unlink(peerPad, pad);
            gst_object_unref(peerPad);
        }
        gst_object_unref(pad);
    }
    return S_OK;
}

HRESULT ElementPin::ConnectedTo(PinPtr* pin) {
    if (!pin) return E_POINTER;
    *pin = Peer();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT ElementPin::ConnectionMediaType(AM_MEDIA_TYPE* mediaType) {
    if (!mediaType) return E_POINTER;
    std::lock_guard guard(lock_);
    if (!peer_.lock()) {
        *mediaType = AM_MEDIA_TYPE();
        return VFW_E_NOT_CONNECTED;
    }
    // The negotiated caps are better than the type fixed at connection once data has flowed.
    if (pad_) {
        GstCaps* caps = gst_pad_get_current_caps(pad_);
        AM_MEDIA_TYPE current;
        // Caps the table does not know fall back to the type stored by Join.
        const bool known = caps && MediaTypeFromCaps(caps, &current);
        if (caps) gst_caps_unref(caps);
        if (known) {
            *mediaType = current;
            return S_OK;
        }
    }
    *mediaType = type_;
    return S_OK;
}

HRESULT ElementPin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = Filter();
    info->dir = direction_;
    info->achName = name_;
    return S_OK;
}

HRESULT ElementPin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT ElementPin::QueryId(QString* id) {
    if (!id) return E_POINTER;
    *id = name_;
    return S_OK;
}

HRESULT ElementPin::QueryAccept(const AM_MEDIA_TYPE& mediaType) {
    GstCaps* wanted = CapsFromMediaType(mediaType);
    // A type with no caps equivalent is refused with S_FALSE, not an error.
    if (!wanted) return S_FALSE;
    GstCaps* caps = Caps();
    // Accepted when the type's caps share at least one format with the pin's current or possible
    // caps.
    const bool accepted = gst_caps_can_intersect(wanted, caps);
    gst_caps_unref(caps);
    gst_caps_unref(wanted);
    return accepted ? S_OK : S_FALSE;
}

HRESULT ElementPin::EnumMediaTypes(QList<AM_MEDIA_TYPE>* types) {
    if (!types) return E_POINTER;
    GstCaps* caps = Caps();
    *types = MediaTypesOf(caps);
    gst_caps_unref(caps);
    return S_OK;
}

// --- ElementFilter ---

ElementFilter::ElementFilter(GstElement* element, const CLSID& clsid, const QString& description)
    : element_(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr), clsid_(clsid),
      description_(description) {
    // Without an element the filter has no pins and no signal handlers.
    if (!element_) return;
    // The handlers get this as user data, so the destructor must disconnect them before the filter
    // goes away; pad-added may be emitted from a GStreamer streaming thread.
    padAddedHandler_ = g_signal_connect(element_, "pad-added",
                                        G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                                            static_cast<ElementFilter*>(self)->OnPadAdded(pad);
                                        }),
                                        this);
    padRemovedHandler_ = g_signal_connect(element_, "pad-removed",
                                          G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                                              static_cast<ElementFilter*>(self)->OnPadRemoved(pad);
                                          }),
                                          this);
    noMorePadsHandler_ =
        g_signal_connect(element_, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer self) {
                             // Sets the flag under the lock and wakes any WaitForPins.
                             auto* filter = static_cast<ElementFilter*>(self);
                             std::lock_guard guard(filter->lock_);
                             filter->noMorePads_ = true;
                             filter->pinsReady_.notify_all();
                         }),
                         this);
    // Picks up pads that already exist, such as always pads, since pad-added reports only pads
    // added later.
    RefreshPins();
}

ElementFilter::~ElementFilter() {
    if (!element_) return;
    // Disconnected first so no signal reaches this filter while it is torn down.
    g_signal_handler_disconnect(element_, padAddedHandler_);
    g_signal_handler_disconnect(element_, padRemovedHandler_);
    g_signal_handler_disconnect(element_, noMorePadsHandler_);
    {
        std::lock_guard guard(lock_);
        pins_.clear();
    }
    // An element still inside a parent bin is left to that parent; a free one is brought to NULL
    // before its last reference here is dropped.
    if (!GST_OBJECT_PARENT(element_)) gst_element_set_state(element_, GST_STATE_NULL);
    gst_object_unref(element_);
}

void ElementFilter::RefreshPins() {
    if (!element_) return;
    GstIterator* it = gst_element_iterate_pads(element_);
    GValue item = G_VALUE_INIT;
    QList<GstPad*> pads;
    // Each pad is duplicated out of the iterator so pins are made after it is freed; any result
    // other than OK, a resync included, ends the loop.
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        pads.append(GST_PAD(g_value_dup_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    for (GstPad* pad : pads) {
        bool created = false;
        AddPinFor(pad, &created);
        gst_object_unref(pad);
    }
}

// A pad whose name and direction match an existing pin rebinds that pin, so a pin object survives
// its pad being removed and added again; created tells which case happened.
ElementPinPtr ElementFilter::AddPinFor(GstPad* pad, bool* created) {
    const PIN_DIRECTION direction = PinDirectionOf(pad);
    // Computed before taking lock_; PinNameFor reads only the pad and the element's pad templates.
    const QString name = PinNameFor(pad, direction);
    std::lock_guard guard(lock_);
    *created = false;
    for (const ElementPinPtr& pin : pins_) {
        if (pin->Name() == name && pin->Direction() == direction) {
            pin->Rebind(pad);
            return pin;
        }
    }
    auto pin = std::make_shared<ElementPin>(this, pad, direction, name);
    // Inputs are listed before outputs.
    int at = pins_.size();
    if (direction == PINDIR_INPUT) {
        // Example: with pins [In0, Out0] a new input goes to index 1, after In0; a new output
        // always goes last.
        at = 0;
        while (at < pins_.size() && pins_[at]->Direction() == PINDIR_INPUT) ++at;
    }
    pins_.insert(at, pin);
    *created = true;
    return pin;
}

void ElementFilter::OnPadAdded(GstPad* pad) {
    bool created = false;
    const ElementPinPtr pin = AddPinFor(pad, &created);
    FilterGraphManager* graph = Graph();
    // The graph is told alike whether the pin is new or rebound.
    if (graph) graph->OnPinPadAdded(this, pin);
}

void ElementFilter::OnPadRemoved(GstPad* pad) {
    // A removed pad leaves its pin listed without a pad, so a later pad of the same name binds to
    // it again in AddPinFor.
    std::lock_guard guard(lock_);
    for (const ElementPinPtr& pin : pins_) {
        // Pad() returns a reference, released below whether or not it matched.
        GstPad* current = pin->Pad();
        if (current == pad) pin->Unbind();
        if (current) gst_object_unref(current);
    }
}

// Waits at most msTimeout ms for no-more-pads, waking every 20 ms to poll abort. Example: 100 ms
// allows about five polls; true as soon as the flag is set, false when abort returns true, the
// flag's value once the deadline passes.
bool ElementFilter::WaitForPins(int msTimeout, const std::function<bool()>& abort) {
    std::unique_lock guard(lock_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
    while (!noMorePads_) {
        if (abort && abort()) return false;
        // A timeout before the deadline, or an early wake, only loops to check abort and the flag
        // again.
        if (pinsReady_.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() +
                                                                std::chrono::milliseconds(20))) ==
                std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return noMorePads_;
    }
    return true;
}

// A source template with sometimes presence means output pads can appear while the element runs,
// after construction.
bool ElementFilter::HasDynamicOutputs() const {
    if (!element_) return false;
    const GList* templates =
        gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element_));
    for (const GList* item = templates; item; item = item->next) {
        auto* templ = GST_PAD_TEMPLATE(item->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) == GST_PAD_SRC &&
            GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_SOMETIMES)
            return true;
    }
    return false;
}

bool ElementFilter::PinsDiscovered() const {
    std::lock_guard guard(lock_);
    return noMorePads_;
}

void ElementFilter::MarkPinsDiscovered() {
    std::lock_guard guard(lock_);
    noMorePads_ = true;
}

void ElementFilter::ForgetPinDiscovery() {
    std::lock_guard guard(lock_);
    // Clearing the flag makes the next WaitForPins wait for a new no-more-pads.
    noMorePads_ = false;
}

HRESULT ElementFilter::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
}

HRESULT ElementFilter::Stop() {
    if (!element_) return E_FAIL;
    // READY rather than NULL, so a stopped element keeps its resources and can be paused again.
    return gst_element_set_state(element_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE ? E_FAIL
                                                                                        : S_OK;
}

HRESULT ElementFilter::Pause() {
    if (!element_) return E_FAIL;
    switch (gst_element_set_state(element_, GST_STATE_PAUSED)) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    // ASYNC means the change goes on in the background, for example while a sink prerolls; S_FALSE
    // reports it as not yet finished.
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE;
    default:
        return S_OK;
    }
}

// The start time is ignored.
HRESULT ElementFilter::Run(REFERENCE_TIME) {
    if (!element_) return E_FAIL;
    switch (gst_element_set_state(element_, GST_STATE_PLAYING)) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE;
    default:
        return S_OK;
    }
}

HRESULT ElementFilter::GetState(DWORD msTimeout, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    if (!element_) return E_FAIL;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result =
        gst_element_get_state(element_, &current, &pending, GstClockTime(msTimeout) * GST_MSECOND);
    // While a change is pending the target state is reported, matching the intermediate result
    // below.
    const GstState shown = result == GST_STATE_CHANGE_ASYNC ? pending : current;
    *state = shown == GST_STATE_PLAYING  ? State_Running
             : shown == GST_STATE_PAUSED ? State_Paused
                                         : State_Stopped;
    switch (result) {
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    case GST_STATE_CHANGE_ASYNC:
        return VFW_S_STATE_INTERMEDIATE;
    case GST_STATE_CHANGE_NO_PREROLL:
        return VFW_S_CANT_CUE;
    default:
        return S_OK;
    }
}

HRESULT ElementFilter::SetSyncSource(const ClockPtr& clock) {
    // The clock is only stored for GetSyncSource; nothing here hands it to the element.
    syncSource_ = clock;
    return S_OK;
}

HRESULT ElementFilter::GetSyncSource(ClockPtr* clock) {
    if (!clock) return E_POINTER;
    *clock = syncSource_;
    return S_OK;
}

HRESULT ElementFilter::EnumPins(QList<PinPtr>* pins) {
    if (!pins) return E_POINTER;
    pins->clear();
    for (const ElementPinPtr& pin : Pins()) pins->append(pin);
    return S_OK;
}

// Looks up by name only; when an input and an output share a name the input, listed first, is
// found.
HRESULT ElementFilter::FindPin(const QString& id, PinPtr* pin) {
    if (!pin) return E_POINTER;
    *pin = PinByName(id);
    return *pin ? S_OK : VFW_E_NOT_FOUND;
}

HRESULT ElementFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    std::lock_guard guard(lock_);
    info->achName = name_;
    info->pGraph = graph_ ? graph_->AsFilterGraph() : nullptr;
    return S_OK;
}

HRESULT ElementFilter::QueryVendorInfo(QString*) {
    return E_NOTIMPL;
}

FilterGraphManager* ElementFilter::Graph() const {
    std::lock_guard guard(lock_);
    return graph_;
}

QString ElementFilter::NameInGraph() const {
    std::lock_guard guard(lock_);
    return name_;
}

QList<ElementPinPtr> ElementFilter::Pins() const {
    std::lock_guard guard(lock_);
    return pins_;
}

ElementPinPtr ElementFilter::PinByName(const QString& name) const {
    std::lock_guard guard(lock_);
    for (const ElementPinPtr& pin : pins_) {
        if (pin->Name() == name) return pin;
    }
    return nullptr;
}

bool ElementFilter::IsRenderer() const {
    if (!element_) return false;
    // A renderer has no source pads and no source template, and needs a sink pad or at least one
    // template. Example: a bin of ours with only a ghost sink pad and no templates counts; an
    // element with no pads and no templates does not.
    if (element_->numsrcpads > 0) return false;
    const GList* templates =
        gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element_));
    for (const GList* item = templates; item; item = item->next) {
        if (GST_PAD_TEMPLATE_DIRECTION(GST_PAD_TEMPLATE(item->data)) == GST_PAD_SRC) return false;
    }
    return element_->numsinkpads > 0 || templates;
}

QString ElementFilter::PinNameFor(GstPad* pad, PIN_DIRECTION direction) const {
    const QString padName = QString::fromUtf8(GST_OBJECT_NAME(pad));
    const GstPadDirection wanted = PadDirectionOf(direction);
    const QString single =
        direction == PINDIR_INPUT ? QStringLiteral("Input") : QStringLiteral("Output");
    const GList* templates =
        gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element_));
    int always = 0;
    int others = 0;
    for (const GList* item = templates; item; item = item->next) {
        auto* templ = GST_PAD_TEMPLATE(item->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) != wanted) continue;
        if (GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_ALWAYS)
            ++always;
        else
            ++others;
    }
    // Example: one always sink template and no other sink templates names the pad "Input"; request
    // or sometimes templates keep the pad's own name, such as src_0.
    if (always == 1 && others == 0) return single;
    // A bin of ours: its ghost pads "sink" and "src" are its only pads of their direction.
    if (always == 0 && others == 0 &&
        padName == (direction == PINDIR_INPUT ? QLatin1String("sink") : QLatin1String("src")))
        return single;
    return padName;
}

GstCaps* ElementFilter::PinCaps(const ElementPin& pin) const {
    GstPad* pad = pin.Pad();
    // A pin whose pad was removed has empty caps.
    if (!pad) return gst_caps_new_empty();
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // Before negotiation the pad is queried for everything it could take or give.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    gst_object_unref(pad);
    return caps;
}

void ElementFilter::OnJoinedGraph(FilterGraphManager*) {}

GstClock* ElementFilter::ProvidedClock() const {
    // gst_element_provide_clock returns a new reference or null; the caller owns it.
    return element_ ? gst_element_provide_clock(element_) : nullptr;
}

void ElementFilter::NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2) {
    FilterGraphManager* graph = Graph();
    // Events from a filter outside a graph are dropped.
    if (graph) graph->QueueEvent(eventCode, param1, param2);
}

void ElementFilter::JoinGraph(FilterGraphManager* graph, const QString& name) {
    {
        std::lock_guard guard(lock_);
        graph_ = graph;
        name_ = name;
    }
    // Runs after the lock is released, so overrides can call Graph() and NameInGraph(), which take
    // lock_.
    OnJoinedGraph(graph);
}

// --- GraphClock ---

GraphClock::GraphClock(GstClock* clock)
    : clock_(clock ? GST_CLOCK(gst_object_ref(clock)) : nullptr) {}

GraphClock::~GraphClock() {
    if (clock_) gst_object_unref(clock_);
}

HRESULT GraphClock::GetTime(REFERENCE_TIME* time) {
    if (!time) return E_POINTER;
    if (!clock_) return E_FAIL;
    *time = REFERENCE_TIME(gst_clock_get_time(clock_) / 100);
    return S_OK;
}

} // namespace platform::graph
