#pragma once
// Messages to the program's own objects, as the player's code exchanges them with its windows
// (WM_APP + n, WM_USER + n and registered messages): a message event carrying (msg, wParam, lParam)
// and a result, posted or sent to any QObject through the Qt event loop of the object's thread.
//
// A receiver derives from MessageTarget as well as from its Qt class, overrides WndProc and lets
// its event() hand message events over first:
//
//   class TMainForm : public QMainWindow, public platform::MessageTarget {
//       bool event(QEvent* e) override { return DispatchMessageEvent(e) || QMainWindow::event(e); }
//       LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
//   };
//
// Lifetime: a message posted to an object that is destroyed before the message runs is dropped
// with the object's other pending events. A pointer to a destroyed object must never be passed in:
// code that may outlive its target keeps it in a QPointer, which reads as null once the target is
// gone, and PostMessage / SendMessage then answer false / 0. The QPointer must be read on the
// target's thread, or the target must be known to outlive the call (as the main window outlives the
// worker threads, which are stopped before it is destroyed).

#include "platform/wintypes.h"

#include <QEvent>
#include <QString>

class QObject;

namespace platform {

// One message. Posted messages are owned by the event queue; a sent message lives on the sender's
// stack and carries the receiver's result back.
class MessageEvent : public QEvent {
public:
    MessageEvent(UINT msg, WPARAM wParam, LPARAM lParam);

    // The event type of every message event (registered with Qt once per process).
    static QEvent::Type Type();

    const UINT msg;
    const WPARAM wParam;
    const LPARAM lParam;
    LRESULT result = 0; // WndProc's result when it handled the message, else 0
};

// Queues a message for target and returns at once; the message runs later on the target's thread,
// after the messages posted to it before. Callable from any thread. False for a null target.
bool PostMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam);

// Delivers a message to target and returns its result (0 for a null target, a message nobody
// handled or a target destroyed before the message ran). Called on the target's thread, the
// message is handled at once, before SendMessage returns. Called on another thread, the caller
// blocks until the target's thread has handled it in its event loop.
// Deadlock rule: the calling thread must not be one that the target's thread waits for (a GUI
// thread joining a worker while that worker sends to the GUI), and the target's thread must be
// running its event loop; unlike Windows, a thread blocked in SendMessage handles no messages sent
// to its own objects meanwhile, so two threads must never send to each other at the same time.
LRESULT SendMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam);

// The process-wide number of a named message: the same name (compared without case) always gives
// the same number, different names different numbers, from 0xC000 up. 0 for an empty name or when
// all numbers up to 0xFFFF are taken. Callable from any thread.
UINT RegisterWindowMessage(const QString& name);

// The receiving side of messages, mixed into a QObject or QWidget subclass (see above).
class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // Hands a message event to WndProc and returns true when it handled it; any other event, or a
    // message WndProc left unhandled, gives false so that event() passes it on to the Qt class.
    // Runs on the object's thread.
    bool DispatchMessageEvent(QEvent* event);

protected:
    // Handles one message on the object's thread. handled comes in false; set it to true for a
    // message this object knows, and the returned value becomes the sender's result.
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

} // namespace platform
