/*
 * Tests of the system-information helpers against what the process and Qt report, and of the zlib
 * helpers. The version is fixed at NT 6.1, elevation is checked against the effective uid in
 * /proc/self/status, and display modes are checked against Qt's screens in device pixels. Display
 * numbers start at 1, and a failing call leaves its output untouched. A zlib prefix inflation
 * stops at a byte limit or at the stream's end, and on broken input it gives what it decoded
 * before the break.
 */
#include "platform/system.h"
#include "platform/zlibstream.h"

#include "testenv.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace platform;

TEST(SystemVersion, ReportsTheNewestKnownNtVersion) {
    OsVersionInfo info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.majorVersion, 6u);
    EXPECT_EQ(info.minorVersion, 1u);
    // A null pointer gives false instead of being written through.
    EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST(SystemElevation, ElevatedMeansTheEffectiveUserIsRoot) {
    // The kernel's own account of the process: "Uid: real effective saved filesystem".
    QFile status(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    QByteArray effective;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Uid:")) effective = line.mid(4).simplified().split(' ').value(1);
    ASSERT_FALSE(effective.isEmpty());
    EXPECT_EQ(IsProcessElevated(), effective == "0");
}

TEST(SystemDisplay, CurrentModeOfEachScreen) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(DisplayCount(), screens.size());
    ASSERT_GE(DisplayCount(), 1);
    DisplayMode mode;
    ASSERT_TRUE(GetCurrentDisplayMode(1, &mode));
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The mode is in device pixels, so a logical width of 1280 at a ratio of 1.5 must read 1920.
    EXPECT_EQ(mode.width, qRound(primary->size().width() * primary->devicePixelRatio()));
    EXPECT_EQ(mode.height, qRound(primary->size().height() * primary->devicePixelRatio()));
    EXPECT_EQ(mode.bitsPerPixel, primary->depth());
    EXPECT_EQ(mode.refreshRate, qRound(primary->refreshRate()));
    EXPECT_GT(mode.width, 0);
    EXPECT_GT(mode.bitsPerPixel, 0);

    // 0, negative numbers and numbers past the count are all invalid.
    for (int number : {0, -1, DisplayCount() + 1}) {
        // The fields are width, height, bits per pixel and refresh rate; they are preset to see
        // that a failing call writes nothing.
        DisplayMode untouched{1, 2, 3, 4};
        EXPECT_FALSE(GetCurrentDisplayMode(number, &untouched)) << number;
        EXPECT_EQ(untouched.width, 1);
        EXPECT_EQ(untouched.refreshRate, 4);
    }
}

TEST(SystemDisplay, ChangesAreRefusedAndChangeNothing) {
    DisplayMode before;
    ASSERT_TRUE(GetCurrentDisplayMode(1, &before));
    EXPECT_EQ(ChangeDisplayMode(1, {640, 480, 16, 60}, false, true), DISP_CHANGE_FAILED);
    DisplayMode after;
    ASSERT_TRUE(GetCurrentDisplayMode(1, &after));
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

TEST(SystemErrorMode, GivesBackThePreviousModeForRestoring) {
    // SetErrorMode returns the mode it replaced, so the first call hands back the original.
    const UINT original = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(original), SEM_FAILCRITICALERRORS);
    // The second call already restored the original, so it is again what is replaced.
    EXPECT_EQ(SetErrorMode(original), original);
}

TEST(ZlibStream, InflatesOnlyThePrefixAsked) {
    QByteArray data;
    // The values repeat every 251 bytes, which lets deflate shrink the 100000 bytes.
    for (int i = 0; i < 100000; ++i) data += static_cast<char>((i * 7) % 251);
    const QByteArray stream = DeflateZlib(data);
    ASSERT_FALSE(stream.isEmpty());
    EXPECT_LT(stream.size(), data.size());
    // The limits cover a single byte, a short prefix, a cut deep inside the data and the exact
    // length.
    for (qsizetype limit : {qsizetype(1), qsizetype(25), qsizetype(70000), data.size()})
        EXPECT_EQ(InflateZlibPrefix(stream, limit), data.left(limit)) << limit;
    EXPECT_EQ(InflateZlibPrefix(stream, data.size() + 10), data); // the stream ends first
    EXPECT_TRUE(InflateZlibPrefix(stream, 0).isEmpty());
}

TEST(ZlibStream, BrokenStreamsGiveWhatCameOutBeforeTheBreak) {
    const QByteArray data(5000, 'q');
    const QByteArray stream = DeflateZlib(data);
    // Garbage and empty input decode to nothing rather than failing in another way.
    EXPECT_TRUE(InflateZlibPrefix(QByteArray("not a zlib stream at all"), 25).isEmpty());
    EXPECT_TRUE(InflateZlibPrefix(QByteArray(), 25).isEmpty());
    EXPECT_TRUE(InflateZlibPrefix(stream.left(2), 25).isEmpty()); // header only
    // Half a stream must yield a shorter output that is still an exact prefix of the data.
    const QByteArray cut = InflateZlibPrefix(stream.left(stream.size() / 2), data.size());
    EXPECT_LT(cut.size(), data.size());
    EXPECT_EQ(cut, data.left(cut.size()));
}
