// The single-instance lock and the message endpoints between processes, with real processes and
// real local sockets in the isolated runtime folder.

#include "platform/ipc.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

const QString kClass = QStringLiteral("TIpcTestForm");

// Runs a child mode of this program while this thread's event loop keeps running (so that a
// server made here answers the child). The child's exit code, or -1.
int RunChildServing(const QString& name, const QStringList& args, int timeoutMs = 60000) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child=") + name} + args);
    if (child.state() != QProcess::NotRunning) loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QString LongText() {
    QString text;
    for (int i = 0; i < 20000; ++i) text += QStringLiteral("ä%1/").arg(i % 10);
    return text;
}

} // namespace

// args: lock name. 0 when the lock was taken, 1 when another process holds it.
QOVRA_TEST_CHILD(TakeLock) {
    InstanceLock lock(args.value(0));
    return lock.TryAcquire() ? 0 : 1;
}

// args: lock name. Takes the lock and ends without releasing it, as a crash does.
QOVRA_TEST_CHILD(TakeLockAndDie) {
    auto* lock = new InstanceLock(args.value(0));
    if (!lock->TryAcquire()) return 1;
    std::_Exit(0);
}

// args: window name. Sends three messages; 0 when every result came back as the receiver made it.
QOVRA_TEST_CHILD(SendThree) {
    const QString name = args.value(0);
    const IpcMessage messages[] = {{0x8031, 7, 1000, QStringLiteral("first")},
                                   {0x8031, 0, 1001, LongText()},
                                   {0x8032, 1, -5, QString()}};
    for (const IpcMessage& message : messages) {
        const auto result = IpcSendMessage(kClass, name, message, 20000);
        if (!result || *result != message.lParam * 10) return 1;
    }
    return 0;
}

// args: window name. 0 when no process serves the endpoint.
QOVRA_TEST_CHILD(SendToNobody) {
    const auto result =
        IpcSendMessage(kClass, args.value(0), {0x8031, 0, 1, QStringLiteral("x")}, 3000);
    return result ? 1 : 0;
}

// args: window name. Serves the endpoint and ends without closing it.
QOVRA_TEST_CHILD(ServeAndDie) {
    auto* server = new IpcServer([](const IpcMessage&) { return LRESULT(0); });
    if (!server->Listen(kClass, args.value(0))) return 1;
    std::_Exit(0);
}

// args: window name. 0 when Listen refused an endpoint that a running process serves.
QOVRA_TEST_CHILD(ListenTaken) {
    IpcServer server([](const IpcMessage&) { return LRESULT(0); });
    return server.Listen(kClass, args.value(0)) ? 1 : 0;
}

// args: window name. Sends a broken request, then a good one; 0 when the good one was answered.
QOVRA_TEST_CHILD(SendGarbageThenGood) {
    QLocalSocket raw;
    raw.connectToServer(IpcEndpointPath(kClass, args.value(0)));
    if (!raw.waitForConnected(5000)) return 2;
    raw.write(QByteArray(64, 'z'));
    raw.waitForBytesWritten(5000);
    raw.waitForDisconnected(5000); // the server drops a stream that is not ours
    const auto result =
        IpcSendMessage(kClass, args.value(0), {0x8031, 0, 3, QStringLiteral("ok")}, 10000);
    return result && *result == 30 ? 0 : 1;
}

TEST(InstanceLockTest, HeldLockKeepsOtherProcessesOutUntilReleased) {
    const QString name = QStringLiteral("Qovra PlayerLockA");
    InstanceLock lock(name);
    ASSERT_TRUE(lock.TryAcquire());
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(testenv::RunChild(QStringLiteral("TakeLock"), {name}), 1);
    // Another name is another lock.
    EXPECT_EQ(testenv::RunChild(QStringLiteral("TakeLock"), {name + QStringLiteral("2")}), 0);
    lock.Release();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(testenv::RunChild(QStringLiteral("TakeLock"), {name}), 0);
}

TEST(InstanceLockTest, LockOfACrashedProcessIsTakenOver) {
    const QString name = QStringLiteral("Qovra PlayerCrashed");
    ASSERT_EQ(testenv::RunChild(QStringLiteral("TakeLockAndDie"), {name}), 0);
    InstanceLock lock(name);
    ASSERT_TRUE(QFile::exists(lock.FileName())); // left behind
    EXPECT_TRUE(lock.TryAcquire());
}

TEST(InstanceLockTest, NamesWithAnyCharactersGiveDistinctFilesInTheRuntimeFolder) {
    InstanceLock a(QStringLiteral("Qovra Player/../x"));
    InstanceLock b(QStringLiteral("Qovra Player_.._x"));
    EXPECT_NE(a.FileName(), b.FileName());
    EXPECT_TRUE(a.FileName().startsWith(RuntimeFolder() + QLatin1Char('/')));
    EXPECT_FALSE(a.FileName().mid(RuntimeFolder().size() + 1).contains(QLatin1Char('/')));
    ASSERT_TRUE(a.TryAcquire());
    EXPECT_TRUE(b.TryAcquire());
}

TEST(IpcServerTest, RequestsArriveInOrderWithTheirFieldsAndResultsGoBack) {
    QList<IpcMessage> received;
    IpcServer server([&](const IpcMessage& message) {
        received << message;
        return LRESULT(message.lParam * 10);
    });
    ASSERT_TRUE(server.Listen(kClass, QStringLiteral("Order")));
    EXPECT_EQ(RunChildServing(QStringLiteral("SendThree"), {QStringLiteral("Order")}), 0);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0].msg, 0x8031u);
    EXPECT_EQ(received[0].wParam, 7u);
    EXPECT_EQ(received[0].lParam, 1000);
    EXPECT_EQ(received[0].text, QStringLiteral("first"));
    EXPECT_EQ(received[1].lParam, 1001);
    EXPECT_EQ(received[1].text, LongText()); // far beyond an atom's 255 characters
    EXPECT_EQ(received[2].msg, 0x8032u);
    EXPECT_EQ(received[2].lParam, -5);
    EXPECT_TRUE(received[2].text.isEmpty());
}

TEST(IpcServerTest, EndpointIsFoundOnlyWhileServedAndByExactName) {
    const QString name = QStringLiteral("Found");
    EXPECT_FALSE(IpcWindowExists(kClass, name, 500));
    {
        IpcServer server([](const IpcMessage&) { return LRESULT(0); });
        ASSERT_TRUE(server.Listen(kClass, name));
        EXPECT_TRUE(IpcWindowExists(kClass, name, 2000));
        EXPECT_FALSE(IpcWindowExists(kClass, QStringLiteral("found"), 500));
        EXPECT_FALSE(IpcWindowExists(QStringLiteral("TOther"), name, 500));
    }
    EXPECT_FALSE(IpcWindowExists(kClass, name, 500));
    EXPECT_FALSE(QFile::exists(IpcEndpointPath(kClass, name)));
    EXPECT_EQ(testenv::RunChild(QStringLiteral("SendToNobody"), {name}), 0);
}

TEST(IpcServerTest, EndpointLeftByACrashedProcessIsReplaced) {
    const QString name = QStringLiteral("Crashed");
    ASSERT_EQ(testenv::RunChild(QStringLiteral("ServeAndDie"), {name}), 0);
    ASSERT_TRUE(QFile::exists(IpcEndpointPath(kClass, name)));
    EXPECT_FALSE(IpcWindowExists(kClass, name, 500));
    int count = 0;
    IpcServer server([&](const IpcMessage& message) {
        ++count;
        return LRESULT(message.lParam * 10);
    });
    ASSERT_TRUE(server.Listen(kClass, name));
    EXPECT_EQ(RunChildServing(QStringLiteral("SendThree"), {name}), 0);
    EXPECT_EQ(count, 3);
}

TEST(IpcServerTest, EndpointServedByARunningProcessIsNotTaken) {
    IpcServer server([](const IpcMessage&) { return LRESULT(0); });
    ASSERT_TRUE(server.Listen(kClass, QStringLiteral("Taken")));
    EXPECT_EQ(RunChildServing(QStringLiteral("ListenTaken"), {QStringLiteral("Taken")}), 0);
    EXPECT_TRUE(server.IsListening());
}

TEST(IpcServerTest, BrokenRequestDropsOnlyItsConnection) {
    QList<QString> texts;
    IpcServer server([&](const IpcMessage& message) {
        texts << message.text;
        return LRESULT(message.lParam * 10);
    });
    ASSERT_TRUE(server.Listen(kClass, QStringLiteral("Garbage")));
    EXPECT_EQ(RunChildServing(QStringLiteral("SendGarbageThenGood"), {QStringLiteral("Garbage")}),
              0);
    EXPECT_EQ(texts, QList<QString>{QStringLiteral("ok")});
}

// args: window name, text (a number). 0 when the result came back.
QOVRA_TEST_CHILD(SendOne) {
    const QString text = args.value(1);
    const auto result =
        IpcSendMessage(kClass, args.value(0), {0x8031, 0, text.toInt(), text}, 30000);
    return result && *result == text.toInt() * 10 ? 0 : 1;
}

TEST(IpcServerTest, RequestArrivingDuringANestedLoopWaitsForTheRunningHandler) {
    QStringList events;
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    IpcServer server([&](const IpcMessage& message) {
        events << QStringLiteral("begin ") + message.text;
        if (message.text == QStringLiteral("1")) {
            // While the first request runs a nested loop, a second sender sends.
            second.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child=SendOne"), QStringLiteral("Nested"), QStringLiteral("2")});
            QEventLoop loop;
            QObject::connect(&second, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        events << QStringLiteral("end ") + message.text;
        return LRESULT(message.lParam * 10);
    });
    ASSERT_TRUE(server.Listen(kClass, QStringLiteral("Nested")));
    EXPECT_EQ(
        RunChildServing(QStringLiteral("SendOne"), {QStringLiteral("Nested"), QStringLiteral("1")}),
        0);
    if (second.state() != QProcess::NotRunning) {
        QEventLoop wait;
        QObject::connect(&second, &QProcess::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(30000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 1"), QStringLiteral("end 1"),
                                   QStringLiteral("begin 2"), QStringLiteral("end 2")}));
}
