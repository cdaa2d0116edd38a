#include "platform/http.h"

#include "testenv.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

QByteArray Pattern(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

const QByteArray kBody = Pattern(300 * 1024 + 17);

// A small HTTP/1.1 server on 127.0.0.1 that serves a fixed set of routes, one thread per
// connection, each connection closed after its answer. The slow routes send until the client
// goes away or the server stops.
class TestHttpServer {
public:
    struct Request {
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // lower-case names
    };

    TestHttpServer() {
        listening_ = std::thread([this] { Listen(); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return port_ != 0; });
    }

    ~TestHttpServer() {
        stop_ = true;
        listening_.join();
        for (auto& t : connections_) t.join();
    }

    quint16 Port() const { return port_; }

    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }

    // The last request's headers of the given path.
    Request LastRequest(const QByteArray& path) {
        std::lock_guard lock(mutex_);
        return requests_[path];
    }

private:
    // Hands each accepted descriptor to a thread of its own, which makes its socket there.
    class Acceptor : public QTcpServer {
    public:
        explicit Acceptor(TestHttpServer& owner) : owner_(owner) {}

    protected:
        void incomingConnection(qintptr fd) override {
            owner_.connections_.emplace_back([this, fd] { owner_.Serve(fd); });
        }

    private:
        TestHttpServer& owner_;
    };

    void Listen() {
        Acceptor server(*this);
        server.listen(QHostAddress::LocalHost, 0);
        {
            std::lock_guard lock(mutex_);
            port_ = server.serverPort();
        }
        ready_.notify_all();
        while (!stop_) {
            server.waitForNewConnection(50);
        }
    }

    bool Sleep(QTcpSocket& socket, int ms) {
        socket.waitForReadyRead(ms);
        return !stop_ && socket.state() == QAbstractSocket::ConnectedState;
    }

    void Send(QTcpSocket& socket, const QByteArray& data) {
        socket.write(data);
        while (socket.bytesToWrite() > 0 && !stop_ &&
               socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(1000);
    }

    void Serve(qintptr fd) {
        QTcpSocket socket;
        socket.setSocketDescriptor(fd);
        QByteArray head;
        while (!head.contains("\r\n\r\n") && !stop_)
            if (socket.waitForReadyRead(50))
                head += socket.readAll();
            else if (socket.state() != QAbstractSocket::ConnectedState)
                return;
        if (stop_) return;

        Request request;
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        request.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        {
            std::lock_guard lock(mutex_);
            requests_[request.path] = request;
        }

        const QByteArray& path = request.path;
        const auto answer = [&](const char* status, const QByteArray& extra,
                                const QByteArray& body) {
            Send(socket, QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + extra +
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                             body);
        };
        if (path == "/body") {
            answer("200 OK", {}, kBody);
        } else if (path == "/chunked") {
            Send(socket,
                 "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (qsizetype at = 0; at < kBody.size(); at += 10000) {
                const QByteArray piece = kBody.mid(at, 10000);
                Send(socket, QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            }
            Send(socket, "0\r\n\r\n");
        } else if (path == "/empty") {
            answer("200 OK", {}, {});
        } else if (path == "/redirect") {
            answer("302 Found", "Location: /hop\r\n", "moved");
        } else if (path == "/hop") {
            answer("301 Moved Permanently", "Location: " + Url("/body").toUtf8() + "\r\n", {});
        } else if (path == "/loop") {
            answer("302 Found", "Location: /loop\r\n", {});
        } else if (path == "/to-file-scheme") {
            answer("302 Found", "Location: file:///etc/passwd\r\n", {});
        } else if (path == "/missing") {
            answer("404 Not Found", {}, "no such page");
        } else if (path == "/broken") {
            answer("500 Internal Server Error", {}, "oops");
        } else if (path == "/set-cookie") {
            answer("200 OK", "Set-Cookie: GUID=abc123; Path=/\r\n", "ok");
        } else if (path == "/headers") {
            answer("200 OK", {}, "ok");
        } else if (path == "/slow") {
            // Long body, a kilobyte every 20 ms: ends only when the client goes away.
            Send(socket,
                 "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100000000\r\n\r\n");
            const QByteArray piece(1024, 'x');
            while (Sleep(socket, 20)) Send(socket, piece);
        } else if (path == "/stall-body") {
            Send(socket, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100000\r\n\r\n" +
                             QByteArray(1000, 'y'));
            while (Sleep(socket, 50)) {
            }
        } else if (path == "/stall-head") {
            while (Sleep(socket, 50)) {
            }
        } else {
            answer("400 Bad Request", {}, {});
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(1000);
    }

    std::thread listening_;
    std::vector<std::thread> connections_; // touched only by the listening thread and ~
    std::atomic<bool> stop_ = false;
    std::mutex mutex_; // guards port_ and requests_
    std::condition_variable ready_;
    quint16 port_ = 0;
    std::map<QByteArray, Request> requests_;
};

// Only stops a hang; never a measure of speed.
HttpOptions Guarded(HttpOptions options = {}) {
    if (!options.cancel) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        options.cancel = [deadline] { return std::chrono::steady_clock::now() > deadline; };
    }
    return options;
}

class HttpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The tests talk to 127.0.0.1 directly, whatever proxy the machine has.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
    }
    TestHttpServer server;
};

} // namespace

TEST_F(HttpTest, BodyReadInSmallChunksEqualsServedBytes) {
    for (const char* path : {"/body", "/chunked"}) {
        SCOPED_TRACE(path);
        HttpRequest request;
        ASSERT_TRUE(request.Open(server.Url(path), Guarded()))
            << request.Result().message.toStdString();
        EXPECT_EQ(request.Result().status, 200);
        QByteArray got;
        char buffer[1025];
        qint64 n;
        while ((n = request.Read(buffer, sizeof buffer)) > 0) {
            ASSERT_LE(n, 1025);
            got.append(buffer, n);
        }
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(request.Result().ok());
        EXPECT_EQ(got.size(), kBody.size());
        EXPECT_TRUE(got == kBody);
        EXPECT_EQ(request.Result().received, kBody.size());
        EXPECT_EQ(request.Read(buffer, sizeof buffer), 0) << "the end stays the end";
    }
}

TEST_F(HttpTest, EmptyBodyEndsAtFirstRead) {
    HttpRequest request;
    ASSERT_TRUE(request.Open(server.Url("/empty"), Guarded()));
    EXPECT_EQ(request.ContentLength(), 0);
    char buffer[16];
    EXPECT_EQ(request.Read(buffer, sizeof buffer), 0);
}

TEST_F(HttpTest, RedirectsAreFollowedAndFinalUrlReported) {
    QByteArray body;
    const HttpResult result = HttpGet(server.Url("/redirect"), body, Guarded());
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.finalUrl, server.Url("/body"));
    EXPECT_TRUE(body == kBody) << "no redirect body leaks into the result";
}

TEST_F(HttpTest, RedirectLimitAndForeignSchemesFail) {
    QByteArray body;
    HttpOptions options = Guarded();
    options.maxRedirects = 1;
    EXPECT_EQ(HttpGet(server.Url("/redirect"), body, options).error, HttpError::Redirects);
    EXPECT_EQ(HttpGet(server.Url("/loop"), body, Guarded()).error, HttpError::Redirects);
    const HttpResult toFile = HttpGet(server.Url("/to-file-scheme"), body, Guarded());
    EXPECT_FALSE(toFile.ok());
    EXPECT_TRUE(body.isEmpty());
}

TEST_F(HttpTest, ErrorStatusIsAFailureWithTheStatus) {
    struct Case {
        const char* path;
        int status;
    };
    for (const Case& c : {Case{"/missing", 404}, Case{"/broken", 500}}) {
        SCOPED_TRACE(c.path);
        HttpRequest request;
        EXPECT_FALSE(request.Open(server.Url(c.path), Guarded()));
        EXPECT_EQ(request.Result().error, HttpError::Status);
        EXPECT_EQ(request.Result().status, c.status);
        char buffer[64];
        EXPECT_EQ(request.Read(buffer, sizeof buffer), -1) << "an error page is no body";

        QByteArray body;
        const HttpResult result = HttpGet(server.Url(c.path), body, Guarded());
        EXPECT_EQ(result.error, HttpError::Status);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(body.isEmpty());
    }
}

TEST_F(HttpTest, ProgressRisesToTheTotal) {
    std::vector<std::pair<qint64, qint64>> calls;
    HttpOptions options = Guarded();
    options.progress = [&](qint64 received, qint64 total) { calls.emplace_back(received, total); };
    QByteArray body;
    ASSERT_TRUE(HttpGet(server.Url("/body"), body, options).ok());
    ASSERT_FALSE(calls.empty());
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    for (const auto& call : calls) EXPECT_EQ(call.second, kBody.size());
    EXPECT_EQ(calls.back().first, kBody.size());
}

TEST_F(HttpTest, ProgressTotalIsUnknownWithoutLength) {
    qint64 lastTotal = 0, lastReceived = 0;
    HttpOptions options = Guarded();
    options.progress = [&](qint64 received, qint64 total) {
        lastReceived = received;
        lastTotal = total;
    };
    QByteArray body;
    ASSERT_TRUE(HttpGet(server.Url("/chunked"), body, options).ok());
    EXPECT_EQ(lastTotal, -1);
    EXPECT_EQ(lastReceived, kBody.size());
}

TEST_F(HttpTest, CancelStopsASlowTransfer) {
    qint64 seen = 0;
    HttpOptions options;
    options.progress = [&](qint64 received, qint64) { seen = received; };
    options.cancel = [&] { return seen >= 8 * 1024; };
    QByteArray body;
    const HttpResult result = HttpGet(server.Url("/slow"), body, options);
    EXPECT_EQ(result.error, HttpError::Cancelled);
    EXPECT_GE(body.size(), 8 * 1024);
    EXPECT_LT(body.size(), 100000000);
}

TEST_F(HttpTest, CancelDuringASilentWaitIsSeen) {
    // The cancel flag is set from another thread while the request waits for a silent server.
    std::atomic<bool> cancel = false;
    HttpOptions options;
    options.stallTimeoutMs = 10 * 60 * 1000;
    options.cancel = [&] { return cancel.load(); };
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    HttpRequest request;
    EXPECT_FALSE(request.Open(server.Url("/stall-head"), options));
    setter.join();
    EXPECT_EQ(request.Result().error, HttpError::Cancelled);
}

TEST_F(HttpTest, StallTimeoutEndsASilentServer) {
    HttpOptions options = Guarded();
    options.stallTimeoutMs = 300;

    QByteArray body;
    const HttpResult midBody = HttpGet(server.Url("/stall-body"), body, options);
    EXPECT_EQ(midBody.error, HttpError::Stalled);
    EXPECT_EQ(midBody.status, 200);
    EXPECT_EQ(body.size(), 1000) << "what arrived before the stall is kept";

    HttpRequest request;
    EXPECT_FALSE(request.Open(server.Url("/stall-head"), options));
    EXPECT_EQ(request.Result().error, HttpError::Stalled);
}

TEST_F(HttpTest, ClosedPortFailsToConnect) {
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpRequest request;
    EXPECT_FALSE(request.Open(QStringLiteral("http://127.0.0.1:%1/").arg(port), Guarded()));
    EXPECT_EQ(request.Result().error, HttpError::Connect);
    EXPECT_EQ(request.Result().status, 0);
    EXPECT_FALSE(request.Result().message.isEmpty());
}

TEST_F(HttpTest, OnlyHttpAddressesAreOpened) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not an address", ""}) {
        SCOPED_TRACE(url);
        HttpRequest request;
        EXPECT_FALSE(request.Open(QString::fromLatin1(url), Guarded()));
        EXPECT_EQ(request.Result().error, HttpError::InvalidUrl);
        char buffer[8];
        EXPECT_EQ(request.Read(buffer, sizeof buffer), -1);
    }
}

TEST_F(HttpTest, RequestCarriesAgentAndNoCacheHeaders) {
    QByteArray body;
    ASSERT_TRUE(HttpGet(server.Url("/headers"), body, Guarded()).ok());
    auto headers = server.LastRequest("/headers").headers;
    EXPECT_EQ(headers["user-agent"], QByteArray(kHttpUserAgent));
    EXPECT_EQ(headers["cache-control"], "no-cache");
    EXPECT_EQ(headers["pragma"], "no-cache");

    HttpOptions options = Guarded();
    options.forceReload = false;
    options.userAgent = "Other/1.0";
    ASSERT_TRUE(HttpGet(server.Url("/headers"), body, options).ok());
    headers = server.LastRequest("/headers").headers;
    EXPECT_EQ(headers["user-agent"], "Other/1.0");
    EXPECT_EQ(headers.count("cache-control"), 0u);
}

TEST_F(HttpTest, UserInfoInTheAddressBecomesBasicAuthentication) {
    QByteArray body;
    const QString url =
        QStringLiteral("http://admin:s%20cret@127.0.0.1:%1/headers").arg(server.Port());
    ASSERT_TRUE(HttpGet(url, body, Guarded()).ok());
    EXPECT_EQ(server.LastRequest("/headers").headers["authorization"],
              "Basic " + QByteArray("admin:s cret").toBase64());
}

TEST_F(HttpTest, CookiesSetByAServerAreSentBackLater) {
    QByteArray body;
    ASSERT_TRUE(HttpGet(server.Url("/set-cookie"), body, Guarded()).ok());
    ASSERT_TRUE(HttpGet(server.Url("/headers"), body, Guarded()).ok());
    EXPECT_EQ(server.LastRequest("/headers").headers["cookie"], "GUID=abc123");
}

TEST_F(HttpTest, WorkerThreadsDownloadAtTheSameTime) {
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::atomic<int> good = 0;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            QByteArray body;
            if (HttpGet(server.Url(i % 2 ? "/body" : "/chunked"), body, Guarded()).ok() &&
                body == kBody)
                ++good;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, kThreads);
}

TEST_F(HttpTest, DownloadToFileWritesTheBodyOrNothing) {
    const QString folder = testenv::NewFolder();
    const QString path = folder + QStringLiteral("installer.bin");
    HttpResult result = HttpGetToFile(server.Url("/body"), path, Guarded());
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == kBody);
    file.close();

    // A failed download removes the file, also one that existed before.
    result = HttpGetToFile(server.Url("/missing"), path, Guarded());
    EXPECT_EQ(result.error, HttpError::Status);
    EXPECT_FALSE(QFile::exists(path));

    HttpOptions options = Guarded();
    options.stallTimeoutMs = 300;
    EXPECT_EQ(HttpGetToFile(server.Url("/stall-body"), path, options).error, HttpError::Stalled);
    EXPECT_FALSE(QFile::exists(path));

    result =
        HttpGetToFile(server.Url("/body"), folder + QStringLiteral("no/such/folder/x"), Guarded());
    EXPECT_EQ(result.error, HttpError::File);
}
