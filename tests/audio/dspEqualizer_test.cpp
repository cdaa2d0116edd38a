// The FFT equalizer against a filter worked out here from the gain formula: the taps are the real
// part of the inverse transform of the one-sided gain spectrum, moved to N/8, cut to N/4 + 1 taps
// and windowed; the output is the input convolved with them. Also the modes, the state across
// buffers, refused formats and the lock.

#include "audio/dspEqualizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

enum class Kind { U8, S16, S24, S32, F32 };

struct Format {
    const char* name;
    Kind kind;
    int bits;
    bool isFloat;
};

const Format kU8{"8-bit", Kind::U8, 8, false};
const Format kS16{"16-bit", Kind::S16, 16, false};
const Format kS24{"24-bit", Kind::S24, 24, false};
const Format kS32{"32-bit", Kind::S32, 32, false};
const Format kF32{"float", Kind::F32, 32, true};

// The stored band factor: 0 dB (v = 0) is 2.0, because only half the spectrum is filled. For
// example v = 100 gives 20, v = -100 gives 0.2, and v = 5 gives 2 × 10^0.05 ≈ 2.2440369.
double GainOf(int v) {
    return 2.0 * std::pow(10.0, v / 100.0);
}

// The filter taps for N points and the gains of bins 0 .. N/2 - 1.
std::vector<double> ReferenceTaps(const std::vector<double>& gains, int n) {
    std::vector<double> cosine(n);
    // A cosine table of one period, indexed by (j × m) mod n below instead of calling cos for each
    // term.
    for (int i = 0; i < n; ++i) cosine[i] = std::cos(2 * Pi * i / n);
    std::vector<double> response(n);
    for (int m = 0; m < n; ++m) {
        double sum = 0;
        // response[m] = (1/n) × Σ gains[j] × cos(2π·j·m/n) over bins 0 .. n/2 - 1. The 64-bit
        // product keeps the index exact.
        for (int j = 0; j < n / 2; ++j) sum += gains[j] * cosine[std::int64_t(j) * m % n];
        response[m] = sum / n;
    }
    std::vector<double> taps(n / 4 + 1);
    for (int i = 0; i <= n / 4; ++i) {
        // A raised-cosine window over n/4 + 2 points, so the first tap is always zero.
        const double window = 0.5 - 0.5 * std::cos(2 * Pi * i / (n / 4 + 2));
        // The circular index puts response[0] at tap n/8. For example, with n = 2048, tap 256
        // takes response[0] and tap 0 takes response[1792].
        taps[i] = response[((i - n / 8) % n + n) % n] * window;
    }
    return taps;
}

// A causal convolution in which samples before the start count as zero, matching an equalizer
// whose state starts empty.
std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& taps) {
    std::vector<double> y(x.size());
    for (std::size_t t = 0; t < x.size(); ++t) {
        double sum = 0;
        for (std::size_t i = 0; i < taps.size() && i <= t; ++i) sum += taps[i] * x[t - i];
        y[t] = sum;
    }
    return y;
}

// Interleaved samples of one format, with their values as they enter the transform.
struct Audio {
    Format format;
    int channels = 0;
    int frames = 0;
    std::vector<std::uint8_t> bytes;

    int Width() const { return format.bits / 8; }
    std::uint8_t* At(int frame, int c) {
        return &bytes[(std::size_t(frame) * channels + c) * Width()];
    }

    // The values as the equalizer sees them: 8-bit centred on 0, 16- and 24-bit as they stand,
    // floats unchanged.
    double Value(int frame, int c) {
        const std::uint8_t* p = At(frame, c);
        switch (format.kind) {
        case Kind::U8:
            return int(*p) - 128;
        case Kind::S16: {
            std::int16_t s;
            std::memcpy(&s, p, 2);
            return s;
        }
        case Kind::S24: {
            std::int32_t s = p[0] | p[1] << 8 | p[2] << 16;
            return s & 0x800000 ? s - 0x1000000 : s;
        }
        case Kind::S32: {
            std::int32_t s;
            std::memcpy(&s, p, 4);
            // 32-bit samples enter scaled down by 32768 in single precision, so ExpectFiltered
            // scales the expected 32-bit output up by the same amount.
            return static_cast<float>(s) / 32768.0f;
        }
        case Kind::F32: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        }
        return 0;
    }

    std::vector<double> Channel(int c) {
        std::vector<double> v(frames);
        for (int i = 0; i < frames; ++i) v[i] = Value(i, c);
        return v;
    }
};

Audio RandomAudio(const Format& f, int channels, int frames, unsigned seed) {
    Audio a{f, channels, frames,
            std::vector<std::uint8_t>(std::size_t(frames) * channels * (f.bits / 8))};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            std::uint8_t* p = a.At(i, c);
            const double u = dist(rng);
            switch (f.kind) {
            case Kind::U8:
                *p = static_cast<std::uint8_t>(128 + std::lround(u * 60));
                break;
            case Kind::S16: {
                const auto s = static_cast<std::int16_t>(std::lround(u * 8000));
                std::memcpy(p, &s, 2);
                break;
            }
            case Kind::S24: {
                const auto s = static_cast<std::int32_t>(std::lround(u * 2000000));
                p[0] = std::uint8_t(s), p[1] = std::uint8_t(s >> 8), p[2] = std::uint8_t(s >> 16);
                break;
            }
            case Kind::S32: {
                const auto s = static_cast<std::int32_t>(std::lround(u * 500000000));
                std::memcpy(p, &s, 4);
                break;
            }
            case Kind::F32: {
                const auto s = static_cast<float>(u * 0.5);
                std::memcpy(p, &s, 4);
                break;
            }
            }
        }
    }
    return a;
}

// Runs buffers of the given frame counts through the equalizer, one after the other.
void ProcessInPieces(TQvEqualizer& eq, Audio& a, const std::vector<int>& pieces) {
    // Consecutive buffers carry the equalizer's state from one to the next. The assertion checks
    // that the pieces cover every frame.
    int frame = 0;
    for (int count : pieces) {
        eq.Process(a.At(frame, 0), count * a.channels * a.Width(), std::uint8_t(a.format.bits),
                   std::uint8_t(a.channels), a.format.isFloat);
        frame += count;
    }
    ASSERT_EQ(frame, a.frames);
}

// Checks output channel c of out against the input channel c of in filtered by taps.
void ExpectFiltered(Audio& in, Audio& out, int c, const std::vector<double>& taps) {
    const std::vector<double> y = Convolve(in.Channel(c), taps);
    // The peak of the ideal output scales the tolerances that are relative rather than fixed.
    double peak = 0;
    for (double v : y) peak = std::max(peak, std::abs(v));
    int bad = 0;
    // Stops after five mismatches, so one broken channel does not flood the log.
    for (int i = 0; i < in.frames && bad < 5; ++i) {
        const std::uint8_t* p = out.At(i, c);
        double got = 0, want = 0, tolerance = 0;
        switch (in.format.kind) {
        case Kind::U8:
            // 8-bit and 16-bit outputs are the ideal value rounded and clamped, within one step.
            got = int(*p) - 128, want = std::clamp(std::nearbyint(y[i]), -128.0, 127.0),
            tolerance = 1;
            break;
        case Kind::S16:
            got = out.Value(i, c), want = std::clamp(std::nearbyint(y[i]), -32768.0, 32767.0),
            tolerance = 1;
            break;
        case Kind::S24:
            got = out.Value(i, c), want = std::clamp(std::nearbyint(y[i]), -8388608.0, 8388607.0);
            // 24-bit allows 2e-6 of the peak, but at least one step, for single-precision rounding
            // on large values.
            tolerance = std::max(1.0, 2e-6 * peak);
            break;
        case Kind::S32: {
            std::int32_t s;
            std::memcpy(&s, p, 4);
            // 32-bit output must be a whole multiple of 32768, and may be off by one such step.
            ASSERT_EQ(s % 32768, 0) << "frame " << i;
            got = s, want = std::clamp(std::nearbyint(y[i]) * 32768, -2147483647.0, 2147483647.0);
            tolerance = 32768;
            break;
        }
        case Kind::F32:
            // Floats are compared without clamping, within 2e-5 of the peak.
            got = out.Value(i, c), want = y[i], tolerance = 2e-5 * peak;
            break;
        }
        if (std::abs(got - want) > tolerance) {
            ++bad;
            ADD_FAILURE() << in.format.name << " channel " << c << " frame " << i << ": got " << got
                          << ", want " << want;
        }
    }
}

std::vector<int> Profile(int profile, int channel, int bins) {
    std::vector<int> v(bins);
    std::mt19937 rng(100 + channel);
    for (int b = 0; b < bins; ++b) {
        switch (profile) {
        case 0:
            // Profile 0 is a staircase over the bins passed: +60 below an eighth, -40 up to half,
            // then +20.
            v[b] = b < bins / 8 ? 60 : b < bins / 2 ? -40 : 20;
            break;
        default:
            // Any other profile draws random values from -100 to 100, seeded per channel so that
            // each channel differs.
            v[b] = int(rng() % 201) - 100;
        }
    }
    return v;
}

struct FilterCase {
    const char* name;
    TQvFFTSize size;
    Format format;
    int channels;
    // pieces are the frame counts of consecutive buffers. sampleSize is the chunk length handed to
    // SetSampleSize.
    std::vector<int> pieces;
    std::uint32_t sampleSize;
    bool seperate;
    int profile;
};

class EqualizerFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(EqualizerFilters, OutputIsTheInputConvolvedWithTheDesignedTaps) {
    const FilterCase& fc = GetParam();
    // n is the number of FFT points. The gains cover bins 0 .. n/2 - 1.
    const int n = QvFFTSizePoints(fc.size);
    TQvEqualizer eq;
    eq.SetFFTSize(fc.size);
    eq.SetSampleSize(fc.sampleSize);
    eq.SetSeperate(fc.seperate);
    eq.SetEnabled(true);
    // Every channel gets its own gains; without per-channel mode only channel 0's count.
    std::vector<std::vector<double>> taps;
    for (int c = 0; c < TQvEqualizer::MaxChannels; ++c) {
        const std::vector<int> v = Profile(fc.profile, c, n / 2);
        std::vector<double> gains(n / 2);
        for (int b = 0; b < n / 2; ++b) {
            eq.SetBandGain(std::uint8_t(c), std::uint16_t(b), std::int8_t(v[b]));
            gains[b] = GainOf(v[b]);
        }
        const bool used = c == 0 || (fc.seperate && c < fc.channels);
        taps.push_back(used ? ReferenceTaps(gains, n) : std::vector<double>());
    }
    int frames = 0;
    for (int p : fc.pieces) frames += p;
    // A fixed seed. out starts as a copy and is filtered in place, so in keeps the original
    // samples.
    Audio in = RandomAudio(fc.format, fc.channels, frames, 42);
    Audio out = in;
    ProcessInPieces(eq, out, fc.pieces);
    for (int c = 0; c < fc.channels; ++c) {
        // Channels at or beyond MaxChannels have no filter and must come out byte for byte as they
        // went in.
        if (c >= TQvEqualizer::MaxChannels) {
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(std::memcmp(out.At(i, c), in.At(i, c), in.Width()), 0)
                    << "channel " << c << " passes through, frame " << i;
            }
            continue;
        }
        // In common mode every channel is checked against channel 0's taps.
        ExpectFiltered(in, out, c, taps[fc.seperate ? c : 0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EqualizerFilters,
    ::testing::Values(
        FilterCase{"Float2048", TQvFFTSize::fts2048, kF32, 2, {4800, 4800, 4800}, 8192, false, 0},
        FilterCase{
            "Int16ShortBuffers", TQvFFTSize::fts2048, kS16, 2, {100, 5000, 1, 37}, 8192, false, 0},
        FilterCase{"Int24SmallChunks", TQvFFTSize::fts256, kS24, 1, {3000}, 100, false, 1},
        FilterCase{"Int8Tiny", TQvFFTSize::fts32, kU8, 2, {500, 7}, 0, false, 1},
        FilterCase{"Int32", TQvFFTSize::fts1024, kS32, 2, {2500}, 8192, false, 0},
        FilterCase{"Float8192", TQvFFTSize::fts8192, kF32, 1, {20000}, 0, false, 1},
        FilterCase{"PerChannel", TQvFFTSize::fts512, kF32, 3, {1000, 2000}, 8192, true, 1},
        FilterCase{"TwelveChannels", TQvFFTSize::fts512, kF32, 12, {1500}, 8192, false, 0},
        FilterCase{"TwelveChannelsPerChannel", TQvFFTSize::fts128, kS16, 12, {900}, 8192, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames of a float sine of the given frequency at 44100 per second.
Audio Sine(double hz, int frames, double amplitude = 0.5) {
    // One float channel. The default amplitude of 0.5 leaves room for +6 dB before passing 1.0.
    Audio a{kF32, 1, frames, std::vector<std::uint8_t>(std::size_t(frames) * 4)};
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(amplitude * std::sin(2 * Pi * hz * i / 44100));
        std::memcpy(a.At(i, 0), &s, 4);
    }
    return a;
}

// Root mean square of frames first .. first + count - 1 of channel 0.
double Rms(Audio& a, int first, int count) {
    double sum = 0;
    for (int i = first; i < first + count; ++i) sum += a.Value(i, 0) * a.Value(i, 0);
    return std::sqrt(sum / count);
}

TEST(Equalizer, UnityGainsDelayByAnEighthAndStayFlatThroughTheAudibleBand) {
    TQvEqualizer eq;
    eq.SetFFTSize(TQvFFTSize::fts2048);
    eq.SetEnabled(true);
    // A single impulse at frame 1000 in 4000 silent float frames.
    Audio impulse{kF32, 1, 4000, std::vector<std::uint8_t>(16000)};
    const float one = 1.0f;
    std::memcpy(impulse.At(1000, 0), &one, 4);
    ProcessInPieces(eq, impulse, {4000});
    int peak = 0;
    for (int i = 0; i < impulse.frames; ++i) {
        if (std::abs(impulse.Value(i, 0)) > std::abs(impulse.Value(peak, 0))) peak = i;
    }
    // The peak lands at 1000 + 2048 / 8 = 1256, the n/8 delay of the taps.
    EXPECT_EQ(peak, 1256);

    // Level in dB of a tone, over whole periods after the filter has filled.
    auto levelDb = [](int hz) {
        TQvEqualizer e;
        e.SetFFTSize(TQvFFTSize::fts2048);
        e.SetEnabled(true);
        Audio in = Sine(hz, 44100);
        Audio out = in;
        ProcessInPieces(e, out, {44100});
        // The smallest frame count that holds whole periods. For example 1000 Hz gives 44100 /
        // gcd(1000, 44100) = 441, so 43000 / 441 × 441 = 42777 frames are measured, starting after
        // the filter has filled.
        const int period = 44100 / std::gcd(hz, 44100);
        const int count = 43000 / period * period;
        return 20 * std::log10(Rms(out, 1000, count) / Rms(in, 1000, count));
    };
    for (int hz : {1000, 5000, 12345, 20000}) EXPECT_NEAR(levelDb(hz), 0.0, 0.001) << hz;
    // At 100 Hz the unity filter shows a slight rise, about +0.4 dB.
    EXPECT_NEAR(levelDb(100), 0.4, 0.1);
}

TEST(Equalizer, BandGainsStoreTwiceTheAmplitudeAndReadBack) {
    TQvEqualizer eq;
    // An untouched band reads 2.0, the 0 dB factor.
    EXPECT_EQ(eq.BandGainFactor(0, 5), 2.0f);
    struct Case {
        int value;
        float stored;
    };
    for (const Case& c : {Case{100, 20.0f}, Case{-100, 0.2f}, Case{0, 2.0f}, Case{5, 2.2440369f}}) {
        eq.SetBandGain(0, 5, std::int8_t(c.value));
        EXPECT_FLOAT_EQ(eq.BandGainFactor(0, 5), c.stored) << c.value;
        EXPECT_EQ(eq.GetBandGain(0, 5), c.value);
    }
    // Every int8 value round-trips, here at channel 9 and bin 8191, the last valid ones.
    for (int v = -128; v <= 127; ++v) {
        eq.SetBandGain(9, 8191, std::int8_t(v));
        ASSERT_EQ(eq.GetBandGain(9, 8191), v);
    }
    eq.SetBandGain(0, 5, 30);
    // Channel 10 and bin 8192 are out of range: the sets are ignored, reads return 0, and the
    // factor of channel 10 reads 0.
    eq.SetBandGain(10, 5, 50);
    eq.SetBandGain(0, 8192 & 0xFFFF, 50);
    EXPECT_EQ(eq.GetBandGain(0, 5), 30);
    EXPECT_EQ(eq.GetBandGain(10, 5), 0);
    EXPECT_EQ(eq.GetBandGain(0, 8191), 0);
    EXPECT_EQ(eq.BandGainFactor(10, 0), 0.0f);
}

TEST(Equalizer, StartsDisabledAtFftSize1024) {
    TQvEqualizer eq;
    EXPECT_FALSE(eq.Enabled());
    EXPECT_FALSE(eq.Seperate());
    EXPECT_FALSE(eq.ProcessMessages());
    EXPECT_EQ(eq.SampleSize(), 8192u);
    EXPECT_EQ(eq.GetFFTSize(), TQvFFTSize::fts1024);
}

TEST(Equalizer, DisabledOrUnframeableBuffersAreLeftUntouched) {
    struct Case {
        bool enabled;
        int bits;
        int channels;
        std::uint32_t sampleSize;
    };
    const Case cases[] = {
        {false, 16, 2, 8192},
        {false, 32, 1, 0},
        {true, 12, 2, 8192},
        {true, 20, 2, 0},
        // No channels or bits below 8: a chunk of 0 bytes must neither loop nor divide by zero.
        {true, 16, 0, 8192},
        {true, 16, 0, 0},
        {true, 4, 2, 8192},
        {true, 0, 2, 0},
    };
    const Audio noise = RandomAudio(kS16, 2, 3000, 1);
    for (const auto& c : cases) {
        TQvEqualizer eq;
        eq.SetEnabled(c.enabled);
        eq.SetSampleSize(c.sampleSize);
        // All 512 bands at +100 would change any processed sample visibly.
        for (int b = 0; b < 512; ++b) eq.SetBandGain(0, std::uint16_t(b), 100);
        std::vector<std::uint8_t> data = noise.bytes;
        eq.Process(data.data(), std::int32_t(data.size()), std::uint8_t(c.bits),
                   std::uint8_t(c.channels), false);
        EXPECT_EQ(data, noise.bytes)
            << c.enabled << " " << c.bits << " bits, " << c.channels << " channels";
    }
}

TEST(Equalizer, BufferAndChunkLengthsChangeTheOutputOnlyByRounding) {
    struct Run {
        std::vector<int> pieces;
        std::uint32_t sampleSize;
    };
    const Run runs[] = {
        {{5100}, 8192}, {{100, 5000}, 8192}, {{5100}, 0}, {{5100}, 333}, {{1, 5099}, 0}};
    const Audio input = RandomAudio(kF32, 2, 5100, 8);
    std::vector<Audio> outputs;
    for (const Run& run : runs) {
        TQvEqualizer eq;
        eq.SetFFTSize(TQvFFTSize::fts2048);
        eq.SetSampleSize(run.sampleSize);
        eq.SetEnabled(true);
        for (int b = 0; b < 1024; ++b)
            eq.SetBandGain(0, std::uint16_t(b), std::int8_t(b % 50 - 25));
        Audio out = input;
        ProcessInPieces(eq, out, run.pieces);
        outputs.push_back(out);
    }
    for (std::size_t r = 1; r < outputs.size(); ++r) {
        for (int i = 0; i < input.frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                ASSERT_NEAR(outputs[r].Value(i, c), outputs[0].Value(i, c), 2e-6)
                    << "run " << r << " frame " << i << " channel " << c;
            }
        }
    }
}

TEST(Equalizer, FloatSamplesAreNotClamped) {
    TQvEqualizer eq;
    eq.SetEnabled(true);
    // The default 1024-point size has 512 bins. +100 stores a factor of 20, ten times the 0 dB
    // factor, so 0.5 should peak near 5.0.
    for (int b = 0; b < 512; ++b) eq.SetBandGain(0, std::uint16_t(b), 100);
    Audio out = Sine(3000, 4000, 0.5);
    ProcessInPieces(eq, out, {4000});
    double peak = 0;
    for (int i = 0; i < out.frames; ++i) peak = std::max(peak, std::abs(out.Value(i, 0)));
    EXPECT_NEAR(peak, 5.0, 0.05) << "+20 dB on a tone of 0.5";
}

TEST(Equalizer, TailsCarryUntilFlushedOrSwitchedOn) {
    // After noise, a buffer of silence still carries the tail; after a flush, or after switching
    // off and on again, silence stays silence (8-bit: 128 stays 128).
    enum class Reset { None, Flush, Toggle };
    for (Reset reset : {Reset::None, Reset::Flush, Reset::Toggle}) {
        for (const Format& f : {kU8, kS16, kF32}) {
            TQvEqualizer eq;
            eq.SetEnabled(true);
            Audio noise = RandomAudio(f, 2, 2000, 4);
            ProcessInPieces(eq, noise, {2000});
            if (reset == Reset::Flush) eq.Flush();
            if (reset == Reset::Toggle) {
                eq.SetEnabled(false);
                eq.SetEnabled(true);
            }
            // Seed 0 only sizes the buffer; the loop below overwrites every sample with silence.
            Audio silence = RandomAudio(f, 2, 300, 0);
            for (int i = 0; i < 300; ++i) {
                for (int c = 0; c < 2; ++c) {
                    if (f.kind == Kind::U8)
                        *silence.At(i, c) = 128;
                    else
                        std::memset(silence.At(i, c), 0, silence.Width());
                }
            }
            const std::vector<std::uint8_t> before = silence.bytes;
            ProcessInPieces(eq, silence, {300});
            if (reset == Reset::None) {
                EXPECT_NE(silence.bytes, before) << f.name << ": the tail comes out";
            } else {
                EXPECT_EQ(silence.bytes, before) << f.name << " after " << int(reset);
            }
        }
    }
}

TEST(Equalizer, AnFftSizeChangeRebuildsTheKernelAtTheNextBuffer) {
    TQvEqualizer eq;
    eq.SetEnabled(true);
    // 4096 gains cover the largest size's bins, and each size uses its first n/2 of them.
    std::vector<double> gains(4096);
    for (int b = 0; b < 4096; ++b) {
        const int v = b < 20 ? 80 : -30;
        eq.SetBandGain(0, std::uint16_t(b), std::int8_t(v));
        gains[b] = GainOf(v);
    }
    Audio warmUp = RandomAudio(kF32, 1, 3000, 5);
    // Fills the state at the default 1024 points before the size changes.
    ProcessInPieces(eq, warmUp, {3000});
    for (TQvFFTSize size : {TQvFFTSize::fts256, TQvFFTSize::fts4096}) {
        eq.SetFFTSize(size);
        // The flush clears the tail of the earlier size, so the output matches taps built from an
        // empty state.
        eq.Flush();
        const int n = QvFFTSizePoints(size);
        Audio in = RandomAudio(kF32, 1, 6000, 6);
        Audio out = in;
        ProcessInPieces(eq, out, {6000});
        ExpectFiltered(in, out, 0,
                       ReferenceTaps(std::vector<double>(gains.begin(), gains.begin() + n / 2), n));
    }
}

TEST(Equalizer, SizeChangesAndFlushesFromAnotherThreadKeepBlocksWhole) {
    // The streaming thread filters a tone at unity gains while another thread changes the FFT
    // size, flushes and switches per-channel mode. Every block sees one consistent size, so the
    // output stays a (delayed) copy of the tone's level and never garbage.
    TQvEqualizer eq;
    eq.SetEnabled(true);
    std::atomic<bool> stop{false};
    std::atomic<int> badSamples{0};
    std::thread streaming([&] {
        Audio tone = Sine(1000, 2048, 0.5);
        while (!stop.load()) {
            Audio out = tone;
            ProcessInPieces(eq, out, {2048});
            for (int i = 0; i < out.frames; ++i) {
                const double v = out.Value(i, 0);
                // The tone peaks at 0.5 and unity filtering keeps it near that, so any NaN,
                // infinity or value past 1.0 marks a corrupt block.
                if (!std::isfinite(v) || std::abs(v) > 1.0) ++badSamples;
            }
        }
    });
    const TQvFFTSize sizes[] = {TQvFFTSize::fts512, TQvFFTSize::fts2048, TQvFFTSize::fts8192};
    for (int round = 0; round < 300; ++round) {
        eq.SetFFTSize(sizes[round % 3]);
        if (round % 4 == 0) eq.Flush();
        eq.SetSeperate(round % 2 == 0);
        // Gain 0 stores the 0 dB factor, so these writes leave the filter at unity.
        eq.SetBandGain(std::uint8_t(round % 10), std::uint16_t(round), 0);
        std::this_thread::yield();
    }
    stop = true;
    streaming.join();
    EXPECT_EQ(badSamples.load(), 0);
}

TEST(Equalizer, ControlInterfaceReadsAndWritesTheComponent) {
    TQvEqualizer eq;
    void* object = nullptr;
    ASSERT_EQ(eq.QueryInterface(IQvEqualizerControl::IID, &object), S_OK);
    auto* control = static_cast<IQvEqualizerControl*>(object);
    EXPECT_EQ(control->AddRef(), -1);
    LONG value = 1;
    control->GetEnabled(&value);
    EXPECT_EQ(value, 0);
    // Any nonzero value enables the stage.
    EXPECT_EQ(control->SetEnabled(2), S_OK);
    EXPECT_TRUE(eq.Enabled());
    control->SetSeperate(-1);
    control->GetSeperate(&value);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(control->SetFFTSize(0x10A), S_OK) << "low 8 bits: fts2048";
    BYTE size = 0;
    control->GetFFTSize(&size);
    EXPECT_EQ(size, 10);
    // 13 is no valid size, so the call is ignored.
    control->SetFFTSize(13);
    EXPECT_EQ(eq.GetFFTSize(), TQvFFTSize::fts2048) << "no such size: ignored";
    // Only the low bits count: 0x102 picks channel 2, 0x10005 picks band 5, and 0x1FF gives the
    // gain byte 0xFF, which is -1.
    EXPECT_EQ(control->SetBandGain(0x102, 0x10005, 0x1FF), S_OK);
    std::int8_t gain = 0;
    control->GetBandGain(2, 5, &gain);
    EXPECT_EQ(gain, -1);
    EXPECT_EQ(eq.GetBandGain(2, 5), -1);
}

} // namespace
