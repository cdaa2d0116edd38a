#pragma once
// Shared pieces of the graph tests: renderers of the tests' own (a clocked fake sink behind a caps
// filter, so that intelligent connect must decode to reach them), a notify window that collects
// graph events on the GUI thread, and small waits with limits.

#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/interfaces.h"
#include "platform/messages.h"
#include "platform/registry.h"

#include "testenv.h"
#include "testmedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <functional>

namespace graphtest {

using namespace platform::graph;

inline constexpr CLSID kTestAudioRenderer{
    0x9A1C0001, 0x5E3B, 0x4C7D, {0x8E, 0x21, 0x6F, 0x40, 0x11, 0x22, 0x33, 0x01}};
inline constexpr CLSID kTestVideoRenderer{
    0x9A1C0002, 0x5E3B, 0x4C7D, {0x8E, 0x21, 0x6F, 0x40, 0x11, 0x22, 0x33, 0x02}};

// A renderer taking decoded audio or video on the clock and discarding it.
inline ElementFilterPtr MakeTestRenderer(bool video) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* caps = gst_caps_new_empty_simple(video ? "video/x-raw" : "audio/x-raw");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(bin), filter, sink, nullptr);
    gst_element_link(filter, sink);
    GstPad* target = gst_element_get_static_pad(filter, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    return std::make_shared<ElementFilter>(bin, video ? kTestVideoRenderer : kTestAudioRenderer,
                                           video ? QStringLiteral("Test Video Renderer")
                                                 : QStringLiteral("Test Audio Renderer"));
}

inline std::shared_ptr<IGraphBuilder> NewGraph() {
    std::shared_ptr<IGraphBuilder> graph;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    return graph;
}

// A graph holding the tests' renderers, ready for Render and RenderFile.
inline std::shared_ptr<IGraphBuilder> NewGraphWithRenderers(bool audio = true, bool video = true) {
    auto graph = NewGraph();
    if (audio) {
        EXPECT_EQ(graph->AddFilter(MakeTestRenderer(false), QString()), S_OK);
    }
    if (video) {
        EXPECT_EQ(graph->AddFilter(MakeTestRenderer(true), QString()), S_OK);
    }
    return graph;
}

// Runs the event loop until done() or the limit (a failing test may wait; nothing asserts speed).
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

inline bool WaitForState(const std::shared_ptr<IGraphBuilder>& graph, FILTER_STATE wanted) {
    auto control = QueryInterface<IMediaControl>(graph);
    OAFilterState state = -1;
    return WaitUntil([&] { return control->GetState(50, &state) == S_OK && state == wanted; });
}

// The notify window: pulls the graph's events when the graph notify message arrives.
class EventWindow : public QObject, public platform::MessageTarget {
public:
    explicit EventWindow(std::shared_ptr<IMediaEventEx> events) : events_(std::move(events)) {}
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QObject::event(e); }

    QList<long> codes;           // the events pulled, in order
    QList<LONG_PTR> firstParams; // their first parameters
    int messages = 0;            // notify messages received
    bool offGuiThread = false;   // a message arrived on another thread
    bool wrongInstance = false;  // a message carried another instance value
    bool Has(long code) const { return codes.contains(code); }

protected:
    LRESULT WndProc(UINT msg, WPARAM, LPARAM lParam, bool& handled) override {
        if (msg != WM_GRAPHNOTIFY) return 0;
        handled = true;
        ++messages;
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offGuiThread = true;
        if (lParam != GRAPH_NOTIFY_INSTANCE) wrongInstance = true;
        long code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            codes.append(code);
            firstParams.append(p1);
            events_->FreeEventParams(code, p1, p2);
        }
        return 0;
    }

private:
    std::shared_ptr<IMediaEventEx> events_;
};

// The filter of the graph whose element comes from factory, or null.
inline ElementFilterPtr FilterOfFactory(const std::shared_ptr<IGraphBuilder>& graph,
                                        const QString& factory) {
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    for (const FilterPtr& filter : filters) {
        CLSID clsid;
        filter->GetClassID(&clsid);
        if (clsid == FactoryClsid(factory)) return std::dynamic_pointer_cast<ElementFilter>(filter);
    }
    return nullptr;
}

// The class ids of the graph's filters, sorted, to compare two graphs' make-up.
inline QList<QString> ClassIds(const std::shared_ptr<IGraphBuilder>& graph) {
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    QList<QString> ids;
    for (const FilterPtr& filter : filters) {
        CLSID clsid;
        filter->GetClassID(&clsid);
        ids.append(GuidToText(clsid));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline PinPtr PinOf(const FilterPtr& filter, const QString& name) {
    PinPtr pin;
    filter->FindPin(name, &pin);
    return pin;
}

inline bool IsFactoryInstalled(const char* name) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (factory) gst_object_unref(factory);
    return factory != nullptr;
}

} // namespace graphtest
