// The running-process list and the wait for a named process.

#include "installhub/enumStuff.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

// A copy of the system's sleep program under a name of the test's choosing, so a process of that
// name can be started and watched.
QString NamedSleeper(const QString& name) {
    const QString path = testenv::NewFolder() + name;
    EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class Sleeper {
public:
    Sleeper(const QString& program, const QString& seconds) {
        process_.start(program, {seconds});
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~Sleeper() {
        process_.kill();
        process_.waitForFinished();
    }
    qint64 Id() const { return process_.processId(); }

private:
    QProcess process_;
};

TEST(ProcessList, ListsThisProgramWithItsThreads) {
    TProcessList list;
    ListRunningProcesses(true, true, list);
    const auto self = std::find_if(list.begin(), list.end(), [](const TProcessEntry& entry) {
        return entry.processId == DWORD(QCoreApplication::applicationPid());
    });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->exeFile,
              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
    ASSERT_FALSE(self->threads.isEmpty());
    EXPECT_EQ(self->threads.first().threadId, self->processId); // the main thread
    for (qsizetype i = 1; i < list.size(); ++i)
        EXPECT_LT(list.at(i - 1).processId, list.at(i).processId);

    TThreadList threads;
    ListThreads(self->processId, false, threads);
    EXPECT_EQ(threads.size(), self->threads.size());
}

TEST(ProcessWait, EndsWhenTheNamedProcessIsGone) {
    const QString program = NamedSleeper(QStringLiteral("QvUninstHelper"));
    {
        QProcess quick;
        quick.start(program, {QStringLiteral("0.3")});
        ASSERT_TRUE(quick.waitForStarted());
        // Reaping the child once it ends lets it leave the process table.
        QObject::connect(&quick, &QProcess::finished, [] {});
        EXPECT_EQ(WaitWhileProcessRuns("qvuninsthelper", -1, {}), TProcessWait::Ended);
        quick.waitForFinished();
    }
    EXPECT_EQ(WaitWhileProcessRuns("qvuninsthelper", 0, {}), TProcessWait::Ended);
}

TEST(ProcessWait, StopsAtTheTimeLimitOrWhenCancelled) {
    const QString program = NamedSleeper(QStringLiteral("QvSlowHelper"));
    Sleeper sleeper(program, QStringLiteral("60"));
    EXPECT_EQ(WaitWhileProcessRuns("QvSlowHelper", 200, {}), TProcessWait::TimedOut);

    // Cancel arrives as an event while the wait lets events run.
    bool cancel = false;
    QTimer::singleShot(100, [&cancel] { cancel = true; });
    EXPECT_EQ(WaitWhileProcessRuns("QvSlowHelper", -1, [&cancel] { return cancel; }),
              TProcessWait::Cancelled);
}

} // namespace
