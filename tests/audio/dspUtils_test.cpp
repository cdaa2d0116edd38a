// Packed 24-bit samples, saturation to sample widths and the processor feature flags.

#include "audio/dspUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace {

struct Int24Case {
    std::array<std::uint8_t, 3> bytes;
    std::int32_t value;
};

// The bytes are little-endian with the sign in the third byte; {0x34, 0x12, 0xF0} is 0xF01234 =
// 15733300, minus 2^24, giving -1043916.
const Int24Case kInt24Cases[] = {
    {{0x00, 0x00, 0x80}, -8388608}, {{0xFF, 0xFF, 0x7F}, 8388607},  {{0xFF, 0xFF, 0xFF}, -1},
    {{0x00, 0x00, 0x00}, 0},        {{0x01, 0x02, 0x03}, 0x030201}, {{0x34, 0x12, 0xF0}, -1043916},
};

TEST(DspUtils, Int24ReadsSignExtendedLittleEndianAndWritesItBack) {
    for (const auto& c : kInt24Cases) {
        EXPECT_EQ(Int24ToInt(c.bytes[0], c.bytes[1], c.bytes[2]), c.value) << c.value;
        // The fourth byte is a sentinel that catches any write past three bytes.
        std::array<std::uint8_t, 4> out = {0xAA, 0xAA, 0xAA, 0xAA};
        IntToInt24(c.value, out.data());
        EXPECT_EQ((std::array<std::uint8_t, 3>{out[0], out[1], out[2]}), c.bytes) << c.value;
        EXPECT_EQ(out[3], 0xAA) << "writes three bytes only";
    }
}

TEST(DspUtils, IntToInt24WritesTheLowBytesWithoutRangeCheck) {
    std::array<std::uint8_t, 3> out{};
    // 8388608 is one past the 24-bit maximum; its low bytes are kept as they are and read back as
    // -8388608.
    IntToInt24(8388608, out.data());
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0x00, 0x00, 0x80}));
    IntToInt24(-1, out.data());
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

TEST(DspUtils, ClampsSaturateAtTheLimitsOfEachWidth) {
    struct Case {
        std::int64_t in;
        int bits;
        std::int64_t out;
    };
    // Each width is tried at its limits and one step past them, in both directions.
    const Case cases[] = {
        {127, 8, 127},
        {128, 8, 127},
        {-128, 8, -128},
        {-129, 8, -128},
        {32767, 16, 32767},
        {40000, 16, 32767},
        {-32769, 16, -32768},
        {8388607, 24, 8388607},
        {8388608, 24, 8388607},
        {-8388609, 24, -8388608},
        {-8388608, 24, -8388608},
        {2147483647, 32, 2147483647},
        {std::int64_t(1) << 40, 32, 2147483647},
        // The lower 32-bit limit is one above the type's.
        {-2147483648LL, 32, -2147483647},
        {-(std::int64_t(1) << 40), 32, -2147483647},
        {-2147483647, 32, -2147483647},
    };
    for (const auto& c : cases) {
        std::int64_t got = 0;
        switch (c.bits) {
        case 8:
            // The 8-, 16- and 24-bit clamps take a 32-bit input, so the cases for them are
            // narrowed; ClampInt32 takes the full 64-bit value.
            got = ClampInt8(static_cast<std::int32_t>(c.in));
            break;
        case 16:
            got = ClampInt16(static_cast<std::int32_t>(c.in));
            break;
        case 24:
            got = ClampInt24(static_cast<std::int32_t>(c.in));
            break;
        default:
            got = ClampInt32(c.in);
        }
        EXPECT_EQ(got, c.out) << c.bits << " bits, " << c.in;
    }
}

TEST(DspUtils, ProcessorFeaturesAnswerForThisProcessor) {
    // The flags are read only after detection has run; both 3DNow flags are expected false on
    // every platform.
    DetectProcessorFeatures();
#if defined(__x86_64__)
    EXPECT_TRUE(HasSSE) << "every 64-bit x86 processor has SSE";
#else
    EXPECT_FALSE(HasSSE);
#endif
    EXPECT_FALSE(Has3DNow);
    EXPECT_FALSE(HasExtended3DNow);
}

} // namespace
