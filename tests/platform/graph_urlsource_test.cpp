// Graphs whose source is an http:// address: a small server on 127.0.0.1 serves a WAV the test
// makes, and the graph plays it to the end as it plays a file.

#include "graph_testsupport.h"

#include "platform/graph/sourcefilter.h"

#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <memory>

using namespace platform;
using namespace platform::graph;
using namespace graphtest;

namespace {

// An HTTP/1.0 server on its own thread: "/x.wav" answers 200 with the body, any other path 404.
class WavServer {
public:
    explicit WavServer(QByteArray body) : body_(std::move(body)) {
        QSemaphore listening;
        thread_.reset(QThread::create([this, &listening] { Serve(&listening); }));
        thread_->start();
        listening.acquire();
    }
    ~WavServer() {
        stop_ = true;
        thread_->wait();
    }
    quint16 Port() const { return port_; }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

private:
    void Serve(QSemaphore* listening) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        listening->release();
        while (!stop_) {
            if (!server.waitForNewConnection(50)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            Answer(socket.get());
        }
    }
    void Answer(QTcpSocket* socket) {
        QByteArray request;
        while (!request.contains("\r\n\r\n") &&
               socket->state() == QAbstractSocket::ConnectedState && !stop_) {
            if (socket->waitForReadyRead(100)) request += socket->readAll();
        }
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        const bool found = words.size() >= 2 && words[0] == "GET" && words[1] == "/x.wav";
        QByteArray reply;
        if (found) {
            reply = "HTTP/1.0 200 OK\r\nContent-Type: audio/x-wav\r\nContent-Length: " +
                    QByteArray::number(body_.size()) + "\r\n\r\n" + body_;
        } else {
            reply = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
                    "\r\nnot found";
        }
        socket->write(reply);
        // A reader that stops early (the type is found from the first bytes) closes its end.
        while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState &&
               !stop_) {
            socket->waitForBytesWritten(100);
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(1000);
    }

    const QByteArray body_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    quint16 port_ = 0;
};

QByteArray WavBytes() {
    QString error;
    const QString path = testmedia::MakeWav(testenv::NewFolder(), 0.5, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class GraphUrlSource : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UrlSourceFilter::Available()) GTEST_SKIP() << "no HTTP source element installed";
        const QByteArray wav = WavBytes();
        ASSERT_FALSE(wav.isEmpty());
        server_ = std::make_unique<WavServer>(wav);
    }
    std::unique_ptr<WavServer> server_;
};

TEST_F(GraphUrlSource, RenderFileOfAnHttpAddressPlaysToComplete) {
    const QString url = server_->Url(QStringLiteral("/x.wav"));
    auto graph = NewGraphWithRenderers();
    ASSERT_EQ(graph->RenderFile(url, QString()), S_OK);

    // The source answers for its address, and the rest of the graph is built behind it.
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    EXPECT_GT(filters.size(), 3);
    std::shared_ptr<IFileSourceFilter> source;
    for (const FilterPtr& filter : filters) {
        CLSID clsid{};
        filter->GetClassID(&clsid);
        if (clsid == CLSID_URLReader) source = std::dynamic_pointer_cast<IFileSourceFilter>(filter);
    }
    ASSERT_TRUE(source);
    QString current;
    EXPECT_EQ(source->GetCurFile(&current, nullptr), S_OK);
    EXPECT_EQ(current, url);

    auto events = QueryInterface<IMediaEventEx>(graph);
    EventWindow window(events);
    ASSERT_EQ(events->SetNotifyWindow(&window, WM_GRAPHNOTIFY, GRAPH_NOTIFY_INSTANCE), S_OK);
    auto control = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(WaitUntil([&] { return window.Has(EC_COMPLETE) || window.Has(EC_ERRORABORT); }));
    EXPECT_TRUE(window.Has(EC_COMPLETE));
    EXPECT_FALSE(window.Has(EC_ERRORABORT));
    EXPECT_EQ(control->Stop(), S_OK);
    events->SetNotifyWindow(nullptr, 0, 0);
}

TEST_F(GraphUrlSource, MissingAddressFailsAndLeavesTheGraphEmpty) {
    auto graph = NewGraph();
    EXPECT_EQ(graph->RenderFile(server_->Url(QStringLiteral("/missing.wav")), QString()),
              static_cast<HRESULT>(0x80070002u));
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    EXPECT_TRUE(filters.empty());
}

TEST_F(GraphUrlSource, UrlReaderClassLoadsAndAnswersItsAddress) {
    std::shared_ptr<IFileSourceFilter> source;
    ASSERT_EQ(CoCreateInstance(CLSID_URLReader, &source), S_OK);
    const QString url = server_->Url(QStringLiteral("/x.wav"));
    ASSERT_EQ(source->Load(url, nullptr), S_OK);
    QString current;
    AM_MEDIA_TYPE type;
    ASSERT_EQ(source->GetCurFile(&current, &type), S_OK);
    EXPECT_EQ(current, url);
    EXPECT_EQ(type.majortype, MEDIATYPE_Stream);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_WAVE);
}

} // namespace
