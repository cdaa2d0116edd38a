// Graph events: bus messages become EC_ codes, queued for GetEvent, each announced to the notify
// window by one posted message.

#include "platform/graph/filtergraphmanager.h"

#include "platform/messages.h"

#include <gst/gst.h>

#include <chrono>

namespace platform::graph {

namespace {

// Passing this value to SetNotifyFlags makes QueueEvent stop posting window messages. Events are
// still queued, and 0 turns the posting back on.
constexpr long kNoNotify = 1; // AM_MEDIAEVENT_NONOTIFY

// These are the codes WaitForCompletion waits for. QueueEvent keeps the most recent one in
// completion_, so a later completion code replaces an earlier one.
bool IsCompletion(long code) {
    return code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT;
}

// The result code an error message stands for.
HRESULT ErrorResult(const GError* error) {
    // A message that carries no GError maps to the generic failure.
    if (!error) return E_FAIL;
    // Only the resource and stream domains get specific results. A missing file and an unreadable
    // file share one code, and a refused permission gets another. Every other code, in any domain,
    // falls through to E_FAIL.
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
        case GST_RESOURCE_ERROR_OPEN_READ:
            return static_cast<HRESULT>(0x80070002u);
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return static_cast<HRESULT>(0x80070005u);
        default:
            return E_FAIL;
        }
    }
    // A missing codec or an unrecognised or wrong stream type all report the stream as
    // unsupported.
    if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
            return VFW_E_UNSUPPORTED_STREAM;
        default:
            return E_FAIL;
        }
    }
    return E_FAIL;
}

// Gives the absolute end point for wait_until. For example, 250 gives now plus 250 ms. A timeout
// of 0 gives now, so the waiter checks its predicate once and returns.
std::chrono::steady_clock::time_point Deadline(long msTimeout) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
}

} // namespace

// Static trampoline: self is the manager. The GST_BUS_DROP result means the bus passes the message
// on to no one else, so the unref here is the last release. HandleMessage only borrows the
// message.
int FilterGraphManager::OnBusMessage(GstBus*, GstMessage* message, void* self) {
    static_cast<FilterGraphManager*>(self)->HandleMessage(message);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Only end of stream, errors, duration changes and finished steps become queued events. Tag
// messages are merged into tags_ without an event, and every other type is ignored.
void FilterGraphManager::HandleMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        QueueEvent(EC_COMPLETE, S_OK, 0);
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        // The debug string is not requested. The GError is freed as soon as it has been mapped,
        // because only the result code is kept.
        gst_message_parse_error(message, &error, nullptr);
        const HRESULT result = ErrorResult(error);
        if (error) g_error_free(error);
        {
            std::lock_guard guard(eventLock_);
            // While discovering_ is set, an error only marks discoveryFailed_ and returns. No
            // EC_ERRORABORT is queued and completion_ is untouched, so the application sees no
            // abort.
            if (discovering_) {
                // A splitter that cannot read the stream fails its connection instead.
                discoveryFailed_ = true;
                return;
            }
        }
        QueueEvent(EC_ERRORABORT, result, 0);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        QueueEvent(EC_LENGTH_CHANGED, 0, 0);
        break;
    case GST_MESSAGE_STEP_DONE:
        // The first parameter of the step event is FALSE.
        QueueEvent(EC_STEP_COMPLETE, FALSE, 0);
        break;
    case GST_MESSAGE_TAG: {
        GstTagList* tags = nullptr;
        // The parsed list arrives with a reference owned here. The first branch stores that
        // reference as it is; the merge branch releases it.
        gst_message_parse_tag(message, &tags);
        std::lock_guard guard(eventLock_);
        if (!tags_) {
            tags_ = tags;
        } else {
            // Newer tags win: a radio stream's title changes with each song.
            GstTagList* merged = gst_tag_list_merge(tags_, tags, GST_TAG_MERGE_REPLACE);
            gst_tag_list_unref(tags_);
            gst_tag_list_unref(tags);
            tags_ = merged;
        }
        break;
    }
    default:
        break;
    }
}

void FilterGraphManager::QueueEvent(long code, LONG_PTR param1, LONG_PTR param2) {
    // One lock guards the queue, completion_ and every notify field. notify_all wakes GetEvent and
    // WaitForCompletion waiters alike, since both wait on eventArrived_, and each waiter's
    // predicate decides whether it returns.
    std::lock_guard guard(eventLock_);
    events_.push_back(GraphEvent{code, param1, param2});
    if (IsCompletion(code)) completion_ = code;
    eventArrived_.notify_all();
    // Posts one message per queued event, with wParam 0 and the instance value as lParam. A null
    // window or the no-notify flag suppresses only the post, never the queueing.
    if (notifyWindow_ && notifyFlags_ != kNoNotify)
        PostMessage(notifyWindow_, notifyMessage_, 0, LPARAM(notifyInstance_));
}

GstTagList* FilterGraphManager::Tags() const {
    std::lock_guard guard(eventLock_);
    // Returns an added reference that the caller must unref, or null when no tag message has
    // arrived yet.
    return tags_ ? gst_tag_list_ref(tags_) : nullptr;
}

HRESULT FilterGraphManager::GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2,
                                     long msTimeout) {
    // Null outputs are rejected before any waiting.
    if (!eventCode || !param1 || !param2) return E_POINTER;
    std::unique_lock guard(eventLock_);
    auto ready = [this] { return !events_.empty(); };
    // A negative timeout waits with no limit. The predicate makes the wait ignore spurious
    // wake-ups.
    if (msTimeout < 0)
        eventArrived_.wait(guard, ready);
    else
        eventArrived_.wait_until(guard, Deadline(msTimeout), ready);
    // On a timeout, all three outputs are zeroed.
    if (events_.empty()) {
        *eventCode = 0;
        *param1 = 0;
        *param2 = 0;
        return E_ABORT;
    }
    // Events leave in arrival order, and each one is handed out only once.
    const GraphEvent event = events_.front();
    events_.pop_front();
    *eventCode = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

// Event parameters here are plain values, so there is nothing to release.
HRESULT FilterGraphManager::FreeEventParams(long, LONG_PTR, LONG_PTR) {
    return S_OK;
}

HRESULT FilterGraphManager::WaitForCompletion(long msTimeout, long* eventCode) {
    if (!eventCode) return E_POINTER;
    std::unique_lock guard(eventLock_);
    // completion_ is not cleared here. Once it is set, every later call returns at once with the
    // same code. On a timeout, *eventCode receives 0.
    auto done = [this] { return completion_ != 0; };
    if (msTimeout < 0)
        eventArrived_.wait(guard, done);
    else
        eventArrived_.wait_until(guard, Deadline(msTimeout), done);
    *eventCode = completion_;
    return completion_ ? S_OK : E_ABORT;
}

HRESULT FilterGraphManager::SetNotifyWindow(QObject* window, UINT msg, LONG_PTR instanceData) {
    std::lock_guard guard(eventLock_);
    notifyWindow_ = window;
    notifyMessage_ = msg;
    notifyInstance_ = instanceData;
    return S_OK;
}

HRESULT FilterGraphManager::SetNotifyFlags(long flags) {
    // Any value other than 0 or kNoNotify is refused and leaves the flags unchanged.
    if (flags != 0 && flags != kNoNotify) return E_INVALIDARG;
    std::lock_guard guard(eventLock_);
    notifyFlags_ = flags;
    return S_OK;
}

HRESULT FilterGraphManager::GetNotifyFlags(long* flags) {
    if (!flags) return E_POINTER;
    std::lock_guard guard(eventLock_);
    *flags = notifyFlags_;
    return S_OK;
}

// Accepted for any event code, with no effect.
HRESULT FilterGraphManager::CancelDefaultHandling(long) {
    return S_OK;
}
HRESULT FilterGraphManager::RestoreDefaultHandling(long) {
    return S_OK;
}

} // namespace platform::graph
