// Creating objects by class id: one table of the platform classes, the classes our own filters
// register, and the element factories by their name-based class ids.

#include "platform/graph/filtergraph.h"

#include "platform/graph/audiorenderer.h"
#include "platform/graph/filtergraphmanager.h"
#include "platform/graph/sourcefilter.h"
#include "platform/graph/videorenderer.h"

#include <QHash>

#include <gst/gst.h>

#include <mutex>

namespace platform::graph {

namespace {

// Selects how CreatePlatformClass builds the object of a table row; several class ids share one
// kind.
enum class Kind {
    Graph,
    SystemClock,
    FileSource,
    UrlSource,
    Element,
    AudioRenderer,
    VideoRenderer
};

// The platform classes that have a counterpart here; any other class id is "not registered".
struct PlatformClass {
    CLSID clsid;
    Kind kind;
    const char* factory; // the element of Kind::Element
    const char* name;    // the filter's description
};
// Searched in order by CoCreateInstance only after the registered classes; factory is read only
// for Kind::Element rows, and name becomes the filter's description there.
const PlatformClass kPlatformClasses[] = {
    {CLSID_FilterGraph, Kind::Graph, nullptr, "Filter Graph"},
    {CLSID_SystemClock, Kind::SystemClock, nullptr, "System Clock"},
    {CLSID_AsyncReader, Kind::FileSource, nullptr, "File Source (Async.)"},
    {CLSID_URLReader, Kind::UrlSource, nullptr, "File Source (URL)"},
    {CLSID_AviSplitter, Kind::Element, "avidemux", "AVI Splitter"},
    {CLSID_MPEG1Splitter, Kind::Element, "mpegpsdemux", "MPEG-I Stream Splitter"},
    {CLSID_WAVEParser, Kind::Element, "wavparse", "Wave Parser"},
    {CLSID_NullRenderer, Kind::Element, "fakesink", "Null Renderer"},
    {CLSID_DSoundRender, Kind::AudioRenderer, nullptr, "Default DirectSound Device"},
    {CLSID_AudioRender, Kind::AudioRenderer, nullptr, "Default WaveOut Device"},
    {CLSID_VideoRenderer, Kind::VideoRenderer, nullptr, "Video Renderer"},
    {CLSID_VideoMixingRenderer, Kind::VideoRenderer, nullptr, "Video Mixing Renderer 7"},
    {CLSID_VideoMixingRenderer9, Kind::VideoRenderer, nullptr, "Video Mixing Renderer 9"},
    {CLSID_EnhancedVideoRenderer, Kind::VideoRenderer, nullptr, "Enhanced Video Renderer"},
};

// Maps the three mixing and enhanced renderer ids to their kinds; CLSID_VideoRenderer and any
// other id fall through to VideoRendererKind::VideoRenderer.
VideoRendererKind VideoKindOf(const CLSID& clsid) {
    if (clsid == CLSID_VideoMixingRenderer) return VideoRendererKind::Vmr7;
    if (clsid == CLSID_VideoMixingRenderer9) return VideoRendererKind::Vmr9;
    if (clsid == CLSID_EnhancedVideoRenderer) return VideoRendererKind::Evr;
    return VideoRendererKind::VideoRenderer;
}

struct Registered {
    QString name;
    FilterCreator creator;
};

std::mutex registeredLock; // guards registeredClasses
// A function-local static, so the hash is built on first use; every access goes under
// registeredLock.
QHash<CLSID, Registered>& RegisteredClasses() {
    static QHash<CLSID, Registered> classes;
    return classes;
}

// Factory names by their class ids, made once (factories do not come and go in a process).
const QHash<CLSID, QString>& FactoriesByClsid() {
    // Built once, on the first call, under C++'s thread-safe static initialisation; if GStreamer
    // cannot start then, the empty map stays cached and later lookups of factory ids answer
    // REGDB_E_CLASSNOTREG.
    static const QHash<CLSID, QString> map = [] {
        QHash<CLSID, QString> result;
        if (!EnsureGStreamer()) return result;
        GList* list =
            gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_ANY, GST_RANK_NONE);
        for (GList* item = list; item; item = item->next) {
            const QString name =
                QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(item->data)));
            // Two factories whose names give the same class id leave only the later one in the
            // map, since insert replaces.
            result.insert(FactoryClsid(name), name);
        }
        gst_plugin_feature_list_free(list);
        return result;
    }();
    return map;
}

HRESULT CreatePlatformClass(const PlatformClass& row, std::shared_ptr<IUnknown>* object) {
    switch (row.kind) {
    case Kind::Graph:
        *object = std::make_shared<FilterGraphManager>();
        return S_OK;
    case Kind::SystemClock: {
        // gst_system_clock_obtain returns a new reference and GraphClock takes one of its own, so
        // the unref below balances the obtain.
        GstClock* clock = gst_system_clock_obtain();
        *object = std::make_shared<GraphClock>(clock);
        gst_object_unref(clock);
        return S_OK;
    }
    case Kind::FileSource:
        *object = std::make_shared<FileSourceFilter>(row.clsid);
        return S_OK;
    case Kind::UrlSource:
        if (!UrlSourceFilter::Available()) return REGDB_E_CLASSNOTREG; // no HTTP source element
        *object = std::make_shared<UrlSourceFilter>(row.clsid);
        return S_OK;
    // CreateFactoryFilter gets the row's class id and description, so the filter answers
    // GetClassID with the platform id rather than the factory's name-based one.
    case Kind::Element: {
        const ElementFilterPtr filter = CreateFactoryFilter(
            QString::fromUtf8(row.factory), &row.clsid, QString::fromUtf8(row.name));
        if (!filter) return REGDB_E_CLASSNOTREG; // the plugin is not installed
        // The null renderer takes its samples on the clock, as a renderer does.
        if (std::string_view(row.factory) == "fakesink")
            g_object_set(filter->Element(), "sync", TRUE, nullptr);
        *object = filter;
        return S_OK;
    }
    case Kind::AudioRenderer:
        *object = CreateAudioRenderer(row.clsid);
        return *object ? S_OK : E_FAIL;
    case Kind::VideoRenderer:
        *object = CreateVideoRenderer(VideoKindOf(row.clsid));
        return *object ? S_OK : E_FAIL;
    }
    // Reached only for a kind value outside the listed cases.
    return REGDB_E_CLASSNOTREG;
}

} // namespace

// Lookup order is registered classes, then the platform table, then element factories; registering
// a platform class id therefore overrides its table row. Example: CLSID_NullRenderer,
// unregistered, matches its table row and yields fakesink with sync set.
HRESULT CoCreateInstance(const CLSID& clsid, std::shared_ptr<IUnknown>* object) {
    if (!object) return E_POINTER;
    // Clearing first leaves the output null on every failing return.
    object->reset();
    if (!EnsureGStreamer()) return E_FAIL;
    FilterCreator creator;
    {
        std::lock_guard guard(registeredLock);
        const auto found = RegisteredClasses().constFind(clsid);
        if (found != RegisteredClasses().constEnd()) creator = found->creator;
    }
    if (creator) {
        *object = creator();
        return *object ? S_OK : E_FAIL;
    }
    for (const PlatformClass& row : kPlatformClasses) {
        if (row.clsid == clsid) return CreatePlatformClass(row, object);
    }
    const auto factory = FactoriesByClsid().constFind(clsid);
    if (factory == FactoriesByClsid().constEnd()) return REGDB_E_CLASSNOTREG;
    *object = CreateFactoryFilter(*factory);
    return *object ? S_OK : E_FAIL;
}

// A second registration of the same class id replaces the first, name and creator both.
void RegisterFilterClass(const CLSID& clsid, const QString& friendlyName, FilterCreator creator) {
    std::lock_guard guard(registeredLock);
    RegisteredClasses().insert(clsid, Registered{friendlyName, std::move(creator)});
}

} // namespace platform::graph
