/*
 * Carries Windows-style messages between the program's objects as Qt events of one registered
 * type. PostMessage queues a heap event that the target's queue then owns. SendMessage builds the
 * event on its own stack and delivers it directly or through a blocking call on the target's
 * thread. DispatchMessageEvent, called from the receiver's event(), runs WndProc and writes the
 * result back into the event, where SendMessage reads it.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>

namespace platform {

MessageEvent::MessageEvent(UINT msg, WPARAM wParam, LPARAM lParam)
    : QEvent(Type()), msg(msg), wParam(wParam), lParam(lParam) {}

QEvent::Type MessageEvent::Type() {
    // The function-local static registers the type once, thread-safely, on first use, so senders
    // and receivers on every thread compare against the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!target) return false;
    QCoreApplication::postEvent(target, new MessageEvent(msg, wParam, lParam));
    return true;
}

LRESULT SendMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!target) return 0;
    MessageEvent message(msg, wParam, lParam);
    QThread* const thread = target->thread();
    if (thread == QThread::currentThread()) {
        QCoreApplication::sendEvent(target, &message);
        return message.result;
    }
    // A thread that is not running never runs the call; waiting for it would never return.
    if (!thread || !thread->isRunning()) return 0;
    // When target is destroyed before the call runs, Qt drops the call and releases the wait.
    QMetaObject::invokeMethod(
        target, [target, &message] { QCoreApplication::sendEvent(target, &message); },
        Qt::BlockingQueuedConnection);
    // Returning here, the blocking call has already run the lambda on the target's thread, so the
    // event on this stack stayed valid until its result was set.
    return message.result;
}

UINT RegisterWindowMessage(const QString& name) {
    static constexpr UINT first = 0xC000;
    static constexpr UINT last = 0xFFFF;
    static QMutex lock;                // guards names
    static QHash<QString, UINT> names; // case-folded name -> number
    if (name.isEmpty()) return 0;
    const QString key = name.toCaseFolded();
    QMutexLocker locker(&lock);
    if (const auto found = names.constFind(key); found != names.cend()) return *found;
    // Numbers follow the order of first registration: the first distinct name gets 0xC000, the
    // second 0xC001, since names holds one entry per folded name.
    const UINT number = first + static_cast<UINT>(names.size());
    if (number > last) return 0;
    names.insert(key, number);
    return number;
}

bool MessageTarget::DispatchMessageEvent(QEvent* event) {
    if (event->type() != MessageEvent::Type()) return false;
    auto* message = static_cast<MessageEvent*>(event);
    bool handled = false;
    const LRESULT result = WndProc(message->msg, message->wParam, message->lParam, handled);
    // Left unhandled, result stays 0 and event() passes the event on to the Qt class.
    if (!handled) return false;
    message->result = result;
    return true;
}

} // namespace platform
