/*
 * Tests the message emulation in platform/messages. Each target derives from a Qt class and from
 * MessageTarget, routes events through DispatchMessageEvent in its event() override, and gets its
 * calls in the protected WndProc. PostMessage queues a MessageEvent that runs only when posted
 * events are delivered on the target's thread. SendMessage runs the handler at once on the
 * caller's thread when that is the target's thread; otherwise it waits until the target's thread
 * has run it and returns the handler's result. The tests deliver events explicitly with
 * sendPostedEvents or a local event loop, and cover null, destroyed and idle-thread targets and
 * registered message names.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using platform::MessageEvent;
using platform::PostMessage;
using platform::RegisterWindowMessage;
using platform::SendMessage;

// WndProc returns 12345 for this message but leaves handled false, so the tests can check that
// this result never reaches the caller.
constexpr UINT kIgnored = WM_APP + 99; // a message the receivers leave unhandled

// One handled call as the Receiver saw it; thread lets the cross-thread tests check which thread
// ran WndProc.
struct Received {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    QThread* thread;
};

// Records every message it handles and answers wParam + lParam.
class Receiver : public QObject, public platform::MessageTarget {
public:
    explicit Receiver(std::vector<Received>* log) : log_(log) {}

    // Message events that DispatchMessageEvent does not take are counted before they fall through
    // to QObject::event.
    bool event(QEvent* e) override {
        if (DispatchMessageEvent(e)) return true;
        if (e->type() == MessageEvent::Type()) ++passedOn;
        return QObject::event(e);
    }

    int passedOn = 0; // message events left to the Qt class

protected:
    // The answer depends on both arguments, so a test can tell its own call arrived: 40 and 2 give
    // 42.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
        if (msg == kIgnored) return 12345;
        log_->push_back({msg, wParam, lParam, QThread::currentThread()});
        handled = true;
        return static_cast<LRESULT>(wParam) + lParam;
    }

private:
    // Not owned; the vector lives in the test and must outlive every delivery, including those run
    // on another thread.
    std::vector<Received>* log_;
};

// A QWidget target that answers lParam * 2, so 21 gives 42.
class MessageWidget : public QWidget, public platform::MessageTarget {
public:
    bool event(QEvent* e) override { return DispatchMessageEvent(e) || QWidget::event(e); }
    std::vector<UINT> messages;

protected:
    LRESULT WndProc(UINT msg, WPARAM, LPARAM lParam, bool& handled) override {
        messages.push_back(msg);
        handled = true;
        return lParam * 2;
    }
};

// Runs fn on a new thread while this thread runs its event loop, until fn has returned.
template <class Fn> void RunOnWorkerWithEventLoop(Fn fn) {
    std::unique_ptr<QThread> worker(QThread::create(fn));
    QEventLoop loop;
    // The local loop lets this thread serve a SendMessage from the worker; without it the worker
    // would wait on a handler that never runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted from the thread itself, so wait before the unique_ptr destroys the
    // QThread.
    worker->wait();
}

TEST(Messages, PostedMessagesArriveInOrderAfterPostReturns) {
    std::vector<Received> log;
    Receiver receiver(&log);
    EXPECT_TRUE(PostMessage(&receiver, WM_APP + 1, 10, -1));
    EXPECT_TRUE(PostMessage(&receiver, WM_USER + 2, 20, -2));
    EXPECT_TRUE(PostMessage(&receiver, WM_APP + 3, 30, -3));
    EXPECT_TRUE(log.empty()) << "a posted message must not run inside PostMessage";

    // Delivers only this receiver's queued MessageEvents, in the order they were posted.
    QCoreApplication::sendPostedEvents(&receiver, MessageEvent::Type());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].msg, WM_APP + 1);
    EXPECT_EQ(log[1].msg, WM_USER + 2);
    EXPECT_EQ(log[2].msg, WM_APP + 3);
    EXPECT_EQ(log[1].wParam, 20u);
    EXPECT_EQ(log[1].lParam, -2);
}

TEST(Messages, NullTargetIsRefused) {
    EXPECT_FALSE(PostMessage(nullptr, WM_APP, 0, 0));
    EXPECT_EQ(SendMessage(nullptr, WM_APP, 1, 2), 0);
}

TEST(Messages, SendOnTargetThreadRunsAtOnceAndReturnsTheResult) {
    std::vector<Received> log;
    Receiver receiver(&log);
    // The caller is on the receiver's thread, so the handler runs at once with no event loop and
    // 40 + 2 comes back.
    EXPECT_EQ(SendMessage(&receiver, WM_APP + 0x31, 40, 2), 42);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].msg, WM_APP + 0x31);
    EXPECT_EQ(log[0].thread, QThread::currentThread());
}

TEST(Messages, UnhandledMessageGivesZeroAndGoesOnToTheQtClass) {
    std::vector<Received> log;
    Receiver receiver(&log);
    // 0 rather than 12345, because WndProc left handled false.
    EXPECT_EQ(SendMessage(&receiver, kIgnored, 1, 2), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(receiver.passedOn, 1);
}

TEST(Messages, SendFromWorkerWaitsForTheGuiThreadAndReturnsTheResult) {
    std::vector<Received> log;
    Receiver receiver(&log);
    LRESULT result = 0;
    bool handledBeforeReturn = false;
    RunOnWorkerWithEventLoop([&] {
        result = SendMessage(&receiver, WM_APP + 7, 1000, 234);
        // The handler ran on the GUI thread before the send returned.
        handledBeforeReturn = log.size() == 1;
    });
    // 1000 + 234 computed on the GUI thread.
    EXPECT_EQ(result, 1234);
    EXPECT_TRUE(handledBeforeReturn);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].thread, QThread::currentThread());
}

TEST(Messages, PostFromWorkerArrivesInOrderOnTheTargetThread) {
    std::vector<Received> log;
    Receiver receiver(&log);
    constexpr int count = 200;
    RunOnWorkerWithEventLoop([&] {
        for (int i = 0; i < count; ++i) PostMessage(&receiver, WM_APP + 1, i, 0);
    });
    // The event loop may already have delivered some posts while the worker ran; this flushes the
    // rest, so all 200 are logged in posting order.
    QCoreApplication::sendPostedEvents(&receiver, MessageEvent::Type());
    ASSERT_EQ(log.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(log[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(log[i].thread, QThread::currentThread());
    }
}

TEST(Messages, SendToObjectOfWorkerThreadRunsThereAndReturnsTheResult) {
    std::vector<Received> log;
    QThread worker;
    auto* receiver = new Receiver(&log);
    receiver->moveToThread(&worker);
    // deleteLater runs on the worker thread once it finishes, so this test never deletes the
    // receiver itself.
    QObject::connect(&worker, &QThread::finished, receiver, &QObject::deleteLater);
    worker.start();
    // Each call waits until the worker's loop has run the handler: 5 + 6 = 11, then 7 + 8 = 15.
    EXPECT_EQ(SendMessage(receiver, WM_USER + 1, 5, 6), 11);
    EXPECT_EQ(SendMessage(receiver, WM_USER + 2, 7, 8), 15);
    worker.quit();
    worker.wait();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].thread, &worker);
    EXPECT_EQ(log[1].msg, WM_USER + 2u);
}

TEST(Messages, SendToObjectOfThreadThatDoesNotRunReturnsZeroAtOnce) {
    std::vector<Received> log;
    QThread idle;
    Receiver receiver(&log);
    receiver.moveToThread(&idle);
    // idle was never started, so nothing can run the handler; SendMessage returns 0 at once
    // instead of waiting.
    EXPECT_EQ(SendMessage(&receiver, WM_APP, 1, 1), 0);
    EXPECT_TRUE(log.empty());
}

TEST(Messages, MessagesToDestroyedTargetAreDroppedAndRefused) {
    std::vector<Received> log;
    // The QPointer turns null when the receiver is deleted, so the later calls pass nullptr.
    QPointer<QObject> target = new Receiver(&log);
    EXPECT_TRUE(PostMessage(target, WM_APP + 1, 0, 0));
    delete target.data();
    // Deleting the receiver drops its pending post, so processing events runs no handler.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(PostMessage(target, WM_APP + 2, 0, 0));
    EXPECT_EQ(SendMessage(target, WM_APP + 3, 1, 1), 0);
}

TEST(Messages, WidgetReceivesPostedAndSentMessages) {
    MessageWidget widget;
    // Posted first but sent second: the send runs at once and the post waits for sendPostedEvents,
    // so 0x31 is logged before 0x32.
    PostMessage(&widget, WM_APP + 0x32, 0, 0);
    EXPECT_EQ(SendMessage(&widget, WM_APP + 0x31, 0, 21), 42);
    QCoreApplication::sendPostedEvents(&widget, MessageEvent::Type());
    EXPECT_EQ(widget.messages, (std::vector<UINT>{WM_APP + 0x31, WM_APP + 0x32}));
}

TEST(Messages, RegisteredNamesAreStableAndDistinct) {
    const UINT autoPlay = RegisterWindowMessage(QStringLiteral("QueryCancelAutoPlay"));
    const UINT other = RegisterWindowMessage(QStringLiteral("QovraTestMessage"));
    EXPECT_GE(autoPlay, 0xC000u);
    EXPECT_GE(other, 0xC000u);
    EXPECT_LE(autoPlay, 0xFFFFu);
    EXPECT_NE(autoPlay, other);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("QueryCancelAutoPlay")), autoPlay);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("querycancelautoplay")), autoPlay);
    // An empty name gets no number.
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
}

TEST(Messages, RegisteringFromManyThreadsGivesOneNumberPerName) {
    constexpr int threads = 8;
    std::vector<UINT> numbers(threads * 2);
    std::vector<std::unique_ptr<QThread>> workers;
    // All workers spin until go, so their first registrations of each name overlap.
    std::atomic<bool> go = false;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&, t] {
            while (!go) QThread::yieldCurrentThread();
            // Each thread writes only its own two slots; wait() below orders these writes before
            // the reads.
            numbers[t * 2] = RegisterWindowMessage(QStringLiteral("QovraRaceA"));
            numbers[t * 2 + 1] = RegisterWindowMessage(QStringLiteral("QovraRaceB"));
        }));
        workers.back()->start();
    }
    go = true;
    for (auto& worker : workers) worker->wait();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(numbers[t * 2], numbers[0]);
        EXPECT_EQ(numbers[t * 2 + 1], numbers[1]);
    }
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_GE(numbers[0], 0xC000u);
}

} // namespace
