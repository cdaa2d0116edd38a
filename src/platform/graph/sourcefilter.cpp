// The file source, the URL source and the splitter.

#include "platform/graph/sourcefilter.h"

#include "platform/graph/filtergraph.h"
#include "platform/graph/filtergraphmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

namespace platform::graph {

namespace {

// The most bytes read from the start of a file, and again after an ID3v2 tag, to find its type; a
// shorter file simply gives fewer bytes.
constexpr qint64 kTypeFindBytes = 256 * 1024;
// Win32 errors as HRESULTs.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);
// Load answers the first when the path is not a regular file and the second when it cannot be
// opened for reading. FindUrlType maps GStreamer's not-found and not-authorized resource errors
// onto the same two codes.
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);

// Sorts a stream by major type: 0 for video, 1 for audio, 2 for subtitles or text, and 3 for null,
// empty or ANY caps or caps MediaTypeOfCaps cannot map. Groups 0 to 2 index kGroupPinNames. Each
// group-3 stream gets a pin named after its demuxer pad.
int GroupOf(GstCaps* caps) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return 3;
    AM_MEDIA_TYPE type;
    if (!MediaTypeOfCaps(caps, &type)) return 3;
    if (type.majortype == MEDIATYPE_Video) return 0;
    if (type.majortype == MEDIATYPE_Audio) return 1;
    if (type.majortype == MEDIATYPE_Subtitle || type.majortype == MEDIATYPE_Text) return 2;
    return 3;
}

// The pin name for groups 0 to 2. Whether a group holds one stream or several behind a selector,
// it has one pin, so a splitter shows at most one Video, one Audio and one Subtitle pin.
const char* const kGroupPinNames[3] = {"Video", "Audio", "Subtitle"};

// Language codes to Windows locale ids (the primary locale of each language).
struct Language {
    const char* code; // ISO 639-2 (bibliographic or terminologic) or 639-1
    LCID lcid;
};
// Searched front to back by LcidOf, so a language listed under several codes (bibliographic,
// terminologic and two-letter) maps each of them to the same id.
constexpr Language kLanguages[] = {
    {"eng", 0x0409}, {"en", 0x0409},  {"ger", 0x0407}, {"deu", 0x0407}, {"de", 0x0407},
    {"fre", 0x040C}, {"fra", 0x040C}, {"fr", 0x040C},  {"spa", 0x0C0A}, {"es", 0x0C0A},
    {"ita", 0x0410}, {"it", 0x0410},  {"jpn", 0x0411}, {"ja", 0x0411},  {"rus", 0x0419},
    {"ru", 0x0419},  {"dut", 0x0413}, {"nld", 0x0413}, {"nl", 0x0413},  {"por", 0x0816},
    {"pt", 0x0816},  {"chi", 0x0804}, {"zho", 0x0804}, {"zh", 0x0804},  {"kor", 0x0412},
    {"ko", 0x0412},  {"pol", 0x0415}, {"pl", 0x0415},  {"swe", 0x041D}, {"sv", 0x041D},
};

// Compares the whole code ignoring case, so "ENG" finds the "eng" entry, but a code with a region
// suffix such as "en-US" matches nothing and gives 0.
LCID LcidOf(const QByteArray& code) {
    for (const Language& language : kLanguages) {
        if (code.compare(language.code, Qt::CaseInsensitive) == 0) return language.lcid;
    }
    return 0;
}

// Copies the tag's first string value into a QString and frees GLib's copy. A null list or a
// missing tag gives an empty string, which callers take as the cue to try their next tag.
QString StringTag(const GstTagList* tags, const char* tag) {
    gchar* value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &value)) return {};
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// The first list is copied. Later lists are merged with REPLACE, so a tag present in both takes
// the newer value. The old list is released, so *target always owns exactly one reference.
void MergeInto(GstTagList** target, const GstTagList* tags) {
    if (!*target) {
        *target = gst_tag_list_copy(tags);
        return;
    }
    GstTagList* merged = gst_tag_list_merge(*target, tags, GST_TAG_MERGE_REPLACE);
    gst_tag_list_unref(*target);
    *target = merged;
}

// Returns the element's first pad of that direction with a reference the caller must release, or
// null when there is none. A resync or error on the first step is not retried and also gives null.
GstPad* FirstPad(GstElement* element, GstPadDirection direction) {
    GstIterator* it = direction == GST_PAD_SINK ? gst_element_iterate_sink_pads(element)
                                                : gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    GstPad* pad = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) pad = GST_PAD(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(it);
    return pad;
}

// Callback of the blocking probe: returning OK keeps the block in place, so the demuxer's buffers
// wait on its pad until BuildOutputs removes the probe.
GstPadProbeReturn HoldData(GstPad*, GstPadProbeInfo*, gpointer) {
    return GST_PAD_PROBE_OK;
}

// The bin gets its "src" ghost pad at once, with no target, so the filter has its output pin
// before Load. AttachReader later points the pad at the reader.
GstElement* NewSourceBin() {
    GstElement* bin = gst_bin_new(nullptr);
    GstPad* ghost = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    gst_element_add_pad(bin, ghost);
    return bin;
}

// Used both for FindUrlType's probe and for the reader Load attaches. Available checks that this
// factory exists.
constexpr const char* kHttpSource = "souphttpsrc";
// How long Load waits for a server's first bytes.
constexpr GstClockTime kFetchLimit = 30 * GST_SECOND;

// Reads the first bytes of url in a pipeline of its own and finds their type.
HRESULT FindUrlType(const QByteArray& url, GstCaps** type) {
    *type = nullptr;
    // All three elements of the probe pipeline (source, typefind, fakesink) are made before
    // anything is linked, so a missing plugin fails early with E_FAIL.
    GstElement* source = gst_element_factory_make(kHttpSource, nullptr);
    GstElement* typefind = gst_element_factory_make("typefind", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!source || !typefind || !sink) {
        for (GstElement* element : {source, typefind, sink}) {
            // Elements not yet in a bin are floating: sinking, then releasing, frees them.
            if (element) gst_object_unref(gst_object_ref_sink(element));
        }
        return E_FAIL;
    }
    g_object_set(source, "location", url.constData(), nullptr);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, typefind, sink, nullptr);
    gst_element_link_many(source, typefind, sink, nullptr);
    // Pausing makes the source fetch data. The pipeline prerolls, and ASYNC_DONE is posted, only
    // after typefind has passed a first buffer on to fakesink, and so after it has set its caps.
    const bool started =
        gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to kFetchLimit for preroll or an error. If the state change failed at once, a
    // timeout of 0 only takes a message already on the bus. A timeout leaves no message, and the
    // result stays E_FAIL.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, started ? kFetchLimit : 0, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
    HRESULT hr = E_FAIL;
    // Only these three errors get their own code; any other error stays E_FAIL.
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND))
            hr = kFileNotFound;
        else if (g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED))
            hr = kAccessDenied;
        else if (g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND))
            hr = VFW_E_UNKNOWN_FILE_TYPE;
        g_clear_error(&error);
    } else if (message) {
        // typefind's "caps" property hands back a reference owned by the caller (Load keeps it in
        // type_). Null caps mean no type was found.
        g_object_get(typefind, "caps", type, nullptr);
        hr = *type ? S_OK : VFW_E_UNKNOWN_FILE_TYPE;
    }
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    // The pipeline is set to NULL before its last reference goes, which stops the source's
    // streaming thread.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return hr;
}

// The bin takes the demuxer's floating reference. Its "sink" ghost pad targets the demuxer's first
// sink pad; a demuxer without a static sink pad gets a ghost pad with no target.
GstElement* NewSplitterBin(GstElement* demuxer) {
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add(GST_BIN(bin), demuxer);
    GstPad* target = FirstPad(demuxer, GST_PAD_SINK);
    GstPad* ghost = target ? gst_ghost_pad_new("sink", target)
                           : gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    if (target) gst_object_unref(target);
    gst_element_add_pad(bin, ghost);
    return bin;
}

} // namespace

// --- FileSourceFilter ---

FileSourceFilter::FileSourceFilter(const CLSID& clsid)
    : ElementFilter(NewSourceBin(), clsid, QStringLiteral("File Source (Async.)")) {}

// type_ holds the caps reference taken by a successful Load; it is null before that.
FileSourceFilter::~FileSourceFilter() {
    if (type_) gst_caps_unref(type_);
}

namespace {

// Puts a reader element into a source's bin, behind the bin's "src" ghost pad.
void AttachReader(GstElement* bin, GstElement* reader) {
    // The bin takes ownership of the reader. The bin must already carry the "src" ghost pad from
    // NewSourceBin. Both pad references are released once the target is set.
    gst_bin_add(GST_BIN(bin), reader);
    GstPad* target = gst_element_get_static_pad(reader, "src");
    GstPad* ghost = gst_element_get_static_pad(bin, "src");
    gst_ghost_pad_set_target(GST_GHOST_PAD(ghost), target);
    gst_object_unref(ghost);
    gst_object_unref(target);
}

// The type found in the data, or a plain byte stream when the table has none for it.
void StreamMediaType(GstCaps* caps, AM_MEDIA_TYPE* mediaType) {
    AM_MEDIA_TYPE type;
    // A type the table cannot map is reported as MEDIATYPE_Stream, with only majortype set by this
    // fallback.
    if (!MediaTypeOfCaps(caps, &type)) type.majortype = MEDIATYPE_Stream;
    *mediaType = type;
}

} // namespace

// Only the first successful Load takes effect; after it, any further call gives E_UNEXPECTED, even
// for the same file. A failed Load leaves reader_ null, so it may be retried. The media-type
// argument is ignored.
HRESULT FileSourceFilter::Load(const QString& fileName, const AM_MEDIA_TYPE*) {
    if (reader_) return E_UNEXPECTED; // one file per source, as on Windows
    QFile file(fileName);
    // A missing path or a directory counts as not found. An existing file that cannot be opened
    // counts as access denied.
    if (!QFileInfo(fileName).isFile()) return kFileNotFound;
    if (!file.open(QIODevice::ReadOnly)) return kAccessDenied;
    // An empty file leaves head empty. caps then stays null, and Load returns
    // VFW_E_UNKNOWN_FILE_TYPE.
    const QByteArray head = file.read(kTypeFindBytes);
    file.close();
    GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
    // The suffix is passed to type finding as a hint; a name with no suffix passes null.
    const QByteArray extension = QFileInfo(fileName).suffix().toUtf8();
    GstCaps* caps =
        head.isEmpty()
            ? nullptr
            : gst_type_find_helper_for_data_with_extension(
                  nullptr, reinterpret_cast<const guint8*>(head.constData()), gsize(head.size()),
                  extension.isEmpty() ? nullptr : extension.constData(), &probability);
    // An ID3v2 tag in front says nothing of the stream: the type is that of what follows it,
    // and the parsers behind the source skip the tag themselves.
    if (caps && gst_structure_has_name(gst_caps_get_structure(caps, 0), "application/x-id3") &&
        head.size() >= 10 && head.startsWith("ID3")) {
        // ID3v2 sizes are synchsafe, using 7 bits per byte. For example, bytes 6 to 9 of 00 00 07
        // 76 give 7<<7 | 0x76 = 1014, and adding the 10-byte header makes skip 1024.
        const auto byte = [&head](int i) { return qint64(quint8(head[i]) & 0x7F); };
        qint64 skip = 10 + (byte(6) << 21 | byte(7) << 14 | byte(8) << 7 | byte(9));
        // Flag bit 0x10 in byte 5 marks a 10-byte footer after the tag, which is skipped as well.
        if (quint8(head[5]) & 0x10) skip += 10; // footer
        // If reopening or seeking fails, or nothing after the tag is recognised, the ID3 caps are
        // kept as the type.
        if (file.open(QIODevice::ReadOnly) && file.seek(skip)) {
            const QByteArray body = file.read(kTypeFindBytes);
            GstCaps* inner =
                body.isEmpty()
                    ? nullptr
                    : gst_type_find_helper_for_data_with_extension(
                          nullptr, reinterpret_cast<const guint8*>(body.constData()),
                          gsize(body.size()), extension.isEmpty() ? nullptr : extension.constData(),
                          &probability);
            if (inner) {
                gst_caps_unref(caps);
                caps = inner;
            }
        }
        file.close();
    }
    if (!caps) return VFW_E_UNKNOWN_FILE_TYPE;
    GstElement* reader = gst_element_factory_make("filesrc", nullptr);
    if (!reader) {
        gst_caps_unref(caps);
        return E_FAIL;
    }
    // encodeName gives the path in the local file-system encoding that filesrc expects.
    g_object_set(reader, "location", QFile::encodeName(fileName).constData(), nullptr);
    AttachReader(Element(), reader);
    // The members are set only after every step has succeeded, so a failed Load leaves the source
    // empty and reusable. type_ takes over the caps reference.
    reader_ = reader;
    fileName_ = fileName;
    type_ = caps;
    return S_OK;
}

// Returns E_FAIL until a Load has succeeded. The media type is optional.
HRESULT FileSourceFilter::GetCurFile(QString* fileName, AM_MEDIA_TYPE* mediaType) {
    if (!fileName) return E_POINTER;
    if (!reader_) return E_FAIL;
    *fileName = fileName_;
    if (mediaType) StreamMediaType(type_, mediaType);
    return S_OK;
}

// Returns a new reference on each call. Before Load the caps are empty, so no connection can match
// them.
GstCaps* FileSourceFilter::PinCaps(const ElementPin&) const {
    return type_ ? gst_caps_ref(type_) : gst_caps_new_empty();
}

// --- UrlSourceFilter ---

UrlSourceFilter::UrlSourceFilter(const CLSID& clsid)
    : ElementFilter(NewSourceBin(), clsid, QStringLiteral("File Source (URL)")) {}

UrlSourceFilter::~UrlSourceFilter() {
    if (type_) gst_caps_unref(type_);
}

// Also fails when GStreamer cannot be initialised. The factory reference from the lookup is
// released at once.
bool UrlSourceFilter::Available() {
    if (!EnsureGStreamer()) return false;
    GstElementFactory* factory = gst_element_factory_find(kHttpSource);
    if (!factory) return false;
    gst_object_unref(factory);
    return true;
}

// The name must contain "://" literally and have an http or https scheme in any case. So
// "http:foo" is refused, even though QUrl parses its scheme as http.
bool UrlSourceFilter::Handles(const QString& name) {
    const QString scheme = QUrl(name).scheme();
    return name.contains(QLatin1String("://")) &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

// The type comes from a separate fetch in FindUrlType, which can block the caller for up to
// kFetchLimit. A second souphttpsrc element then reads the address for the graph.
HRESULT UrlSourceFilter::Load(const QString& url, const AM_MEDIA_TYPE*) {
    if (reader_) return E_UNEXPECTED; // one address per source, as with files
    if (!Handles(url) || !QUrl(url).isValid()) return E_INVALIDARG;
    if (!Available()) return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    // toEncoded gives the percent-encoded form of the address, which both elements receive.
    const QByteArray location = QUrl(url).toEncoded();
    GstCaps* caps = nullptr;
    const HRESULT hr = FindUrlType(location, &caps);
    // Passes on FindUrlType's code: not found, access denied, unknown type, or E_FAIL on a timeout
    // or another error.
    if (FAILED(hr)) return hr;
    GstElement* reader = gst_element_factory_make(kHttpSource, nullptr);
    if (!reader) {
        gst_caps_unref(caps);
        return E_FAIL;
    }
    g_object_set(reader, "location", location.constData(), nullptr);
    AttachReader(Element(), reader);
    reader_ = reader;
    url_ = url;
    type_ = caps;
    return S_OK;
}

HRESULT UrlSourceFilter::GetCurFile(QString* url, AM_MEDIA_TYPE* mediaType) {
    if (!url) return E_POINTER;
    if (!reader_) return E_FAIL;
    *url = url_;
    if (mediaType) StreamMediaType(type_, mediaType);
    return S_OK;
}

GstCaps* UrlSourceFilter::PinCaps(const ElementPin&) const {
    return type_ ? gst_caps_ref(type_) : gst_caps_new_empty();
}

// --- SplitterFilter ---

SplitterFilter::SplitterFilter(GstElement* demuxer, const CLSID& clsid, const QString& description)
    : ElementFilter(NewSplitterBin(demuxer), clsid, description), demuxer_(demuxer) {
    // Each handler gets this as its user data. The destructor disconnects by that same data before
    // anything is freed, because the demuxer may emit these signals from its streaming thread.
    g_signal_connect(demuxer_, "pad-added",
                     G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<SplitterFilter*>(self)->OnDemuxerPad(pad);
                     }),
                     this);
    g_signal_connect(demuxer_, "pad-removed",
                     G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer self) {
                         static_cast<SplitterFilter*>(self)->OnDemuxerPadRemoved(pad);
                     }),
                     this);
    // BuildOutputs marks built_, so a repeated no-more-pads only returns early.
    g_signal_connect(demuxer_, "no-more-pads", G_CALLBACK(+[](GstElement*, gpointer self) {
                         static_cast<SplitterFilter*>(self)->BuildOutputs();
                     }),
                     this);
}

// Disconnecting first means no callback reaches the object while it is being destroyed. The NULL
// state stops the streaming threads before the streams' references are released. Each Stream owns
// its pad, inputPad, caps and tags references.
SplitterFilter::~SplitterFilter() {
    g_signal_handlers_disconnect_by_data(demuxer_, this);
    gst_element_set_state(Element(), GST_STATE_NULL);
    std::lock_guard guard(lock_);
    for (Stream& stream : streams_) {
        if (stream.pad) gst_object_unref(stream.pad);
        if (stream.inputPad) gst_object_unref(stream.inputPad);
        if (stream.caps) gst_caps_unref(stream.caps);
        if (stream.tags) gst_tag_list_unref(stream.tags);
    }
    if (toc_) gst_toc_unref(toc_);
    if (globalTags_) gst_tag_list_unref(globalTags_);
}

// Tries the demuxer pad's current caps first, then the announced caps unless they are ANY, and
// otherwise falls back to the base class. Each path returns a new reference.
GstCaps* SplitterFilter::PinCaps(const ElementPin& pin) const {
    {
        // The stream's type as the demuxer announces it: the pin's pad sits behind a queue and
        // may not have seen its caps yet.
        std::lock_guard guard(lock_);
        // outputStreams_ maps a pin name to an index in streams_. A selector pin maps to the
        // group's first stream.
        const auto found = outputStreams_.constFind(pin.Name().toUtf8());
        if (found != outputStreams_.constEnd()) {
            const Stream& stream = streams_[*found];
            GstCaps* caps = stream.pad ? gst_pad_get_current_caps(stream.pad) : nullptr;
            if (caps) return caps;
            if (stream.caps && !gst_caps_is_any(stream.caps)) return gst_caps_ref(stream.caps);
        }
    }
    return ElementFilter::PinCaps(pin);
}

// The event probe goes on every pad, whether new, re-added or late, so tags and the TOC are
// collected from all of them. Then a pad whose name is already known rejoins its stream, a pad
// arriving after the build is muted, and any other pad becomes a new held stream.
void SplitterFilter::OnDemuxerPad(GstPad* pad) {
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad* probed, GstPadProbeInfo* info, gpointer self) {
            static_cast<SplitterFilter*>(self)->OnEvent(probed, GST_PAD_PROBE_INFO_EVENT(info));
            return GST_PAD_PROBE_OK;
        },
        this, nullptr);
    std::lock_guard guard(lock_);
    // The pad name identifies a stream across removal and re-adding, since the Stream entry
    // outlives its pad.
    const QByteArray name = GST_OBJECT_NAME(pad);
    for (Stream& stream : streams_) {
        if (stream.padName != name) continue;
        // The demuxer added the pad again (it drops its pads on every stop): rejoin the output.
        if (stream.pad) gst_object_unref(stream.pad);
        stream.pad = GST_PAD(gst_object_ref(pad));
        // inputPad is the queue's or the selector's sink pad, so a re-added pad feeds the same
        // output pin as before.
        if (stream.inputPad) gst_pad_link(pad, stream.inputPad);
        return;
    }
    if (built_) {
        // A stream that came after the outputs were built has no pin: its data is dropped.
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr,
            nullptr);
        return;
    }
    Stream stream;
    stream.padName = name;
    stream.pad = GST_PAD(gst_object_ref(pad));
    // Falls back to the caps the pad could produce, which may be ANY and so land in group 3.
    // BuildOutputs refreshes both caps and group once the outputs are built.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    stream.caps = caps;
    stream.group = GroupOf(caps);
    // The block holds each buffer on the pad until BuildOutputs has linked it. Without the block,
    // data pushed before the pins exist would meet an unlinked pad.
    stream.block =
        gst_pad_add_probe(pad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER |
                                          GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          HoldData, nullptr, nullptr);
    streams_.append(stream);
}

// Keeps the Stream entry, with its name and inputPad, so a pad re-added under the same name
// rejoins. The block id is cleared because its probe went away with the pad.
void SplitterFilter::OnDemuxerPadRemoved(GstPad* pad) {
    std::lock_guard guard(lock_);
    for (Stream& stream : streams_) {
        if (stream.pad != pad) continue;
        gst_object_unref(stream.pad);
        stream.pad = nullptr;
        stream.block = 0;
    }
}

// Runs once, guarded by built_. Under lock_ it makes the queues and selectors and collects the
// ghost pads. It then adds the pads without holding the lock, and only after that releases the
// blocks and signals no more pads.
void SplitterFilter::BuildOutputs() {
    QList<GstPad*> ghosts;
    {
        std::lock_guard guard(lock_);
        if (built_) return;
        built_ = true;
        for (Stream& stream : streams_) {
            // Caps may have come after the pad.
            GstCaps* caps = stream.pad ? gst_pad_get_current_caps(stream.pad) : nullptr;
            if (caps) {
                if (stream.caps) gst_caps_unref(stream.caps);
                stream.caps = caps;
                stream.group = GroupOf(caps);
            }
        }
        // Each output has a queue, and so a streaming thread of its own (as each output pin of
        // a splitter has): one output waiting on the clock must not starve the others.
        auto addQueue = [this](GstPad* upstream, const QByteArray& pinName) -> GstPad* {
            GstElement* queue = gst_element_factory_make("queue", nullptr);
            gst_bin_add(GST_BIN(Element()), queue);
            GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
            gst_pad_link(upstream, queueSink);
            gst_object_unref(queueSink);
            gst_element_sync_state_with_parent(queue);
            GstPad* queueSrc = gst_element_get_static_pad(queue, "src");
            GstPad* ghost = gst_ghost_pad_new(pinName.constData(), queueSrc);
            gst_object_unref(queueSrc);
            return ghost;
        };
        // For example, one video and two audio streams give a "Video" pin fed straight from its
        // queue and an "Audio" pin behind a two-input selector.
        for (int group = 0; group < 4; ++group) {
            QList<Stream*> members;
            for (Stream& stream : streams_) {
                if (stream.group == group) members.append(&stream);
            }
            if (members.isEmpty()) continue;
            // Group 3 streams and groups with a single stream skip the selector. Group 3 pins take
            // the demuxer pad's name, the others the group's name.
            if (group == 3 || members.size() == 1) {
                for (Stream* stream : members) {
                    const QByteArray pinName =
                        group < 3 ? QByteArray(kGroupPinNames[group]) : stream->padName;
                    GstPad* ghost = addQueue(stream->pad, pinName);
                    // Keeps a reference to the queue's sink pad, which is the peer just linked,
                    // for relinking after a re-add.
                    stream->inputPad = gst_pad_get_peer(stream->pad);
                    // Pointer subtraction is valid because streams_ stops growing once built_ is
                    // set: OnDemuxerPad returns before its append from then on.
                    outputStreams_.insert(pinName, int(stream - streams_.data()));
                    ghosts.append(ghost);
                }
                continue;
            }
            GstElement* selector = gst_element_factory_make("input-selector", nullptr);
            // Without an input-selector plugin, this group gets no pin.
            if (!selector) continue;
            // The demuxer feeds every stream from one thread: streams not shown are dropped at
            // once rather than waiting for the shown one, which that same thread feeds.
            g_object_set(selector, "sync-streams", FALSE, nullptr);
            gst_bin_add(GST_BIN(Element()), selector);
            for (Stream* stream : members) {
                // Request pads are taken in streams_ order, one for each member.
                stream->inputPad = gst_element_request_pad_simple(selector, "sink_%u");
                gst_pad_link(stream->pad, stream->inputPad);
            }
            // The group's first stream shows at first; Enable switches the active pad.
            g_object_set(selector, "active-pad", members[0]->inputPad, nullptr);
            gst_element_sync_state_with_parent(selector);
            GstPad* src = gst_element_get_static_pad(selector, "src");
            ghosts.append(addQueue(src, QByteArray(kGroupPinNames[group])));
            outputStreams_.insert(QByteArray(kGroupPinNames[group]),
                                  int(members[0] - streams_.data()));
            gst_object_unref(src);
            // Indexed by group; group 3 never has a selector, so Info and Enable treat its streams
            // as always enabled.
            selectors_[group] = selector;
        }
    }
    // Adding the pins lets the graph hold them; then the demuxer's own holds can go.
    for (GstPad* ghost : ghosts) {
        // The pad is activated before it is added, so it can carry data if the bin is already
        // running.
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(Element(), ghost);
    }
    {
        std::lock_guard guard(lock_);
        for (Stream& stream : streams_) {
            // A block is removed only while its pad still exists. The id is cleared either way.
            if (stream.pad && stream.block) gst_pad_remove_probe(stream.pad, stream.block);
            stream.block = 0;
        }
    }
    // Tells the graph this bin's pins are complete, as the demuxer did for its own pads.
    gst_element_no_more_pads(Element());
}

void SplitterFilter::OnEvent(GstPad* pad, GstEvent* event) {
    // Runs from the event probe on the demuxer's streaming thread, hence lock_.
    if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList* tags = nullptr;
        gst_event_parse_tag(event, &tags);
        std::lock_guard guard(lock_);
        // Global-scope tags are kept for the whole file. Stream tags go to the stream whose
        // current pad sent them.
        if (gst_tag_list_get_scope(tags) == GST_TAG_SCOPE_GLOBAL) {
            MergeInto(&globalTags_, tags);
            return;
        }
        for (Stream& stream : streams_) {
            if (stream.pad == pad) MergeInto(&stream.tags, tags);
        }
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_TOC) {
        GstToc* toc = nullptr;
        // The parsed TOC comes with a reference, which replaces the previous TOC's.
        gst_event_parse_toc(event, &toc, nullptr);
        std::lock_guard guard(lock_);
        if (toc_) gst_toc_unref(toc_);
        toc_ = toc;
    }
}

// Counts every stream with its own entry, whatever its group; Info and Enable use indexes 0 to
// count-1.
HRESULT SplitterFilter::Count(DWORD* streams) {
    if (!streams) return E_POINTER;
    std::lock_guard guard(lock_);
    *streams = DWORD(streams_.size());
    return S_OK;
}

HRESULT SplitterFilter::Info(long index, AM_MEDIA_TYPE* mediaType, DWORD* flags, LCID* lcid,
                             DWORD* group, QString* name) {
    std::lock_guard guard(lock_);
    // An index outside 0 to count-1 answers S_FALSE rather than an error.
    if (index < 0 || index >= streams_.size()) return S_FALSE;
    const Stream& stream = streams_[index];
    if (mediaType) {
        AM_MEDIA_TYPE type;
        MediaTypeOfCaps(stream.caps, &type);
        *mediaType = type;
    }
    if (flags) {
        *flags = 0;
        GstElement* selector = stream.group < 4 ? selectors_[stream.group] : nullptr;
        // A stream with no selector is always reported as enabled. In a selector group, only the
        // active stream gets ENABLED|EXCLUSIVE, and the others get 0.
        if (!selector) {
            *flags = AMSTREAMSELECTINFO_ENABLED;
        } else {
            GstPad* active = nullptr;
            g_object_get(selector, "active-pad", &active, nullptr);
            if (active == stream.inputPad)
                *flags = AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE;
            if (active) gst_object_unref(active);
        }
    }
    // For example, a stream tagged with language code "ger" and no title or language name gets its
    // id from the table and the name "ger".
    const QByteArray language = StringTag(stream.tags, GST_TAG_LANGUAGE_CODE).toUtf8();
    if (lcid) *lcid = LcidOf(language);
    if (group) *group = DWORD(stream.group);
    if (name) {
        QString text = StringTag(stream.tags, GST_TAG_TITLE);
        if (text.isEmpty()) text = StringTag(stream.tags, GST_TAG_LANGUAGE_NAME);
        if (text.isEmpty()) text = QString::fromUtf8(language);
        if (text.isEmpty()) text = QString::fromUtf8(stream.padName);
        *name = text;
    }
    return S_OK;
}

// ENABLEALL is refused because a group shows one stream. A disable call is refused in a selector
// group and accepted without effect elsewhere. An enable call switches the selector's active pad.
HRESULT SplitterFilter::Enable(long index, DWORD flags) {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= streams_.size()) return E_INVALIDARG;
    const Stream& stream = streams_[index];
    GstElement* selector = stream.group < 4 ? selectors_[stream.group] : nullptr;
    if (flags & AMSTREAMSELECTENABLE_ENABLEALL) return E_NOTIMPL; // a group shows one stream
    if (!(flags & AMSTREAMSELECTENABLE_ENABLE)) return selector ? E_NOTIMPL : S_OK;
    if (selector && stream.inputPad) g_object_set(selector, "active-pad", stream.inputPad, nullptr);
    return S_OK;
}

// Built anew from the TOC on each call. Only one level is read: the first edition's chapters, or
// the top-level entries. A negative start becomes 0, so an entry starting at 90 s gives 90.0.
QList<SplitterFilter::Marker> SplitterFilter::Markers() const {
    QList<Marker> markers;
    std::lock_guard guard(lock_);
    if (!toc_) return markers;
    // Chapters of the first edition, or the top-level chapters when there are no editions.
    GList* entries = gst_toc_get_entries(toc_);
    if (entries && gst_toc_entry_get_entry_type(static_cast<GstTocEntry*>(entries->data)) ==
                       GST_TOC_ENTRY_TYPE_EDITION)
        entries = gst_toc_entry_get_sub_entries(static_cast<GstTocEntry*>(entries->data));
    for (GList* item = entries; item; item = item->next) {
        auto* entry = static_cast<GstTocEntry*>(item->data);
        gint64 start = 0;
        gint64 stop = 0;
        gst_toc_entry_get_start_stop_times(entry, &start, &stop);
        Marker marker;
        marker.seconds = double(qMax<gint64>(start, 0)) / GST_SECOND;
        marker.name = StringTag(gst_toc_entry_get_tags(entry), GST_TAG_TITLE);
        markers.append(marker);
    }
    return markers;
}

// Builds the marker list just to count it.
HRESULT SplitterFilter::get_MarkerCount(long* markers) {
    if (!markers) return E_POINTER;
    *markers = long(Markers().size());
    return S_OK;
}

// Returns the 1-based index of the last marker starting at or before the position, with 1e-6 s of
// slack. For example, markers at 0, 60 and 120 s with the position at 75 s give 2. A position
// before the first marker, or a failed query, gives 1. No markers gives E_FAIL with *marker set to
// 0.
HRESULT SplitterFilter::get_CurrentMarker(long* marker) {
    if (!marker) return E_POINTER;
    const QList<Marker> markers = Markers();
    *marker = 0;
    if (markers.isEmpty()) return E_FAIL;
    gint64 position = 0;
    FilterGraphManager* graph = Graph();
    // Queries the graph's pipeline when the filter is in a graph, and otherwise the filter's own
    // bin.
    GstElement* at = graph ? graph->Pipeline() : Element();
    if (!gst_element_query_position(at, GST_FORMAT_TIME, &position)) position = 0;
    const double seconds = double(position) / GST_SECOND;
    for (int i = 0; i < markers.size(); ++i) {
        if (markers[i].seconds <= seconds + 1e-6) *marker = long(i + 1);
    }
    if (*marker == 0) *marker = 1;
    return S_OK;
}

HRESULT SplitterFilter::GetMarkerTime(long marker, double* seconds) {
    if (!seconds) return E_POINTER;
    const QList<Marker> markers = Markers();
    // Marker numbers are 1-based: 1 to count.
    if (marker < 1 || marker > markers.size()) return E_INVALIDARG;
    *seconds = markers[marker - 1].seconds;
    return S_OK;
}

HRESULT SplitterFilter::GetMarkerName(long marker, QString* name) {
    if (!name) return E_POINTER;
    const QList<Marker> markers = Markers();
    if (marker < 1 || marker > markers.size()) return E_INVALIDARG;
    *name = markers[marker - 1].name;
    return S_OK;
}

// Tries the splitter's own global tags first, then the graph's tags, whose reference is released.
// lock_ is released before the graph is asked.
QString SplitterFilter::TagText(const char* tag) const {
    QString text;
    {
        std::lock_guard guard(lock_);
        text = StringTag(globalTags_, tag);
    }
    FilterGraphManager* graph = Graph();
    if (text.isEmpty() && graph) {
        GstTagList* tags = graph->Tags();
        text = StringTag(tags, tag);
        if (tags) gst_tag_list_unref(tags);
    }
    return text;
}

HRESULT SplitterFilter::get_AuthorName(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_ARTIST);
    return S_OK;
}

HRESULT SplitterFilter::get_Title(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_TITLE);
    return S_OK;
}

HRESULT SplitterFilter::get_Rating(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_USER_RATING);
    return S_OK;
}

HRESULT SplitterFilter::get_Description(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_DESCRIPTION);
    // Falls back to the comment tag when there is no description.
    if (text->isEmpty()) *text = TagText(GST_TAG_COMMENT);
    return S_OK;
}

HRESULT SplitterFilter::get_Copyright(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_COPYRIGHT);
    return S_OK;
}

HRESULT SplitterFilter::get_BaseURL(QString* text) {
    if (!text) return E_POINTER;
    *text = TagText(GST_TAG_HOMEPAGE);
    // Falls back to the location tag when there is no homepage.
    if (text->isEmpty()) *text = TagText(GST_TAG_LOCATION);
    return S_OK;
}

// --- Factory filters ---

ElementFilterPtr CreateFactoryFilter(const QString& factoryName, const CLSID* clsid,
                                     const QString& description) {
    // A factory whose source pad template is SOMETIMES is taken to add pads at run time and is
    // wrapped as a SplitterFilter; any other becomes a plain ElementFilter. An empty description
    // takes the factory's long name, and a null clsid takes FactoryClsid's.
    if (!EnsureGStreamer()) return nullptr;
    GstElementFactory* factory = gst_element_factory_find(factoryName.toUtf8().constData());
    if (!factory) return nullptr;
    bool dynamic = false;
    for (const GList* item = gst_element_factory_get_static_pad_templates(factory); item;
         item = item->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(item->data);
        if (templ->direction == GST_PAD_SRC && templ->presence == GST_PAD_SOMETIMES) dynamic = true;
    }
    const char* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
    const QString name =
        description.isEmpty() ? QString::fromUtf8(longName ? longName : "") : description;
    GstElement* element = gst_element_factory_create(factory, nullptr);
    // The long name has already been copied into name, so the factory can be released here.
    gst_object_unref(factory);
    if (!element) return nullptr;
    const CLSID id = clsid ? *clsid : FactoryClsid(factoryName);
    if (dynamic) return std::make_shared<SplitterFilter>(element, id, name);
    return std::make_shared<ElementFilter>(element, id, name);
}

} // namespace platform::graph
