// Building the graph: filters, direct connections, pin discovery of splitters, and intelligent
// connect (Connect, Render, RenderFile) through the filters of the registry in merit order.

#include "platform/graph/filtergraph.h"
#include "platform/graph/filtergraphmanager.h"
#include "platform/graph/filterregistry.h"
#include "platform/graph/sourcefilter.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <functional>

namespace platform::graph {

namespace {

// UniqueName shortens the base name so that the base plus the numeric suffix still fits in this
// many characters.
constexpr int kMaxFilterName = 127; // FILTER_INFO holds 128 characters with the terminator
// Applied separately to the wait for pads and to the wait for their types, so one discovery can
// take up to twice this long.
constexpr int kPinDiscoveryLimitMs = 10000;
// Depth starts at 0 for the caller's pin and grows by one for each filter inserted. RenderPin and
// ConnectVia give up once it exceeds this limit.
constexpr int kMaxChainDepth = 8; // filters between a pin and its renderer

// Installed with a BLOCK probe type; returning OK keeps each buffer and event waiting on the pad
// until the probe is removed.
GstPadProbeReturn HoldData(GstPad*, GstPadProbeInfo*, gpointer) {
    return GST_PAD_PROBE_OK;
}
// Installed as a DATA_DOWNSTREAM probe, so buffers and downstream events are discarded instead of
// reaching an unlinked pad.
GstPadProbeReturn DropData(GstPad*, GstPadProbeInfo*, gpointer) {
    return GST_PAD_PROBE_DROP;
}

// Recorded in the pin's probeKind_ so that later calls can tell what is installed.
enum ProbeKind { kNoProbe = 0, kHold = 1, kDrop = 2 };

// Null for pins that do not belong to this layer; each caller rejects those pins.
ElementPinPtr AsElementPin(const PinPtr& pin) {
    return std::dynamic_pointer_cast<ElementPin>(pin);
}

QList<ElementPinPtr> PinsOf(const ElementFilterPtr& filter, PIN_DIRECTION direction) {
    QList<ElementPinPtr> result;
    for (const ElementPinPtr& pin : filter->Pins()) {
        if (pin->Direction() == direction) result.append(pin);
    }
    return result;
}

// The major type of what a pin carries.
GUID MajorTypeOf(const ElementPinPtr& pin) {
    // When the caps map to no media type, the result is GUID_NULL, and RenderFile counts such a
    // pin among the "other" streams.
    GstCaps* caps = pin->Caps();
    AM_MEDIA_TYPE type;
    const bool known = MediaTypeOfCaps(caps, &type);
    gst_caps_unref(caps);
    return known ? type.majortype : GUID_NULL;
}

// Whether caps offer decoded samples of that kind (among other choices, as a parser's may).
bool Offers(GstCaps* caps, const char* name) {
    // ANY caps would match every name, so they are reported as offering nothing; only an explicit
    // structure with that name counts.
    if (gst_caps_is_any(caps)) return false;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        if (gst_structure_has_name(gst_caps_get_structure(caps, i), name)) return true;
    }
    return false;
}

bool IsRawAudio(GstCaps* caps) {
    return Offers(caps, "audio/x-raw");
}
bool IsRawVideo(GstCaps* caps) {
    return Offers(caps, "video/x-raw");
}

// One factory that could take a pin's data, with the merit that decides the order it is tried in.
struct Candidate {
    QString factoryName;
    QString friendlyName;
    DWORD merit = 0;
};

// Decoders, demuxers and parsers whose inputs accept caps, highest stored merit first; filters
// at or below MERIT_DO_NOT_USE are never tried, as in DirectShow's intelligent connect.
QList<Candidate> CandidatesFor(GstCaps* caps, const QSet<QString>& exclude) {
    QList<Candidate> result;
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER |
                                                           GST_ELEMENT_FACTORY_TYPE_DEMUXER |
                                                           GST_ELEMENT_FACTORY_TYPE_PARSER,
                                                       GST_RANK_NONE);
    // With subsetonly FALSE, a sink template that only partly overlaps the caps still qualifies.
    GList* accepting = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    for (GList* item = accepting; item; item = item->next) {
        auto* factory = GST_ELEMENT_FACTORY(item->data);
        Candidate candidate;
        candidate.factoryName =
            QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
        // Exclusion is by factory name, so no new instance of an excluded factory is inserted.
        if (exclude.contains(candidate.factoryName)) continue;
        const char* longName =
            gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        candidate.friendlyName = QString::fromUtf8(longName ? longName : "");
        candidate.merit = FilterMerit(FactoryClsid(candidate.factoryName))
                              .value_or(DefaultMerit(candidate.factoryName));
        // A factory of rank 0 with no stored merit gets MERIT_DO_NOT_USE here and is skipped, as
        // is one whose merit was edited down to that value.
        if (candidate.merit <= MERIT_DO_NOT_USE) continue;
        result.append(candidate);
    }
    // Both lists hold their own references, so each is freed separately.
    gst_plugin_feature_list_free(accepting);
    gst_plugin_feature_list_free(all);
    std::stable_sort(result.begin(), result.end(),
                     [](const Candidate& a, const Candidate& b) { return a.merit > b.merit; });
    return result;
}

// Returns an empty name when the element has no factory.
QString FactoryNameOf(const ElementFilterPtr& filter) {
    GstElementFactory* factory = gst_element_get_factory(filter->Element());
    return factory ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)))
                   : QString();
}

} // namespace

// --- Probes on output pins ---

void FilterGraphManager::SetProbe(const ElementPinPtr& pin, int kind) {
    // The pin lock serializes this with pad-added calls from streaming threads, which also change
    // probes.
    std::lock_guard guard(pin->lock_);
    // Nothing to do when the requested kind is already installed. A recorded kind without a probe
    // id is installed again.
    if (pin->probeKind_ == kind && (kind == kNoProbe || pin->probe_)) return;
    // The old probe is removed before any new one, so a pin never holds and drops at the same
    // time.
    if (pin->pad_ && pin->probe_) gst_pad_remove_probe(pin->pad_, pin->probe_);
    pin->probe_ = 0;
    pin->probeKind_ = kNoProbe;
    // Without a pad, the kind stays none. OnPinPadAdded sets the probe once the pad exists.
    if (!pin->pad_ || kind == kNoProbe) return;
    if (kind == kHold) {
        // Events are held too: a downstream filter not yet started would refuse them as
        // flushing, and the thread pushing them would stop for good. Sticky events (caps) are
        // stored on the pad before the probe runs, so the pin still knows its type.
        pin->probe_ = gst_pad_add_probe(pin->pad_, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldData,
                                        nullptr, nullptr);
    } else {
        pin->probe_ = gst_pad_add_probe(pin->pad_, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, DropData,
                                        nullptr, nullptr);
    }
    pin->probeKind_ = kind;
}

int FilterGraphManager::ProbeOf(const ElementPinPtr& pin) {
    std::lock_guard guard(pin->lock_);
    return pin->probeKind_;
}

// --- Construction ---

// True when an output pin cannot yet say what it carries (any caps).
static bool HasUntypedOutputs(const ElementFilterPtr& filter) {
    // Output pins whose caps are ANY have not yet learned their type; ConnectPins and DiscoverPins
    // both rely on this test.
    for (const ElementPinPtr& pin : PinsOf(filter, PINDIR_OUTPUT)) {
        GstCaps* caps = pin->Caps();
        const bool any = gst_caps_is_any(caps);
        gst_caps_unref(caps);
        if (any) return true;
    }
    return false;
}

FilterGraphManager::FilterGraphManager() {
    EnsureGStreamer();
    // Sinking the floating reference makes pipeline_ own the pipeline; the destructor drops that
    // reference.
    pipeline_ = GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)));
    // Stopped is READY from the start, so that the first run does not take prerolled filters
    // back through READY.
    gst_element_set_state(pipeline_, GST_STATE_READY);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    // The sync handler runs OnBusMessage on whichever thread posts the message, and its int result
    // is used as the bus sync reply.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus* b, GstMessage* m, gpointer self) {
            return GstBusSyncReply(OnBusMessage(b, m, self));
        },
        this, nullptr);
    // Installing the handler does not need our bus reference, so it is dropped at once.
    gst_object_unref(bus);
}

// The pipeline goes to NULL before the sync handler is cleared, so no streaming thread can reach
// this object afterwards. Probes are removed before each element leaves the pipeline.
FilterGraphManager::~FilterGraphManager() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_));
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    for (const ElementFilterPtr& filter : filters_) {
        for (const ElementPinPtr& pin : filter->Pins()) SetProbe(pin, kNoProbe);
        // Only elements that are actually inside the pipeline are removed; filters added while the
        // graph was running never entered it.
        if (GST_OBJECT_PARENT(filter->Element()) == GST_OBJECT(pipeline_))
            gst_bin_remove(GST_BIN(pipeline_), filter->Element());
        filter->JoinGraph(nullptr, QString());
    }
    filters_.clear();
    gst_object_unref(pipeline_);
    if (tags_) gst_tag_list_unref(tags_);
}

QList<ElementFilterPtr> FilterGraphManager::Filters() const {
    return filters_;
}

QList<ElementPinPtr> FilterGraphManager::OutputPins() const {
    QList<ElementPinPtr> pins;
    for (const ElementFilterPtr& filter : filters_) pins += PinsOf(filter, PINDIR_OUTPUT);
    return pins;
}

// Returns the name unchanged when it is free, otherwise appends " 0001" up to " 9999". For
// example, a taken "Video Renderer" becomes "Video Renderer 0001". Returns an empty string when
// every suffix is taken.
QString FilterGraphManager::UniqueName(const QString& name) const {
    auto used = [this](const QString& candidate) {
        return std::any_of(filters_.begin(), filters_.end(), [&](const ElementFilterPtr& f) {
            return f->NameInGraph() == candidate;
        });
    };
    if (!used(name)) return name;
    for (int n = 1; n <= 9999; ++n) {
        const QString suffix = QStringLiteral(" %1").arg(n, 4, 10, QLatin1Char('0'));
        const QString candidate = name.left(kMaxFilterName - int(suffix.size())) + suffix;
        if (!used(candidate)) return candidate;
    }
    return QString();
}

// Returns E_INVALIDARG for filters of another layer and VFW_E_WRONG_STATE for a filter already in
// a graph. It returns VFW_S_DUPLICATE_NAME when the name had to be changed to stay unique.
HRESULT FilterGraphManager::AddFilter(const FilterPtr& filter, const QString& name) {
    if (!filter) return E_POINTER;
    const auto element = std::dynamic_pointer_cast<ElementFilter>(filter);
    if (!element || !element->Element()) return E_INVALIDARG; // not a filter of this layer
    if (element->Graph()) return VFW_E_WRONG_STATE;           // already in a graph
    // An empty name falls back to the filter's description, then to "Filter"; either way the name
    // is cut to the maximum length first.
    QString wanted = (name.isEmpty() ? element->Description() : name).left(kMaxFilterName);
    if (wanted.isEmpty()) wanted = QStringLiteral("Filter");
    const QString unique = UniqueName(wanted);
    if (unique.isEmpty()) return VFW_E_DUPLICATE_NAME;
    // While the graph plays, a new filter waits outside the pipeline until the graph stops.
    if (GST_OBJECT_PARENT(element->Element())) return E_FAIL;
    if (IsStopped()) {
        if (!gst_bin_add(GST_BIN(pipeline_), element->Element())) return E_FAIL;
        // Joined at READY like the rest: a bin leaving NULL later would deactivate pads that a
        // downstream neighbour has already activated in pull mode.
        gst_element_set_state(element->Element(), GST_STATE_READY);
    }
    filters_.append(element);
    element->JoinGraph(this, unique);
    return unique == wanted ? S_OK : VFW_S_DUPLICATE_NAME;
}

// Both ends of every connection are dropped, and the pin probes are removed, before the element
// goes to NULL. Forgetting pin discovery means that if the filter is added again, its pins are
// discovered afresh.
HRESULT FilterGraphManager::RemoveFilter(const FilterPtr& filter) {
    const auto element = std::dynamic_pointer_cast<ElementFilter>(filter);
    if (!element) return E_POINTER;
    const qsizetype at = filters_.indexOf(element);
    if (at < 0) return VFW_E_NOT_FOUND;
    for (const ElementPinPtr& pin : element->Pins()) {
        if (const ElementPinPtr peer = pin->Peer()) peer->Disconnect();
        pin->Disconnect();
        SetProbe(pin, kNoProbe);
    }
    gst_element_set_state(element->Element(), GST_STATE_NULL);
    if (GST_OBJECT_PARENT(element->Element()) == GST_OBJECT(pipeline_))
        gst_bin_remove(GST_BIN(pipeline_), element->Element());
    element->ForgetPinDiscovery();
    filters_.removeAt(at);
    element->JoinGraph(nullptr, QString());
    return S_OK;
}

HRESULT FilterGraphManager::EnumFilters(QList<FilterPtr>* filters) {
    if (!filters) return E_POINTER;
    filters->clear();
    for (const ElementFilterPtr& filter : filters_) filters->append(filter);
    return S_OK;
}

// Names must match exactly. The out pointer is cleared first, so it is null when the result is
// VFW_E_NOT_FOUND.
HRESULT FilterGraphManager::FindFilterByName(const QString& name, FilterPtr* filter) {
    if (!filter) return E_POINTER;
    filter->reset();
    for (const ElementFilterPtr& candidate : filters_) {
        if (candidate->NameInGraph() == name) {
            *filter = candidate;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// --- Direct connections ---

HRESULT FilterGraphManager::ConnectDirect(const PinPtr& outPin, const PinPtr& inPin,
                                          const AM_MEDIA_TYPE* mediaType) {
    if (!outPin || !inPin) return E_POINTER;
    const ElementPinPtr out = AsElementPin(outPin);
    const ElementPinPtr in = AsElementPin(inPin);
    if (!out || !in) return E_INVALIDARG;
    return ConnectPins(out, in, mediaType);
}

// The checks run in this order: direction, graph membership, existing connection, stopped state,
// same filter. The first one that fails decides the error.
HRESULT FilterGraphManager::ConnectPins(const ElementPinPtr& out, const ElementPinPtr& in,
                                        const AM_MEDIA_TYPE* mediaType) {
    if (out->Direction() != PINDIR_OUTPUT || in->Direction() != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    const ElementFilterPtr outFilter = out->Filter();
    const ElementFilterPtr inFilter = in->Filter();
    if (!outFilter || !inFilter || outFilter->Graph() != this || inFilter->Graph() != this)
        return VFW_E_NOT_IN_GRAPH;
    if (out->Peer() || in->Peer()) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    if (outFilter == inFilter) return VFW_E_CANNOT_CONNECT;

    GstCaps* outCaps = out->Caps();
    GstCaps* inCaps = in->Caps();
    GstCaps* chosen = nullptr;
    HRESULT hr = S_OK;
    // With a requested type, the caps built from it must intersect both pins; those caps
    // themselves become the connection's caps.
    if (mediaType) {
        GstCaps* wanted = CapsFromMediaType(*mediaType);
        if (wanted) {
            if (gst_caps_can_intersect(wanted, outCaps) && gst_caps_can_intersect(wanted, inCaps))
                chosen = wanted;
            else
                gst_caps_unref(wanted);
        } else {
            // A type outside the caps table: it must name what the output pin offers.
            AM_MEDIA_TYPE offered;
            if (MediaTypeOfCaps(outCaps, &offered) && offered.majortype == mediaType->majortype &&
                (mediaType->subtype == GUID_NULL || offered.subtype == mediaType->subtype) &&
                gst_caps_can_intersect(outCaps, inCaps))
                chosen = gst_caps_intersect(outCaps, inCaps);
        }
        // The type error differs from the no-type case: VFW_E_TYPE_NOT_ACCEPTED here,
        // VFW_E_NO_ACCEPTABLE_TYPES below.
        if (!chosen) hr = VFW_E_TYPE_NOT_ACCEPTED;
    } else if (gst_caps_can_intersect(outCaps, inCaps)) {
        chosen = gst_caps_intersect(outCaps, inCaps);
    } else {
        hr = VFW_E_NO_ACCEPTABLE_TYPES;
    }
    gst_caps_unref(outCaps);
    gst_caps_unref(inCaps);
    if (FAILED(hr)) return hr;

    AM_MEDIA_TYPE type;
    {
        // gst_caps_fixate consumes chosen and returns new caps. ANY caps are kept as they are. In
        // both cases exactly one reference is released below.
        GstCaps* fixed = gst_caps_is_any(chosen) ? chosen : gst_caps_fixate(chosen); // takes it
        // A requested type is recorded as given. Otherwise the fixed caps are mapped, with
        // MEDIATYPE_Stream when they map to nothing.
        if (mediaType)
            type = *mediaType;
        else if (!MediaTypeOfCaps(fixed, &type))
            type.majortype = MEDIATYPE_Stream;
        gst_caps_unref(fixed);
    }

    GstPad* outPad = out->Pad();
    GstPad* inPad = in->Pad();
    // A missing pad on either side fails the connection. Both pad references are released whatever
    // the outcome.
    const bool linked = outPad && inPad && gst_pad_link(outPad, inPad) == GST_PAD_LINK_OK;
    if (outPad) gst_object_unref(outPad);
    if (inPad) gst_object_unref(inPad);
    if (!linked) return VFW_E_CANNOT_CONNECT;
    ElementPin::Join(out, in, type);

    // Discovery runs at most once per filter, and only when its outputs are dynamic or still
    // untyped. If it fails, both pins are disconnected again.
    if (!inFilter->PinsDiscovered() &&
        (inFilter->HasDynamicOutputs() || HasUntypedOutputs(inFilter))) {
        hr = DiscoverPins(inFilter);
        if (FAILED(hr)) {
            out->Disconnect();
            in->Disconnect();
            return hr;
        }
    }
    return S_OK;
}

// Returns VFW_E_CANNOT_CONNECT when a state change fails, when no pads appear in time, or when the
// bus reports an error during discovery. In that case the filter returns to READY.
HRESULT FilterGraphManager::DiscoverPins(const ElementFilterPtr& filter) {
    // The filter and everything upstream of it go to PAUSED, downstream first, so the demuxer
    // reads the headers and adds its pads (held until the graph pauses or runs).
    QList<ElementFilterPtr> chain{filter};
    // The chain grows breadth-first through input peers, with each upstream filter listed once;
    // the discovered filter is always first.
    for (int i = 0; i < chain.size(); ++i) {
        for (const ElementPinPtr& pin : PinsOf(chain[i], PINDIR_INPUT)) {
            const ElementPinPtr peer = pin->Peer();
            const ElementFilterPtr upstream = peer ? peer->Filter() : nullptr;
            if (upstream && !chain.contains(upstream)) chain.append(upstream);
            // Data held on the feeding pin must reach the filter now.
            if (peer && ProbeOf(peer) == kHold) SetProbe(peer, kNoProbe);
        }
    }
    {
        std::lock_guard guard(eventLock_);
        // While discovering_ is set, an error on the bus sets discoveryFailed_, which ends both
        // waits below early.
        discovering_ = true;
        discoveryFailed_ = false;
    }
    // Pins there from the start (a tag reader's) are held like new ones, until the graph runs.
    const bool dynamic = filter->HasDynamicOutputs();
    if (!dynamic) {
        for (const ElementPinPtr& pin : PinsOf(filter, PINDIR_OUTPUT)) {
            if (!pin->Peer()) SetProbe(pin, kHold);
        }
    }
    // All to READY first, as a pipeline does: an element that leaves NULL later would deactivate
    // the pads its downstream neighbour has already activated.
    bool ok = true;
    // Every member reaches READY before any goes to PAUSED. After the first failure, the remaining
    // state changes are skipped.
    for (const GstState state : {GST_STATE_READY, GST_STATE_PAUSED}) {
        for (const ElementFilterPtr& member : chain) {
            if (ok && gst_element_set_state(member->Element(), state) == GST_STATE_CHANGE_FAILURE)
                ok = false;
        }
    }
    if (ok && dynamic) {
        // The predicate lets a bus error end the wait before the time limit.
        ok = filter->WaitForPins(kPinDiscoveryLimitMs, [this] {
            std::lock_guard guard(eventLock_);
            return discoveryFailed_;
        });
    }
    {
        std::lock_guard guard(eventLock_);
        // An error reported during discovery fails it even if the pads did appear.
        ok = ok && !discoveryFailed_;
        discovering_ = false;
    }
    // Some demuxers (tag readers) have a pad before they know its type: wait for the types too.
    if (ok) {
        // Polls every 2 ms. A timeout still marks the pins discovered, even if some types are
        // still unknown.
        QElapsedTimer waited;
        waited.start();
        while (HasUntypedOutputs(filter) && waited.elapsed() < kPinDiscoveryLimitMs) {
            {
                std::lock_guard guard(eventLock_);
                if (discoveryFailed_) break;
            }
            QThread::msleep(2);
        }
        filter->MarkPinsDiscovered();
    }
    if (!ok) {
        gst_element_set_state(filter->Element(), GST_STATE_READY);
        // Forgetting the discovery lets a later connection of this filter try again.
        filter->ForgetPinDiscovery();
        return VFW_E_CANNOT_CONNECT;
    }
    return S_OK;
}

// Before the graph has paused or run, a new pad is held. Afterwards it drops data when its pin is
// unconnected, or is linked to the peer's pad when it is connected.
void FilterGraphManager::OnPinPadAdded(ElementFilter*, const ElementPinPtr& pin) {
    if (pin->Direction() != PINDIR_OUTPUT) return;
    bool flowing = false;
    {
        std::lock_guard guard(eventLock_);
        flowing = flowing_;
    }
    const ElementPinPtr peer = pin->Peer();
    if (!flowing) {
        SetProbe(pin, kHold);
        return;
    }
    if (!peer) {
        SetProbe(pin, kDrop);
        return;
    }
    // The element made the pad again: join it to the peer's pad once more.
    GstPad* pad = pin->Pad();
    GstPad* peerPad = peer->Pad();
    // Linking happens only when the new pad is not yet linked; both pad references are released
    // afterwards.
    if (pad && peerPad && !gst_pad_is_linked(pad)) gst_pad_link(pad, peerPad);
    if (pad) gst_object_unref(pad);
    if (peerPad) gst_object_unref(peerPad);
}

// The pins are disconnected and then joined again, first with the previous media type, then with
// any type both sides accept.
HRESULT FilterGraphManager::Reconnect(const PinPtr& pin) {
    const ElementPinPtr one = AsElementPin(pin);
    if (!one) return E_POINTER;
    const ElementPinPtr other = one->Peer();
    if (!other) return VFW_E_NOT_CONNECTED;
    const ElementPinPtr out = one->Direction() == PINDIR_OUTPUT ? one : other;
    const ElementPinPtr in = one->Direction() == PINDIR_OUTPUT ? other : one;
    AM_MEDIA_TYPE type;
    out->ConnectionMediaType(&type);
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = ConnectPins(out, in, &type);
    // The second attempt lets the caps be negotiated freely when the old type is no longer
    // accepted.
    if (FAILED(hr)) hr = ConnectPins(out, in, nullptr);
    return hr;
}

HRESULT FilterGraphManager::Disconnect(const PinPtr& pin) {
    if (!pin) return E_POINTER;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
}

HRESULT FilterGraphManager::Abort() {
    return S_OK;
}

HRESULT FilterGraphManager::SetSite(const std::shared_ptr<IUnknown>& site) {
    site_ = site;
    return S_OK;
}

// The out pointer is always written, and is null together with E_FAIL when no site is set.
HRESULT FilterGraphManager::GetSite(std::shared_ptr<IUnknown>* site) {
    if (!site) return E_POINTER;
    *site = site_;
    return site_ ? S_OK : E_FAIL;
}

// Null when there is no site or the site does not implement the callback interface.
std::shared_ptr<IAMGraphBuilderCallback> FilterGraphManager::Callback() const {
    return std::dynamic_pointer_cast<IAMGraphBuilderCallback>(site_);
}

void FilterGraphManager::RemoveAll(const QList<ElementFilterPtr>& filters) {
    // Removal runs in reverse order of addition, so filters added later (further downstream) leave
    // first.
    for (auto it = filters.crbegin(); it != filters.crend(); ++it) RemoveFilter(*it);
}

// --- Intelligent connect ---

HRESULT FilterGraphManager::RenderThrough(const ElementPinPtr& pin, const ElementFilterPtr& filter,
                                          int depth, QList<ElementFilterPtr>* added) {
    for (const ElementPinPtr& in : PinsOf(filter, PINDIR_INPUT)) {
        if (in->Peer()) continue;
        if (FAILED(ConnectPins(pin, in, nullptr))) continue;
        if (filter->IsRenderer()) return S_OK;
        // Outputs already connected (a filter in the graph joined by another input, such as a
        // stream switcher) count as rendered.
        int rendered = 0;
        int failed = 0;
        for (const ElementPinPtr& out : PinsOf(filter, PINDIR_OUTPUT)) {
            if (out->Peer()) {
                ++rendered;
                continue;
            }
            if (SUCCEEDED(RenderPin(out, depth + 1, added)))
                ++rendered;
            else
                ++failed;
        }
        if (rendered > 0) return failed > 0 ? VFW_S_PARTIAL_RENDER : S_OK;
        pin->Disconnect();
        in->Disconnect();
        return VFW_E_CANNOT_RENDER;
    }
    return VFW_E_CANNOT_CONNECT;
}

// Tries, in this order: filters already in the graph, the default renderer for decoded audio or
// video, then registry candidates by merit. The first success wins.
HRESULT FilterGraphManager::RenderPin(const ElementPinPtr& pin, int depth,
                                      QList<ElementFilterPtr>* added) {
    if (pin->Direction() != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    if (pin->Peer()) return VFW_E_ALREADY_CONNECTED;
    if (depth > kMaxChainDepth) return VFW_E_CANNOT_RENDER;
    const ElementFilterPtr owner = pin->Filter();
    {
        // A pin that cannot say what it carries would be joined to anything.
        GstCaps* caps = pin->Caps();
        const bool unknown = gst_caps_is_any(caps) || gst_caps_is_empty(caps);
        gst_caps_unref(caps);
        if (unknown) return VFW_E_CANNOT_RENDER;
    }

    // Filters upstream of the pin are never offered its data (no loops), nor are their factories.
    QList<ElementFilterPtr> upstream{owner};
    QSet<QString> upstreamFactories;
    for (int i = 0; i < upstream.size(); ++i) {
        upstreamFactories.insert(FactoryNameOf(upstream[i]));
        for (const ElementPinPtr& in : PinsOf(upstream[i], PINDIR_INPUT)) {
            const ElementPinPtr peer = in->Peer();
            const ElementFilterPtr filter = peer ? peer->Filter() : nullptr;
            if (filter && !upstream.contains(filter)) upstream.append(filter);
        }
    }

    // First the filters already in the graph with a free input.
    for (const ElementFilterPtr& filter : QList<ElementFilterPtr>(filters_)) {
        if (upstream.contains(filter)) continue;
        QList<ElementFilterPtr> local;
        const HRESULT hr = RenderThrough(pin, filter, depth, &local);
        if (SUCCEEDED(hr)) {
            *added += local;
            return hr;
        }
        // local holds only the filters added deeper during this attempt; the filter already in the
        // graph stays.
        RemoveAll(local);
    }

    const std::shared_ptr<IAMGraphBuilderCallback> callback = Callback();
    // Returns E_ABORT when the callback refuses the filter, and E_FAIL when it cannot be created
    // or added. Any failure removes what this attempt added and lets the caller try the next
    // choice.
    auto tryFilter = [&](const FilterMoniker& moniker,
                         const std::function<ElementFilterPtr()>& create) -> HRESULT {
        if (callback && FAILED(callback->SelectedFilter(moniker))) return E_ABORT;
        const ElementFilterPtr filter = create();
        if (!filter) return E_FAIL;
        if (callback && FAILED(callback->CreatedFilter(filter))) return E_ABORT;
        if (FAILED(AddFilter(filter, moniker.friendlyName))) return E_FAIL;
        QList<ElementFilterPtr> local{filter};
        const HRESULT hr = RenderThrough(pin, filter, depth, &local);
        if (FAILED(hr)) {
            RemoveAll(local);
            return hr;
        }
        *added += local;
        return hr;
    };

    // Decoded audio and video go to the default renderers.
    GstCaps* caps = pin->Caps();
    const bool rawAudio = IsRawAudio(caps);
    const bool rawVideo = IsRawVideo(caps);
    // If the default renderer cannot take the pin, the search continues with the registry
    // candidates.
    if (rawAudio || rawVideo) {
        const CLSID renderer = rawAudio ? CLSID_DSoundRender : CLSID_VideoRenderer;
        FilterMoniker moniker{renderer,
                              rawAudio ? QStringLiteral("Default DirectSound Device")
                                       : QStringLiteral("Video Renderer"),
                              QString(), FilterDisplayName(renderer)};
        const HRESULT hr = tryFilter(moniker, [&]() -> ElementFilterPtr {
            std::shared_ptr<IBaseFilter> object;
            if (FAILED(CoCreateInstance(renderer, &object))) return nullptr;
            return std::dynamic_pointer_cast<ElementFilter>(object);
        });
        if (SUCCEEDED(hr)) {
            gst_caps_unref(caps);
            return hr;
        }
    }

    const QList<Candidate> candidates = CandidatesFor(caps, upstreamFactories);
    gst_caps_unref(caps);
    for (const Candidate& candidate : candidates) {
        const CLSID clsid = FactoryClsid(candidate.factoryName);
        FilterMoniker moniker{clsid, candidate.friendlyName, candidate.factoryName,
                              FilterDisplayName(clsid)};
        const HRESULT hr =
            tryFilter(moniker, [&] { return CreateFactoryFilter(candidate.factoryName); });
        if (SUCCEEDED(hr)) return hr;
    }
    return VFW_E_CANNOT_RENDER;
}

// On failure, every filter this call added is removed again. Partial success keeps them.
HRESULT FilterGraphManager::Render(const PinPtr& outPin) {
    const ElementPinPtr pin = AsElementPin(outPin);
    if (!pin) return E_POINTER;
    const ElementFilterPtr owner = pin->Filter();
    if (!owner || owner->Graph() != this) return VFW_E_NOT_IN_GRAPH;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    QList<ElementFilterPtr> added;
    const HRESULT hr = RenderPin(pin, 0, &added);
    if (FAILED(hr)) RemoveAll(added);
    return hr;
}

// Tries a direct connection first. Otherwise it inserts a candidate that accepts out's caps, joins
// out to the candidate's first accepting input, and tries each of its outputs toward in, one level
// deeper. Only out's own factory is excluded, not the whole upstream chain.
HRESULT FilterGraphManager::ConnectVia(const ElementPinPtr& out, const ElementPinPtr& in, int depth,
                                       QList<ElementFilterPtr>* added) {
    if (SUCCEEDED(ConnectPins(out, in, nullptr))) return S_OK;
    if (depth > kMaxChainDepth) return VFW_E_CANNOT_CONNECT;
    GstCaps* caps = out->Caps();
    const QList<Candidate> candidates = CandidatesFor(caps, {FactoryNameOf(out->Filter())});
    gst_caps_unref(caps);
    const std::shared_ptr<IAMGraphBuilderCallback> callback = Callback();
    for (const Candidate& candidate : candidates) {
        const CLSID clsid = FactoryClsid(candidate.factoryName);
        const FilterMoniker moniker{clsid, candidate.friendlyName, candidate.factoryName,
                                    FilterDisplayName(clsid)};
        if (callback && FAILED(callback->SelectedFilter(moniker))) continue;
        const ElementFilterPtr filter = CreateFactoryFilter(candidate.factoryName);
        if (!filter) continue;
        if (callback && FAILED(callback->CreatedFilter(filter))) continue;
        if (FAILED(AddFilter(filter, candidate.friendlyName))) continue;
        QList<ElementFilterPtr> local{filter};
        bool joined = false;
        for (const ElementPinPtr& filterIn : PinsOf(filter, PINDIR_INPUT)) {
            if (FAILED(ConnectPins(out, filterIn, nullptr))) continue;
            for (const ElementPinPtr& filterOut : PinsOf(filter, PINDIR_OUTPUT)) {
                if (SUCCEEDED(ConnectVia(filterOut, in, depth + 1, &local))) {
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                out->Disconnect();
                filterIn->Disconnect();
            }
            // Only the first input that accepts out is tried, whether or not the rest of the path
            // was found.
            break;
        }
        if (joined) {
            *added += local;
            return S_OK;
        }
        RemoveAll(local);
    }
    return VFW_E_CANNOT_CONNECT;
}

// The checks mirror ConnectPins, so that an invalid request fails before any filter is inserted.
HRESULT FilterGraphManager::Connect(const PinPtr& outPin, const PinPtr& inPin) {
    const ElementPinPtr out = AsElementPin(outPin);
    const ElementPinPtr in = AsElementPin(inPin);
    if (!out || !in) return E_POINTER;
    if (out->Direction() != PINDIR_OUTPUT || in->Direction() != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    if (out->Peer() || in->Peer()) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    QList<ElementFilterPtr> added;
    const HRESULT hr = ConnectVia(out, in, 0, &added);
    if (FAILED(hr)) RemoveAll(added);
    return hr;
}

HRESULT FilterGraphManager::AddSourceFilter(const QString& fileName, const QString& filterName,
                                            FilterPtr* filter) {
    if (!filter) return E_POINTER;
    filter->reset();
    QString path = fileName;
    const QUrl url(fileName);
    ElementFilterPtr source;
    HRESULT hr = S_OK;
    // URLs that the URL reader handles go to it. A file URL is turned into a local path. Any other
    // address containing "://" is refused. Everything else is read as a plain path.
    if (UrlSourceFilter::Handles(fileName)) {
        if (!UrlSourceFilter::Available()) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
        auto reader = std::make_shared<UrlSourceFilter>(CLSID_URLReader);
        hr = reader->Load(fileName, nullptr);
        source = reader;
    } else {
        if (url.isLocalFile()) {
            path = url.toLocalFile();
        } else if (fileName.contains(QLatin1String("://"))) {
            return VFW_E_CANNOT_LOAD_SOURCE_FILTER; // no source reads this kind of address
        }
        auto reader = std::make_shared<FileSourceFilter>(CLSID_AsyncReader);
        hr = reader->Load(path, nullptr);
        source = reader;
    }
    if (FAILED(hr)) return hr;
    // The filter is named after the file unless a name is given.
    hr = AddFilter(source, filterName.isEmpty() ? fileName : filterName);
    if (FAILED(hr)) return hr;
    *filter = source;
    return hr;
}

// The playlist argument is ignored. Each output of the source is rendered in turn, and any filters
// added are removed again if nothing renders.
HRESULT FilterGraphManager::RenderFile(const QString& fileName, const QString&) {
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    FilterPtr source;
    HRESULT hr = AddSourceFilter(fileName, QString(), &source);
    if (FAILED(hr)) return hr;
    const auto sourceFilter = std::dynamic_pointer_cast<ElementFilter>(source);
    QList<ElementFilterPtr> added{sourceFilter};
    hr = VFW_E_CANNOT_RENDER;
    for (const ElementPinPtr& pin : PinsOf(sourceFilter, PINDIR_OUTPUT)) {
        const HRESULT one = RenderPin(pin, 0, &added);
        // hr takes the first success and keeps it. Until then it holds the latest failure. For
        // example, a first pin failing with VFW_E_CANNOT_RENDER and a second succeeding gives that
        // success.
        if (SUCCEEDED(one) || hr == VFW_E_CANNOT_RENDER) hr = one;
    }
    if (FAILED(hr)) {
        RemoveAll(added);
        // Nothing could take the file's stream at all.
        return hr == VFW_E_CANNOT_RENDER ? VFW_E_UNSUPPORTED_STREAM : hr;
    }
    bool audioMissed = false;
    bool videoMissed = false;
    bool otherMissed = false;
    // Every output of the added filters that stayed unconnected is sorted by its major type. If
    // only audio was missed, the result is VFW_S_AUDIO_NOT_RENDERED; if only video,
    // VFW_S_VIDEO_NOT_RENDERED; any other mix gives VFW_S_PARTIAL_RENDER.
    for (const ElementFilterPtr& filter : added) {
        for (const ElementPinPtr& pin : PinsOf(filter, PINDIR_OUTPUT)) {
            if (pin->Peer()) continue;
            const GUID major = MajorTypeOf(pin);
            if (major == MEDIATYPE_Audio)
                audioMissed = true;
            else if (major == MEDIATYPE_Video)
                videoMissed = true;
            else
                otherMissed = true;
        }
    }
    if (audioMissed && !videoMissed && !otherMissed) return VFW_S_AUDIO_NOT_RENDERED;
    if (videoMissed && !audioMissed && !otherMissed) return VFW_S_VIDEO_NOT_RENDERED;
    if (audioMissed || videoMissed || otherMissed) return VFW_S_PARTIAL_RENDER;
    return S_OK;
}

} // namespace platform::graph
