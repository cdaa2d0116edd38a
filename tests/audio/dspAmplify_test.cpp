// The gain stage: every sample format against the gain formula worked out here, the modes,
// chunking, refused formats, the vector path against the scalar one and the control interface.

#include "audio/dspAmplify.h"
#include "audio/dspUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// bits is the sample width. isFloat marks 32-bit float samples as opposed to 32-bit integers.
struct Format {
    const char* name;
    int bits;
    bool isFloat;
};

// kFormats[1], the 16-bit entry, is the format used by the per-channel tests below.
const Format kFormats[] = {
    {"8-bit", 8, false},   {"16-bit", 16, false}, {"24-bit", 24, false},
    {"32-bit", 32, false}, {"float", 32, true},
};

// A fixed seed gives the same bytes on every run, so failures repeat.
Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes RandomFloats(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    // Values reach ±2, beyond full scale, which works here because floats are never clamped.
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    Bytes b(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const float f = dist(rng);
        std::memcpy(&b[4 * i], &f, 4);
    }
    return b;
}

// One sample scaled by gain g, worked out from the formula: trunc(s × g / 10000) clamped to the
// width; floats times g / 10000 rounded once to single precision.
void ScaleExpected(std::uint8_t* p, const Format& f, std::int64_t g) {
    auto clamp = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
        return v < lo ? lo : v > hi ? hi : v;
    };
    switch (f.bits) {
    case 8:
        *p =
            static_cast<std::uint8_t>(clamp((std::int64_t(*p) - 128) * g / 10000, -128, 127) + 128);
        break;
    case 16: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        // g is 64-bit, so s × g cannot overflow. Division truncates toward zero: -3 × 5000 / 10000
        // = -1.
        s = static_cast<std::int16_t>(clamp(s * g / 10000, -32768, 32767));
        std::memcpy(p, &s, 2);
        break;
    }
    case 24: {
        // Three little-endian bytes, sign-extended from bit 23. For example 00 00 80 is -8388608;
        // at gain 15000 it gives -12582912, which clamps back to -8388608.
        std::int64_t s = p[0] | p[1] << 8 | p[2] << 16;
        if (s & 0x800000) s -= 0x1000000;
        const std::int64_t v = clamp(s * g / 10000, -8388608, 8388607);
        p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v >> 16);
        break;
    }
    default:
        if (f.isFloat) {
            float s;
            std::memcpy(&s, p, 4);
            // The factor is worked out in double and cast to float once, so the product is a
            // single float multiplication.
            s = s * static_cast<float>(g / 10000.0);
            std::memcpy(p, &s, 4);
        } else {
            std::int32_t s;
            std::memcpy(&s, p, 4);
            // The low bound is -2147483647, not INT32_MIN, so INT32_MIN comes out as -2147483647
            // even at unity.
            s = static_cast<std::int32_t>(clamp(s * g / 10000, -2147483647, 2147483647));
            std::memcpy(p, &s, 4);
        }
    }
}

// Takes the buffer by value and returns the processed copy, so the caller's input stays intact.
Bytes Processed(TQvAmplify& amp, Bytes data, const Format& f, int channels) {
    amp.Process(data.data(), static_cast<std::int32_t>(data.size()), std::uint8_t(f.bits),
                std::uint8_t(channels), f.isFloat);
    return data;
}

TEST(Amplify, StartsDisabledAtUnityInCommonMode) {
    TQvAmplify amp;
    EXPECT_FALSE(amp.Enabled());
    EXPECT_FALSE(amp.Seperate());
    EXPECT_FALSE(amp.ProcessMessages());
    // The default chunk length is 8192 bytes.
    EXPECT_EQ(amp.SampleSize(), 8192u);
    // Every gain from channel 0 to 9 starts at 10000, which is unity.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(amp.GetGain(std::uint8_t(c)), 10000) << c;
    // Channel 10 has no gain: the set is ignored and the read returns 0.
    amp.SetGain(10, 5);
    EXPECT_EQ(amp.GetGain(10), 0);
    amp.SetGain(9, -3);
    EXPECT_EQ(amp.GetGain(9), -3);
}

TEST(Amplify, CommonGainScalesEveryFormatAsTheFormulaSays) {
    const std::int32_t gains[] = {0, 10000, 5000, 15000, 20000, -7000, 33333, 1};
    for (const auto& f : kFormats) {
        // 3000 samples of each format.
        const Bytes input = f.isFloat ? RandomFloats(3000, 7) : RandomBytes(3000 * (f.bits / 8), 7);
        for (std::int32_t g : gains) {
            TQvAmplify amp;
            amp.SetEnabled(true);
            amp.SetGain(0, g);
            amp.SetGain(1, 99); // common mode ignores the other channels' gains
            Bytes expected = input;
            // Common mode applies one gain to every sample, so the expectation is worked out per
            // sample without regard to channels.
            for (std::size_t i = 0; i + f.bits / 8 <= expected.size(); i += f.bits / 8) {
                ScaleExpected(&expected[i], f, g);
            }
            EXPECT_EQ(Processed(amp, input, f, 2), expected) << f.name << ", gain " << g;
            if (g == 10000) {
                EXPECT_EQ(expected, input) << f.name << ": unity leaves samples alone";
            }
        }
    }
}

TEST(Amplify, EdgeSamplesSaturateAndTruncateTowardZero) {
    struct Case {
        int bits;
        Bytes in;
        std::int32_t gain;
        Bytes out;
    };
    auto le16 = [](std::int16_t v) { return Bytes{std::uint8_t(v), std::uint8_t(v >> 8)}; };
    auto le32 = [](std::int32_t v) {
        return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                     std::uint8_t(v >> 24)};
    };
    // 8-bit 255 and 0 saturate at double gain; 16-bit -32768 stays at the bound; -3 halved
    // truncates to -1; INT32_MIN clamps to -2147483647 at unity; 24-bit 0x7FFFFF halved is
    // 0x3FFFFF.
    const Case cases[] = {
        {8, {255}, 20000, {255}},
        {8, {0}, 20000, {0}},
        {8, {200}, 0, {128}},
        {16, le16(-32768), 20000, le16(-32768)},
        {16, le16(1000), 5000, le16(500)},
        {16, le16(-3), 5000, le16(-1)},
        {32, le32(INT32_MIN), 10000, le32(-2147483647)},
        {24, {0x00, 0x00, 0x80}, 15000, {0x00, 0x00, 0x80}},
        {24, {0xFF, 0xFF, 0x7F}, 5000, {0xFF, 0xFF, 0x3F}},
    };
    for (const auto& c : cases) {
        TQvAmplify amp;
        amp.SetEnabled(true);
        amp.SetGain(0, c.gain);
        EXPECT_EQ(Processed(amp, c.in, {"", c.bits, false}, 1), c.out)
            << c.bits << " bits, gain " << c.gain;
    }
    TQvAmplify amp;
    amp.SetEnabled(true);
    amp.SetGain(0, 20000);
    Bytes f(4);
    const float in = 0.9f;
    std::memcpy(f.data(), &in, 4);
    f = Processed(amp, f, {"", 32, true}, 1);
    float out;
    std::memcpy(&out, f.data(), 4);
    // 0.9 doubled gives 1.8, past full scale, and passes unchanged.
    EXPECT_EQ(out, 0.9f * 2.0f) << "floats are not clamped";
}

TEST(Amplify, DisabledOrUnframeableBuffersAreLeftUntouched) {
    const Bytes input = RandomBytes(4096, 3);
    struct Case {
        bool enabled;
        int bits;
        int channels;
        std::uint32_t sampleSize;
    };
    // Disabled stages, widths that are not whole bytes (12 and 20 bits), then the zero-length
    // chunk cases.
    const Case cases[] = {
        {false, 16, 2, 8192},
        {false, 32, 2, 0},
        {true, 12, 2, 8192},
        {true, 20, 2, 0},
        // No channels, or bits below 8: a chunk of 0 bytes must neither loop nor divide by zero.
        {true, 16, 0, 8192},
        {true, 16, 0, 0},
        {true, 4, 2, 8192},
        {true, 0, 2, 0},
    };
    for (const auto& c : cases) {
        for (bool seperate : {false, true}) {
            TQvAmplify amp;
            amp.SetEnabled(c.enabled);
            amp.SetSeperate(seperate);
            amp.SetSampleSize(c.sampleSize);
            // Zero gains would silence any sample that gets processed, so a buffer that was
            // touched would differ from the input.
            amp.SetGain(0, 0);
            amp.SetGain(1, 0);
            EXPECT_EQ(Processed(amp, input, {"", c.bits, false}, c.channels), input)
                << c.enabled << " " << c.bits << " bits, " << c.channels << " channels";
        }
    }
}

TEST(Amplify, PerChannelGainsApplyToTheirOwnChannels) {
    // Stereo 16-bit: left unchanged, right halved; 12 channels: channels 10 and 11 fall silent.
    for (int channels : {2, 12}) {
        const Bytes input = RandomBytes(std::size_t(channels) * 2 * 500, 11);
        TQvAmplify amp;
        amp.SetEnabled(true);
        amp.SetSeperate(true);
        amp.SetGain(1, 5000);
        Bytes expected = input;
        for (std::size_t frame = 0; frame < 500; ++frame) {
            for (int c = 0; c < channels; ++c) {
                // Channel 1 is halved, channels 10 and up have no gain slot and read as 0, and the
                // rest stay at the default unity.
                const std::int64_t g = c == 1 ? 5000 : c >= 10 ? 0 : 10000;
                ScaleExpected(&expected[(frame * channels + c) * 2], kFormats[1], g);
            }
        }
        EXPECT_EQ(Processed(amp, input, kFormats[1], channels), expected) << channels;
    }
}

TEST(Amplify, TrailingPartialSampleOrFrameStaysUntouched) {
    // 16-bit stereo, 5 frames and 3 extra bytes: per-channel mode leaves the partial frame (bytes
    // 20 .. 22), common mode only the partial sample (byte 22).
    const Bytes input = RandomBytes(23, 5);
    for (bool seperate : {false, true}) {
        TQvAmplify amp;
        amp.SetEnabled(true);
        amp.SetSeperate(seperate);
        // Zero gains turn every processed 16-bit sample into zero bytes, which marks exactly how
        // far processing reached.
        amp.SetGain(0, 0);
        amp.SetGain(1, 0);
        const Bytes out = Processed(amp, input, kFormats[1], 2);
        const std::size_t untouchedFrom = seperate ? 20 : 22;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i], i < untouchedFrom ? 0 : input[i]) << seperate << " byte " << i;
        }
    }
}

TEST(Amplify, ChunkLengthDoesNotChangeTheOutput) {
    for (const auto& f : kFormats) {
        // 3 × 10001 samples, so no chunk length divides the buffer evenly.
        const Bytes input =
            f.isFloat ? RandomFloats(6 * 10001, 9) : RandomBytes(3 * 10001 * (f.bits / 8), 9);
        std::vector<Bytes> outputs;
        // 0, the 8192 default, and 7 and 1 bytes, which are both shorter than one 3-channel frame
        // of any format.
        for (std::uint32_t sampleSize : {0u, 8192u, 7u, 1u}) {
            TQvAmplify amp;
            amp.SetEnabled(true);
            amp.SetSampleSize(sampleSize);
            amp.SetGain(0, 12345);
            outputs.push_back(Processed(amp, input, f, 3));
        }
        for (std::size_t i = 1; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i], outputs[0]) << f.name << " " << i;
        }
    }
}

TEST(Amplify, VectorFloatPathMatchesTheScalarReference) {
    // Every length around the vector width, at every float offset from an aligned start.
    const Bytes source = RandomFloats(300, 21);
    for (std::size_t offset = 0; offset < 4; ++offset) {
        for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 17u, 64u, 255u}) {
            // Starting at offsets 0 to 3 floats moves the first sample off the 16-byte boundary.
            // The whole array is compared, so a write beyond count also shows.
            alignas(16) float a[300];
            alignas(16) float b[300];
            std::memcpy(a, source.data(), sizeof a);
            std::memcpy(b, source.data(), sizeof b);
            AmplifyFloatSamples(a + offset, count, 1.2345f);
            AmplifyFloatSamplesScalar(b + offset, count, 1.2345f);
            EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "offset " << offset << ", count " << count;
        }
    }
}

TEST(Amplify, ControlInterfaceReadsAndWritesTheComponent) {
    TQvAmplify amp;
    void* object = nullptr;
    ASSERT_EQ(amp.QueryInterface(IQvAmplifyControl::IID, &object), S_OK);
    auto* control = static_cast<IQvAmplifyControl*>(object);
    // AddRef and Release both return -1 here.
    EXPECT_EQ(control->AddRef(), -1);
    EXPECT_EQ(control->Release(), -1);
    LONG value = 1;
    EXPECT_EQ(control->GetEnabled(&value), S_OK);
    EXPECT_EQ(value, 0);
    // Any nonzero value turns the stage on, and the getter then reports true as -1.
    EXPECT_EQ(control->SetEnabled(7), S_OK);
    EXPECT_TRUE(amp.Enabled());
    control->GetEnabled(&value);
    EXPECT_EQ(value, -1);
    control->SetSeperate(1);
    control->GetSeperate(&value);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(control->SetGain(0x103, 4321), S_OK) << "the low 8 bits pick the channel";
    EXPECT_EQ(amp.GetGain(3), 4321);
    control->GetGain(3, &value);
    EXPECT_EQ(value, 4321);
    platform::graph::GUID other = IQvAmplifyControl::IID;
    // Flipping one bit of Data1 gives an interface the component does not have.
    other.Data1 ^= 1;
    EXPECT_EQ(control->QueryInterface(other, &object), E_NOINTERFACE);
    // A failed query sets the out pointer to null.
    EXPECT_EQ(object, nullptr);
}

} // namespace
