/*
 * Carries messages between processes over local sockets in the runtime folder, and derives the
 * file names of both those sockets and the instance lock files. A sender encodes one framed
 * request, writes it, and blocks until the 8-byte reply arrives or its deadline passes. The server
 * keeps each socket's unread bytes in a dynamic property, splits out complete frames, and queues
 * them in pending_. HandleQueued drains that queue with handling_ set, so a handler that runs a
 * nested event loop never starts a second handler out of order.
 */
#include "platform/ipc.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

namespace platform {

namespace {

// A request: magic, payload size, payload (QDataStream: msg, wParam, lParam, text). A reply: the
// result as 8 bytes, big-endian.
constexpr quint32 kMagic = 0x51564950; // "QVIP"
// TakeRequests drops a connection whose header claims a larger payload, before any of that payload
// is buffered.
constexpr quint32 kMaxPayload = 64u * 1024 * 1024;
constexpr int kHeaderSize = 8;
constexpr int kReplySize = 8;

// A file name for any text: its safe characters for reading, a digest part for uniqueness.
QString FileNameFor(const QString& text, const QString& suffix) {
    // At most 32 readable characters are kept; each character outside a-z, A-Z, 0-9, '-' and '.'
    // becomes '_', so "My App/1" gives "My_App_1".
    QString readable;
    for (const QChar c : text) {
        if (readable.size() >= 32) break;
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        readable += safe ? c : QChar(u'_');
    }
    // Texts with the same readable part, such as "a/b" and "a b" (both "a_b"), still differ here:
    // five digest bytes are appended as ten hex characters, giving "qovra-a_b-<10 hex>" plus the
    // suffix.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("qovra-") + readable + QLatin1Char('-') +
           QString::fromLatin1(digest.left(5).toHex()) + suffix;
}

QByteArray EncodeRequest(const IpcMessage& message) {
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // DecodePayload pins the same stream version and reads the same fields in the same order
        // and types; changing one side alone breaks the protocol.
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(message.msg) << quint64(message.wParam) << qint64(message.lParam)
            << message.text;
    }
    // Header: the magic, then the payload size, each as a big-endian 32-bit value.
    QByteArray frame(kHeaderSize, '\0');
    qToBigEndian<quint32>(kMagic, frame.data());
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data() + 4);
    return frame + payload;
}

bool DecodePayload(const QByteArray& payload, IpcMessage& message) {
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 msg = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    QString text;
    in >> msg >> wParam >> lParam >> text;
    // A payload too short for the four fields, or holding a malformed string, leaves a non-Ok
    // status; message is then left untouched.
    if (in.status() != QDataStream::Ok) return false;
    message.msg = msg;
    message.wParam = static_cast<WPARAM>(wParam);
    message.lParam = static_cast<LPARAM>(lParam);
    message.text = text;
    return true;
}

// The complete requests at the start of buffer, removed from it. False when the stream is not
// ours or a request is too large: the connection is then dropped.
bool TakeRequests(QByteArray& buffer, QList<IpcMessage>& requests) {
    while (buffer.size() >= kHeaderSize) {
        if (qFromBigEndian<quint32>(buffer.constData()) != kMagic) return false;
        const quint32 size = qFromBigEndian<quint32>(buffer.constData() + 4);
        if (size > kMaxPayload) return false;
        // A frame whose payload has not fully arrived stays in buffer for the next read, and that
        // is not an error.
        if (buffer.size() < kHeaderSize + qsizetype(size)) return true;
        IpcMessage message;
        if (!DecodePayload(buffer.mid(kHeaderSize, size), message)) return false;
        // Bytes are removed only after a successful decode; on failure the caller discards the
        // whole buffer anyway.
        buffer.remove(0, kHeaderSize + size);
        requests << message;
    }
    return true;
}

// Name of the dynamic property on each QLocalSocket that holds a partial frame between readyRead
// signals.
const char* const kBufferProperty = "qovraIpcBuffer";

} // namespace

QString RuntimeFolder() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    // Permissions are set only on a folder this call created; an existing folder is left as it is.
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The root "/" keeps its slash.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

// ---- InstanceLock ----

InstanceLock::InstanceLock(const QString& name)
    : file_(std::make_unique<QLockFile>(RuntimeFolder() + QLatin1Char('/') +
                                        FileNameFor(name, QStringLiteral(".lock")))) {
    // Only a lock whose process is gone is stale, however old the lock is.
    file_->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::TryAcquire() {
    // A second call while the lock is held returns true without locking again; tryLock(0) never
    // waits.
    return file_->isLocked() || file_->tryLock(0);
}

bool InstanceLock::IsHeld() const {
    return file_->isLocked();
}

void InstanceLock::Release() {
    if (file_->isLocked()) file_->unlock();
}

QString InstanceLock::FileName() const {
    return file_->fileName();
}

// ---- Endpoints ----

QString IpcEndpointPath(const QString& windowClass, const QString& windowName) {
    // The newline keeps ("ab","c") and ("a","bc") apart.
    return RuntimeFolder() + QLatin1Char('/') +
           FileNameFor(windowClass + QLatin1Char('\n') + windowName, QStringLiteral(".ipc"));
}

IpcServer::IpcServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

IpcServer::~IpcServer() {
    Close();
}

bool IpcServer::Listen(const QString& windowClass, const QString& windowName) {
    Close();
    const QString path = IpcEndpointPath(windowClass, windowName);
    // A socket file that no server answers within 1000 ms is removed; one that answers makes
    // Listen fail and is left alone.
    if (QFile::exists(path)) {
        if (IpcWindowExists(windowClass, windowName, 1000)) return false;
        QLocalServer::removeServer(path); // left by a process that ended without closing it
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &IpcServer::Accept);
    return true;
}

void IpcServer::Close() {
    if (!server_) return;
    server_->close(); // removes the socket file
    server_.reset();
}

bool IpcServer::IsListening() const {
    return server_ && server_->isListening();
}

void IpcServer::Accept() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        // Parented so the socket is deleted with the server object; otherwise deleteLater frees it
        // on disconnect.
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected.
        Read(socket);
    }
}

void IpcServer::Read(QLocalSocket* socket) {
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    QList<IpcMessage> requests;
    const bool valid = TakeRequests(buffer, requests);
    socket->setProperty(kBufferProperty, valid ? buffer : QByteArray());
    for (IpcMessage& message : requests) {
        // The QPointer becomes null if the socket is deleted before its request is handled.
        // Requests taken before an invalid frame are still queued; after the abort they are
        // handled but get no reply.
        pending_.append({QPointer<QLocalSocket>(socket), std::move(message)});
    }
    if (!valid) socket->abort();
    HandleQueued();
}

void IpcServer::HandleQueued() {
    if (handling_) return; // the running handler's loop picks the new requests up
    handling_ = true;
    while (!pending_.isEmpty()) {
        Pending request = pending_.takeFirst();
        const LRESULT result = handler_ ? handler_(request.message) : 0;
        // No reply is written to a sender that has disconnected or was aborted.
        if (request.socket && request.socket->state() == QLocalSocket::ConnectedState) {
            QByteArray reply(kReplySize, '\0');
            qToBigEndian<qint64>(static_cast<qint64>(result), reply.data());
            request.socket->write(reply);
            request.socket->flush();
        }
    }
    handling_ = false;
}

// ---- Senders ----

bool IpcWindowExists(const QString& windowClass, const QString& windowName, int timeoutMs) {
    // Connecting counts as proof that the endpoint is served; nothing is sent.
    QLocalSocket socket;
    socket.connectToServer(IpcEndpointPath(windowClass, windowName));
    const bool found = socket.waitForConnected(timeoutMs);
    socket.abort();
    return found;
}

std::optional<LRESULT> IpcSendMessage(const QString& windowClass, const QString& windowName,
                                      const IpcMessage& message, int timeoutMs) {
    // One deadline covers connecting, writing and reading, so timeoutMs bounds the whole exchange.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(IpcEndpointPath(windowClass, windowName));
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return std::nullopt;
    const QByteArray frame = EncodeRequest(message);
    if (socket.write(frame) != frame.size()) return std::nullopt;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return std::nullopt;
    }
    QByteArray reply;
    // The reply can arrive in pieces; each read asks only for the bytes still missing.
    while (reply.size() < kReplySize) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        reply += socket.read(kReplySize - reply.size());
    }
    socket.disconnectFromServer();
    return static_cast<LRESULT>(qFromBigEndian<qint64>(reply.constData()));
}

} // namespace platform
