#pragma once
// Messages between programs: the single-instance lock and the message endpoint by which one
// process reaches a window of another, as the player's code uses a named mutex, FindWindow and
// SendMessage with a global atom.
//
// Both live in the runtime folder ($XDG_RUNTIME_DIR), which only the user can enter:
// - a named lock is a lock file; a lock left behind by a process that no longer runs is taken over;
// - a window that other programs may reach serves a local socket named from its window class and
//   window name (its caption). A request carries one message (msg, wParam, lParam) and a text
//   that stands where a global atom stood; the sender waits until the receiver has handled it and
//   gets its result, so requests from one sender are handled in the order they were sent.
//
// Threads: IpcServer belongs to the thread that made it (the GUI thread) and runs its handler
// there; InstanceLock and the sending functions may be used on any one thread at a time.

#include "platform/wintypes.h"

#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;

class QLockFile;

namespace platform {

// The runtime folder without trailing "/": $XDG_RUNTIME_DIR, else the desktop's fallback. Created
// (private to the user) when missing.
QString RuntimeFolder();

// A lock held by at most one process at a time, named by any text; stands for a named mutex.
class InstanceLock {
public:
    explicit InstanceLock(const QString& name);
    ~InstanceLock(); // releases the lock when held
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock when no running process holds it (a lock of a process that ended without
    // releasing it is taken over). True when this object holds the lock afterwards.
    bool TryAcquire();
    bool IsHeld() const;
    void Release();

    // The lock file's path.
    QString FileName() const;

private:
    std::unique_ptr<QLockFile> file_;
};

// One message as it travels between processes.
struct IpcMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    QString text; // in place of an atom; any length
};

// The socket path of the window of windowClass named windowName (names compared exactly).
QString IpcEndpointPath(const QString& windowClass, const QString& windowName);

// The receiving end of a window's endpoint. Requests are handled one at a time, in arrival order,
// on the server's thread: a request that arrives while the handler runs (a handler may run a
// nested event loop) waits until the handler has returned. The handler's result is the reply.
class IpcServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(const IpcMessage&)>;

    explicit IpcServer(Handler handler, QObject* parent = nullptr);
    ~IpcServer() override;

    // Serves the endpoint of (windowClass, windowName). An endpoint left by a process that no
    // longer serves it is replaced; one that a running process serves is not taken (false).
    bool Listen(const QString& windowClass, const QString& windowName);
    void Close();
    bool IsListening() const;

private:
    void Accept();
    void Read(QLocalSocket* socket);
    void HandleQueued();

    struct Pending {
        QPointer<QLocalSocket> socket; // null once the sender's connection is gone
        IpcMessage message;
    };

    Handler handler_;
    std::unique_ptr<QLocalServer> server_;
    QList<Pending> pending_; // complete requests waiting for the handler, in arrival order
    bool handling_ = false;  // the handler is running (guards against re-entry)
};

// Whether a running process serves the endpoint of (windowClass, windowName); stands for
// FindWindow. Waits at most timeoutMs for the connection.
bool IpcWindowExists(const QString& windowClass, const QString& windowName, int timeoutMs = 2000);

// Sends message to the window of (windowClass, windowName) and waits for the receiver to handle it;
// stands for SendMessage to another process. The receiver's result, or none when no process
// serves the endpoint or no reply came within timeoutMs. Blocks the calling thread.
std::optional<LRESULT> IpcSendMessage(const QString& windowClass, const QString& windowName,
                                      const IpcMessage& message, int timeoutMs = 30000);

} // namespace platform
