// The presenter: composing one 1080p video frame with three overlay layers (a half-transparent
// OSD bitmap, an opaque control bar bitmap, a black bar), beside the same work done by
// GStreamer's compositor in a plain pipeline. Both report the time per composed frame.

#include "platform/graph/guids.h"
#include "platform/graph/overlaypresenter.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>

#include <gst/gst.h>

using namespace platform::graph;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void BM_PresenterCompose1080pThreeLayers(benchmark::State& state) {
    TAllocator presenter(QSize(kWidth, kHeight));
    presenter.PlaceVideoQuad(0, 0, 0, kHeight, kWidth);
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    frame.fill(0xFF2060A0);
    QImage osd(600, 100, QImage::Format_ARGB32);
    osd.fill(0x80FFFFFF);
    QImage controlBar(kWidth, 80, QImage::Format_ARGB32);
    controlBar.fill(0xFF303030);
    presenter.SetLayerBitmap(osd, 5, 100, 50);
    presenter.SetLayerBitmap(controlBar, 7, 0, kHeight - 80);
    presenter.SetLayerRect(10, 0, 0, kWidth, 140, 0xFF000000);
    QImage scene;
    for (auto _ : state) {
        presenter.DrawScene(&frame, scene);
        benchmark::DoNotOptimize(scene.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresenterCompose1080pThreeLayers)->Unit(benchmark::kMillisecond);

// The same scene by GStreamer: compositor (BGRA out: it does not negotiate BGRx from BGRA inputs)
// with the video and three overlays of the same sizes,
// places and alpha, each input a frozen frame, into a fake sink without clock. The time runs from
// the prerolled pipeline to the end of stream, per composed frame.
void BM_GStreamerCompositor1080pThreeLayers(benchmark::State& state) {
    constexpr int kFrames = 60;
    if (!EnsureGStreamer()) {
        state.SkipWithError("no GStreamer");
        return;
    }
    auto input = [](const char* pad, const char* colour, int width, int height) {
        return QStringLiteral("videotestsrc num-buffers=1 pattern=solid-color foreground-color=%1 "
                              "! capsfilter caps=\"video/x-raw,format=BGRA,width=%2,height=%3,"
                              "framerate=25/1\" ! imagefreeze num-buffers=%4 ! c.%5 ")
            .arg(QLatin1String(colour))
            .arg(width)
            .arg(height)
            .arg(kFrames)
            .arg(QLatin1String(pad));
    };
    const QString description =
        QStringLiteral("compositor name=c background=black sink_1::xpos=100 sink_1::ypos=50 "
                       "sink_2::xpos=0 sink_2::ypos=%1 sink_3::xpos=0 sink_3::ypos=0 ! "
                       "capsfilter caps=\"video/x-raw,format=BGRA,width=%2,height=%3\" ! "
                       "fakesink sync=false ")
            .arg(kHeight - 80)
            .arg(kWidth)
            .arg(kHeight) +
        input("sink_0", "0xFF2060A0", kWidth, kHeight) + input("sink_1", "0x80FFFFFF", 600, 100) +
        input("sink_2", "0xFF303030", kWidth, 80) + input("sink_3", "0xFF000000", kWidth, 140);
    for (auto _ : state) {
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        if (!pipeline) {
            state.SkipWithError(error ? error->message : "no pipeline");
            if (error) g_error_free(error);
            return;
        }
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
        QElapsedTimer timer;
        timer.start();
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message) gst_message_unref(message);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        if (!ended) {
            state.SkipWithError("the pipeline did not end");
            return;
        }
        // The prerolled first frame was composed before the clock started.
        state.SetIterationTime(seconds / (kFrames - 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GStreamerCompositor1080pThreeLayers)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
