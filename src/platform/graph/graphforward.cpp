// The graph's audio and video interfaces, forwarded to the renderers that have them: settings go
// to every such renderer, questions to the first, in the order the filters were added.

#include "platform/graph/filtergraphmanager.h"

namespace platform::graph {

namespace {

template <class I, class F>
HRESULT ToFirst(const QList<ElementFilterPtr>& filters, HRESULT none, F call) {
    for (const ElementFilterPtr& filter : filters) {
        if (const auto target = std::dynamic_pointer_cast<I>(filter)) return call(*target);
    }
    return none;
}

// Calls every filter that has I, but returns only the first such filter's result. Later results,
// failures included, are dropped. For example, if the first renderer returns S_OK and the second
// E_INVALIDARG, the answer is S_OK. With no such filter, none is returned.
template <class I, class F>
HRESULT ToAll(const QList<ElementFilterPtr>& filters, HRESULT none, F call) {
    HRESULT result = none;
    bool first = true;
    for (const ElementFilterPtr& filter : filters) {
        const auto target = std::dynamic_pointer_cast<I>(filter);
        if (!target) continue;
        const HRESULT hr = call(*target);
        if (first) result = hr;
        first = false;
    }
    return result;
}

} // namespace

// A graph without an audio renderer answers E_NOTIMPL, one without a video renderer
// E_NOINTERFACE, as DirectShow's graph manager does.
#define QV_AUDIO_ALL(expr)                                                                         \
    ToAll<IBasicAudio>(filters_, E_NOTIMPL, [&](IBasicAudio& a) { return a.expr; })
// Each macro pastes the member call text into a lambda that captures by reference, so the method's
// own arguments and out pointers reach the renderer unchanged.
#define QV_AUDIO_ONE(expr)                                                                         \
    ToFirst<IBasicAudio>(filters_, E_NOTIMPL, [&](IBasicAudio& a) { return a.expr; })
// Video questions and settings go to the first filter with IBasicVideo only, never to every such
// filter.
#define QV_VIDEO(expr)                                                                             \
    ToFirst<IBasicVideo>(filters_, E_NOINTERFACE, [&](IBasicVideo& v) { return v.expr; })
// Window calls also go only to the first filter with IVideoWindow. A second video renderer never
// receives an owner, position or visibility.
#define QV_WINDOW(expr)                                                                            \
    ToFirst<IVideoWindow>(filters_, E_NOINTERFACE, [&](IVideoWindow& w) { return w.expr; })

HRESULT FilterGraphManager::put_Volume(long volume) {
    // Every audio renderer gets the same volume. A range error from the first renderer is the one
    // reported.
    return QV_AUDIO_ALL(put_Volume(volume));
}
HRESULT FilterGraphManager::get_Volume(long* volume) {
    // Reads the first audio renderer's value, which may differ from later renderers' values if one
    // of them refused a put_Volume.
    return QV_AUDIO_ONE(get_Volume(volume));
}
HRESULT FilterGraphManager::put_Balance(long balance) {
    // Like the volume, the balance is set on all audio renderers, and the first one's result is
    // reported.
    return QV_AUDIO_ALL(put_Balance(balance));
}
HRESULT FilterGraphManager::get_Balance(long* balance) {
    // Answers from the first audio renderer only.
    return QV_AUDIO_ONE(get_Balance(balance));
}

HRESULT FilterGraphManager::get_AvgTimePerFrame(REFTIME* seconds) {
    return QV_VIDEO(get_AvgTimePerFrame(seconds));
}
HRESULT FilterGraphManager::get_BitRate(long* bitRate) {
    return QV_VIDEO(get_BitRate(bitRate));
}
HRESULT FilterGraphManager::get_BitErrorRate(long* rate) {
    return QV_VIDEO(get_BitErrorRate(rate));
}
HRESULT FilterGraphManager::get_VideoWidth(long* width) {
    return QV_VIDEO(get_VideoWidth(width));
}
HRESULT FilterGraphManager::get_VideoHeight(long* height) {
    return QV_VIDEO(get_VideoHeight(height));
}
HRESULT FilterGraphManager::GetVideoSize(long* width, long* height) {
    // Forwarded with both out pointers as given; the renderer alone checks them.
    return QV_VIDEO(GetVideoSize(width, height));
}
HRESULT FilterGraphManager::SetSourcePosition(long left, long top, long width, long height) {
    // Source rectangle settings reach only the first video renderer.
    return QV_VIDEO(SetSourcePosition(left, top, width, height));
}
HRESULT FilterGraphManager::GetSourcePosition(long* left, long* top, long* width, long* height) {
    return QV_VIDEO(GetSourcePosition(left, top, width, height));
}
HRESULT FilterGraphManager::SetDefaultSourcePosition() {
    return QV_VIDEO(SetDefaultSourcePosition());
}
HRESULT FilterGraphManager::SetDestinationPosition(long left, long top, long width, long height) {
    // The destination rectangle likewise goes only to the first video renderer.
    return QV_VIDEO(SetDestinationPosition(left, top, width, height));
}
HRESULT FilterGraphManager::GetDestinationPosition(long* left, long* top, long* width,
                                                   long* height) {
    return QV_VIDEO(GetDestinationPosition(left, top, width, height));
}
HRESULT FilterGraphManager::SetDefaultDestinationPosition() {
    return QV_VIDEO(SetDefaultDestinationPosition());
}
HRESULT FilterGraphManager::GetCurrentImage(long* size, std::uint8_t* image) {
    // The size-probe behaviour (null image, too-small size) is entirely the renderer's, since the
    // call is passed straight through.
    return QV_VIDEO(GetCurrentImage(size, image));
}
HRESULT FilterGraphManager::GetPreferredAspectRatio(long* aspectX, long* aspectY) {
    // This needs IBasicVideo2, so a filter that has only IBasicVideo is skipped. The result can be
    // E_NOINTERFACE even while the other video calls succeed.
    return ToFirst<IBasicVideo2>(filters_, E_NOINTERFACE, [&](IBasicVideo2& v) {
        return v.GetPreferredAspectRatio(aspectX, aspectY);
    });
}

HRESULT FilterGraphManager::put_Owner(QWidget* owner) {
    // The owner widget is handed only to the first window-capable renderer.
    return QV_WINDOW(put_Owner(owner));
}
HRESULT FilterGraphManager::get_Owner(QWidget** owner) {
    return QV_WINDOW(get_Owner(owner));
}
HRESULT FilterGraphManager::put_Visible(long visible) {
    return QV_WINDOW(put_Visible(visible));
}
HRESULT FilterGraphManager::get_Visible(long* visible) {
    return QV_WINDOW(get_Visible(visible));
}
HRESULT FilterGraphManager::SetWindowPosition(long left, long top, long width, long height) {
    return QV_WINDOW(SetWindowPosition(left, top, width, height));
}
HRESULT FilterGraphManager::GetWindowPosition(long* left, long* top, long* width, long* height) {
    return QV_WINDOW(GetWindowPosition(left, top, width, height));
}
HRESULT FilterGraphManager::put_MessageDrain(QObject* drain) {
    // Only the first video renderer is given the drain.
    return QV_WINDOW(put_MessageDrain(drain));
}
HRESULT FilterGraphManager::put_WindowStyle(long style) {
    return QV_WINDOW(put_WindowStyle(style));
}
HRESULT FilterGraphManager::put_FullScreenMode(long fullScreen) {
    // Full-screen mode is set only on the first window-capable renderer.
    return QV_WINDOW(put_FullScreenMode(fullScreen));
}
HRESULT FilterGraphManager::put_AutoShow(long autoShow) {
    // Auto-show is set only on the first window-capable renderer.
    return QV_WINDOW(put_AutoShow(autoShow));
}

#undef QV_AUDIO_ALL
#undef QV_AUDIO_ONE
#undef QV_VIDEO
#undef QV_WINDOW

} // namespace platform::graph
