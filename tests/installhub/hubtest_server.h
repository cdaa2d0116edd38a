#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the install centre's tests. It runs on a thread of its
// own, since the install centre's downloads block the GUI thread while they wait for data.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <memory>

class QTcpServer;

namespace hubtest {

struct Reply {
    int status = 200;
    QByteArray body;
    // When not negative, only that many body bytes are sent, then the connection stays open
    // without sending more until ReleaseStalls() (or the server stops).
    qint64 stallAfter = -1;
};

class HttpTestServer {
public:
    HttpTestServer(); // listens on 127.0.0.1 on a free port
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:<port>/" + prefix (which should end in "/" when not empty).
    QByteArray Base(const QByteArray& prefix = {}) const;

    // What a GET of path (starting with "/") answers; unknown paths get 404.
    void Serve(const QByteArray& path, const Reply& reply);
    void Serve(const QByteArray& path, const QByteArray& body) {
        Serve(path, Reply{200, body, -1});
    }

    // The paths requested so far, in order, and the user agent of the last request.
    QList<QByteArray> Requests() const;
    QByteArray LastUserAgent() const;
    int CountRequests(const QByteArray& path) const;

    // Lets stalled replies send the rest of their bodies.
    void ReleaseStalls();

    struct Shared; // state shared with the server thread

private:
    std::shared_ptr<Shared> shared_;
    QThread thread_;
    QObject* context_ = nullptr; // lives on thread_; requests to the server run through it
    quint16 port_ = 0;
};

// A base address on 127.0.0.1 where nothing listens.
QByteArray UnreachableBase();

} // namespace hubtest
