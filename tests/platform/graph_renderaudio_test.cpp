// The audio renderer: volume and balance reach the samples the sink gets, and the outputs the
// audio renderer category lists.

#include <gtest/gtest.h>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/graph/audiorenderer.h"
#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"

using namespace platform::graph;

namespace {

// The amplitude the source is asked for (volume=0.5); each expected peak is this level times the
// channel's gain.
constexpr double kToneLevel = 0.5;

// Written by the probe on the streaming thread and read by the test after playback; the mutex
// orders the two.
struct Peaks {
    std::mutex lock; // guards the values (written on the streaming thread)
    double left = 0.0;
    double right = 0.0;
    // Counts the probed buffers, so a test can tell that the probe ran at all.
    int buffers = 0;
};

// Plays a stereo float tone of kToneLevel through the renderer's bin in a plain pipeline and
// returns the peak of each channel the sink received. The tap is a probe on the sink's input.
bool PlayTone(ElementFilter& renderer, Peaks& peaks, QString* why) {
    EnsureGStreamer();
    GError* error = nullptr;
    // num-buffers=6 ends the stream after six buffers of 1024 frames so that the bus gets EOS; the
    // caps ask for interleaved 32-bit float stereo, which the probe reads as left/right float
    // pairs.
    GstElement* source = gst_parse_bin_from_description(
        "audiotestsrc num-buffers=6 samplesperbuffer=1024 freq=441 volume=0.5 ! capsfilter "
        "caps=\"audio/x-raw,format=F32LE,channels=2,rate=44100,layout=interleaved\"",
        TRUE, &error);
    if (!source) {
        *why = QString::fromUtf8(error->message);
        g_error_free(error);
        return false;
    }
    GstElement* pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, renderer.Element(), nullptr);
    gst_element_link(source, renderer.Element());

    // Finds the child named "sink" inside the renderer's bin; the lookup and the pad both return
    // new references, which are released once the probe is attached.
    GstElement* sink = gst_bin_get_by_name(GST_BIN(renderer.Element()), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    // Runs for each buffer that reaches the sink. It keeps the largest absolute sample of each
    // channel, stepping by two because left and right alternate, and drops an odd trailing sample.
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* result = static_cast<Peaks*>(data);
            GstMapInfo map;
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            // A buffer that cannot be mapped passes on without being counted.
            if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
            const auto* samples = reinterpret_cast<const float*>(map.data);
            const std::size_t count = map.size / sizeof(float);
            std::lock_guard guard(result->lock);
            for (std::size_t i = 0; i + 1 < count; i += 2) {
                result->left = std::max(result->left, double(std::fabs(samples[i])));
                result->right = std::max(result->right, double(std::fabs(samples[i + 1])));
            }
            ++result->buffers;
            gst_buffer_unmap(buffer, &map);
            return GST_PAD_PROBE_OK;
        },
        &peaks, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to 20 s for EOS or an error, whichever comes first; a timeout yields null, which is
    // reported as "no end".
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ended) *why = message ? QStringLiteral("error message") : QStringLiteral("no end");
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    // The pipeline goes to NULL before the last unref so its streaming threads stop first.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ended;
}

std::shared_ptr<ElementFilter> NewRenderer() {
    // The cast yields null when the created object is not an ElementFilter, which the test asserts
    // against.
    return std::dynamic_pointer_cast<ElementFilter>(CreateAudioRenderer(CLSID_DSoundRender));
}

// Volume and balance are in the units put_Volume and put_Balance take; the expected gains are
// linear factors on each channel's samples.
struct LevelCase {
    long volume;
    long balance;
    double left;  // expected gain of the left channel
    double right; // and of the right one
};

class GraphRenderAudioLevels : public ::testing::TestWithParam<LevelCase> {};

} // namespace

TEST_P(GraphRenderAudioLevels, VolumeAndBalanceScaleTheSamplesTheSinkGets) {
    const LevelCase c = GetParam();
    auto renderer = NewRenderer();
    ASSERT_TRUE(renderer);
    auto audio = QueryInterface<IBasicAudio>(renderer);
    ASSERT_TRUE(audio);
    // Both are set before playback, so the first buffer already carries the gain.
    ASSERT_EQ(audio->put_Volume(c.volume), S_OK);
    ASSERT_EQ(audio->put_Balance(c.balance), S_OK);

    Peaks peaks;
    QString why;
    ASSERT_TRUE(PlayTone(*renderer, peaks, &why)) << why.toStdString();
    std::lock_guard guard(peaks.lock);
    ASSERT_GT(peaks.buffers, 0);
    // A 441 Hz sine at 44.1 kHz hits its peak exactly every 100 samples.
    EXPECT_NEAR(peaks.left, kToneLevel * c.left, 1e-4) << "left";
    EXPECT_NEAR(peaks.right, kToneLevel * c.right, 1e-4) << "right";
}

// The gain is 10^(units/2000): volume -600 gives 10^-0.3 (about 0.501) on both channels and -2000
// gives 0.1. A positive balance lowers only the left channel and a negative one only the right, so
// balance 1000 gives left 10^-0.5 (about 0.316). Volume and balance add, so -600 with -1000 gives
// right 10^(-1600/2000) = 10^-0.8. The ±10000 extremes expect 1e-5, not zero.
INSTANTIATE_TEST_SUITE_P(
    GraphRender, GraphRenderAudioLevels,
    ::testing::Values(LevelCase{0, 0, 1.0, 1.0},
                      LevelCase{-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
                      LevelCase{-2000, 0, 0.1, 0.1}, LevelCase{0, 1000, std::pow(10.0, -0.5), 1.0},
                      LevelCase{0, -2000, 1.0, 0.1},
                      LevelCase{-600, -1000, std::pow(10.0, -0.3), std::pow(10.0, -0.8)},
                      LevelCase{0, 10000, 1e-5, 1.0}, LevelCase{-10000, 0, 1e-5, 1e-5}));

TEST(GraphRenderAudio, OutOfRangeVolumeAndBalanceAreRefusedAndKeepTheOldValue) {
    auto audio = QueryInterface<IBasicAudio>(CreateAudioRenderer(CLSID_DSoundRender));
    ASSERT_TRUE(audio);
    // In-range values are set first, so any refused call that changed them would show in the reads
    // below.
    ASSERT_EQ(audio->put_Volume(-602), S_OK);
    ASSERT_EQ(audio->put_Balance(348), S_OK);
    struct Case {
        const char* what;
        HRESULT got;
    };
    // Each case sits one unit past a limit: volume must stay within -10000 to 0 and balance within
    // -10000 to 10000.
    const Case cases[] = {
        {"volume above 0", audio->put_Volume(1)},
        {"volume below -10000", audio->put_Volume(-10001)},
        {"balance above 10000", audio->put_Balance(10001)},
        {"balance below -10000", audio->put_Balance(-10001)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, E_INVALIDARG) << c.what;
    long volume = 0, balance = 0;
    ASSERT_EQ(audio->get_Volume(&volume), S_OK);
    ASSERT_EQ(audio->get_Balance(&balance), S_OK);
    EXPECT_EQ(volume, -602);
    EXPECT_EQ(balance, 348);
    // A null output pointer is refused with E_POINTER.
    EXPECT_EQ(audio->get_Volume(nullptr), E_POINTER);
}

TEST(GraphRenderAudio, UnderTestsTheOnlyOutputIsTheClockedNullDefault) {
    // The classes are registered before the outputs are listed.
    RegisterAudioRendererClasses();
    const QList<AudioOutput> outputs = EnumerateAudioOutputs();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].name, QString::fromLatin1(kDefaultAudioOutputName));
    EXPECT_TRUE(outputs[0].isDefault);

    std::shared_ptr<IBaseFilter> filter;
    // The output's class id creates a DSound renderer filter, which also answers IBasicAudio.
    ASSERT_EQ(CoCreateInstance(outputs[0].clsid, &filter), S_OK);
    CLSID clsid;
    ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_DSoundRender);
    EXPECT_TRUE(QueryInterface<IBasicAudio>(filter));
    auto element = std::dynamic_pointer_cast<ElementFilter>(filter);
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->IsRenderer());
    GstElement* sink = gst_bin_get_by_name(GST_BIN(element->Element()), "sink");
    ASSERT_TRUE(sink);
    GstElementFactory* factory = gst_element_get_factory(sink);
    // Under tests the renderer's bin ends in a fakesink, and sync must be on so that it still
    // plays at clock pace.
    EXPECT_STREQ(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink");
    // Starts FALSE, so a read that wrote nothing would fail the check.
    gboolean sync = FALSE;
    g_object_get(sink, "sync", &sync, nullptr);
    EXPECT_TRUE(sync);
    gst_object_unref(sink);

    QList<PinPtr> pins;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    ASSERT_EQ(pins.size(), 1);
    // Starts as the opposite direction, so the check fails if QueryDirection writes nothing.
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    pins[0]->QueryDirection(&direction);
    EXPECT_EQ(direction, PINDIR_INPUT);
}
