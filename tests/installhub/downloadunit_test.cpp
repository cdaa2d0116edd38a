// Component file downloads: one transfer with progress and cancel, and the weighted mirror choice
// with failover, against a real HTTP server on 127.0.0.1.

#include "hubtest_server.h"
#include "installhub/downloadunit.h"
#include "testenv.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

// Fills the body with a repeating alphabet so a transfer that reorders or corrupts bytes fails the
// comparison, not only one that changes the length; Body(28) ends in "ab" because index 26 wraps
// back to 'a'.
QByteArray Body(int size) {
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i) body[i] = char('a' + i % 26);
    return body;
}

class Download : public ::testing::Test {
protected:
    // The download timeouts are process-wide and one test lowers them, so SetUp keeps the current
    // pair and TearDown puts it back for the tests that follow.
    void SetUp() override {
        saved_ = DownloadTimeouts();
        folder_ = testenv::NewFolder(QStringLiteral("cache"));
    }
    void TearDown() override { SetDownloadTimeouts(saved_); }

    hubtest::HttpTestServer server_;
    QString folder_;
    // Cancel flag shared by reference with DownloadFile, DownloadFromMirrors and TDownloadForm;
    // the cancel test expects Cancel to set it to 1.
    std::uint8_t abort_ = 0;

private:
    TDownloadTimeouts saved_;
};

TEST_F(Download, StreamsTheBodyOrRemovesThePartialFile) {
    server_.Serve("/ok.bin", Body(3000));
    server_.Serve("/error.bin", hubtest::Reply{500, "oops", -1});
    const struct {
        const char* name;
        QByteArray address;
        QString target;
        int result;
        bool fileLeft;
    } cases[] = {
        {"whole body", server_.Base() + "ok.bin", folder_ + QStringLiteral("a.bin"),
         kDownloadComplete, true},
        {"missing file", server_.Base() + "missing.bin", folder_ + QStringLiteral("b.bin"),
         kDownloadOpenFailed, false},
        {"error status", server_.Base() + "error.bin", folder_ + QStringLiteral("c.bin"),
         kDownloadOpenFailed, false},
        {"no server", hubtest::UnreachableBase() + "ok.bin", folder_ + QStringLiteral("d.bin"),
         kDownloadOpenFailed, false},
        {"target folder missing", server_.Base() + "ok.bin", folder_ + QStringLiteral("none/e.bin"),
         kDownloadFileFailed, false},
    };
    // Each case writes to its own target, so a file left by an earlier case cannot satisfy a later
    // case's existence check.
    for (const auto& c : cases) {
        qint64 received = -1;
        // Passes no bar or label and -1 for the expected size, so only the result code and the
        // file on disk are checked here.
        EXPECT_EQ(DownloadFile(c.address, c.target, abort_, nullptr, nullptr, -1, &received),
                  c.result)
            << c.name;
        // The failing cases must also remove whatever partial file was opened, not just return an
        // error code.
        EXPECT_EQ(QFile::exists(c.target), c.fileLeft) << c.name;
    }
    EXPECT_EQ(testenv::ReadFile(folder_ + QStringLiteral("a.bin")), Body(3000));
    // The server records the agent of the last request it saw, which here is the final reachable
    // case.
    EXPECT_EQ(server_.LastUserAgent(), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
}

TEST_F(Download, ShowsProgressInTheBarAndInKilobytes) {
    server_.Serve("/part.bin", Body(1500));
    QProgressBar bar;
    // The range is larger than the 1500-byte body, so the bar must show the byte count rather than
    // snapping to its maximum.
    bar.setRange(0, 2048);
    QLabel label;
    const struct {
        qint64 expected;
        QString text;
    } cases[] = {{-1, QStringLiteral("1 KB")}, {2048, QStringLiteral("1/2 KB")}};
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadFile(server_.Base() + "part.bin", folder_ + QStringLiteral("p.bin"),
                               abort_, &bar, &label, c.expected),
                  kDownloadComplete);
        EXPECT_EQ(label.text(), c.text);
        // The bar holds raw bytes, 1500, not a percentage of the expected size.
        EXPECT_EQ(bar.value(), 1500);
    }
    // A disabled bar is left alone.
    bar.setValue(0);
    // After a reset to 0, a disabled bar must keep that value through a whole download.
    bar.setEnabled(false);
    DownloadFile(server_.Base() + "part.bin", folder_ + QStringLiteral("p.bin"), abort_, &bar,
                 nullptr, -1);
    EXPECT_EQ(bar.value(), 0);
}

TEST_F(Download, CancelStopsAStalledTransferAndRemovesThePartialFile) {
    // The check that at most 1500 bytes arrived relies on this reply holding back after 1500 bytes
    // until ReleaseStalls.
    server_.Serve("/slow.bin", hubtest::Reply{200, Body(5000), 1500});
    TDownloadForm form(abort_);
    form.show();
    // The click fires from the event loop 150 ms later, so DownloadFile has to keep processing
    // events while it waits on the stalled reply.
    QTimer::singleShot(150, form.CancelButton, &QPushButton::click);
    const QString target = folder_ + QStringLiteral("slow.bin");
    qint64 received = 0;
    EXPECT_EQ(DownloadFile(server_.Base() + "slow.bin", target, abort_, form.ProgressBar,
                           form.ProgressLabel, 5000, &received),
              kDownloadAborted);
    EXPECT_EQ(abort_, 1);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_LE(received, 1500);
    // Lets the held-back reply finish so the server is not left blocked on it.
    server_.ReleaseStalls();
}

TEST_F(Download, AStalledMirrorTimesOutAndTheNextIsTried) {
    // The lowered timeouts make the stalled mirror fail within the test instead of hanging it.
    SetDownloadTimeouts({5000, 300});
    server_.Serve("/stall/inst.bin", hubtest::Reply{200, Body(4000), 1000});
    server_.Serve("/good/inst.bin", Body(4000));
    // A fixed seed keeps the mirror order the same on every run.
    std::mt19937 random(1);
    QList<QByteArray> tried;
    EXPECT_EQ(
        DownloadFromMirrors({server_.Base("stall/"), server_.Base("stall/"), server_.Base("good/")},
                            QStringLiteral("inst.bin"), folder_, 4000, abort_, random, nullptr,
                            nullptr, &tried),
        kDownloadComplete);
    EXPECT_EQ(tried.last(), server_.Base("good/"));
    EXPECT_LE(tried.count(server_.Base("stall/")), 1);
    EXPECT_EQ(testenv::ReadFile(folder_ + QStringLiteral("inst.bin")), Body(4000));
    server_.ReleaseStalls();
}

TEST_F(Download, FailingMirrorsAreDroppedWithAllTheirEntries) {
    const QByteArray missing = server_.Base("missing/");
    const QByteArray shortBody = server_.Base("short/");
    const QByteArray longBody = server_.Base("long/");
    const QByteArray good = server_.Base("good/");
    server_.Serve("/short/inst.bin", Body(999));
    server_.Serve("/long/inst.bin", Body(1001)); // more than expected is wrong as well
    server_.Serve("/good/inst.bin", Body(1000));
    // Weights are three for missing, two each for short and long, and one for good, so the failing
    // mirrors are usually picked first.
    const QList<QByteArray> mirrors = {missing,   missing,  missing,  shortBody,
                                       shortBody, longBody, longBody, good};
    // Eight seeds give different orders; in each, good must end the list and no failing base may
    // appear twice.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        QList<QByteArray> tried;
        EXPECT_EQ(DownloadFromMirrors(mirrors, QStringLiteral("inst.bin"), folder_, 1000, abort_,
                                      random, nullptr, nullptr, &tried),
                  kDownloadComplete)
            << seed;
        EXPECT_EQ(tried.last(), good) << seed;
        for (const QByteArray& base : {missing, shortBody, longBody})
            EXPECT_LE(tried.count(base), 1) << seed;
    }

    std::mt19937 random(1);
    QList<QByteArray> tried;
    // Both mirrors fail, and which one fails last depends on the random draw.
    const int result = DownloadFromMirrors({missing, shortBody}, QStringLiteral("inst.bin"),
                                           folder_, 1000, abort_, random, nullptr, nullptr, &tried);
    ASSERT_EQ(tried.size(), 2);
    // The code of the last mirror tried.
    EXPECT_EQ(result, tried.last() == missing ? kDownloadOpenFailed : kDownloadWrongSize);
}

TEST_F(Download, ChoosesMirrorsByTheirWeight) {
    const QByteArray heavy = server_.Base("heavy/");
    const QByteArray light = server_.Base("light/");
    server_.Serve("/heavy/f.bin", Body(10));
    server_.Serve("/light/f.bin", Body(10));
    // Seeded so the 300 weighted draws are the same on every run.
    std::mt19937 random(20261212);
    int heavyFirst = 0;
    const int runs = 300;
    for (int i = 0; i < runs; ++i) {
        QList<QByteArray> tried;
        // Heavy has two of the three entries, so it should come first about two times in three.
        ASSERT_EQ(DownloadFromMirrors({heavy, light, heavy}, QStringLiteral("f.bin"), folder_, 10,
                                      abort_, random, nullptr, nullptr, &tried),
                  kDownloadComplete);
        if (tried.first() == heavy) ++heavyFirst;
    }
    // Two entries in three: about 200 of 300.
    EXPECT_GT(heavyFirst, 170);
    EXPECT_LT(heavyFirst, 230);
}

TEST_F(Download, CancelTriesNoFurtherMirror) {
    // Both mirrors stall, so Cancel falls into whichever is picked first.
    server_.Serve("/slow/inst.bin", hubtest::Reply{200, Body(5000), 100});
    server_.Serve("/other/inst.bin", hubtest::Reply{200, Body(5000), 100});
    TDownloadForm form(abort_);
    // The form is never shown here; the click alone has to set abort_ through the form.
    QTimer::singleShot(100, form.CancelButton, &QPushButton::click);
    std::mt19937 random(3);
    QList<QByteArray> tried;
    EXPECT_EQ(DownloadFromMirrors({server_.Base("slow/"), server_.Base("other/")},
                                  QStringLiteral("inst.bin"), folder_, 5000, abort_, random,
                                  nullptr, nullptr, &tried),
              kDownloadAborted);
    // After Cancel, the other mirror must not be tried, so exactly one base is recorded.
    EXPECT_EQ(tried.size(), 1);
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("inst.bin")));
    server_.ReleaseStalls();
}

TEST_F(Download, RefusedNamesAndEmptyListsFetchNothing) {
    server_.Serve("/x/evil.bin", Body(10));
    std::mt19937 random(1);
    // Every name holds a separator or "..", so each must be refused before any mirror is picked.
    for (const QString& name : {QStringLiteral("../evil.bin"), QStringLiteral("sub/evil.bin"),
                                QStringLiteral("sub\\evil.bin"), QStringLiteral("..")}) {
        EXPECT_EQ(DownloadFromMirrors({server_.Base("x/")}, name, folder_, 10, abort_, random,
                                      nullptr, nullptr),
                  kDownloadNoMirror)
            << name.toStdString();
    }
    EXPECT_EQ(DownloadFromMirrors({}, QStringLiteral("evil.bin"), folder_, 10, abort_, random,
                                  nullptr, nullptr),
              kDownloadNoMirror);
    // Refused names and the empty list must fail before any request reaches the server.
    EXPECT_TRUE(server_.Requests().isEmpty());
}

TEST(PlainFileName, RefusesEverythingThatLeavesTheFolder) {
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("setup.sh"), true}, {QStringLiteral("codec-1.2.cfg"), true},
        {QStringLiteral(""), false},        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a/b"), false},     {QStringLiteral("a\\b"), false},
        {QStringLiteral(".."), false},      {QStringLiteral("..setup"), false},
    };
    // Refused cases include the empty name and "..setup", so any name starting with ".." is
    // rejected, not just the exact "..".
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name.toStdString();
}

} // namespace
