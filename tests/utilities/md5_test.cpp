// MD5 digests: the RFC 1321 suite, padding boundaries, incremental use, files and line ranges.

#include "utilities/md5unit.h"

#include "testenv.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

// Upper-case hex digest of zero bytes. Tests expect it wherever nothing was hashed, such as after
// Reset or a failed UpdateFile, and tell it apart from the empty text that a failed file read
// gives.
const QByteArray EmptyDigest = "D41D8CD98F00B204E9800998ECF8427E";

// An independent digest to compare with.
QByteArray ReferenceHex(const QByteArray& data) {
    // Qt's digest in hex is lower case, so toUpper makes it comparable byte for byte with the
    // upper-case text MD5StringHex is expected to return.
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper();
}

// Fills size bytes from the low 8 bits of each draw. With a fixed seed the data are the same on
// every run, so a failing size can be reproduced.
QByteArray RandomBytes(std::mt19937& random, qsizetype size) {
    QByteArray bytes(size, '\0');
    for (auto& b : bytes) b = char(random() & 0xFF);
    return bytes;
}

// The folder text from NewFolder is joined with name without a separator. Open and write failures
// are non-fatal expectations, so the caller still gets the path and its own check then fails.
QString WriteFile(const QByteArray& data, const QString& name = QStringLiteral("data.bin")) {
    const QString path = testenv::NewFolder(QStringLiteral("md5")) + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(data), data.size());
    return path;
}

// One message with its expected upper-case digest.
struct Rfc1321Case {
    const char* message;
    const char* digest;
};

class MD5StringHexRfc1321 : public ::testing::TestWithParam<Rfc1321Case> {};

TEST_P(MD5StringHexRfc1321, GivesTheSuiteValueInUpperCase) {
    EXPECT_EQ(MD5StringHex(GetParam().message), QByteArray(GetParam().digest));
}

INSTANTIATE_TEST_SUITE_P(
    Md5, MD5StringHexRfc1321,
    ::testing::Values(
        Rfc1321Case{"", "D41D8CD98F00B204E9800998ECF8427E"},
        Rfc1321Case{"a", "0CC175B9C0F1B6A831C399E269772661"},
        Rfc1321Case{"abc", "900150983CD24FB0D6963F7D28E17F72"},
        Rfc1321Case{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        Rfc1321Case{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        Rfc1321Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                    "D174AB98D277D9F5A5611C2C9F419D9F"},
        Rfc1321Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456"
                    "7890",
                    "57EDF4A22BE3C955AC49DA2E2107B67A"}));

TEST(TMD5, PaddingBoundariesMatchTheReference) {
    // A fixed seed keeps the bytes the same each run. 119, 120 and 128 repeat the 55, 56 and 64
    // cases one block later, and 1000 bytes span many blocks.
    std::mt19937 random(12107);
    // 55, 56 and 64 bytes put the length into the same block, a second block and a fresh block.
    for (const qsizetype size : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
        const QByteArray data = RandomBytes(random, size);
        EXPECT_EQ(MD5StringHex(data), ReferenceHex(data)) << size << " bytes";
    }
}

TEST(TMD5, PiecewiseUpdatesEqualOneUpdate) {
    std::mt19937 random(5);
    const QByteArray data = RandomBytes(random, 300);
    const QByteArray expected = ReferenceHex(data);
    // Every split point from 0 to 300 is tried. Split 0 makes the first Update empty and split 300
    // the second, so empty pieces at either end are covered.
    for (qsizetype split = 0; split <= data.size(); ++split) {
        TMD5 md5;
        md5.Update(data.constData(), split);
        md5.Update(data.constData() + split, data.size() - split);
        // ASSERT ends the test at the first bad split, so one fault reports once instead of up to
        // 301 times.
        ASSERT_EQ(md5.HexDigest(), expected) << "split at " << split;
    }
    // Pieces of every size from 1 to 70 bytes.
    for (qsizetype step = 1; step <= 70; ++step) {
        // The last piece is shortened by std::min. For example, step 70 over 300 bytes gives four
        // 70-byte pieces and one of 20.
        TMD5 md5;
        for (qsizetype at = 0; at < data.size(); at += step)
            md5.Update(data.constData() + at, std::min(step, data.size() - at));
        ASSERT_EQ(md5.HexDigest(), expected) << "pieces of " << step;
    }
}

TEST(TMD5, FinalLeavesTheMessageOpenAndRepeatsItsDigest) {
    TMD5 md5;
    md5.UpdateString("message ");
    // Taking a digest in mid-stream must not close the message: after the later "digest" update
    // the object still gives the digest of "message digest".
    const QByteArray first = md5.HexDigest();
    EXPECT_EQ(first, MD5StringHex("message "));
    EXPECT_EQ(md5.HexDigest(), first);
    md5.UpdateString("digest");
    EXPECT_EQ(md5.HexDigest(), QByteArray("F96B697D7CB7938D525A2F31AAF161D0"));
    md5.Update("ignored", 0); // an empty update still asks for a new computation
    EXPECT_EQ(md5.HexDigest(), QByteArray("F96B697D7CB7938D525A2F31AAF161D0"));
    // A negative length is expected to leave the digest as it was, like a zero length.
    md5.Update("ignored", -3);
    EXPECT_EQ(md5.HexDigest(), QByteArray("F96B697D7CB7938D525A2F31AAF161D0"));
    md5.Reset();
    EXPECT_EQ(md5.HexDigest(), EmptyDigest);
}

TEST(TMD5, FinalGivesTheRawBytesOfTheHexDigest) {
    TMD5 md5;
    md5.UpdateString("abc");
    // Final gives the 16 raw bytes, and their upper-case hex must equal the suite value for "abc".
    const TMD5::Digest digest = md5.Final();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest.data()), 16).toHex().toUpper(),
              QByteArray("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(TMD5, TransformIsTheCompressionFunctionOfOneBlock) {
    // The empty message is one block: 0x80, zeros, a zero length.
    std::uint8_t block[64] = {0x80};
    // The four words of the standard MD5 initial state. One Transform of the padded empty block
    // must give the first word of EmptyDigest, read little-endian.
    std::uint32_t state[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    TMD5::Transform(state, block);
    EXPECT_EQ(state[0], 0xD98C1DD4u); // the first digest word, bytes d4 1d 8c d9
}

TEST(MD5FileHex, DigestsTheFileContents) {
    std::mt19937 random(8192);
    // 8192 bytes take a second, empty read; the others end on a short read.
    for (const qsizetype size : {0, 1, 8191, 8192, 8193, 3 * 8192, 100000}) {
        const QByteArray data = RandomBytes(random, size);
        // Each file is written to a fresh folder and digested by path, then compared with Qt's
        // digest of the same bytes.
        EXPECT_EQ(MD5FileHex(WriteFile(data)), ReferenceHex(data)) << size << " bytes";
    }
}

TEST(MD5FileHex, KeepsThePathsLetterCase) {
    const QString path = WriteFile("content", QStringLiteral("MixedCase.Data"));
    EXPECT_EQ(MD5FileHex(path), MD5StringHex("content"));
    // The lower-cased path names no existing file where names are case-sensitive, so the empty
    // result shows the path is used exactly as given.
    EXPECT_TRUE(MD5FileHex(path.toLower()).isEmpty());
}

TEST(MD5FileHex, AFileThatCannotBeReadGivesAnEmptyTextNotTheEmptyDigest) {
    const QString folder = testenv::NewFolder(QStringLiteral("unreadable"));
    // A missing file, a folder and an empty path all give empty text, not EmptyDigest, so a caller
    // can tell a read failure from an empty file.
    EXPECT_TRUE(MD5FileHex(folder + QStringLiteral("missing.bin")).isEmpty());
    EXPECT_TRUE(MD5FileHex(folder).isEmpty()); // a folder is no file
    EXPECT_TRUE(MD5FileHex(QString()).isEmpty());

    TMD5 md5;
    // UpdateFile reports the failure with false and must leave the state untouched, so the digest
    // is still that of nothing.
    EXPECT_FALSE(md5.UpdateFile(folder + QStringLiteral("missing.bin")));
    EXPECT_EQ(md5.HexDigest(), EmptyDigest);
}

TEST(MD5FileHex, AFileWithoutReadPermissionGivesAnEmptyText) {
    const QString locked = WriteFile("secret");
    // Leaves only the owner's write permission, so an ordinary user can no longer open the file
    // for reading.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    // If this probe still opens, permissions do not bind the running user, and the test skips
    // instead of failing.
    if (QFile probe(locked); probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions do not stop this user from reading";
    EXPECT_TRUE(MD5FileHex(locked).isEmpty());
}

TEST(MD5LinesHex, DigestsTheLinesJoinedWithoutSeparators) {
    const QList<QByteArray> lines = {"first", "second", "", "fourth"};
    // first and last are inclusive indexes: 0..1 joins "first" and "second", and 1..3 joins
    // "second", "" and "fourth", where the empty line adds nothing.
    EXPECT_EQ(MD5LinesHex(lines, 0, 1), MD5StringHex("firstsecond"));
    EXPECT_EQ(MD5LinesHex(lines, 1, 3), MD5StringHex("secondfourth"));
    EXPECT_EQ(MD5LinesHex(lines, 2, 2), EmptyDigest);
}

TEST(MD5LinesHex, RangesOutsideTheListAreCutOrEmpty) {
    const QList<QByteArray> lines = {"a", "b", "c"};
    struct Range {
        qsizetype first, last;
        const char* joined;
    };
    // Worked ranges: 0..99 is cut to the list end, giving "abc". 3..5 starts past the end and 2..1
    // is reversed, so both give nothing. -4..0 is cut to 0..0, giving "a".
    for (const Range& r : {Range{0, 99, "abc"}, Range{2, 2, "c"}, Range{3, 5, ""}, Range{2, 1, ""},
                           Range{0, -1, ""}, Range{-4, 0, "a"}, Range{-1, -2, ""}})
        EXPECT_EQ(MD5LinesHex(lines, r.first, r.last), MD5StringHex(r.joined))
            << r.first << ".." << r.last;
    // An empty list with range 0..0 hashes nothing and gives the empty digest, not empty text.
    EXPECT_EQ(MD5LinesHex({}, 0, 0), EmptyDigest);
}

} // namespace
