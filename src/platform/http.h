#pragma once
// HTTP(S) GET, shaped after the player's WinInet use: open an address, then pull the body in
// chunks until a read returns 0; or fetch a whole body into memory or a file.
//
// Threads: any thread may run requests; one HttpRequest is used by one thread at a time. The
// progress and cancel callbacks run on the thread that called Open, Read, HttpGet or
// HttpGetToFile, from inside that call. Proxies come from the environment as curl reads them
// (http_proxy, https_proxy, HTTPS_PROXY, all_proxy, no_proxy). Cookies that servers set are kept
// in memory for the life of the process and sent back on later requests from any thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The user agent of every request the player makes.
inline constexpr const char* kHttpUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

enum class HttpError {
    None,
    InvalidUrl, // not an http:// or https:// address, or malformed
    Connect,    // name not resolved, connection refused, or the connect time-out passed
    Stalled,    // no data for the stall time-out while waiting for it
    Status,     // the server answered with status 400 or above (see HttpResult::status)
    Redirects,  // more redirects than the limit
    Cancelled,  // the cancel callback asked to stop
    Transfer,   // any other failure during the transfer (TLS, connection reset, bad reply)
    File,       // HttpGetToFile: the target file could not be created or written
};

struct HttpOptions {
    QByteArray userAgent = kHttpUserAgent;
    // Asks the server and any proxy for a fresh copy (no cached answer).
    bool forceReload = true;
    int maxRedirects = 10;
    int connectTimeoutMs = 30000;
    // The transfer fails when no byte arrives for this long while the caller waits for data.
    int stallTimeoutMs = 60000;
    // Called after every chunk that reaches the caller, with the bytes delivered so far and the
    // body's length (-1 when the server did not say).
    std::function<void(qint64 received, qint64 total)> progress;
    // Polled at least every 100 ms while waiting, and before every chunk; true stops the transfer
    // with HttpError::Cancelled.
    std::function<bool()> cancel;
};

struct HttpResult {
    HttpError error = HttpError::None;
    int status = 0;   // HTTP status of the final response; 0 when none arrived
    QString finalUrl; // the address after redirects
    qint64 received = 0;
    QString message; // readable reason of a failure, empty on success

    bool ok() const { return error == HttpError::None; }
};

// One GET. Open blocks until the final response's first body bytes are there, the body turned out
// empty, or the request failed; Read then hands the body out in pieces.
class HttpRequest {
public:
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts the request and follows redirects. False on failure; Result() says why. A status of
    // 400 or above is a failure (HttpError::Status) and no body is offered.
    bool Open(const QString& url, const HttpOptions& options = {});

    // Copies up to size bytes of the body into buffer. Returns the count, 0 at the end of the
    // body, -1 on failure (Result() says why; the bytes before it were delivered).
    qint64 Read(char* buffer, qint64 size);

    // Ends the request; also done by the destructor and by the next Open.
    void Close();

    // The body's length from the reply headers, -1 when unknown. Valid after Open.
    qint64 ContentLength() const;

    const HttpResult& Result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Fetches the whole body into body (emptied first). On failure body holds what arrived.
HttpResult HttpGet(const QString& url, QByteArray& body, const HttpOptions& options = {});

// Streams the body into the file at path (created or overwritten). On any failure the file is
// removed, so a file that exists afterwards is complete.
HttpResult HttpGetToFile(const QString& url, const QString& path, const HttpOptions& options = {});

} // namespace platform
