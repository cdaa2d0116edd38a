// Throughput of the audio DSP components, each beside its reference in the same run: the FFT
// equalizer against GStreamer's 10-band equalizer on the same 60 s of 48 kHz stereo float, the
// amplifier and the 24-bit sample conversions against memcpy of the same buffer, and the FFT
// kernel sets against each other.

#include "audio/dspAmplify.h"
#include "audio/dspEqualizer.h"
#include "audio/dspFastFourier.h"
#include "audio/dspUtils.h"

#include <benchmark/benchmark.h>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int Channels = 2;
// 2,880,000 frames; the 4096-frame buffers split this into 703 full buffers and a last one of 512
// frames.
constexpr int Frames = 60 * Rate;
constexpr int BufferFrames = 4096; // one buffer of the DSP chain
// Band gains in dB, none of them 0 (GStreamer's equalizer passes through when all are 0).
constexpr double BandDb[10] = {6, 4, 2, -2, -4, -6, 3, -3, 5, -5};
// Centre frequencies of the ten bands.
constexpr double BandHz[10] = {29, 59, 119, 237, 474, 947, 1889, 3770, 7523, 15011};

// 60 s of stereo float: two tones and noise.
const std::vector<float>& Samples() {
    // Built once on the first call and shared by both equalizer benchmarks. The fixed seed gives
    // the same samples in every run.
    static const std::vector<float> samples = [] {
        std::vector<float> s(std::size_t(Frames) * Channels);
        std::mt19937 rng(48);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (int i = 0; i < Frames; ++i) {
            const double t = double(i) / Rate;
            // Even indices hold the left channel and odd indices the right. Each sample stays
            // below 0.35 in magnitude: a 0.3 tone plus at most 0.05 of noise.
            s[2 * i] = float(0.3 * std::sin(2 * M_PI * 440 * t)) + noise(rng);
            s[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * 3000 * t)) + noise(rng);
        }
        return s;
    }();
    return samples;
}

void SetAudioCounters(benchmark::State& state) {
    // Items per iteration are frames. Bytes are frames × 2 channels × 4-byte floats.
    state.SetItemsProcessed(state.iterations() * std::int64_t(Frames));
    state.SetBytesProcessed(state.iterations() * std::int64_t(Frames) * Channels * 4);
    // realtime_x is a rate: seconds of audio handled per second of run time. Each iteration covers
    // 60 s of audio, so a value of 120 means those 60 s took 0.5 s.
    state.counters["realtime_x"] =
        benchmark::Counter(double(state.iterations()) * 60.0, benchmark::Counter::kIsRate);
}

void BM_Equalizer_Fft2048_60s(benchmark::State& state) {
    TQvEqualizer eq;
    eq.SetFFTSize(TQvFFTSize::fts2048);
    eq.SetEnabled(true);
    // The window's ten bands spread over the bins of N = 2048 at 48 kHz, each at its dB value.
    for (int b = 0; b < 1024; ++b) {
        // The frequency of bin b at N = 2048; bin 1 is 23.4375 Hz.
        const double hz = b * double(Rate) / 2048;
        // A band's edges are the geometric means of neighbouring centres. Bin 1 (23.4 Hz) is below
        // sqrt(29×59) ≈ 41.4 and gets band 0, and bin 2 (46.9 Hz) moves to band 1. Anything above
        // sqrt(7523×15011) ≈ 10627 Hz stays in band 9 because the loop stops there.
        int band = 0;
        while (band < 9 && hz > std::sqrt(BandHz[band] * BandHz[band + 1])) ++band;
        // The gain is given in five steps per dB, so 6 dB becomes 30 and -5 dB becomes -25. Only
        // bins 0 to 1023 are set.
        eq.SetBandGain(0, std::uint16_t(b), std::int8_t(std::lround(BandDb[band] * 5)));
    }
    // The equalizer processes the samples in place, so each iteration starts from a fresh copy of
    // the input.
    std::vector<float> work(Samples().size());
    for (auto _ : state) {
        // Restoring the input is kept out of the measured time.
        state.PauseTiming();
        std::memcpy(work.data(), Samples().data(), work.size() * 4);
        state.ResumeTiming();
        for (int f = 0; f < Frames; f += BufferFrames) {
            // Every buffer is full except the last, which holds 512 frames.
            const int count = std::min(BufferFrames, Frames - f);
            // The length is in bytes (frames × channels × 4), followed by the 32-bit sample width,
            // the channel count and the float flag.
            eq.Process(work.data() + std::size_t(f) * Channels, count * Channels * 4, 32, Channels,
                       true);
        }
        benchmark::DoNotOptimize(work.data());
    }
    SetAudioCounters(state);
}
BENCHMARK(BM_Equalizer_Fft2048_60s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GStreamerEqualizer10Bands_60s(benchmark::State& state) {
    gst_init(nullptr, nullptr);
    std::vector<float> work(Samples().size());
    for (auto _ : state) {
        // Timing stays paused through the copy and the whole pipeline setup. It resumes only after
        // the pipeline is set to playing.
        state.PauseTiming();
        std::memcpy(work.data(), Samples().data(), work.size() * 4);
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(
            "appsrc name=src format=time ! equalizer-10bands name=eq ! fakesink sync=false",
            &error);
        // If parsing fails, the GError's message (when there is one) becomes the skip reason, and
        // the error is freed.
        if (!pipeline) {
            state.SkipWithError(error ? error->message : "no pipeline");
            if (error) g_error_free(error);
            return;
        }
        // Both lookups return new references, which the teardown below releases.
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
        GstElement* eq = gst_bin_get_by_name(GST_BIN(pipeline), "eq");
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "rate",
                                            G_TYPE_INT, Rate, "channels", G_TYPE_INT, Channels,
                                            "layout", G_TYPE_STRING, "interleaved", nullptr);
        // The caps declare interleaved 32-bit little-endian float at 48 kHz stereo, matching work.
        // max-bytes 0 lets appsrc queue without a size limit, so all 60 s can be pushed up front.
        g_object_set(src, "caps", caps, "max-bytes", guint64(0), nullptr);
        gst_caps_unref(caps);
        for (int b = 0; b < 10; ++b) {
            const std::string name = "band" + std::to_string(b);
            // Each bandN property takes a double in dB, taken from BandDb.
            g_object_set(eq, name.c_str(), BandDb[b], nullptr);
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        state.ResumeTiming();
        for (int f = 0; f < Frames; f += BufferFrames) {
            const int count = std::min(BufferFrames, Frames - f);
            const gsize bytes = gsize(count) * Channels * 4;
            // Each buffer wraps a slice of work without copying and without a free callback. work
            // must therefore stay valid until the pipeline is torn down, which happens before the
            // next iteration copies into it.
            GstBuffer* buffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0),
                                                            work.data() + std::size_t(f) * Channels,
                                                            bytes, 0, bytes, nullptr, nullptr);
            // Timestamps come from the frame index. Frame 4096 is at 4096 × 1 s / 48000 ≈ 85.33
            // ms, and a full buffer lasts the same 85.33 ms.
            GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(f, GST_SECOND, Rate);
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(count, GST_SECOND, Rate);
            gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        }
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        GstBus* bus = gst_element_get_bus(pipeline);
        // Blocks with no timeout until end of stream or an error reaches the bus. This wait is
        // timed, so the result covers all 60 s passing through the equalizer.
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool failed = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        gst_message_unref(message);
        gst_object_unref(bus);
        // State change and unrefs are untimed, like the setup.
        state.PauseTiming();
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(eq);
        gst_object_unref(src);
        gst_object_unref(pipeline);
        state.ResumeTiming();
        // A failure is reported only after the pipeline and its references are released.
        if (failed) {
            state.SkipWithError("pipeline error");
            return;
        }
    }
    SetAudioCounters(state);
}
BENCHMARK(BM_GStreamerEqualizer10Bands_60s)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Amplifier and sample conversions against memcpy, on 16 MB ----

constexpr std::size_t BlockBytes = 16 * 1024 * 1024;

std::vector<std::uint8_t> RandomBlock() {
    std::vector<std::uint8_t> b(BlockBytes);
    std::mt19937 rng(16);
    // Seed 16 is fixed, so every call returns the same bytes and each benchmark starts from
    // identical data.
    for (auto& v : b) v = std::uint8_t(rng());
    return b;
}

void BM_Memcpy16MB(benchmark::State& state) {
    const std::vector<std::uint8_t> src = RandomBlock();
    std::vector<std::uint8_t> dst(BlockBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), BlockBytes);
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat memory as read and written, so the copy is not removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(BlockBytes));
}
BENCHMARK(BM_Memcpy16MB);

// Arguments: bits, float flag.
void BM_Amplify16MB(benchmark::State& state) {
    const int bits = int(state.range(0));
    const bool isFloat = state.range(1) != 0;
    std::vector<std::uint8_t> block = RandomBlock();
    if (isFloat) {
        // Random bytes read as floats can be NaN or infinite. The ramp instead gives finite values
        // from -0.5 to 0.499, repeating every 1000 samples.
        auto* f = reinterpret_cast<float*>(block.data());
        for (std::size_t i = 0; i < BlockBytes / 4; ++i) f[i] = float(i % 1000) / 1000.0f - 0.5f;
    }
    TQvAmplify amp;
    amp.SetEnabled(true);
    // Alternating gains keep the float samples from growing over the iterations.
    std::int32_t gains[2] = {15000, 6667};
    int flip = 0;
    for (auto _ : state) {
        // flip is toggled before indexing, so the first iteration uses 6667 and the next one
        // 15000.
        amp.SetGain(0, gains[flip ^= 1]);
        // The length is cut to a multiple of 24 bytes, the least size that holds whole stereo
        // frames at 1, 2, 3 and 4 bytes per sample. 16,777,216 becomes 16,777,200.
        amp.Process(block.data(), std::int32_t(BlockBytes - BlockBytes % 24), std::uint8_t(bits), 2,
                    isFloat);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(BlockBytes));
}
BENCHMARK(BM_Amplify16MB)
    ->ArgNames({"bits", "float"})
    ->Args({8, 0})
    ->Args({16, 0})
    ->Args({24, 0})
    ->Args({32, 0})
    ->Args({32, 1});

void BM_AmplifyFloatScalarReference16MB(benchmark::State& state) {
    // 4,194,304 floats at 0.25. Factors 1.5 and 0.6667 alternate, so the values stay near 0.25
    // over many iterations.
    std::vector<float> block(BlockBytes / 4, 0.25f);
    float factors[2] = {1.5f, 0.6667f};
    int flip = 0;
    for (auto _ : state) {
        AmplifyFloatSamplesScalar(block.data(), block.size(), factors[flip ^= 1]);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(BlockBytes));
}
BENCHMARK(BM_AmplifyFloatScalarReference16MB);

// Packed 24-bit samples read, clamped and written back.
void BM_Int24RoundTrip16MB(benchmark::State& state) {
    std::vector<std::uint8_t> block = RandomBlock();
    // 5,592,405 whole 3-byte samples; the block's last byte is never touched.
    const std::size_t samples = BlockBytes / 3;
    for (auto _ : state) {
        std::uint8_t* p = block.data();
        for (std::size_t i = 0; i < samples; ++i, p += 3) {
            // XOR with 1 flips the lowest bit, so every pass writes a changed value for each
            // sample.
            IntToInt24(ClampInt24(Int24ToInt(p[0], p[1], p[2]) ^ 1), p);
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(samples * 3));
}
BENCHMARK(BM_Int24RoundTrip16MB);

// ---- FFT kernel sets, 2048 points, forward then inverse in kernel order ----

void BM_FFT2048(benchmark::State& state) {
    // Argument 1 picks the SSE set, which may be null; argument 0 picks the plain floating-point
    // set.
    const TQvFFTKernelTable* kernels =
        state.range(0) ? SSEFFTKernels() : &FloatingPointFFTKernels();
    if (!kernels) {
        state.SkipWithError("no SSE");
        return;
    }
    // 4096 floats for the 2048 points, two floats each.
    std::vector<float> data(4096);
    std::mt19937 rng(2048);
    for (auto& v : data) v = float(rng() % 1000) / 1000.0f;
    for (auto _ : state) {
        // A forward transform and then an inverse one on the same buffer. The data carries over
        // from one iteration to the next and is never refilled.
        PerformFFT(data.data(), 2048, false, nullptr, false, false, *kernels);
        PerformFFT(data.data(), 2048, true, nullptr, false, true, *kernels);
        benchmark::DoNotOptimize(data.data());
    }
    // Two transforms per iteration, so items/s counts single transforms.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FFT2048)->ArgName("sse")->Arg(0)->Arg(1);

} // namespace
