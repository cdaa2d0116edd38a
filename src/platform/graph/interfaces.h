#pragma once
// The graph layer's object model: filters, pins, the filter graph and its control, seeking, audio,
// video, event and stream-selection interfaces, shaped as the player's graph code calls them, with
// their result codes and numbers. GStreamer runs underneath (filtergraph.h creates the objects).
//
// Objects and references: every object is held by std::shared_ptr (a counted reference); an object
// implements several interfaces by inheriting them, and QueryInterface asks for another one (a
// dynamic cast: null and E_NOINTERFACE when the object lacks it). Interfaces inherit IUnknown
// virtually, so any interface pointer casts to any other the object has.
//
// Threads: every call is made on the GUI thread unless its comment says otherwise. Callbacks that
// GStreamer makes on its streaming threads never reach these interfaces directly.
//
// Floating point: GStreamer elements never raise floating-point exceptions into the caller, so no
// control-word guard is needed around graph calls on this platform; callers use none.

#include "platform/graph/guids.h"
#include "platform/graph/mediatypes.h"
#include "platform/wintypes.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class QObject;
class QWidget;

namespace platform::graph {

// Result codes of the graph layer (their DirectShow numbers).
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208u);
inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
inline constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
inline constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
inline constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
inline constexpr HRESULT VFW_S_DUPLICATE_NAME = static_cast<HRESULT>(0x0004022Du);
inline constexpr HRESULT VFW_E_DUPLICATE_NAME = static_cast<HRESULT>(0x8004022Eu);
inline constexpr HRESULT VFW_S_STATE_INTERMEDIATE = static_cast<HRESULT>(0x00040237u);
inline constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
inline constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = static_cast<HRESULT>(0x80040241u);
inline constexpr HRESULT VFW_S_PARTIAL_RENDER = static_cast<HRESULT>(0x00040242u);
inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);
inline constexpr HRESULT VFW_S_VIDEO_NOT_RENDERED = static_cast<HRESULT>(0x00040257u);
inline constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = static_cast<HRESULT>(0x00040258u);
inline constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
inline constexpr HRESULT VFW_S_CANT_CUE = static_cast<HRESULT>(0x00040268u);

// Event codes (IMediaEventEx).
inline constexpr long EC_COMPLETE = 0x01;
inline constexpr long EC_USERABORT = 0x02;
inline constexpr long EC_ERRORABORT = 0x03;
inline constexpr long EC_REPAINT = 0x05;
inline constexpr long EC_VIDEO_SIZE_CHANGED = 0x0A;
inline constexpr long EC_QUALITY_CHANGE = 0x0B;
inline constexpr long EC_CLOCK_CHANGED = 0x0D;
inline constexpr long EC_PAUSED = 0x0E;
inline constexpr long EC_BUFFERING_DATA = 0x11;
inline constexpr long EC_LENGTH_CHANGED = 0x1E;
inline constexpr long EC_STEP_COMPLETE = 0x24;
inline constexpr long EC_VMR_RENDERDEVICE_SET = 0x53;

// The message and instance value the player registers for graph events.
inline constexpr UINT WM_GRAPHNOTIFY = 0xB039;
inline constexpr long GRAPH_NOTIFY_INSTANCE = 54321;

// Times: REFERENCE_TIME (mediatypes.h) counts 100 ns; REFTIME counts seconds.
using REFTIME = double;
using LONGLONG = std::int64_t;
using LONG_PTR = std::intptr_t;
using LCID = DWORD;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = LONG;

// Time formats of IMediaSeeking.
inline constexpr GUID TIME_FORMAT_NONE{};
inline constexpr GUID TIME_FORMAT_FRAME{
    0x7B785570, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
inline constexpr GUID TIME_FORMAT_SAMPLE{
    0x7B785572, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
inline constexpr GUID TIME_FORMAT_MEDIA_TIME{
    0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// Seeking capabilities and position flags.
inline constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
inline constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
inline constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
inline constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
inline constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
inline constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;
inline constexpr DWORD AM_SEEKING_CanPlayBackwards = 0x40;
inline constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
inline constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
inline constexpr DWORD AM_SEEKING_RelativePositioning = 0x2;
inline constexpr DWORD AM_SEEKING_IncrementalPositioning = 0x3;
inline constexpr DWORD AM_SEEKING_PositioningBitsMask = 0x3;
inline constexpr DWORD AM_SEEKING_SeekToKeyFrame = 0x4;
inline constexpr DWORD AM_SEEKING_ReturnTime = 0x8;

// Stream selection flags (IAMStreamSelect).
inline constexpr DWORD AMSTREAMSELECTINFO_ENABLED = 0x1;
inline constexpr DWORD AMSTREAMSELECTINFO_EXCLUSIVE = 0x2;
inline constexpr DWORD AMSTREAMSELECTENABLE_ENABLE = 0x1;
inline constexpr DWORD AMSTREAMSELECTENABLE_ENABLEALL = 0x2;

class IUnknown {
public:
    virtual ~IUnknown() = default;
};

template <class I, class T> std::shared_ptr<I> QueryInterface(const std::shared_ptr<T>& object) {
    return std::dynamic_pointer_cast<I>(object);
}
// The COM form: E_POINTER for a null object, E_NOINTERFACE (and a null *out) when it lacks I.
template <class I, class T> HRESULT QueryInterface(const std::shared_ptr<T>& object,
                                                   std::shared_ptr<I>* out) {
    if (!out) return E_POINTER;
    *out = object ? std::dynamic_pointer_cast<I>(object) : nullptr;
    if (!object) return E_POINTER;
    return *out ? S_OK : E_NOINTERFACE;
}

class IPin;
class IBaseFilter;
class IFilterGraph;
class IReferenceClock;
using PinPtr = std::shared_ptr<IPin>;
using FilterPtr = std::shared_ptr<IBaseFilter>;
using ClockPtr = std::shared_ptr<IReferenceClock>;

struct FILTER_INFO {
    QString achName;            // the name in the graph (empty outside a graph)
    IFilterGraph* pGraph = nullptr; // the graph it is in, not a reference
};

struct PIN_INFO {
    FilterPtr pFilter; // the owning filter
    PIN_DIRECTION dir = PINDIR_INPUT;
    QString achName;
};

class IReferenceClock : public virtual IUnknown {
public:
    virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
};

class IPin : public virtual IUnknown {
public:
    // Connects this output pin to receivePin, with mediaType when given, else with the first type
    // both accept. Normally called through the graph (ConnectDirect).
    virtual HRESULT Connect(const PinPtr& receivePin, const AM_MEDIA_TYPE* mediaType) = 0;
    // Breaks this side of a connection. S_FALSE when it was not connected.
    virtual HRESULT Disconnect() = 0;
    // The peer pin; VFW_E_NOT_CONNECTED (and null) when there is none.
    virtual HRESULT ConnectedTo(PinPtr* pin) = 0;
    // The type of the current connection; VFW_E_NOT_CONNECTED when there is none.
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mediaType) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    virtual HRESULT QueryId(QString* id) = 0;
    // S_OK when the pin would accept a connection of this type, S_FALSE otherwise.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE& mediaType) = 0;
    // The types the pin offers, preferred first (the caller owns the copies). S_OK, or an error.
    virtual HRESULT EnumMediaTypes(QList<AM_MEDIA_TYPE>* types) = 0;
};

class IBaseFilter : public virtual IUnknown {
public:
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    virtual HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) = 0;
    virtual HRESULT SetSyncSource(const ClockPtr& clock) = 0;
    virtual HRESULT GetSyncSource(ClockPtr* clock) = 0;
    // The pins in their enumeration order (inputs before outputs, as the element lists them).
    virtual HRESULT EnumPins(QList<PinPtr>* pins) = 0;
    // The pin whose QueryId is id; VFW_E_NOT_FOUND otherwise.
    virtual HRESULT FindPin(const QString& id, PinPtr* pin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    virtual HRESULT QueryVendorInfo(QString* vendorInfo) = 0;
};

class IFileSourceFilter : public virtual IUnknown {
public:
    virtual HRESULT Load(const QString& fileName, const AM_MEDIA_TYPE* mediaType) = 0;
    // E_FAIL when nothing was loaded.
    virtual HRESULT GetCurFile(QString* fileName, AM_MEDIA_TYPE* mediaType) = 0;
};

// A filter the intelligent connect is about to try, as the graph-builder callback sees it.
struct FilterMoniker {
    CLSID clsid;
    QString friendlyName;
    QString factoryName; // the element factory behind it
    // The moniker's display name, as the options dialogs store it in the black list:
    // "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\{clsid}" (FilterDisplayName).
    QString displayName;
};

// The display name of a filter of the legacy filter category, as above.
QString FilterDisplayName(const CLSID& clsid);

// Lets the application refuse filters during Connect, Render and RenderFile (the black list).
class IAMGraphBuilderCallback : public virtual IUnknown {
public:
    // A failure code refuses the filter before it is created.
    virtual HRESULT SelectedFilter(const FilterMoniker& filter) = 0;
    // A failure code refuses the created filter before it is connected.
    virtual HRESULT CreatedFilter(const FilterPtr& filter) = 0;
};

// The graph reaches its callback through its site (the main window object).
class IObjectWithSite : public virtual IUnknown {
public:
    virtual HRESULT SetSite(const std::shared_ptr<IUnknown>& site) = 0;
    virtual HRESULT GetSite(std::shared_ptr<IUnknown>* site) = 0;
};

class IFilterGraph : public virtual IUnknown {
public:
    // Adds a filter under name. A name already used gets " 0001", " 0002"... appended and the
    // result is VFW_S_DUPLICATE_NAME; an empty name becomes the filter's own description.
    virtual HRESULT AddFilter(const FilterPtr& filter, const QString& name) = 0;
    virtual HRESULT RemoveFilter(const FilterPtr& filter) = 0;
    // The filters in the order they were added.
    virtual HRESULT EnumFilters(QList<FilterPtr>* filters) = 0;
    virtual HRESULT FindFilterByName(const QString& name, FilterPtr* filter) = 0;
    // Connects two pins directly, with mediaType when given; no filter is added.
    virtual HRESULT ConnectDirect(const PinPtr& outPin, const PinPtr& inPin,
                                  const AM_MEDIA_TYPE* mediaType) = 0;
    virtual HRESULT Reconnect(const PinPtr& pin) = 0;
    virtual HRESULT Disconnect(const PinPtr& pin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

class IGraphBuilder : public IFilterGraph {
public:
    // Intelligent connect: directly, else through filters from the registry in merit order.
    virtual HRESULT Connect(const PinPtr& outPin, const PinPtr& inPin) = 0;
    // Renders an output pin to a renderer through filters from the registry in merit order.
    virtual HRESULT Render(const PinPtr& outPin) = 0;
    // AddSourceFilter, then Render of every output pin: S_OK, VFW_S_AUDIO_NOT_RENDERED,
    // VFW_S_VIDEO_NOT_RENDERED, VFW_S_PARTIAL_RENDER, or a failure with the graph left as it was.
    virtual HRESULT RenderFile(const QString& fileName, const QString& playList = {}) = 0;
    // Adds the source filter for a file or URL under filterName (the file name when empty).
    virtual HRESULT AddSourceFilter(const QString& fileName, const QString& filterName,
                                    FilterPtr* filter) = 0;
    virtual HRESULT Abort() = 0;
};

class IMediaFilter : public virtual IUnknown {
public:
    virtual HRESULT SetSyncSource(const ClockPtr& clock) = 0;
    virtual HRESULT GetSyncSource(ClockPtr* clock) = 0;
};

class IMediaControl : public virtual IUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT StopWhenReady() = 0;
    // S_OK when the state is reached; VFW_S_STATE_INTERMEDIATE when still changing after the time
    // limit; VFW_S_CANT_CUE when paused but no data can come (a live source).
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
    virtual HRESULT RenderFile(const QString& fileName) = 0;
};

class IMediaSeeking : public virtual IUnknown {
public:
    virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
    // S_OK when all asked are there, S_FALSE when some, E_FAIL when none (*capabilities = the
    // ones there).
    virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT IsFormatSupported(const GUID& format) = 0;
    virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT IsUsingTimeFormat(const GUID& format) = 0;
    // E_INVALIDARG for a format not supported; VFW_E_WRONG_STATE while running.
    virtual HRESULT SetTimeFormat(const GUID& format) = 0;
    // In the current time format.
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                      const GUID* sourceFormat) = 0;
    // Either pointer may be null (that position is not changed); flags as AM_SEEKING_*.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                 DWORD stopFlags) = 0;
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;
};

class IBasicAudio : public virtual IUnknown {
public:
    // Hundredths of a decibel, -10000 (silence) to 0 (full); E_INVALIDARG outside.
    virtual HRESULT put_Volume(long volume) = 0;
    virtual HRESULT get_Volume(long* volume) = 0;
    // -10000 (left only) to 10000 (right only), in hundredths of a decibel of attenuation.
    virtual HRESULT put_Balance(long balance) = 0;
    virtual HRESULT get_Balance(long* balance) = 0;
};

class IBasicVideo : public virtual IUnknown {
public:
    virtual HRESULT get_AvgTimePerFrame(REFTIME* seconds) = 0;
    virtual HRESULT get_BitRate(long* bitRate) = 0;
    virtual HRESULT get_BitErrorRate(long* bitErrorRate) = 0;
    virtual HRESULT get_VideoWidth(long* width) = 0;
    virtual HRESULT get_VideoHeight(long* height) = 0;
    virtual HRESULT GetVideoSize(long* width, long* height) = 0;
    virtual HRESULT SetSourcePosition(long left, long top, long width, long height) = 0;
    virtual HRESULT GetSourcePosition(long* left, long* top, long* width, long* height) = 0;
    virtual HRESULT SetDefaultSourcePosition() = 0;
    virtual HRESULT SetDestinationPosition(long left, long top, long width, long height) = 0;
    virtual HRESULT GetDestinationPosition(long* left, long* top, long* width, long* height) = 0;
    virtual HRESULT SetDefaultDestinationPosition() = 0;
    // The current frame as a packed DIB (BITMAPINFOHEADER, then bottom-up 32-bit rows). With a
    // null image only *size is set; E_OUTOFMEMORY when *size is too small; E_UNEXPECTED before a
    // frame was shown.
    virtual HRESULT GetCurrentImage(long* size, std::uint8_t* image) = 0;
};

class IBasicVideo2 : public IBasicVideo {
public:
    virtual HRESULT GetPreferredAspectRatio(long* aspectX, long* aspectY) = 0;
};

class IVideoWindow : public virtual IUnknown {
public:
    // The widget the video is drawn into (null: a window of the renderer's own).
    virtual HRESULT put_Owner(QWidget* owner) = 0;
    virtual HRESULT get_Owner(QWidget** owner) = 0;
    virtual HRESULT put_Visible(long visible) = 0; // OATRUE -1 / OAFALSE 0
    virtual HRESULT get_Visible(long* visible) = 0;
    virtual HRESULT SetWindowPosition(long left, long top, long width, long height) = 0;
    virtual HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) = 0;
    virtual HRESULT put_MessageDrain(QObject* drain) = 0;
    virtual HRESULT put_WindowStyle(long style) = 0;
    virtual HRESULT put_FullScreenMode(long fullScreen) = 0;
    virtual HRESULT put_AutoShow(long autoShow) = 0;
};

class IMediaEventEx : public virtual IUnknown {
public:
    // Pops one event: E_ABORT when none came within msTimeout.
    virtual HRESULT GetEvent(long* eventCode, LONG_PTR* param1, LONG_PTR* param2,
                             long msTimeout) = 0;
    virtual HRESULT FreeEventParams(long eventCode, LONG_PTR param1, LONG_PTR param2) = 0;
    // E_ABORT when the graph did not complete within msTimeout; else S_OK and the event code.
    virtual HRESULT WaitForCompletion(long msTimeout, long* eventCode) = 0;
    // Posts message msg with (0, instanceData) to window on its thread once per queued event; a
    // null window stops the posting.
    virtual HRESULT SetNotifyWindow(QObject* window, UINT msg, LONG_PTR instanceData) = 0;
    // 1 stops the posting, 0 resumes it.
    virtual HRESULT SetNotifyFlags(long flags) = 0;
    virtual HRESULT GetNotifyFlags(long* flags) = 0;
    virtual HRESULT CancelDefaultHandling(long eventCode) = 0;
    virtual HRESULT RestoreDefaultHandling(long eventCode) = 0;
};

class IVideoFrameStep : public virtual IUnknown {
public:
    // Steps frames forward while paused; EC_STEP_COMPLETE follows.
    virtual HRESULT Step(DWORD frames, const std::shared_ptr<IUnknown>& stepObject) = 0;
    virtual HRESULT CanStep(long multiple, const std::shared_ptr<IUnknown>& stepObject) = 0;
    virtual HRESULT CancelStep() = 0;
};

// Streams of a splitter (or of the audio DSP filter) the user can choose between.
class IAMStreamSelect : public virtual IUnknown {
public:
    virtual HRESULT Count(DWORD* streams) = 0;
    // Any out pointer may be null. flags: AMSTREAMSELECTINFO_*; group: streams of one group
    // exclude each other (0 video, 1 audio, 2 subtitles, as splitters number them).
    virtual HRESULT Info(long index, AM_MEDIA_TYPE* mediaType, DWORD* flags, LCID* lcid,
                         DWORD* group, QString* name) = 0;
    virtual HRESULT Enable(long index, DWORD flags) = 0;
};

// Chapter marks of a splitter (from the medium's table of contents).
class IAMExtendedSeeking : public virtual IUnknown {
public:
    virtual HRESULT get_MarkerCount(long* markers) = 0;
    virtual HRESULT get_CurrentMarker(long* marker) = 0;
    // Markers count from 1; seconds from the start.
    virtual HRESULT GetMarkerTime(long marker, double* seconds) = 0;
    virtual HRESULT GetMarkerName(long marker, QString* name) = 0;
};

// Tags of the medium (title, author...) and ICY titles of radio streams.
class IAMMediaContent : public virtual IUnknown {
public:
    virtual HRESULT get_AuthorName(QString* text) = 0;
    virtual HRESULT get_Title(QString* text) = 0;
    virtual HRESULT get_Rating(QString* text) = 0;
    virtual HRESULT get_Description(QString* text) = 0;
    virtual HRESULT get_Copyright(QString* text) = 0;
    virtual HRESULT get_BaseURL(QString* text) = 0;
};

} // namespace platform::graph
