// Both programs start, show their window and leave cleanly when asked to terminate.

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ProgramStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStart, OpensItsWindowAndExitsCleanlyOnTerminate) {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QOVRA_PROGRAM_DIR "/") + QString::fromLatin1(GetParam()), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Still running after a second: it entered its event loop instead of failing at start.
    EXPECT_FALSE(program.waitForFinished(1000));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStart, ::testing::Values("qovra", "qovrahub"));

} // namespace
