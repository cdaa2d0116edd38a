#pragma once
// The filter graph manager: one GStreamer pipeline holding the filters' elements, with the graph
// building, control, seeking, event and forwarding interfaces the player calls. Created through
// CoCreateInstance(CLSID_FilterGraph); the player sees only the interfaces.
//
// Graph state is pipeline state: stopped = READY (or NULL before the first run), paused = PAUSED,
// running = PLAYING. A splitter whose input gets connected while the graph is stopped is prerolled
// on its own (it and its upstream filters go to PAUSED) so that its output pins exist; its new
// pads are held by blocking probes until the graph pauses or runs. Then connected pins flow and
// unconnected output pins drop their data, so that a demuxer never sees "not linked".
//
// Threads: the interfaces are called on the GUI thread. The bus is handled synchronously on the
// streaming threads, which only queue events and post the notify message.

#include "platform/graph/elementfilter.h"
#include "platform/graph/interfaces.h"

#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstToc GstToc;
typedef struct _GstBus GstBus;
typedef struct _GstTagList GstTagList;

namespace platform::graph {

struct GraphEvent {
    long code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
};

class FilterGraphManager final : public IGraphBuilder,
                                 public IMediaControl,
                                 public IMediaSeeking,
                                 public IMediaEventEx,
                                 public IMediaFilter,
                                 public IBasicAudio,
                                 public IBasicVideo2,
                                 public IVideoWindow,
                                 public IVideoFrameStep,
                                 public IObjectWithSite,
                                 public std::enable_shared_from_this<FilterGraphManager> {
public:
    FilterGraphManager();
    ~FilterGraphManager() override;
    FilterGraphManager(const FilterGraphManager&) = delete;
    FilterGraphManager& operator=(const FilterGraphManager&) = delete;

    // IFilterGraph / IGraphBuilder (graphbuild.cpp).
    HRESULT AddFilter(const FilterPtr& filter, const QString& name) override;
    HRESULT RemoveFilter(const FilterPtr& filter) override;
    HRESULT EnumFilters(QList<FilterPtr>* filters) override;
    HRESULT FindFilterByName(const QString& name, FilterPtr* filter) override;
    HRESULT ConnectDirect(const PinPtr& outPin, const PinPtr& inPin,
                          const AM_MEDIA_TYPE* mediaType) override;
    HRESULT Reconnect(const PinPtr& pin) override;
    HRESULT Disconnect(const PinPtr& pin) override;
    HRESULT SetDefaultSyncSource() override;
    HRESULT Connect(const PinPtr& outPin, const PinPtr& inPin) override;
    HRESULT Render(const PinPtr& outPin) override;
    HRESULT RenderFile(const QString& fileName, const QString& playList) override;
    HRESULT AddSourceFilter(const QString& fileName, const QString& filterName,
                            FilterPtr* filter) override;
    HRESULT Abort() override;

    // IObjectWithSite: the site may implement IAMGraphBuilderCallback.
    HRESULT SetSite(const std::shared_ptr<IUnknown>& site) override;
    HRESULT GetSite(std::shared_ptr<IUnknown>* site) override;

    // IMediaFilter (graphcontrol.cpp): the pipeline's clock; null runs unclocked.
    HRESULT SetSyncSource(const ClockPtr& clock) override;
    HRESULT GetSyncSource(ClockPtr* clock) override;

    // IMediaControl (graphcontrol.cpp).
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override;
    HRESULT RenderFile(const QString& fileName) override;

    // IMediaSeeking (graphcontrol.cpp).
    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT CheckCapabilities(DWORD* capabilities) override;
    HRESULT IsFormatSupported(const GUID& format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID& format) override;
    HRESULT SetTimeFormat(const GUID& format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                              const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                         DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

    // IVideoFrameStep (graphcontrol.cpp).
    HRESULT Step(DWORD frames, const std::shared_ptr<IUnknown>& stepObject) override;
    HRESULT CanStep(long multiple, const std::shared_ptr<IUnknown>& stepObject) override;
    HRESULT CancelStep() override;

    // IMediaEventEx (graphevents.cpp).
    HRESULT GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2, long msTimeout) override;
    HRESULT FreeEventParams(long eventCode, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT WaitForCompletion(long msTimeout, long* eventCode) override;
    HRESULT SetNotifyWindow(QObject* window, UINT msg, LONG_PTR instanceData) override;
    HRESULT SetNotifyFlags(long flags) override;
    HRESULT GetNotifyFlags(long* flags) override;
    HRESULT CancelDefaultHandling(long eventCode) override;
    HRESULT RestoreDefaultHandling(long eventCode) override;

    // IBasicAudio, IBasicVideo2, IVideoWindow (graphforward.cpp): forwarded to the renderers that
    // have them; E_NOTIMPL (audio) or E_NOINTERFACE (video) when none has.
    HRESULT put_Volume(long volume) override;
    HRESULT get_Volume(long* volume) override;
    HRESULT put_Balance(long balance) override;
    HRESULT get_Balance(long* balance) override;
    HRESULT get_AvgTimePerFrame(REFTIME* seconds) override;
    HRESULT get_BitRate(long* bitRate) override;
    HRESULT get_BitErrorRate(long* bitErrorRate) override;
    HRESULT get_VideoWidth(long* width) override;
    HRESULT get_VideoHeight(long* height) override;
    HRESULT GetVideoSize(long* width, long* height) override;
    HRESULT SetSourcePosition(long left, long top, long width, long height) override;
    HRESULT GetSourcePosition(long* left, long* top, long* width, long* height) override;
    HRESULT SetDefaultSourcePosition() override;
    HRESULT SetDestinationPosition(long left, long top, long width, long height) override;
    HRESULT GetDestinationPosition(long* left, long* top, long* width, long* height) override;
    HRESULT SetDefaultDestinationPosition() override;
    HRESULT GetCurrentImage(long* size, std::uint8_t* image) override;
    HRESULT GetPreferredAspectRatio(long* aspectX, long* aspectY) override;
    HRESULT put_Owner(QWidget* owner) override;
    HRESULT get_Owner(QWidget** owner) override;
    HRESULT put_Visible(long visible) override;
    HRESULT get_Visible(long* visible) override;
    HRESULT SetWindowPosition(long left, long top, long width, long height) override;
    HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) override;
    HRESULT put_MessageDrain(QObject* drain) override;
    HRESULT put_WindowStyle(long style) override;
    HRESULT put_FullScreenMode(long fullScreen) override;
    HRESULT put_AutoShow(long autoShow) override;

    // --- For the layer's filters ---

    IFilterGraph* AsFilterGraph() { return this; }
    GstElement* Pipeline() const { return pipeline_; }
    // A pad of one of the graph's pins appeared (a streaming thread or the GUI thread).
    void OnPinPadAdded(ElementFilter* filter, const ElementPinPtr& pin);
    // Queues an event and posts the notify message (any thread).
    void QueueEvent(long code, LONG_PTR param1, LONG_PTR param2);
    // The tags the graph's elements announced so far (merged; a new reference or null).
    GstTagList* Tags() const;
    // The graph's filters in the order they were added.
    QList<ElementFilterPtr> Filters() const;

private:
    // graphbuild.cpp
    static void SetProbe(const ElementPinPtr& pin, int kind); // kind: 0 none, 1 hold, 2 drop
    static int ProbeOf(const ElementPinPtr& pin);
    HRESULT ConnectPins(const ElementPinPtr& out, const ElementPinPtr& in,
                        const AM_MEDIA_TYPE* mediaType);
    HRESULT DiscoverPins(const ElementFilterPtr& filter);
    HRESULT RenderPin(const ElementPinPtr& pin, int depth, QList<ElementFilterPtr>* added);
    HRESULT RenderThrough(const ElementPinPtr& pin, const ElementFilterPtr& filter, int depth,
                          QList<ElementFilterPtr>* added);
    HRESULT ConnectVia(const ElementPinPtr& out, const ElementPinPtr& in, int depth,
                       QList<ElementFilterPtr>* added);
    void RemoveAll(const QList<ElementFilterPtr>& filters);
    std::shared_ptr<IAMGraphBuilderCallback> Callback() const;
    QString UniqueName(const QString& name) const;

    // graphcontrol.cpp
    HRESULT ChangeState(int target); // a GstState
    void PrepareFlow();              // before the pipeline leaves READY: fix the probes of the pins
    void ReleaseHeldPins();          // after it has: held pins flow or drop
    QList<ElementPinPtr> OutputPins() const;
    bool IsStopped() const;
    double FrameRate() const; // of the first connected video pin, 0 when none
    bool ToNanoseconds(LONGLONG value, const GUID& format, std::int64_t* ns) const;
    LONGLONG FromNanoseconds(std::int64_t ns, const GUID& format) const;
    HRESULT Seek(double rate, std::int64_t start, bool setStart, std::int64_t stop, bool setStop,
                 bool keyFrame);
    bool QueryDuration(std::int64_t* ns); // may inspect the file while stopped
    bool QueryPosition(std::int64_t* ns) const;

    // graphevents.cpp
    static int OnBusMessage(GstBus* bus, GstMessage* message, void* self);
    void HandleMessage(GstMessage* message);

    GstElement* pipeline_ = nullptr; // owned

    QList<ElementFilterPtr> filters_; // the graph's references, in the order added
    std::shared_ptr<IUnknown> site_;
    ClockPtr syncSource_;
    bool syncSourceSet_ = false; // SetSyncSource was called (null then means "no clock")

    // Seeking state (GUI thread).
    GUID timeFormat_ = TIME_FORMAT_MEDIA_TIME;
    double rate_ = 1.0;
    std::int64_t stoppedPosition_ = 0; // where the graph resumes after a stop, ns
    std::int64_t stopPosition_ = -1;   // the stop position set, ns (-1: the end)
    std::int64_t knownDuration_ = -1;  // the file's length found while stopped, ns

    // Events.
    mutable std::mutex eventLock_; // guards everything below
    std::condition_variable eventArrived_;
    std::deque<GraphEvent> events_;
    QObject* notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    LONG_PTR notifyInstance_ = 0;
    long notifyFlags_ = 0;
    long completion_ = 0;      // the completion event code once one came, else 0
    bool discovering_ = false; // pins are being discovered: errors fail the connection
    bool discoveryFailed_ = false;
    bool flowing_ = false; // the graph has paused or run: new pads flow at once
    GstTagList* tags_ = nullptr;
};

} // namespace platform::graph
