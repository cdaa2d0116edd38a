// The transform-filter base: the sample path into the derived Transform and out again (times,
// skipped samples, failures), type changes within a stream, inputs made on request, in real
// pipelines appsrc -> filter -> appsink.

#include "platform/graph/transformfilter.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace platform::graph;

namespace {

constexpr CLSID kTestTransform{
    0x9A1C00F1, 0x5E3B, 0x4C7D, {0x8E, 0x21, 0x6F, 0x40, 0x11, 0x22, 0x33, 0xF1}};
// Bounds every pull and every bus wait at ten seconds, so a filter that emits nothing fails the
// test instead of hanging it.
constexpr GstClockTime kWait = 10 * GST_SECOND;

// Passes 16-bit audio through, with a behaviour per test.
class TestTransform final : public TBCTransformFilter {
public:
    enum class Mode { Pass, SkipOdd, FailThird, ShiftOneUnit };

    // The caps string limits the filter to 16-bit little-endian interleaved audio at any rate and
    // channel count, which is what MonoCaps produces.
    explicit TestTransform(Mode mode)
        : TBCTransformFilter(kTestTransform, QStringLiteral("Test Transform"), "QovraTestTransform",
                             "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, "
                             "rate=(int)[ 1, MAX ], channels=(int)[ 1, MAX ]"),
          mode_(mode) {}

    // Input acceptance defers to CheckTransform, so any audio major type passes and every other
    // type gets VFW_E_INVALIDMEDIATYPE.
    HRESULT CheckInputType(const AM_MEDIA_TYPE& type) override { return CheckTransform(type); }
    HRESULT CheckTransform(const AM_MEDIA_TYPE& type) override {
        return type.majortype == MEDIATYPE_Audio ? S_OK : VFW_E_INVALIDMEDIATYPE;
    }
    // The 4096 bytes asked for here show up as out.GetSize() in rooms; a pushed buffer of 100
    // samples is 200 bytes, so the memcpy below fits.
    long DecideBufferSize() override { return 4096; }

    HRESULT Transform(TMediaSample& in, TMediaSample& out) override {
        std::lock_guard<std::mutex> lock(lock_);
        // n counts calls from zero, so SkipOdd returns S_FALSE on the second, fourth and sixth
        // samples, and FailThird fails on the third.
        const int n = calls++;
        AM_MEDIA_TYPE type;
        // Per the type-change test, a media type is reported with the first sample and again only
        // with the sample after a change, so typesSeen stays short.
        if (in.GetMediaType(&type) == S_OK) typesSeen.append(type);
        rooms.append(out.GetSize());
        std::memcpy(out.GetPointer(), in.GetPointer(), std::size_t(in.GetActualDataLength()));
        out.SetActualDataLength(in.GetActualDataLength());
        REFERENCE_TIME start = 0, stop = 0;
        if (in.GetTime(&start, &stop) == S_OK) {
            // Reference times are in 100 ns units, so adding one to start and stop moves the
            // output stamp by exactly 100 ns.
            if (mode_ == Mode::ShiftOneUnit) {
                ++start;
                ++stop;
            }
            out.SetTime(&start, &stop);
        }
        out.SetSyncPoint(true);
        if (mode_ == Mode::SkipOdd && n % 2 == 1) return S_FALSE;
        if (mode_ == Mode::FailThird && n == 2) return E_FAIL;
        return S_OK;
    }

    // Guards calls, typesSeen and rooms; every read from the test takes the lock too.
    std::mutex lock_; // the streaming thread writes, the test reads
    int calls = 0;
    QList<AM_MEDIA_TYPE> typesSeen;
    QList<long> rooms;

private:
    const Mode mode_;
};

GstCaps* MonoCaps(int rate) {
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                               G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, rate, "channels",
                               G_TYPE_INT, 1, nullptr);
}

class Pipeline {
public:
    explicit Pipeline(TestTransform::Mode mode) {
        filter = std::make_shared<TestTransform>(mode);
        pipeline = gst_pipeline_new(nullptr);
        source = gst_element_factory_make("appsrc", nullptr);
        GstCaps* caps = MonoCaps(44100);
        g_object_set(source, "format", GST_FORMAT_TIME, "caps", caps, nullptr);
        gst_caps_unref(caps);
        sink = gst_element_factory_make("appsink", nullptr);
        // With sync off, the appsink hands samples over as soon as they arrive, without waiting on
        // the clock.
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, filter->Element(), sink, nullptr);
        // The filter's first input pad is named sink_0, the same template that request pads use
        // later.
        EXPECT_TRUE(gst_element_link_pads(source, "src", filter->Element(), "sink_0"));
        EXPECT_TRUE(gst_element_link_pads(filter->Element(), "src", sink, "sink"));
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~Pipeline() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // Each buffer holds samples * 2 bytes of mono S16 data; its duration is scaled at 44100 Hz and
    // rounded down, so 100 samples last 2267573 ns.
    GstFlowReturn Push(GstClockTime pts, int samples = 100) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(samples) * 2, nullptr);
        gst_buffer_memset(buffer, 0, 0x22, gsize(samples) * 2);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(samples, GST_SECOND, 44100);
        return gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
    }
    // The next output buffer's time stamp and caps rate; false when none came within the limit.
    bool Pull(GstClockTime* pts, int* rate = nullptr) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait);
        if (!sample) return false;
        *pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
        if (rate) {
            // The rate comes from the first structure of the sample's caps, which shows the type
            // that travelled with that buffer.
            gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "rate",
                                  rate);
        }
        gst_sample_unref(sample);
        return true;
    }

    std::shared_ptr<TestTransform> filter;
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* sink = nullptr;
};

TEST(GraphTransformFilter, TimesPassExactlyAndAShiftMovesThem) {
    // Time stamps that are no whole number of 100 ns units pass untouched; a shift of one unit
    // moves them by exactly 100 ns.
    const struct {
        TestTransform::Mode mode;
        std::int64_t shiftNs;
    } cases[] = {{TestTransform::Mode::Pass, 0}, {TestTransform::Mode::ShiftOneUnit, 100}};
    for (const auto& c : cases) {
        Pipeline p(c.mode);
        // Adding 12345 ns makes the stamp 123.45 units of 100 ns, so an exact match shows the
        // filter keeps the part below one unit.
        const GstClockTime pts = GST_SECOND + 12345;
        ASSERT_EQ(p.Push(pts), GST_FLOW_OK);
        GstClockTime out = 0;
        ASSERT_TRUE(p.Pull(&out));
        EXPECT_EQ(std::int64_t(out), std::int64_t(pts) + c.shiftNs);
        std::lock_guard<std::mutex> lock(p.filter->lock_);
        EXPECT_EQ(p.filter->rooms.value(0), 4096); // the room the filter asked for
    }
}

TEST(GraphTransformFilter, SkippedSamplesAreDroppedAndTheStreamGoesOn) {
    Pipeline p(TestTransform::Mode::SkipOdd);
    // Buffers go in at 0, 10, 20, 30, 40 and 50 ms; with calls 1, 3 and 5 skipped, only 0, 20 and
    // 40 ms come out, in order.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(p.Push(GST_MSECOND * 10 * i), GST_FLOW_OK);
    for (int i = 0; i < 6; i += 2) {
        GstClockTime pts = 0;
        ASSERT_TRUE(p.Pull(&pts));
        EXPECT_EQ(pts, GST_MSECOND * 10 * i);
    }
}

TEST(GraphTransformFilter, AFailingTransformStopsTheStreamWithAnError) {
    Pipeline p(TestTransform::Mode::FailThird);
    for (int i = 0; i < 3; ++i) p.Push(GST_MSECOND * 10 * i);
    GstBus* bus = gst_element_get_bus(p.pipeline);
    // Waits for an error message on the bus and expects the filter element, not the source or the
    // sink, to have posted it.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, kWait, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(GST_MESSAGE_SRC(message), GST_OBJECT(p.filter->Element()));
    gst_message_unref(message);
    gst_object_unref(bus);
}

TEST(GraphTransformFilter, ATypeChangeInTheStreamComesWithTheNextSample) {
    Pipeline p(TestTransform::Mode::Pass);
    ASSERT_EQ(p.Push(0), GST_FLOW_OK);
    GstClockTime pts = 0;
    int rate = 0;
    ASSERT_TRUE(p.Pull(&pts, &rate));
    EXPECT_EQ(rate, 44100);
    GstCaps* caps = MonoCaps(48000);
    // New caps on the appsrc travel ahead of the next pushed buffer, so the sample at 10 ms is the
    // first to carry 48000.
    gst_app_src_set_caps(GST_APP_SRC(p.source), caps);
    gst_caps_unref(caps);
    ASSERT_EQ(p.Push(GST_MSECOND * 10), GST_FLOW_OK);
    ASSERT_EQ(p.Push(GST_MSECOND * 20), GST_FLOW_OK);
    ASSERT_TRUE(p.Pull(&pts, &rate));
    EXPECT_EQ(rate, 48000);
    // Pulling the third sample makes sure Transform has run for it as well, so the count below
    // shows that the unchanged type was not reported again.
    ASSERT_TRUE(p.Pull(&pts, &rate));
    std::lock_guard<std::mutex> lock(p.filter->lock_);
    ASSERT_EQ(p.filter->typesSeen.size(), 2); // the first type, then the change, nothing more
    WAVEFORMATEX wave;
    // The format block of the changed type is read as a WAVEFORMATEX to check that its sample rate
    // follows the new caps.
    std::memcpy(&wave, p.filter->typesSeen[1].format.constData(), sizeof(wave));
    EXPECT_EQ(wave.nSamplesPerSec, 48000u);
}

TEST(GraphTransformFilter, InputsComeOnRequestAndBecomePins) {
    auto filter = std::make_shared<TestTransform>(TestTransform::Mode::Pass);
    EXPECT_EQ(filter->InputCount(), 1);
    // Requesting a sink_%u pad adds a second input, which must appear both in InputCount and
    // InputPad and as a pin named Input 2.
    GstPad* pad = gst_element_request_pad_simple(filter->Element(), "sink_%u");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(filter->InputCount(), 2);
    EXPECT_EQ(filter->InputPad(1), pad);
    gst_object_unref(pad);
    QStringList names;
    for (const ElementPinPtr& pin : filter->Pins()) names.append(pin->Name());
    EXPECT_TRUE(names.contains(QStringLiteral("Input")));
    EXPECT_TRUE(names.contains(QStringLiteral("Input 2")));
    EXPECT_TRUE(names.contains(QStringLiteral("Output")));
}

} // namespace
