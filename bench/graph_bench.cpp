// The filter graph manager beside a plain GStreamer pipeline doing the same work in the same run:
// the time from RenderFile to the first decoded audio buffer (FLAC, MP3), and the CPU time to play
// 60 s of FLAC to a clocked null sink.

#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/interfaces.h"

#include "testenv.h"
#include "testmedia.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <condition_variable>
#include <mutex>

using namespace platform::graph;

namespace {

// The values index files in Medium and serve as the benchmark arguments.
enum Kind { kFlac = 0, kMp3 = 1, kLongFlac = 2 };

const QString& Medium(int kind) {
    // One folder for all media, made on the first call. Each kind gets its own numbered subfolder;
    // kMp3, for example, goes to "1/".
    static const QString folder = testenv::NewFolder(QStringLiteral("graphbench"));
    static QString files[3];
    // Each file is generated once and reused by every later call: 2 s for FLAC and MP3, 60 s for
    // kLongFlac.
    if (files[kind].isEmpty()) {
        const QString sub = folder + QString::number(kind) + QLatin1Char('/');
        files[kind] = kind == kMp3        ? testmedia::MakeMp3(sub, 2.0)
                      : kind == kLongFlac ? testmedia::MakeFlac(sub, 60.0)
                                          : testmedia::MakeFlac(sub, 2.0);
    }
    return files[kind];
}

// Signals the first buffer that reaches a sink.
struct FirstBuffer {
    std::mutex lock; // guards seen
    std::condition_variable arrived;
    bool seen = false;

    void Wait() {
        std::unique_lock guard(lock);
        // Returns once seen is true or after 20 s, whichever comes first. The predicate also
        // covers a buffer that arrived before Wait began.
        arrived.wait_for(guard, std::chrono::seconds(20), [this] { return seen; });
    }
    // Runs on the sink's streaming thread for each buffer while handoffs are on. Setting seen
    // under the lock pairs with the wait above.
    static void OnHandoff(GstElement*, GstBuffer*, GstPad*, gpointer self) {
        auto* first = static_cast<FirstBuffer*>(self);
        std::lock_guard guard(first->lock);
        first->seen = true;
        first->arrived.notify_all();
    }
};

GstElement* ClockedSink(FirstBuffer* first) {
    GstElement* sink = gst_element_factory_make("fakesink", "sink");
    // sync=TRUE makes the sink wait on the pipeline clock, so playback runs at real-time pace and
    // not as fast as decoding allows.
    g_object_set(sink, "sync", TRUE, nullptr);
    // Handoff signals are turned on only when a FirstBuffer is given. That object is passed as the
    // callback's user data, so it must outlive the sink's streaming.
    if (first) {
        g_object_set(sink, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink, "handoff", G_CALLBACK(FirstBuffer::OnHandoff), first);
    }
    return sink;
}

// The audio renderer of the graph runs: decoded audio into the clocked null sink.
ElementFilterPtr Renderer(FirstBuffer* first) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    // Raw-audio caps only, so whatever the graph connects to this bin has to deliver decoded
    // audio.
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement* sink = ClockedSink(first);
    gst_bin_add_many(GST_BIN(bin), filter, sink, nullptr);
    gst_element_link(filter, sink);
    // The ghost pad exposes the capsfilter's sink pad as the bin's "sink". The reference from
    // gst_element_get_static_pad is released once the ghost pad exists.
    GstPad* target = gst_element_get_static_pad(filter, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    // A fixed class ID for this renderer filter, passed together with its display name.
    const CLSID clsid{0x9A1C0003, 0x5E3B, 0x4C7D, {0x8E, 0x21, 0x6F, 0x40, 0x11, 0x22, 0x33, 0x03}};
    return std::make_shared<ElementFilter>(bin, clsid, QStringLiteral("Bench Renderer"));
}

GstElement* PlainPipeline(const QString& file, FirstBuffer* first) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    g_object_set(source, "location", file.toUtf8().constData(), nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    GstElement* sink = ClockedSink(first);
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, sink, nullptr);
    gst_element_link(source, decoder);
    // decodebin creates its output pads only while running, so linking happens in pad-added. The
    // unary + turns the capture-less lambda into a plain function pointer for G_CALLBACK. Only the
    // first pad is linked; later pads find the sink already linked.
    g_signal_connect(decoder, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer s) {
                         GstPad* sinkPad = gst_element_get_static_pad(GST_ELEMENT(s), "sink");
                         if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
                         gst_object_unref(sinkPad);
                     }),
                     sink);
    return pipeline;
}

void GraphFirstAudioBuffer(benchmark::State& state) {
    const QString file = Medium(int(state.range(0)));
    for (auto _ : state) {
        FirstBuffer first;
        std::shared_ptr<IGraphBuilder> graph;
        // Timed span per iteration: graph creation, adding the renderer, RenderFile, Run, and the
        // wait for the first buffer. Stopping and releasing the graph are untimed.
        CoCreateInstance(CLSID_FilterGraph, &graph);
        graph->AddFilter(Renderer(&first), QString());
        if (FAILED(graph->RenderFile(file, QString()))) state.SkipWithError("RenderFile failed");
        auto control = QueryInterface<IMediaControl>(graph);
        control->Run();
        first.Wait();
        // first lives until the end of the iteration, which comes after the graph is stopped and
        // released.
        state.PauseTiming();
        control->Stop();
        graph.reset();
        state.ResumeTiming();
    }
}

void PipelineFirstAudioBuffer(benchmark::State& state) {
    const QString file = Medium(int(state.range(0)));
    for (auto _ : state) {
        FirstBuffer first;
        GstElement* pipeline = PlainPipeline(file, &first);
        // The same timed span as the graph version, but with the plain pipeline.
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        first.Wait();
        state.PauseTiming();
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        state.ResumeTiming();
    }
}

void GraphPlayLongFlac(benchmark::State& state) {
    const QString file = Medium(kLongFlac);
    for (auto _ : state) {
        std::shared_ptr<IGraphBuilder> graph;
        CoCreateInstance(CLSID_FilterGraph, &graph);
        graph->AddFilter(Renderer(nullptr), QString());
        graph->RenderFile(file, QString());
        QueryInterface<IMediaControl>(graph)->Run();
        long code = 0;
        // Waits up to 120 s for the graph to report the end of playback.
        QueryInterface<IMediaEventEx>(graph)->WaitForCompletion(120000, &code);
        if (code != EC_COMPLETE) state.SkipWithError("did not complete");
        QueryInterface<IMediaControl>(graph)->Stop();
    }
}

void PipelinePlayLongFlac(benchmark::State& state) {
    const QString file = Medium(kLongFlac);
    for (auto _ : state) {
        GstElement* pipeline = PlainPipeline(file, nullptr);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        // Returns null on the 120 s timeout. Anything other than EOS skips the benchmark.
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_EOS)
            state.SkipWithError("did not complete");
        if (message) gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

} // namespace

BENCHMARK(GraphFirstAudioBuffer)->Arg(kFlac)->Arg(kMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(PipelineFirstAudioBuffer)->Arg(kFlac)->Arg(kMp3)->Unit(benchmark::kMillisecond);
// One iteration each, since a run plays 60 s at clock pace. Process CPU time adds up all threads,
// including the ones that decode and stream.
BENCHMARK(GraphPlayLongFlac)->Iterations(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PipelinePlayLongFlac)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
