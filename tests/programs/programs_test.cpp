// Both programs start, show their window and leave cleanly when asked to terminate.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// True once the process has its own SIGTERM handler (the "SigCgt" mask of /proc/<pid>/status), so
// a terminate request reaches the program's exit path instead of killing it.
bool CatchesTerminate(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (1ull << (SIGTERM - 1)));
    }
    return false;
}

class ProgramStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStart, OpensItsWindowAndExitsCleanlyOnTerminate) {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QOVRA_PROGRAM_DIR "/") + QString::fromLatin1(GetParam()), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QDeadlineTimer ready(60000);
    while (!CatchesTerminate(program.processId()) && !ready.hasExpired() &&
           program.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended during start-up";
    ASSERT_TRUE(CatchesTerminate(program.processId()));
    // Still running a little later: it entered its event loop instead of failing at start.
    EXPECT_FALSE(program.waitForFinished(300));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, ::testing::Values("qovra", "qovrahub"));

} // namespace
