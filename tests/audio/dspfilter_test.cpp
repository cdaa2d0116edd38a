// The audio DSP filter: accepted formats, the sample path with the PCM callback, buffer growth,
// the audio delay, the history and stream switching, in real GStreamer pipelines (appsrc -> the
// filter -> appsink) and through the graph layer with a generated two-track file.

#include "audio/QvDSPFilter.h"
#include "platform/graph/audiorenderer.h"
#include "platform/graph/filtergraph.h"

#include "testenv.h"
#include "testmedia.h"

#include <QThread>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

using namespace platform::graph;

namespace {

// The tests run the DSP filter in small GStreamer pipelines built by Chain, where one appsrc per
// input feeds the filter and an appsink collects what it lets out, with RecordingCallback
// installed as the PCM callback to record lengths, capacities and formats and, if asked, rewrite
// each buffer. The format tests call CheckInputType on a bare filter and compare the stream format
// it records. The sample-path tests push buffers and then pull the same number back, each wait
// limited by kWait. The switching tests call the filter's stream-select methods directly, and the
// graph test builds source, matroskademux and filter through the graph layer and measures the tone
// from the callback's samples.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
// Two channels of two bytes each: 4 bytes per frame.
constexpr int kFrameBytes = kChannels * 2; // stereo S16LE
// One pushed buffer is 441 x 4 = 1764 bytes.
constexpr int kFrames = 441;               // 10 ms buffers
// 4 x 352800 = 1,411,200 bytes, the capacity the callback is expected to be offered with each
// buffer; 352800 frames are eight seconds at 44100 Hz.
constexpr long kCapacity = long(kFrameBytes) * 352800;
constexpr GstClockTime kWait = 10 * GST_SECOND; // every wait has this limit

// The format block is a raw WAVEFORMATEX whose block alignment and byte rate are derived from the
// arguments: 2 channels of 16 bits give nBlockAlign 4, and at 44100 Hz nAvgBytesPerSec 176400.
AM_MEDIA_TYPE WaveType(WORD tag, WORD channels, DWORD rate, WORD bits,
                       const GUID& subtype = MEDIASUBTYPE_PCM) {
    AM_MEDIA_TYPE type;
    type.majortype = MEDIATYPE_Audio;
    type.subtype = subtype;
    type.formattype = FORMAT_WaveFormatEx;
    WAVEFORMATEX wave;
    wave.wFormatTag = tag;
    wave.nChannels = channels;
    wave.nSamplesPerSec = rate;
    wave.wBitsPerSample = bits;
    wave.nBlockAlign = WORD(channels * bits / 8);
    wave.nAvgBytesPerSec = rate * wave.nBlockAlign;
    // The format block holds a byte copy of the struct, so the type carries no pointer to the
    // local.
    type.format = QByteArray(reinterpret_cast<const char*>(&wave), int(sizeof(wave)));
    return type;
}

// A wave format extensible (0xFFFE) with the given sub-format.
AM_MEDIA_TYPE ExtensibleType(const GUID& subFormat, const GUID& subtype) {
    // The base type uses tag 0xFFFE, 2 channels, 48000 Hz and 32 bits, and the table expects
    // exactly those values back.
    AM_MEDIA_TYPE type = WaveType(0xFFFE, 2, 48000, 32, subtype);
    QByteArray block = type.format;
    // Offset 16 is the cbSize field of the 18-byte WAVEFORMATEX, and 22 is the length of the
    // extension appended below.
    block[16] = 22; // cbSize
    // Six zero bytes fill the two-byte valid-bits field and the four-byte channel mask, so the
    // 16-byte sub-format lands at offset 24 and the block ends at 18 + 22 = 40 bytes.
    block.append(QByteArray(2 + 4, '\0'));
    block.append(reinterpret_cast<const char*>(&subFormat), int(sizeof(subFormat)));
    type.format = block;
    return type;
}

// The owner's side: records what the filter hands over and optionally changes the buffer.
class RecordingCallback final : public IQvDSPFilterPCMCallBack {
public:
    // The length, capacity and format are recorded first, then the settings apply in order: negate
    // flips each 16-bit sample, grow fills grow bytes past the data with 0x11 and adds them to the
    // length, claim replaces the length, and shrink halves the original length, so the last
    // setting applied wins.
    HRESULT ProcessBuffer(BYTE* buffer, LONG length, LONG capacity, LONG* newLength,
                          const TDSPStreamFormatRecord* format) override {
        std::lock_guard<std::mutex> lock(lock_);
        lengths.push_back(length);
        capacities.push_back(capacity);
        lastFormat = *format;
        auto* samples = reinterpret_cast<std::int16_t*>(buffer);
        if (negate) {
            for (LONG i = 0; i < length / 2; ++i) samples[i] = std::int16_t(-samples[i]);
        }
        *newLength = length;
        if (grow > 0) {
            // The fill goes into the room between length and capacity, so a grow larger than
            // capacity minus length writes past what the filter offered.
            std::memset(buffer + length, 0x11, std::size_t(grow));
            *newLength = length + grow;
        }
        if (claim != 0) *newLength = claim;
        if (shrink) *newLength = length / 2;
        // The first channel's samples, for the frequency of the tone that passes.
        const int channels = int(std::max<DWORD>(format->Channels, 1));
        // The samples are read after any negation and only up to the original length; only 32-bit
        // float and 16-bit integer formats add samples, any other format adds none.
        if (format->Float && format->BitsPerSample == 32) {
            const auto* values = reinterpret_cast<const float*>(buffer);
            for (LONG i = 0; i < length / 4; i += channels) firstChannel.push_back(values[i]);
        } else if (format->BitsPerSample == 16) {
            for (LONG i = 0; i < length / 2; i += channels) firstChannel.push_back(samples[i]);
        }
        return S_OK;
    }
    // One entry is appended per report, so the vector's size counts the FormatChanged calls.
    HRESULT FormatChanged(const TDSPStreamFormatRecord* format) override {
        std::lock_guard<std::mutex> lock(lock_);
        formats.push_back(*format);
        return S_OK;
    }
    HRESULT Flush() override {
        std::lock_guard<std::mutex> lock(lock_);
        ++flushes;
        return S_OK;
    }

    // One entry per ProcessBuffer call, so this is the number of buffers the callback has seen.
    std::size_t BufferCount() {
        std::lock_guard<std::mutex> lock(lock_);
        return lengths.size();
    }
    // The first-channel samples kept since the last ForgetSamples.
    std::size_t FramesSeen() {
        std::lock_guard<std::mutex> lock(lock_);
        return firstChannel.size();
    }
    // The tone's frequency from the zero crossings of the first channel of the frames seen.
    double Frequency(int rate) {
        std::lock_guard<std::mutex> lock(lock_);
        int crossings = 0;
        for (std::size_t i = 1; i < firstChannel.size(); ++i)
            crossings += (firstChannel[i - 1] < 0) != (firstChannel[i] < 0) ? 1 : 0;
        return firstChannel.empty() ? 0 : crossings * double(rate) / (2.0 * firstChannel.size());
    }
    void ForgetSamples() {
        std::lock_guard<std::mutex> lock(lock_);
        firstChannel.clear();
    }

    // These settings are read on the streaming thread without the lock, so the tests set them
    // before installing the callback.
    bool negate = false;
    LONG grow = 0;
    LONG claim = 0;
    bool shrink = false;
    // The tests also read these vectors directly, without the lock, once the pulls they wait for
    // have returned.
    std::vector<LONG> lengths, capacities;
    std::vector<TDSPStreamFormatRecord> formats;
    // The format passed with the most recent ProcessBuffer call.
    TDSPStreamFormatRecord lastFormat;
    int flushes = 0;
    std::vector<float> firstChannel;

private:
    std::mutex lock_; // the streaming thread writes, the test reads
};

// appsrc (one per input) -> the filter -> appsink, stereo 16-bit at 44100 Hz.
class Chain {
public:
    // Switching is set before any sink pad is requested; the filter's src pad goes to an appsink,
    // and input i is an appsrc linked to the filter's pad "sink_i", each with the same fixed S16LE
    // stereo 44100 Hz caps.
    explicit Chain(int inputs, bool switching = false) {
        filter = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
        filter->SetStreamSwitching(switching ? 1 : 0);
        pipeline = gst_pipeline_new(nullptr);
        sink = gst_element_factory_make("appsink", nullptr);
        // With sync off, the appsink does not wait on the clock, so buffers reach Pull as soon as
        // they pass the filter.
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), filter->Element(), sink, nullptr);
        EXPECT_TRUE(gst_element_link_pads(filter->Element(), "src", sink, "sink"));
        GstCaps* caps = gst_caps_from_string(
            "audio/x-raw, format=S16LE, layout=interleaved, rate=44100, channels=2");
        for (int i = 0; i < inputs; ++i) {
            GstElement* source = gst_element_factory_make("appsrc", nullptr);
            // The time format makes the pushed PTS and durations plain nanoseconds.
            g_object_set(source, "format", GST_FORMAT_TIME, "caps", caps, nullptr);
            gst_bin_add(GST_BIN(pipeline), source);
            const std::string pad = "sink_" + std::to_string(i);
            EXPECT_TRUE(gst_element_link_pads(source, "src", filter->Element(), pad.c_str()));
            sources.push_back(source);
        }
        // The appsrcs keep their own reference to the caps set through the property, so this local
        // reference can go.
        gst_caps_unref(caps);
    }
    ~Chain() {
        // Going to NULL first stops the streaming threads before the pipeline and the elements it
        // holds are released.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

    void Play() { gst_element_set_state(pipeline, GST_STATE_PLAYING); }

    // Pushes a buffer of frames stereo frames, every sample value, starting at pts.
    void Push(int input, GstClockTime pts, std::int16_t value, int frames = kFrames) {
        std::vector<std::int16_t> samples(std::size_t(frames) * kChannels, value);
        PushSamples(input, pts, samples);
    }
    // The duration is frames x 1 s / 44100: 882 samples are 441 frames, which gives exactly
    // 10,000,000 ns. The appsrc takes the buffer, and a failing ASSERT returns from this function
    // only.
    void PushSamples(int input, GstClockTime pts, const std::vector<std::int16_t>& samples) {
        const gsize bytes = samples.size() * sizeof(std::int16_t);
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
        gst_buffer_fill(buffer, 0, samples.data(), bytes);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) =
            gst_util_uint64_scale(samples.size() / kChannels, GST_SECOND, kRate);
        ASSERT_EQ(gst_app_src_push_buffer(GST_APP_SRC(sources[std::size_t(input)]), buffer),
                  GST_FLOW_OK);
    }

    struct Output {
        bool ok = false;
        GstClockTime pts = GST_CLOCK_TIME_NONE, duration = GST_CLOCK_TIME_NONE;
        std::vector<std::int16_t> samples;
        QByteArray bytes;
    };
    // Waits up to kWait for a sample; on a timeout the Output comes back with ok false. The data
    // is kept both as raw bytes and as 16-bit samples; an odd last byte appears only in bytes.
    Output Pull() {
        Output out;
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kWait);
        if (!sample) return out;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        out.ok = true;
        out.pts = GST_BUFFER_PTS(buffer);
        out.duration = GST_BUFFER_DURATION(buffer);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        out.bytes = QByteArray(reinterpret_cast<const char*>(map.data), int(map.size));
        out.samples.resize(map.size / 2);
        std::memcpy(out.samples.data(), map.data, out.samples.size() * 2);
        gst_buffer_unmap(buffer, &map);
        gst_sample_unref(sample);
        return out;
    }

    std::shared_ptr<TQvDSPFilter> filter;
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    std::vector<GstElement*> sources;
};

GstClockTime Ms(std::int64_t ms) {
    return GstClockTime(ms) * GST_MSECOND;
}

// --- Formats -------------------------------------------------------------------------------

struct TypeCase {
    const char* name;
    AM_MEDIA_TYPE type;
    // The HRESULT CheckInputType must return for the type.
    HRESULT expected;
    TDSPStreamFormatRecord record; // the live format after an accepted type (size 0)
};

class DspFilterTypes : public ::testing::TestWithParam<TypeCase> {};

// For an accepted type, the value returned by GetStreamFormat and the record behind
// GetStreamFormatPointer must both equal the expected record.
TEST_P(DspFilterTypes, CheckInputTypeAcceptsAndRecords) {
    const TypeCase& c = GetParam();
    auto filter = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    EXPECT_EQ(filter->CheckInputType(c.type), c.expected);
    const TDSPStreamFormatRecord live = filter->GetStreamFormat();
    if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(live, c.record);
        const TDSPStreamFormatRecord* snapshot = nullptr;
        // The pointer is filled by the call and compared by what it points to.
        filter->GetStreamFormatPointer(&snapshot);
        EXPECT_EQ(*snapshot, c.record);
    } else {
        EXPECT_EQ(live, TDSPStreamFormatRecord{}); // a refused type records nothing
    }
}

AM_MEDIA_TYPE WithMajor(AM_MEDIA_TYPE type, const GUID& major) {
    type.majortype = major;
    return type;
}
AM_MEDIA_TYPE WithFormatType(AM_MEDIA_TYPE type, const GUID& formatType) {
    type.formattype = formatType;
    return type;
}
// Ten bytes are fewer than the 18 of a WAVEFORMATEX, so the block alignment, bits and cbSize
// fields are cut off.
AM_MEDIA_TYPE Truncated(AM_MEDIA_TYPE type) {
    type.format.truncate(10);
    return type;
}

const GUID kSpdifSubtype = FourCCGuid(0x92);
// The table's records read as size, rate, channels, bits and then three flags: the fifth is set by
// the float cases, the sixth by the SPDIF cases and the seventh by the DTS tag; T keeps the rows
// short.
constexpr DWORD T = DSPTrue;

// Accepted PCM widths are 8, 16, 24 and 32 bits, and a zero rate is recorded as 44100. Each case's
// name becomes the gtest suffix, so it must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, DspFilterTypes,
    ::testing::Values(
        TypeCase{"Pcm8", WaveType(1, 1, 8000, 8), S_OK, {0, 8000, 1, 8, 0, 0, 0}},
        TypeCase{"Pcm16", WaveType(1, 2, 44100, 16), S_OK, {0, 44100, 2, 16, 0, 0, 0}},
        TypeCase{"Pcm24", WaveType(1, 6, 48000, 24), S_OK, {0, 48000, 6, 24, 0, 0, 0}},
        TypeCase{"Pcm32", WaveType(1, 2, 96000, 32), S_OK, {0, 96000, 2, 32, 0, 0, 0}},
        TypeCase{"FloatSubtype",
                 WaveType(3, 2, 48000, 32, MEDIASUBTYPE_IEEE_FLOAT),
                 S_OK,
                 {0, 48000, 2, 32, T, 0, 0}},
        TypeCase{"FloatTagOnNullSubtype",
                 WaveType(3, 2, 48000, 32, GUID_NULL),
                 S_OK,
                 {0, 48000, 2, 32, T, 0, 0}},
        TypeCase{"ExtensibleFloatUnderPcmSubtype",
                 ExtensibleType(MEDIASUBTYPE_IEEE_FLOAT, MEDIASUBTYPE_PCM),
                 S_OK,
                 {0, 48000, 2, 32, T, 0, 0}},
        TypeCase{"ExtensiblePcm",
                 ExtensibleType(MEDIASUBTYPE_PCM, MEDIASUBTYPE_PCM),
                 S_OK,
                 {0, 48000, 2, 32, 0, 0, 0}},
        TypeCase{"RateZeroIs44100", WaveType(1, 2, 0, 16), S_OK, {0, 44100, 2, 16, 0, 0, 0}},
        TypeCase{"SpdifSubtype",
                 WaveType(1, 2, 48000, 16, kSpdifSubtype),
                 S_OK,
                 {0, 48000, 2, 16, 0, T, 0}},
        TypeCase{"SpdifTag2000",
                 WaveType(0x2000, 2, 48000, 16, GUID_NULL),
                 S_OK,
                 {0, 48000, 2, 16, 0, T, 0}},
        TypeCase{
            "DtsTag", WaveType(0x2001, 2, 48000, 16, GUID_NULL), S_OK, {0, 48000, 2, 16, 0, 0, T}},
        TypeCase{"Bits12", WaveType(1, 2, 44100, 12), VFW_E_TYPE_NOT_ACCEPTED, {}},
        TypeCase{"Bits20", WaveType(1, 2, 44100, 20), VFW_E_TYPE_NOT_ACCEPTED, {}},
        TypeCase{"BitsZero", WaveType(1, 2, 44100, 0), VFW_E_TYPE_NOT_ACCEPTED, {}},
        TypeCase{"NoChannels", WaveType(1, 0, 44100, 16), VFW_E_TYPE_NOT_ACCEPTED, {}},
        TypeCase{"VideoMajor",
                 WithMajor(WaveType(1, 2, 44100, 16), MEDIATYPE_Video),
                 VFW_E_INVALIDMEDIATYPE,
                 {}},
        TypeCase{
            "Mp3Subtype", WaveType(0x55, 2, 44100, 16, MEDIASUBTYPE_MP3), VFW_E_INVALIDSUBTYPE, {}},
        TypeCase{"NotWaveFormat",
                 WithFormatType(WaveType(1, 2, 44100, 16), FORMAT_VideoInfo),
                 VFW_E_TYPE_NOT_ACCEPTED,
                 {}},
        TypeCase{
            "ShortFormatBlock", Truncated(WaveType(1, 2, 44100, 16)), VFW_E_TYPE_NOT_ACCEPTED, {}}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// The same type twice gives one report, a change of channels gives a second, and a refused type
// gives none, which leaves two entries.
TEST(DspFilter, FormatChangedOnlyWhenTheRecordChanges) {
    auto filter = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    auto callback = std::make_shared<RecordingCallback>();
    filter->SetPCMCallback(callback);
    filter->CheckInputType(WaveType(1, 2, 44100, 16));
    filter->CheckInputType(WaveType(1, 2, 44100, 16));
    filter->CheckInputType(WaveType(1, 1, 44100, 16));
    filter->CheckInputType(WaveType(1, 1, 44100, 12)); // refused: no report
    ASSERT_EQ(callback->formats.size(), 2u);
    EXPECT_EQ(callback->formats[0].Channels, 2u);
    EXPECT_EQ(callback->formats[1].Channels, 1u);
}

// Instance numbers go up by one per live filter and down when a filter is destroyed, so the third
// filter gets the second one's number. SetDelayEnabled(5) reads back as DSPTrue, and the history
// length starts at 1000.
TEST(DspFilter, ControlValuesAndInstanceNumbers) {
    auto first = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    LONG value = 0;
    first->GetInstanceNumber(&value);
    const LONG base = value;
    {
        auto second = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
        second->GetInstanceNumber(&value);
        EXPECT_EQ(value, base + 1);
    }
    auto third = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    third->GetInstanceNumber(&value);
    EXPECT_EQ(value, base + 1); // the counter went down when the second filter went

    first->GetHistoryLength(&value);
    EXPECT_EQ(value, 1000);
    first->SetDelayEnabled(5);
    first->GetDelayEnabled(&value);
    EXPECT_EQ(DWORD(value), DSPTrue);
    first->SetDelay(-123);
    first->GetDelay(&value);
    EXPECT_EQ(value, -123);
}

// CD audio is 176400 bytes per second, so 705600 is four seconds; 65536 is 16384 frames of 4
// bytes, the size of the visual block read later.
TEST(DspFilter, HistorySizesOfCdAudio) {
    const auto sizes = TQvDSPFilter::HistorySizesFor({0, 44100, 2, 16, 0, 0, 0});
    EXPECT_EQ(sizes.capacity, 705600);
    EXPECT_EQ(sizes.spare, 262144);
    EXPECT_EQ(sizes.visualBlock, 65536);
}

// --- The sample path -----------------------------------------------------------------------

TEST(DspFilter, CallbackProcessesEveryBufferInPlace) {
    // Twenty 10 ms buffers with sample values 100 to 119 must come out negated, in order, with
    // their PTS unchanged and their size kept.
    Chain chain(1);
    auto callback = std::make_shared<RecordingCallback>();
    callback->negate = true;
    chain.filter->SetPCMCallback(callback);
    chain.Play();
    constexpr int kBuffers = 20;
    for (int i = 0; i < kBuffers; ++i) chain.Push(0, Ms(10 * i), std::int16_t(100 + i));
    for (int i = 0; i < kBuffers; ++i) {
        const Chain::Output out = chain.Pull();
        ASSERT_TRUE(out.ok) << "buffer " << i;
        EXPECT_EQ(out.pts, Ms(10 * i));
        ASSERT_EQ(out.samples.size(), std::size_t(kFrames * kChannels));
        EXPECT_EQ(out.samples.front(), -(100 + i));
        EXPECT_EQ(out.samples.back(), -(100 + i));
    }
    EXPECT_EQ(callback->BufferCount(), std::size_t(kBuffers));
    EXPECT_EQ(callback->lengths.front(), kFrames * kFrameBytes);
    EXPECT_EQ(callback->capacities.front(), kCapacity);
    // The callback gets the record as the type check left it; the live one follows each buffer.
    EXPECT_EQ(callback->lastFormat, (TDSPStreamFormatRecord{0, 44100, 2, 16, 0, 0, 0}));
    // After the buffers, the live record's size is the last buffer's byte count, 1764.
    EXPECT_EQ(chain.filter->GetStreamFormat().Size, DWORD(kFrames * kFrameBytes));
}

struct LengthCase {
    const char* name;
    LONG grow;
    LONG claim;
    bool shrink;
    // The byte count the output buffer must have after the callback has set its length.
    long expectedBytes;
};

class DspFilterLength : public ::testing::TestWithParam<LengthCase> {};

// The stop time follows the new length: start + length x 10^7 / channels / bytes / rate.
TEST_P(DspFilterLength, CallbackLengthSetsTheBufferAndItsStop) {
    const LengthCase& c = GetParam();
    Chain chain(1);
    auto callback = std::make_shared<RecordingCallback>();
    callback->grow = c.grow;
    callback->claim = c.claim;
    callback->shrink = c.shrink;
    chain.filter->SetPCMCallback(callback);
    chain.Play();
    chain.Push(0, Ms(1000), 7);
    const Chain::Output out = chain.Pull();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(long(out.bytes.size()), c.expectedBytes);
    EXPECT_EQ(out.pts, Ms(1000));
    const std::int64_t inBytes = kFrames * kFrameBytes;
    // An unchanged length keeps the pushed duration. Otherwise the duration is recomputed in 100
    // ns units: 3528 bytes give 3528 x 10^7 / 2 / 2 / 44100 = 200,000 units, 20 ms, and 882 bytes
    // give 50,000 units, 5 ms.
    if (c.expectedBytes == inBytes) {
        EXPECT_EQ(out.duration, gst_util_uint64_scale(kFrames, GST_SECOND, kRate)); // as copied
    } else {
        const std::int64_t units = std::int64_t(c.expectedBytes) * 10000000 / kChannels / 2 / kRate;
        EXPECT_EQ(out.duration, GstClockTime(units * 100));
    }
    if (c.grow > 0) {
        // The first byte past the original data is the callback's 0x11 fill, so the grown bytes
        // really reach the output.
        EXPECT_EQ(out.bytes.at(int(inBytes)), char(0x11));
    }
}

// A claim of kCapacity + 4 and a claim of -8 are both out of range, so the buffer keeps its 1764
// bytes; a grow of one full buffer fits inside the capacity and doubles the size.
INSTANTIATE_TEST_SUITE_P(
    Table, DspFilterLength,
    ::testing::Values(LengthCase{"Unchanged", 0, 0, false, kFrames* kFrameBytes},
                      LengthCase{"GrowsByAFullBuffer", kFrames* kFrameBytes, 0, false,
                                 2 * kFrames* kFrameBytes},
                      LengthCase{"Shrinks", 0, 0, true, kFrames* kFrameBytes / 2},
                      LengthCase{"ClaimBeyondCapacityIgnored", 0, LONG(kCapacity + 4), false,
                                 kFrames* kFrameBytes},
                      LengthCase{"NegativeClaimIgnored", 0, -8, false, kFrames* kFrameBytes}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

struct DelayCase {
    const char* name;
    LONG delayMs;
    bool enabled;
    // The expected PTS shift, delay in ms x 10,000.
    std::int64_t shiftUnits; // 100 ns
};

class DspFilterDelay : public ::testing::TestWithParam<DelayCase> {};

// The delay shifts the PTS by the delay when it is enabled, and the duration stays as pushed.
TEST_P(DspFilterDelay, DelayMovesStartAndStop) {
    const DelayCase& c = GetParam();
    Chain chain(1);
    chain.filter->SetDelay(c.delayMs);
    chain.filter->SetDelayEnabled(c.enabled ? 1 : 0);
    chain.Play();
    const GstClockTime start = 600 * GST_SECOND; // later than any negative delay tested
    chain.Push(0, start, 1);
    const Chain::Output out = chain.Pull();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(std::int64_t(out.pts), std::int64_t(start) + c.shiftUnits * 100);
    EXPECT_EQ(out.duration, gst_util_uint64_scale(kFrames, GST_SECOND, kRate));
}

// 300000 ms are 3,000,000,000 units and -250000 ms are -2,500,000,000, both beyond the range of a
// signed 32-bit value, so the shift must be computed wider; 600 s minus 250 s still leaves a
// positive PTS.
INSTANTIATE_TEST_SUITE_P(
    Table, DspFilterDelay,
    ::testing::Values(DelayCase{"Later300ms", 300, true, 3000000},
                      DelayCase{"Earlier500ms", -500, true, -5000000},
                      DelayCase{"DisabledKeepsTimes", 300, false, 0},
                      DelayCase{"BeyondThirtyTwoBits", 300000, true, 3000000000LL},
                      DelayCase{"EarlierBeyondThirtyTwoBits", -250000, true, -2500000000LL}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

// Buffers far larger than the history's spare room pass whole, and the history's writes stay
// inside its block (the address sanitizer build watches them).
TEST(DspFilter, LongBuffersPassAndStayInsideTheHistory) {
    Chain chain(1);
    chain.Play();
    // 196625 frames are 786,500 bytes: three times the 262,144-byte spare room of CD audio plus 68
    // bytes.
    constexpr int kLongFrames = 3 * 65536 + 17;
    constexpr int kBuffers = 8; // about 36 s: the ring wraps several times
    GstClockTime pts = 0;
    for (int i = 0; i < kBuffers; ++i) {
        chain.Push(0, pts, 1234, kLongFrames);
        // Each PTS follows the previous buffer's end, so the stream has no gaps.
        pts += gst_util_uint64_scale(kLongFrames, GST_SECOND, kRate);
    }
    for (int i = 0; i < kBuffers; ++i) {
        const Chain::Output out = chain.Pull();
        ASSERT_TRUE(out.ok) << "buffer " << i;
        EXPECT_EQ(out.samples.size(), std::size_t(kLongFrames) * kChannels);
    }
}

// After 36 s of audio (the four-second ring has wrapped many times), the visual tap gives the
// 16,384 frames that start at the stream time, in order, even across the ring's wrap point.
TEST(DspFilter, VisualTapGivesTheBlockPlayingNow) {
    Chain chain(1);
    // The stream time starts at 33 s: the pipeline runs on the system clock with a base time
    // chosen so.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(chain.pipeline), clock);
    // With the start time set to none, the pipeline does not pick its own base time when it goes
    // to PLAYING, so the base time set next stays in force.
    gst_element_set_start_time(chain.pipeline, GST_CLOCK_TIME_NONE);
    // The running time is the clock time minus the base time, so it starts at 33 s.
    gst_element_set_base_time(chain.pipeline, gst_clock_get_time(clock) - 33 * GST_SECOND);
    gst_object_unref(clock);
    chain.Play();
    constexpr int kBuffers = 3600; // 10 ms each, the value of every sample is the buffer's number
    for (int i = 0; i < kBuffers; ++i) chain.Push(0, Ms(10 * i), std::int16_t(i));
    for (int i = 0; i < kBuffers; ++i) ASSERT_TRUE(chain.Pull().ok) << "buffer " << i;
    // Waits until the change to PLAYING has completed, so the stream time has moved past 33 s.
    ASSERT_EQ(gst_element_get_state(chain.pipeline, nullptr, nullptr, kWait),
              GST_STATE_CHANGE_SUCCESS);

    const BYTE* block = nullptr;
    DWORD size = 0;
    const TDSPStreamFormatRecord* format = nullptr;
    ASSERT_EQ(chain.filter->GetVisualBuffer(&block, &size, &format), S_OK);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->SampleRate, 44100u);
    // 16384 frames x 4 bytes = 65536 bytes, the visualBlock size of CD audio.
    ASSERT_EQ(size, DWORD(16384 * kFrameBytes));
    const auto* samples = reinterpret_cast<const std::int16_t*>(block);
    // The stream time is 33 s plus the moments this test took: buffer 3300 or a little later.
    EXPECT_GE(samples[0], 3300);
    // The upper bound leaves 2.6 s (260 buffers) for the time the test takes before it reads.
    EXPECT_LT(samples[0], 3560);
    // Each buffer holds 882 samples of its own number, so within the block every sample equals its
    // predecessor or is one more; data out of order at the ring's wrap point would break this.
    for (DWORD i = 1; i < size / 2; ++i) {
        ASSERT_GE(samples[i], samples[i - 1]) << "sample " << i;
        ASSERT_LE(samples[i], samples[i - 1] + 1) << "sample " << i;
    }
}

// --- Stream switching ----------------------------------------------------------------------

TEST(DspFilter, SwitchingKeepsASpareInputAndListsTheStreams) {
    Chain chain(2, /*switching=*/true);
    TQvDSPFilter& filter = *chain.filter;
    EXPECT_EQ(filter.InputCount(), 3); // two linked, one free
    DWORD count = 0;
    // The spare input is not counted.
    filter.Count(&count);
    EXPECT_EQ(count, 2u);
    QString name;
    // These start values must all be overwritten by Info.
    DWORD flags = 99, group = 0;
    LCID lcid = 7;
    AM_MEDIA_TYPE type;
    type.majortype = MEDIATYPE_Video;
    // Index 2 is the spare input: Info answers for it although Count reports only two streams, and
    // its type is reset.
    EXPECT_EQ(filter.Info(2, &type, &flags, &lcid, &group, &name), S_OK);
    EXPECT_EQ(name, QStringLiteral("Audio Track 3"));
    EXPECT_EQ(type.majortype, GUID_NULL); // the free input has no type
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(lcid, 0u);
    EXPECT_EQ(group, 1u);
    // Null pointers are accepted for the outputs a caller does not want; input 0 is the selected
    // one.
    EXPECT_EQ(filter.Info(0, nullptr, &flags, nullptr, nullptr, &name), S_OK);
    EXPECT_EQ(flags, AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE);
    EXPECT_EQ(name, QStringLiteral("Audio Track 1"));
    // Index 3 lies beyond the three inputs.
    EXPECT_EQ(filter.Info(3, nullptr, nullptr, nullptr, nullptr, nullptr), S_FALSE);

    // Flags 0 and ENABLEALL give E_NOTIMPL, while ENABLE on the selected input or on an
    // unconnected one gives S_FALSE.
    EXPECT_EQ(filter.Enable(1, 0), E_NOTIMPL);
    EXPECT_EQ(filter.Enable(1, AMSTREAMSELECTENABLE_ENABLEALL), E_NOTIMPL);
    EXPECT_EQ(filter.Enable(0, AMSTREAMSELECTENABLE_ENABLE), S_FALSE); // already selected
    EXPECT_EQ(filter.Enable(2, AMSTREAMSELECTENABLE_ENABLE), S_FALSE); // not connected

    // With switching off, no streams are listed, and Info and Enable answer S_FALSE.
    filter.SetStreamSwitching(0);
    filter.Count(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(filter.Info(0, nullptr, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(filter.Enable(1, AMSTREAMSELECTENABLE_ENABLE), S_FALSE);
}

// With the hiding setting, one stream gives a count of 0 and no stream choice; without it the
// count is 1.
TEST(DspFilter, HideSingleStreamOffersNoChoiceForOneStream) {
    Chain chain(1, /*switching=*/true);
    chain.filter->SetHideSingleStream(1);
    DWORD count = 5;
    chain.filter->Count(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(chain.filter->OffersStreamSelect());
    chain.filter->SetHideSingleStream(0);
    chain.filter->Count(&count);
    EXPECT_EQ(count, 1u);
}

TEST(DspFilter, WithoutSwitchingNoSpareInputIsAdded) {
    Chain chain(1, /*switching=*/false);
    EXPECT_EQ(chain.filter->InputCount(), 1);
}

TEST(DspFilter, EnableChangesWhichInputReachesTheOutput) {
    Chain chain(2, /*switching=*/true);
    auto callback = std::make_shared<RecordingCallback>();
    chain.filter->SetPCMCallback(callback);
    chain.Play();
    chain.Push(1, Ms(0), 2000); // the unselected input's buffers are dropped
    chain.Push(0, Ms(0), 1000);
    Chain::Output out = chain.Pull();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.samples.front(), 1000);

    // Enable gives input 1 the enabled and exclusive flags and clears them on input 0.
    EXPECT_EQ(chain.filter->Enable(1, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    DWORD flags = 0;
    chain.filter->Info(1, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE);
    chain.filter->Info(0, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, 0u);
    // Now input 0's buffer is dropped and input 1's buffer comes out with its PTS.
    chain.Push(0, Ms(10), 1000);
    chain.Push(1, Ms(10), 2000);
    out = chain.Pull();
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.samples.front(), 2000);
    EXPECT_EQ(out.pts, Ms(10));
    EXPECT_EQ(callback->BufferCount(), 2u); // the callback saw only delivered buffers
}

TEST(DspFilter, TwoDspFiltersAreNeverChained) {
    auto first = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    auto second = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    EXPECT_FALSE(gst_element_link_pads(first->Element(), "src", second->Element(), "sink_0"));
}

// The setting on the second filter makes it refuse the link, while the first filter accepts the
// same source.
TEST(DspFilter, FirstInstanceOnlyRefusesConnectionsOfASecondFilter) {
    auto first = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    auto second = TQvDSPFilter::Create(TQvDSPFilter::FriendlyName());
    second->SetFirstInstanceOnly(1);
    GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
    // The source is in no bin, so its floating reference is taken here and dropped at the end.
    gst_object_ref_sink(source);
    EXPECT_FALSE(gst_element_link_pads(source, "src", second->Element(), "sink_0"));
    EXPECT_TRUE(gst_element_link_pads(source, "src", first->Element(), "sink_0"));
    gst_element_unlink(source, first->Element());
    gst_object_unref(source);
}

// --- Through the graph layer ---------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& done, int limitMs = 20000) {
    for (int waited = 0; !done(); waited += 5) {
        if (waited > limitMs) return false;
        QThread::msleep(5);
    }
    return true;
}

// Returns the first pin, in EnumPins order, that has the wanted direction and no peer; nullptr
// when there is none.
PinPtr FreePin(const std::shared_ptr<IBaseFilter>& filter, PIN_DIRECTION wanted) {
    QList<PinPtr> pins;
    filter->EnumPins(&pins);
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        PinPtr peer;
        pin->QueryDirection(&direction);
        if (direction == wanted && pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) return pin;
    }
    return nullptr;
}

// Every output pin of the filter, connected or not, in EnumPins order.
QList<PinPtr> OutputPins(const std::shared_ptr<IBaseFilter>& filter) {
    QList<PinPtr> pins, outputs;
    filter->EnumPins(&pins);
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        pin->QueryDirection(&direction);
        if (direction == PINDIR_OUTPUT) outputs.append(pin);
    }
    return outputs;
}

// A generated file with two audio tracks (440 Hz, 880 Hz) plays through the graph layer with the
// DSP filter: each track, decoded, reaches an input of the filter (a plain demuxer gives one pin
// per track), the first track plays, and selecting the second through IAMStreamSelect makes the
// 880 Hz tone reach the renderer.
TEST(DspFilterGraph, SelectingTheSecondTrackChangesWhatPlays) {
    const QString file = testmedia::MakeMkvTwoAudio(testenv::NewFolder(), 6.0);
    ASSERT_FALSE(file.isEmpty());
    RegisterQvDSPFilter();
    RegisterAudioRendererClasses(); // the default output: a fake sink on the clock here
    std::shared_ptr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    std::shared_ptr<IBaseFilter> dsp;
    ASSERT_EQ(CoCreateInstance(CLSID_QvDSPFilter, &dsp), S_OK);
    auto control = QueryInterface<IQvDSPFilterControl>(dsp);
    ASSERT_TRUE(control);
    // The settings are made before the filter joins the graph and before any pin connects.
    control->SetStreamSwitching(1);
    control->SetHideSingleStream(0);
    control->SetReconnectOutput(1);
    control->SetStopUnselectedSource(1);
    auto callback = std::make_shared<RecordingCallback>();
    control->SetPCMCallback(callback);
    ASSERT_EQ(graph->AddFilter(dsp, TQvDSPFilter::FriendlyName()), S_OK);

    FilterPtr source;
    ASSERT_EQ(graph->AddSourceFilter(file, QString(), &source), S_OK);
    const std::shared_ptr<IBaseFilter> demuxer = std::make_shared<ElementFilter>(
        gst_element_factory_make("matroskademux", nullptr), FactoryClsid("matroskademux"),
        QStringLiteral("Matroska Demuxer"));
    ASSERT_EQ(graph->AddFilter(demuxer, QString()), S_OK);
    // Linking the source to the demuxer is what exposes the demuxer's track pins, two of them
    // here.
    ASSERT_EQ(graph->ConnectDirect(FreePin(source, PINDIR_OUTPUT), FreePin(demuxer, PINDIR_INPUT),
                                   nullptr),
              S_OK);
    const QList<PinPtr> tracks = OutputPins(demuxer);
    ASSERT_EQ(tracks.size(), 2);
    // Each track takes the filter's next free input, and the spare input that switching keeps
    // means a free one is always found.
    for (const PinPtr& track : tracks) {
        const PinPtr input = FreePin(dsp, PINDIR_INPUT);
        ASSERT_TRUE(input);
        ASSERT_TRUE(SUCCEEDED(graph->Connect(track, input))); // through a decoder
    }
    // Rendering the filter's output adds the registered audio renderer behind it.
    ASSERT_TRUE(SUCCEEDED(graph->Render(FreePin(dsp, PINDIR_OUTPUT))));

    auto select = QueryInterface<IAMStreamSelect>(dsp);
    ASSERT_TRUE(select);
    DWORD count = 0;
    select->Count(&count);
    ASSERT_EQ(count, 2u);

    auto media = QueryInterface<IMediaControl>(graph);
    ASSERT_EQ(SUCCEEDED(media->Run()), true);
    constexpr std::size_t kEnough = 44100 / 2; // half a second of the tone
    // Waits up to 20 s for half a second of the first track to pass the callback.
    ASSERT_TRUE(WaitUntil([&] { return callback->FramesSeen() >= kEnough; }));
    // 30 Hz either way allows for the zero-crossing estimate over the samples seen.
    EXPECT_NEAR(callback->Frequency(44100), 440.0, 30.0);

    EXPECT_EQ(select->Enable(1, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    // Clearing after the switch drops the 440 Hz samples already gathered, so the next measurement
    // counts only samples that arrive after the selection.
    callback->ForgetSamples();
    ASSERT_TRUE(WaitUntil([&] { return callback->FramesSeen() >= kEnough; }));
    EXPECT_NEAR(callback->Frequency(44100), 880.0, 30.0);
    DWORD flags = 0;
    select->Info(1, nullptr, &flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(flags, AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE);
    media->Stop();
}

} // namespace
