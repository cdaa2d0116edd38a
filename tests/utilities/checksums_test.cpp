// The skin-package checksum (register from 0, no final inversion) and the version text.

#include "utilities/checksums.h"
#include "utilities/versiontext.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The checksum straight from its definition, one bit at a time: the register starts at 0, each byte
// is folded in through the reflected polynomial 0xEDB88320, and the result is not inverted.
std::uint32_t BitwiseCrc(const QByteArray& data) {
    std::uint32_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

QByteArray RandomBytes(std::mt19937& random, int size) {
    QByteArray bytes(size, '\0');
    for (auto& b : bytes) b = char(random() & 0xFF);
    return bytes;
}

struct KnownCrc {
    QByteArray data;
    std::uint32_t crc;
};

class CalcCrc32Known : public ::testing::TestWithParam<KnownCrc> {};

TEST_P(CalcCrc32Known, GivesTheValueOfTheUninvertedRegisterStartingAtZero) {
    const KnownCrc& c = GetParam();
    EXPECT_EQ(CalcCrc32(c.data.constData(), c.data.size()), c.crc);
    EXPECT_EQ(BitwiseCrc(c.data), c.crc);
}

INSTANTIATE_TEST_SUITE_P(
    Checksums, CalcCrc32Known,
    ::testing::Values(KnownCrc{"abc", 0xCA6598D0u}, KnownCrc{"a", 0x3AB551CEu},
                      KnownCrc{"123456789", 0x2DFD2D88u},
                      KnownCrc{"The quick brown fox jumps over the lazy dog", 0xB9C60808u},
                      // Zero bytes leave a zero register unchanged: only the start value differs
                      // from the zip checksum, which would not give 0 here.
                      KnownCrc{QByteArray(8, '\0'), 0u},
                      KnownCrc{QByteArray(4, char(0xFF)), 0xDEBB20E3u}));

TEST(CalcCrc32, EmptyOrNegativeLengthGivesZeroWithoutReading) {
    EXPECT_EQ(CalcCrc32("abc", 0), 0u);
    EXPECT_EQ(CalcCrc32("abc", -5), 0u);
    EXPECT_EQ(CalcCrc32(nullptr, 0), 0u);
    EXPECT_EQ(CalcCrc32(nullptr, -1), 0u);
}

TEST(CalcCrc32, MatchesTheBitwiseDefinitionForEveryLengthAndAlignment) {
    std::mt19937 random(1125);
    const QByteArray data = RandomBytes(random, 300);
    // Every start offset and length up to 70 covers each tail length of the eight-byte steps.
    for (int offset = 0; offset < 8; ++offset)
        for (int length = 0; length <= 70; ++length) {
            const QByteArray piece = data.mid(offset, length);
            ASSERT_EQ(CalcCrc32(piece.constData(), piece.size()), BitwiseCrc(piece))
                << "offset " << offset << " length " << length;
        }
    const QByteArray big = RandomBytes(random, 1 << 20);
    EXPECT_EQ(CalcCrc32(big.constData(), big.size()), BitwiseCrc(big));
}

TEST(CalcCrc32, DetectsASingleChangedBit) {
    std::mt19937 random(7);
    QByteArray data = RandomBytes(random, 4096);
    const std::uint32_t before = CalcCrc32(data.constData(), data.size());
    data[2049] = char(data[2049] ^ 0x10);
    EXPECT_NE(CalcCrc32(data.constData(), data.size()), before);
}

TEST(GetVersionText, IsTheBuildNumberWithTwoDigitMinorAndTheReleaseTag) {
    EXPECT_EQ(BuildNumber, 800);
    EXPECT_STREQ(ReleaseTag, "RC2");
    EXPECT_EQ(GetVersionText(), QStringLiteral("8.00 RC2"));
}

} // namespace
