/*
 * Blocking HTTP GET built on curl's multi interface and driven from the caller's own thread. Open
 * gives each request a private multi handle and easy handle, then WaitForData alternates
 * curl_multi_perform and curl_multi_poll until body bytes are buffered, the transfer ends, cancel
 * is asked or the stall limit passes. curl's callbacks append body bytes to State::pending and
 * stamp lastActivity, and Read drains that buffer, pumping curl again only when it is empty. Every
 * request joins one process-wide cookie share guarded by per-kind mutexes. HttpGet and
 * HttpGetToFile loop over Read into memory or a file.
 */
#include "platform/http.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for network activity lasts before cancel and stall are checked again.
constexpr int kPollSliceMs = 100;

// One lock per kind of data that curl shares between handles.
std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

// curl calls this with the kind of shared data it touches, so requests on different threads
// serialize their cookie access; the access kind is ignored, so shared reads are exclusive too.
void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    shareLocks[data].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
    shareLocks[data].unlock();
}

// Initialises curl once per process and returns the cookie store shared by all requests, as a
// WinInet session keeps cookies for the whole process. Both live until the process ends.
CURLSH* SharedCookies() {
    // A function-local static is initialized once even if the first requests start on several
    // threads at once, so curl_global_init and the share setup run a single time.
    static CURLSH* const share = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLSH* sh = curl_share_init();
        curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, LockShare);
        curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, UnlockShare);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return sh;
    }();
    return share;
}

// Any code not listed, such as TLS or reset errors, becomes Transfer.
HttpError ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return HttpError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpError::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: // only the connect time-out is given to curl
        return HttpError::Connect;
    case CURLE_HTTP_RETURNED_ERROR:
        return HttpError::Status;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::Redirects;
    case CURLE_ABORTED_BY_CALLBACK:
        return HttpError::Cancelled;
    default:
        return HttpError::Transfer;
    }
}

} // namespace

// Callbacks receive the address of this State as their user pointer, so it sits behind a
// unique_ptr and keeps that address while the easy handle lives.
struct HttpRequest::State {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl writes its detailed reason here; Open empties it so Finish can tell whether curl wrote
    // one.
    char errorText[CURL_ERROR_SIZE] = {};

    HttpOptions options;
    HttpResult result;
    qint64 contentLength = -1;

    // Body bytes that arrived but were not yet read; pendingPos is the first unread one.
    QByteArray pending;
    qsizetype pendingPos = 0;
    bool done = false;      // the transfer ended, well or not
    bool connected = false; // a connection stands; the stall limit applies from then on
    Clock::time_point lastActivity;

    qsizetype Unread() const { return pending.size() - pendingPos; }

    // When every buffered byte has been read, the buffer restarts at zero before appending, so it
    // does not grow across reads; e.g. pendingPos 100 of 100 clears it and a 16384-byte chunk
    // lands at 0. Returning the full count tells curl every byte was taken.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* s = static_cast<State*>(self);
        if (s->pendingPos == s->pending.size()) {
            s->pending.clear();
            s->pendingPos = 0;
        }
        s->pending.append(data, static_cast<qsizetype>(size * count));
        s->lastActivity = Clock::now();
        return size * count;
    }

    // Header lines, including those of redirect responses, count as activity so a server that is
    // still answering is not judged stalled.
    static size_t OnHeader(char*, size_t size, size_t count, void* self) {
        static_cast<State*>(self)->lastActivity = Clock::now();
        return size * count;
    }

    // curl runs this once a connection stands, before the request goes out; from then on the stall
    // limit applies, while before it only curl's connect time-out does.
    static int OnConnected(void* self, char*, char*, int, int) {
        auto* s = static_cast<State*>(self);
        s->connected = true;
        s->lastActivity = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // Reads status, address after redirects and body length; a getinfo call that fails leaves
    // status 0 and the length -1.
    void TakeResponseFacts() {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        const char* url = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            result.finalUrl = QString::fromUtf8(url);
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            contentLength = length;
    }

    // Removing the handle from the multi handle stops the transfer, so curl calls no more
    // callbacks into this State.
    void Fail(HttpError error, const QString& message) {
        done = true;
        result.error = error;
        result.message = message;
        if (easy) TakeResponseFacts();
        // Nothing more is read after a failure; stop the transfer at once.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
    }

    // With FAILONERROR a 400-or-above reply ends as HttpError::Status and gets a message such as
    // "HTTP status 404"; other failures prefer curl's error buffer over its generic text.
    void Finish(CURLcode code) {
        done = true;
        TakeResponseFacts();
        result.error = ErrorOf(code);
        if (result.error == HttpError::Status)
            result.message = QStringLiteral("HTTP status %1").arg(result.status);
        else if (code != CURLE_OK)
            result.message = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code));
        curl_multi_remove_handle(multi, easy);
    }

    bool CancelAsked() const { return options.cancel && options.cancel(); }

    // Runs the transfer until unread body bytes are there or it has ended. The stall clock
    // starts anew with every wait, so time the caller spends between reads does not count.
    void WaitForData() {
        lastActivity = Clock::now();
        while (!done && Unread() == 0) {
            int running = 0;
            // Does only the work that is ready without blocking; OnBody may fill pending inside
            // this call.
            const CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc != CURLM_OK) {
                Fail(HttpError::Transfer, QString::fromUtf8(curl_multi_strerror(mc)));
                return;
            }
            int queued = 0;
            // The multi handle holds only this request, so only its DONE message matters.
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) Finish(msg->data.result);
            // Bytes that arrived, or the end, are handed out before cancel and stall are looked
            // at.
            if (done || Unread() > 0) return;
            if (CancelAsked()) {
                Fail(HttpError::Cancelled, QStringLiteral("Cancelled"));
                return;
            }
            const auto quiet =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity)
                    .count();
            if (connected && quiet >= options.stallTimeoutMs) {
                Fail(HttpError::Stalled,
                     QStringLiteral("No data for %1 ms").arg(options.stallTimeoutMs));
                return;
            }
            // Before connecting the wait is always 100 ms; afterwards it is cut to the stall time
            // left, e.g. limit 60000 and 59950 ms quiet gives 50 ms, while 10 ms quiet is clamped
            // to 100.
            int wait = kPollSliceMs;
            if (connected)
                wait = static_cast<int>(
                    std::clamp<qint64>(options.stallTimeoutMs - quiet, 1, kPollSliceMs));
            // Returns early when the socket has activity, so data is not delayed by the full wait.
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
    }

    // The easy handle leaves the multi handle before either is cleaned up, and the header list is
    // freed last because the easy handle refers to it. Nulling makes a second call harmless, as
    // when the destructor follows Close; result and done stay, so Result() still answers.
    void Release() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
        easy = nullptr;
        multi = nullptr;
        headers = nullptr;
        pending.clear();
        pendingPos = 0;
    }
};

HttpRequest::HttpRequest() : state_(std::make_unique<State>()) {}

HttpRequest::~HttpRequest() {
    Close();
}

void HttpRequest::Close() {
    state_->Release();
}

qint64 HttpRequest::ContentLength() const {
    return state_->contentLength;
}

const HttpResult& HttpRequest::Result() const {
    return state_->result;
}

// Close and the resets below clear everything left from an earlier request on this object.
bool HttpRequest::Open(const QString& url, const HttpOptions& options) {
    Close();
    State& s = *state_;
    s.options = options;
    s.result = HttpResult{};
    s.contentLength = -1;
    s.done = false;
    s.connected = false;
    s.errorText[0] = '\0';

    // WinInet takes addresses with blanks and non-ASCII letters; curl wants them encoded.
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // The failed result names the address as given, since no request was made.
        s.result.finalUrl = url;
        s.Fail(HttpError::InvalidUrl, QStringLiteral("Not an http or https address: %1").arg(url));
        return false;
    }
    const QByteArray encoded = parsed.toEncoded();

    CURLSH* cookies = SharedCookies();
    s.multi = curl_multi_init();
    s.easy = curl_easy_init();
    if (!s.multi || !s.easy) {
        s.Fail(HttpError::Transfer, QStringLiteral("Out of memory"));
        return false;
    }
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // A negative limit becomes 0.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, options.maxRedirects)));
    curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.constData());
    // At least 1 ms, because 0 would mean curl's own default time-out.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(1, options.connectTimeoutMs)));
    // Keeps curl from using signals for time-outs, which matters when requests run on several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorText);
    curl_easy_setopt(e, CURLOPT_SHARE, cookies);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, ""); // turns the cookie engine on, reading no file
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &State::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &State::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &State::OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
    // The list is kept in State because curl uses it for the whole transfer; Release frees it.
    if (options.forceReload) {
        s.headers = curl_slist_append(s.headers, "Cache-Control: no-cache");
        s.headers = curl_slist_append(s.headers, "Pragma: no-cache");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    }
    curl_multi_add_handle(s.multi, e);

    s.WaitForData();
    // On success the final response's headers are in by now, so status, address and length are
    // taken again.
    if (s.result.ok()) s.TakeResponseFacts();
    return s.result.ok();
}

qint64 HttpRequest::Read(char* buffer, qint64 size) {
    State& s = *state_;
    // Also true after Close during an unfinished transfer.
    if (!s.easy && !s.done) return -1; // never opened
    if (!s.result.ok()) return -1;
    // Cancel is checked before every chunk, even when bytes are already buffered.
    if (s.CancelAsked()) {
        s.Fail(HttpError::Cancelled, QStringLiteral("Cancelled"));
        return -1;
    }
    if (size <= 0) return 0;
    if (s.Unread() == 0) s.WaitForData();
    if (s.Unread() > 0) {
        const qint64 n = std::min<qint64>(size, s.Unread());
        std::memcpy(buffer, s.pending.constData() + s.pendingPos, static_cast<size_t>(n));
        s.pendingPos += n;
        // Counts bytes handed to the caller, not bytes curl has received.
        s.result.received += n;
        if (s.options.progress) s.options.progress(s.result.received, s.contentLength);
        return n;
    }
    // Nothing unread after waiting: a clean end reads as 0, a failure as -1.
    return s.result.ok() ? 0 : -1;
}

HttpResult HttpGet(const QString& url, QByteArray& body, const HttpOptions& options) {
    body.clear();
    HttpRequest request;
    if (!request.Open(url, options)) return request.Result();
    if (request.ContentLength() > 0)
        body.reserve(static_cast<qsizetype>(std::min<qint64>(request.ContentLength(), 1 << 26)));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 n;
    // Ends on 0 at the body's end or -1 on failure; Result() says which, and body keeps what
    // arrived.
    while ((n = request.Read(chunk.data(), chunk.size())) > 0)
        body.append(chunk.constData(), static_cast<qsizetype>(n));
    return request.Result();
}

HttpResult HttpGetToFile(const QString& url, const QString& path, const HttpOptions& options) {
    QFile file(path);
    // The file is opened first, so an unwritable path costs no network request.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        HttpResult result;
        result.error = HttpError::File;
        result.message = file.errorString();
        return result;
    }
    HttpResult result;
    {
        HttpRequest request;
        if (request.Open(url, options)) {
            QByteArray chunk(64 * 1024, Qt::Uninitialized);
            qint64 n;
            while ((n = request.Read(chunk.data(), chunk.size())) > 0) {
                // A short write keeps the request's status and address but turns the error into
                // File.
                if (file.write(chunk.constData(), n) != n) {
                    result = request.Result();
                    result.error = HttpError::File;
                    result.message = file.errorString();
                    break;
                }
            }
        }
        // Without a write error the request's own outcome is taken, including a failed Open or a
        // failed Read.
        if (result.ok()) result = request.Result();
    }
    if (result.ok() && !file.flush()) {
        result.error = HttpError::File;
        result.message = file.errorString();
    }
    file.close();
    // Any failure removes the partial file.
    if (!result.ok()) file.remove();
    return result;
}

} // namespace platform
