/*
 * Runs a small HTTP/1.0 server on a thread of its own. The constructor starts the thread and,
 * through a blocking queued call on a context object that lives there, creates the QTcpServer and
 * reads back its port. Each connection gathers bytes until a blank line ends the headers; Answer
 * then logs the path and user agent, looks up the reply and sends all of it, or only a first part
 * when the reply stalls. The test thread touches the shared tables only under the mutex, and
 * socket work such as ReleaseStalls and teardown runs on the server thread through blocking calls.
 */
#include "hubtest_server.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>

namespace hubtest {

struct HttpTestServer::Shared {
    mutable QMutex lock; // guards everything below
    QHash<QByteArray, Reply> replies;
    QList<QByteArray> requests;
    QByteArray lastUserAgent;
    // QPointer makes a socket that was deleted after its disconnect read as null when the stalls
    // are released.
    QList<QPointer<QTcpSocket>> stalled; // sockets waiting for ReleaseStalls (server thread only)
    QList<QByteArray> stalledRest;
    QTcpServer* server = nullptr; // lives on the server thread
};

namespace {

QByteArray StatusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

void Answer(const std::shared_ptr<HttpTestServer::Shared>& shared, QTcpSocket* socket,
            const QByteArray& request) {
    // The path is the second word of the request line, e.g. "GET /b/app.sh HTTP/1.1" gives
    // "/b/app.sh"; a request line with fewer words gives an empty path.
    const QByteArray firstLine = request.left(request.indexOf("\r\n"));
    const QList<QByteArray> words = firstLine.split(' ');
    const QByteArray path = words.size() >= 2 ? words[1] : QByteArray();
    Reply reply{404, "not found", -1};
    {
        QMutexLocker locked(&shared->lock);
        shared->requests.append(path);
        // The header name is matched without case, and mid(11) skips the 11 characters of
        // "user-agent:".
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith("user-agent:"))
                shared->lastUserAgent = line.mid(11).trimmed();
        if (shared->replies.contains(path)) reply = shared->replies.value(path);
    }
    // Content-Length always gives the full body size, even for a stalled reply, so the client
    // keeps waiting for the rest.
    QByteArray head = "HTTP/1.0 " + QByteArray::number(reply.status) + " " +
                      StatusText(reply.status) +
                      "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                      "\r\nConnection: close\r\n\r\n";
    // A reply stalls only when stallAfter falls inside the body: 50000 of a 200000-byte body sends
    // 50000 bytes and keeps the socket open, while a value at or beyond the size sends the whole
    // reply.
    if (reply.stallAfter >= 0 && reply.stallAfter < reply.body.size()) {
        socket->write(head + reply.body.left(reply.stallAfter));
        QMutexLocker locked(&shared->lock);
        // Each socket and its remaining bytes are appended at the same index, which is how
        // ReleaseStalls pairs them up.
        shared->stalled.append(socket);
        shared->stalledRest.append(reply.body.mid(reply.stallAfter));
        return;
    }
    socket->write(head + reply.body);
    socket->disconnectFromHost();
}

} // namespace

HttpTestServer::HttpTestServer() : shared_(std::make_shared<Shared>()) {
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    auto shared = shared_;
    quint16 port = 0;
    // The blocking call makes the constructor wait until the server thread is listening, so port
    // is already set when port_ is read, and capturing port by reference is sound.
    QMetaObject::invokeMethod(
        context_,
        [shared, &port] {
            shared->server = new QTcpServer;
            // Port 0 lets the system pick a free port.
            shared->server->listen(QHostAddress::LocalHost, 0);
            port = shared->server->serverPort();
            QObject::connect(shared->server, &QTcpServer::newConnection, shared->server, [shared] {
                while (QTcpSocket* socket = shared->server->nextPendingConnection()) {
                    auto buffer = std::make_shared<QByteArray>();
                    // Each socket deletes itself after it disconnects, and any QPointer to it in
                    // the stalled list then becomes null.
                    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                     &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                     [shared, socket, buffer] {
                                         *buffer += socket->readAll();
                                         // An answer goes out once the headers are complete, and
                                         // the buffer is reset so a later request on the same
                                         // connection starts from nothing.
                                         if (buffer->contains("\r\n\r\n") && !buffer->isNull()) {
                                             Answer(shared, socket, *buffer);
                                             *buffer = QByteArray();
                                         }
                                     });
                }
            });
        },
        Qt::BlockingQueuedConnection);
    port_ = port;
}

HttpTestServer::~HttpTestServer() {
    auto shared = shared_;
    QMetaObject::invokeMethod(
        context_,
        [shared] {
            // The server is deleted on its own thread, before the context and the thread are
            // ended.
            delete shared->server;
            shared->server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        context_, [this] { delete context_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QByteArray HttpTestServer::Base(const QByteArray& prefix) const {
    return "http://127.0.0.1:" + QByteArray::number(port_) + "/" + prefix;
}

void HttpTestServer::Serve(const QByteArray& path, const Reply& reply) {
    QMutexLocker locked(&shared_->lock);
    shared_->replies.insert(path, reply);
}

QList<QByteArray> HttpTestServer::Requests() const {
    QMutexLocker locked(&shared_->lock);
    return shared_->requests;
}

QByteArray HttpTestServer::LastUserAgent() const {
    QMutexLocker locked(&shared_->lock);
    return shared_->lastUserAgent;
}

int HttpTestServer::CountRequests(const QByteArray& path) const {
    return int(Requests().count(path));
}

void HttpTestServer::ReleaseStalls() {
    auto shared = shared_;
    QMetaObject::invokeMethod(
        context_,
        [shared] {
            QList<QPointer<QTcpSocket>> sockets;
            QList<QByteArray> rests;
            {
                QMutexLocker locked(&shared->lock);
                // Swapping empties the shared lists while the lock is held, and the writes then
                // happen after the lock is released.
                sockets.swap(shared->stalled);
                rests.swap(shared->stalledRest);
            }
            for (qsizetype i = 0; i < sockets.size(); ++i) {
                if (!sockets[i]) continue;
                sockets[i]->write(rests[i]);
                sockets[i]->disconnectFromHost();
            }
        },
        Qt::BlockingQueuedConnection);
}

// It takes a port the system just handed out and closes it again, so connections to it are refused
// unless another listener takes that port in the meantime.
QByteArray UnreachableBase() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + QByteArray::number(port) + "/";
}

} // namespace hubtest
