#include "platform/graph/videorenderer.h"

#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/overlaypresenter.h"
#include "platform/graph/rendererinterfaces.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>

namespace platform::graph {

namespace {

// Upper bound for SetNumberOfStreams in both the VMR and the EVR configuration: a count of 0 or
// above 16 is refused with E_INVALIDARG.
constexpr DWORD kMaxStreams = 16;
// Automation booleans as put_Visible and get_Visible use them: true is -1 and false is 0, and
// put_Visible refuses any other value, such as 1.
constexpr LONG OATRUE = -1;
constexpr LONG OAFALSE = 0;

// The process amplifier's ranges, as the VMR-9 and the EVR report them.
struct ProcAmpRange {
    // One ProcAmpControl9_ flag, which is also the key FindProcAmpRange looks up.
    DWORD property;
    float minimum;
    float maximum;
    float standard;
    float step;
};
// Values are in the units the interfaces report: brightness and hue in whole steps, contrast and
// saturation as factors around 1. ApplyProcAmp maps them onto videobalance's own ranges.
constexpr ProcAmpRange kProcAmpRanges[] = {
    {ProcAmpControl9_Brightness, -100.0f, 100.0f, 0.0f, 1.0f},
    {ProcAmpControl9_Contrast, 0.0f, 10.0f, 1.0f, 0.01f},
    {ProcAmpControl9_Hue, -180.0f, 180.0f, 0.0f, 1.0f},
    {ProcAmpControl9_Saturation, 0.0f, 10.0f, 1.0f, 0.01f},
};

// Linear search over the four rows; returns null for any other property, which the range getters
// answer with E_INVALIDARG.
const ProcAmpRange* FindProcAmpRange(DWORD property) {
    for (const ProcAmpRange& range : kProcAmpRanges)
        if (range.property == property) return &range;
    return nullptr;
}

// Expects one of the four table properties, as SetProcAmpValue's callers pass; the row found is
// used directly. Example: a contrast of 12 comes back as 10, a hue of -200 as -180.
float ClampToRange(DWORD property, float value) {
    const ProcAmpRange* range = FindProcAmpRange(property);
    return std::clamp(value, range->minimum, range->maximum);
}

// 16.16 fixed point: value × 65536 is rounded, the high 16 bits become the signed whole part and
// the low 16 the fraction. Example: 1.5 gives 98304, Value 1, Fraction 32768; -0.5 gives -32768,
// Value -1, Fraction 32768; a step of 0.01 gives 655, Value 0, Fraction 655.
DXVA2_Fixed32 ToFixed(float value) {
    const auto scaled = static_cast<std::int32_t>(std::lround(double(value) * 65536.0));
    DXVA2_Fixed32 fixed;
    fixed.Value = static_cast<std::int16_t>(scaled >> 16);
    fixed.Fraction = static_cast<WORD>(scaled & 0xFFFF);
    return fixed;
}

// Inverse of ToFixed: the signed whole part plus the fraction over 65536, so Value -1 with
// Fraction 32768 reads back as -0.5.
float FromFixed(DXVA2_Fixed32 fixed) {
    return static_cast<float>(fixed.Value + fixed.Fraction / 65536.0);
}

// The process-amplifier values as last set, in kProcAmpRanges units and already clamped; the
// defaults equal the table's standard values.
struct ProcAmp {
    float brightness = 0.0f;
    float contrast = 1.0f;
    float hue = 0.0f;
    float saturation = 1.0f;
};

// A decoded frame wrapped without a copy: the QImage keeps the sample mapped until its last
// copy goes.
struct MappedFrame {
    // A reference of its own, taken in WrapSample, that keeps the buffer alive while the frame
    // stays mapped.
    GstSample* sample = nullptr;
    GstVideoFrame frame{};
};

// The QImage cleanup callback, run when the last QImage sharing the pixels is gone: the frame is
// unmapped before the sample reference is dropped, so the mapping ends while the buffer still
// exists.
void ReleaseMappedFrame(void* info) {
    auto* mapped = static_cast<MappedFrame*>(info);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

// Maps the sample's buffer for reading and returns a QImage over plane 0 with the mapping's
// stride, so no pixels are copied. Returns a null image when the sample has no buffer or mapping
// fails; on a failed map the extra sample reference is dropped here, because no cleanup callback
// will run.
QImage WrapSample(GstSample* sample, GstVideoInfo* info) {
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!buffer) return {};
    auto* mapped = new MappedFrame{gst_sample_ref(sample), {}};
    if (!gst_video_frame_map(&mapped->frame, info, buffer, GST_MAP_READ)) {
        gst_sample_unref(mapped->sample);
        delete mapped;
        return {};
    }
    // Only plane 0 is read; the appsink caps set in MakeRendererBin fix the format to BGRx, a
    // single packed plane.
    return QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                  GST_VIDEO_INFO_WIDTH(info), GST_VIDEO_INFO_HEIGHT(info),
                  GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB32,
                  ReleaseMappedFrame, mapped);
}

// The packed DIB of a frame: BITMAPINFOHEADER, then bottom-up 32-bit rows.
QByteArray PackedDib(const QImage& frame, BITMAPINFOHEADER* headerOut = nullptr,
                     bool withHeader = true) {
    BITMAPINFOHEADER header;
    header.biWidth = frame.width();
    header.biHeight = frame.height();
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Rows are packed at width × 4 bytes with no padding; 640×480 gives rows of 2,560 bytes and a
    // biSizeImage of 1,228,800.
    const qsizetype row = qsizetype(frame.width()) * 4;
    header.biSizeImage = static_cast<DWORD>(row * frame.height());
    if (headerOut) *headerOut = header;
    // With withHeader false the array holds the pixel bytes alone, as the EVR's GetCurrentImage
    // returns them beside a separate header.
    const qsizetype offset = withHeader ? qsizetype(sizeof header) : 0;
    QByteArray dib(offset + qsizetype(header.biSizeImage), Qt::Uninitialized);
    if (withHeader) std::memcpy(dib.data(), &header, sizeof header);
    // Bottom-up order: DIB row r takes the image's scanline height − 1 − r, and only the first
    // width × 4 bytes of each scanline are copied, so any stride padding is left out.
    for (int r = 0; r < frame.height(); ++r)
        std::memcpy(dib.data() + offset + r * row, frame.constScanLine(frame.height() - 1 - r),
                    static_cast<std::size_t>(row));
    return dib;
}

// What the streaming thread and the GUI thread share. The appsink's callbacks hold a reference,
// so frames that still arrive after the filter is gone find it alive.
struct FrameState {
    std::mutex lock;         // guards everything below
    GstCaps* caps = nullptr; // the format of the last frame (owned)
    QImage frame;            // the last frame
    // Start time of the last frame in 100 ns units; 0 when its buffer had no PTS.
    REFERENCE_TIME frameTime = 0;
    std::shared_ptr<TAllocator> ownPresenter; // when no allocator-presenter is advised
    // The advised allocator and the presenter view of the same object; both null until
    // AdviseSurfaceAllocator sets them.
    std::shared_ptr<IVMRSurfaceAllocator9> allocator;
    std::shared_ptr<IVMRImagePresenter9> presenter;
    // Passed back unchanged on every InitializeDevice and PresentImage call.
    DWORD_PTR userId = 0;
    bool allocatorReady = false;         // InitializeDevice was called for the current format
    std::weak_ptr<ElementFilter> filter; // for graph events, while in a graph

    // The caps are held by reference from gst_caps_replace and released with the state.
    ~FrameState() {
        if (caps) gst_caps_unref(caps);
    }
};

// Runs on the streaming thread for each preroll and each sample: it wraps the frame, records it
// with its caps and time, then draws it. Frames whose caps give no video info or whose buffer
// cannot be mapped are skipped and leave the stored frame as it was.
void HandleSample(FrameState& state, GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps)) return;
    const QImage image = WrapSample(sample, &info);
    if (image.isNull()) return;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    // GStreamer times are nanoseconds; dividing by 100 gives 100 ns units, so a PTS of 40 ms
    // (40,000,000 ns) becomes 400,000. A missing PTS or duration counts as 0.
    const REFERENCE_TIME time =
        GST_BUFFER_PTS_IS_VALID(buffer) ? REFERENCE_TIME(GST_BUFFER_PTS(buffer) / 100) : 0;
    const REFERENCE_TIME duration = GST_BUFFER_DURATION_IS_VALID(buffer)
                                        ? REFERENCE_TIME(GST_BUFFER_DURATION(buffer) / 100)
                                        : 0;

    // Copies of the shared state, taken under the lock so the calls into the filter, allocator and
    // presenter below run without holding it.
    bool changed = false;
    bool initialize = false;
    std::shared_ptr<TAllocator> own;
    std::shared_ptr<IVMRSurfaceAllocator9> allocator;
    std::shared_ptr<IVMRImagePresenter9> presenter;
    std::weak_ptr<ElementFilter> filter;
    DWORD_PTR userId = 0;
    {
        std::lock_guard guard(state.lock);
        // The first frame, or a caps change, replaces the stored caps and clears allocatorReady,
        // so the advised allocator is initialised again for the new format.
        changed = !state.caps || !gst_caps_is_equal(state.caps, caps);
        if (changed) {
            gst_caps_replace(&state.caps, caps);
            state.allocatorReady = false;
        }
        state.frame = image;
        state.frameTime = time;
        own = state.ownPresenter;
        allocator = state.allocator;
        presenter = state.presenter;
        userId = state.userId;
        // initialize is true once per format and allocator: the flag is set right away under the
        // lock, so later frames with the same caps skip InitializeDevice.
        initialize = allocator && !state.allocatorReady;
        if (allocator) state.allocatorReady = true;
        filter = state.filter;
    }
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (changed && !filter.expired()) {
        // The filter is reached on the GUI thread, so that its last reference never goes on a
        // streaming thread.
        const LONG_PTR size = LONG_PTR(width & 0xFFFF) | LONG_PTR(height) << 16;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [filter, size] {
                // The weak pointer is locked on the GUI thread; if the filter was destroyed in the
                // meantime, the event is dropped.
                if (auto target = filter.lock())
                    target->NotifyEvent(EC_VIDEO_SIZE_CHANGED, size, 0);
            },
            Qt::QueuedConnection);
    }
    // An advised allocator-presenter takes the place of the own presenter; the own presenter draws
    // only when none is advised.
    if (allocator && presenter) {
        // Picture aspect is the pixel size times the pixel aspect ratio, reduced by the gcd:
        // 720×480 with PAR 8/9 gives 5760:4320, gcd 1440, so 4:3. A zero gcd leaves the product
        // unreduced.
        SIZE aspect{width * GST_VIDEO_INFO_PAR_N(&info), height * GST_VIDEO_INFO_PAR_D(&info)};
        const LONG divisor = std::gcd(aspect.cx, aspect.cy);
        if (divisor > 0) aspect = SIZE{aspect.cx / divisor, aspect.cy / divisor};
        if (initialize) {
            VMR9AllocationInfo allocation;
            allocation.dwWidth = DWORD(width);
            allocation.dwHeight = DWORD(height);
            allocation.szAspectRatio = aspect;
            allocation.szNativeSize = SIZE{width, height};
            // One buffer is asked for.
            DWORD buffers = 1;
            allocator->InitializeDevice(userId, &allocation, &buffers);
        }
        VMR9PresentationInfo presentation;
        // The presenter receives the QImage itself, sharing the mapped pixels; the end time is
        // start plus duration, equal to the start when the buffer had no duration.
        presentation.frame = image;
        presentation.rtStart = time;
        presentation.rtEnd = time + duration;
        presentation.szAspectRatio = aspect;
        presenter->PresentImage(userId, &presentation);
    } else if (own) {
        // DrawScene gets the new frame here; Repaint passes null to redraw without one.
        own->DrawScene(&image);
    }
}

// The renderer's bin: videoconvert ! videobalance ! videoflip ! appsink (BGRx, on the clock),
// with a ghost sink pad. Null when an element is missing.
GstElement* MakeRendererBin() {
    // Returns null when GStreamer cannot be set up or any of the four elements cannot be made.
    if (!EnsureGStreamer()) return nullptr;
    GstElement* convert = gst_element_factory_make("videoconvert", "convert");
    GstElement* balance = gst_element_factory_make("videobalance", "balance");
    GstElement* flip = gst_element_factory_make("videoflip", "flip");
    GstElement* sink = gst_element_factory_make("appsink", "sink");
    if (!convert || !balance || !flip || !sink) {
        // gst_element_factory_make returns floating references, so each element made is sunk
        // before its unref, which destroys it.
        for (GstElement* element : {convert, balance, flip, sink})
            if (element) gst_object_unref(gst_object_ref_sink(element));
        return nullptr;
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string)BGRx");
    // sync TRUE makes the appsink wait for each buffer's clock time before the callbacks see it;
    // enable-last-sample FALSE stops it keeping a sample of its own, as the kept frame lives in
    // FrameState.
    g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstElement* bin = gst_bin_new(nullptr);
    // The bin takes the elements' floating references; linking follows the chain convert → balance
    // → flip → sink.
    gst_bin_add_many(GST_BIN(bin), convert, balance, flip, sink, nullptr);
    gst_element_link_many(convert, balance, flip, sink, nullptr);
    // The ghost pad exposes convert's sink as the bin's "sink", the pad IsConnected looks up; the
    // target reference is dropped once the ghost pad holds its own.
    GstPad* target = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    return bin;
}

// The parts every video renderer shares: the bin, the frame state, its own presenter and
// surface, IBasicVideo2 and mirroring.
class VideoRendererBase : public ElementFilter, public IBasicVideo2, public IAMOverlayFX {
public:
    // The filter takes the bin as its element. The own presenter starts with an empty size and is
    // placed in the frame state, so HandleSample draws through it until an allocator is advised.
    VideoRendererBase(GstElement* bin, const CLSID& clsid, const QString& description, DWORD mode)
        : ElementFilter(bin, clsid, description), mode_(mode),
          state_(std::make_shared<FrameState>()) {
        own_ = std::make_shared<TAllocator>(QSize());
        state_->ownPresenter = own_;
        // gst_bin_get_by_name returns new references: balance_ and flip_ keep theirs until the
        // destructor, while the sink's is dropped at the end of the constructor once its pad is
        // taken.
        balance_ = gst_bin_get_by_name(GST_BIN(Element()), "balance");
        flip_ = gst_bin_get_by_name(GST_BIN(Element()), "flip");
        GstElement* sink = gst_bin_get_by_name(GST_BIN(Element()), "sink");
        GstAppSinkCallbacks callbacks{};
        // Both callbacks pull the waiting sample, pass it to HandleSample and release their
        // reference; they answer GST_FLOW_OK even when nothing could be pulled, so the stream
        // keeps running.
        callbacks.new_preroll = [](GstAppSink* appsink, gpointer data) {
            if (GstSample* sample = gst_app_sink_pull_preroll(appsink)) {
                HandleSample(**static_cast<std::shared_ptr<FrameState>*>(data), sample);
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        callbacks.new_sample = [](GstAppSink* appsink, gpointer data) {
            if (GstSample* sample = gst_app_sink_pull_sample(appsink)) {
                HandleSample(**static_cast<std::shared_ptr<FrameState>*>(data), sample);
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        // The callbacks' user data is a heap copy of the shared pointer, deleted by the destroy
        // notify when the appsink drops its callbacks; this keeps FrameState alive for frames that
        // arrive while the filter goes away.
        gst_app_sink_set_callbacks(
            GST_APP_SINK(sink), &callbacks, new std::shared_ptr<FrameState>(state_),
            [](gpointer data) { delete static_cast<std::shared_ptr<FrameState>*>(data); });
        // The appsink's own pad, read by CurrentFormat for the negotiated caps; its reference is
        // released in the destructor.
        sinkPad_ = gst_element_get_static_pad(sink, "sink");
        gst_object_unref(sink);
    }

    // The presenter lets go of the surface before the widget is deleted; deleting the QPointer's
    // data does nothing when the widget is already gone.
    ~VideoRendererBase() override {
        own_->SetDeviceWindow(nullptr);
        delete surface_.data();
        if (sinkPad_) gst_object_unref(sinkPad_);
        if (balance_) gst_object_unref(balance_);
        if (flip_) gst_object_unref(flip_);
    }

    // The weak pointer is set under the state lock while in a graph and cleared when graph is
    // null, so HandleSample stops sending size events once the filter leaves its graph.
    void OnJoinedGraph(FilterGraphManager* graph) override {
        ElementFilter::OnJoinedGraph(graph);
        std::lock_guard guard(state_->lock);
        state_->filter =
            graph ? std::weak_ptr<ElementFilter>(weak_from_this()) : std::weak_ptr<ElementFilter>();
    }

    // --- IBasicVideo2 ---
    HRESULT get_AvgTimePerFrame(REFTIME* seconds) override {
        // Seconds per frame are fps_d / fps_n: 30000/1001 gives about 0.0334 s; a rate of 0 gives
        // 0.
        if (!seconds) return E_POINTER;
        GstVideoInfo info;
        if (!CurrentFormat(&info)) return VFW_E_NOT_CONNECTED;
        *seconds = info.fps_n > 0 ? double(info.fps_d) / info.fps_n : 0.0;
        return S_OK;
    }
    // Both bit rates report 0.
    HRESULT get_BitRate(long* bitRate) override { return Zero(bitRate); }
    HRESULT get_BitErrorRate(long* bitErrorRate) override { return Zero(bitErrorRate); }
    HRESULT get_VideoWidth(long* width) override { return GetVideoSize(width, nullptr); }
    HRESULT get_VideoHeight(long* height) override { return GetVideoSize(nullptr, height); }
    // Either pointer may be null, but not both; VFW_E_NOT_CONNECTED until a format with a size is
    // known.
    HRESULT GetVideoSize(long* width, long* height) override {
        if (!width && !height) return E_POINTER;
        const QSize size = VideoSize();
        if (size.isEmpty()) return VFW_E_NOT_CONNECTED;
        if (width) *width = size.width();
        if (height) *height = size.height();
        return S_OK;
    }
    // The rectangle must be non-empty and lie inside the frame: for a 640×480 frame, (600, 0, 100,
    // 100) is refused because it reaches x = 699. On success the own presenter crops to it and
    // redraws.
    HRESULT SetSourcePosition(long left, long top, long width, long height) override {
        const QSize size = VideoSize();
        if (size.isEmpty()) return VFW_E_NOT_CONNECTED;
        const QRect source{int(left), int(top), int(width), int(height)};
        if (width <= 0 || height <= 0 || !QRect(QPoint(), size).contains(source))
            return E_INVALIDARG;
        source_ = source;
        own_->SetVideoSource(source_);
        Repaint();
        return S_OK;
    }
    HRESULT GetSourcePosition(long* left, long* top, long* width, long* height) override {
        if (!left || !top || !width || !height) return E_POINTER;
        // A null source_ means the whole frame, reported at the current video size.
        const QRect source = source_.isNull() ? QRect(QPoint(), VideoSize()) : source_;
        *left = source.left();
        *top = source.top();
        *width = source.width();
        *height = source.height();
        return S_OK;
    }
    HRESULT SetDefaultSourcePosition() override {
        source_ = QRect();
        own_->SetVideoSource(source_);
        Repaint();
        return S_OK;
    }
    // Only the size is checked; the position may lie outside the surface. Destination uses this
    // rectangle in windowed mode only.
    HRESULT SetDestinationPosition(long left, long top, long width, long height) override {
        if (width <= 0 || height <= 0) return E_INVALIDARG;
        destination_ = QRect(int(left), int(top), int(width), int(height));
        UpdateSurface();
        return S_OK;
    }
    HRESULT GetDestinationPosition(long* left, long* top, long* width, long* height) override {
        if (!left || !top || !width || !height) return E_POINTER;
        const QRect destination = Destination();
        *left = destination.left();
        *top = destination.top();
        *width = destination.width();
        *height = destination.height();
        return S_OK;
    }
    HRESULT SetDefaultDestinationPosition() override {
        destination_ = QRect();
        UpdateSurface();
        return S_OK;
    }
    // Two-call pattern: with image null it writes the size needed, the header plus width × height
    // × 4 bytes (640×480 needs the header plus 1,228,800); a buffer smaller than that gives
    // E_OUTOFMEMORY, and no frame yet gives E_UNEXPECTED.
    HRESULT GetCurrentImage(long* size, std::uint8_t* image) override {
        if (!size) return E_POINTER;
        const QImage frame = LastFrame();
        if (frame.isNull()) return E_UNEXPECTED;
        const long needed =
            long(sizeof(BITMAPINFOHEADER)) + long(frame.width()) * frame.height() * 4;
        if (!image) {
            *size = needed;
            return S_OK;
        }
        if (*size < needed) return E_OUTOFMEMORY;
        const QByteArray dib = PackedDib(frame);
        std::memcpy(image, dib.constData(), static_cast<std::size_t>(dib.size()));
        *size = needed;
        return S_OK;
    }
    // The reduced picture aspect from PictureAspect, such as 4:3 for 720×480 at PAR 8/9.
    HRESULT GetPreferredAspectRatio(long* aspectX, long* aspectY) override {
        if (!aspectX || !aspectY) return E_POINTER;
        LONG x = 0, y = 0;
        if (!PictureAspect(&x, &y)) return VFW_E_NOT_CONNECTED;
        *aspectX = x;
        *aspectY = y;
        return S_OK;
    }

    // --- IAMOverlayFX ---
    HRESULT QueryOverlayFXCaps(DWORD* caps) override {
        // Only mirroring is offered; videoflip carries it out.
        if (!caps) return E_POINTER;
        *caps = AMOVERFX_MIRRORLEFTRIGHT | AMOVERFX_MIRRORUPDOWN;
        return S_OK;
    }
    HRESULT SetOverlayFX(DWORD effects) override {
        // Any bit beyond the two mirror flags is refused; the flags combine with the output
        // rectangle's own reversal in ApplyMirroring.
        if (effects & ~(AMOVERFX_MIRRORLEFTRIGHT | AMOVERFX_MIRRORUPDOWN)) return E_INVALIDARG;
        overlayFx_ = effects;
        ApplyMirroring();
        return S_OK;
    }
    HRESULT GetOverlayFX(DWORD* effects) override {
        if (!effects) return E_POINTER;
        *effects = overlayFx_;
        return S_OK;
    }

protected:
    // Out-parameter helper for the values that report 0.
    static HRESULT Zero(long* value) {
        if (!value) return E_POINTER;
        *value = 0;
        return S_OK;
    }

    // The input is linked (in a graph or in any pipeline).
    bool IsConnected() const {
        // The bin's ghost pad; gst_element_get_static_pad returns a reference, released after the
        // check.
        GstPad* pad = gst_element_get_static_pad(Element(), "sink");
        const bool linked = pad && gst_pad_is_linked(pad);
        if (pad) gst_object_unref(pad);
        return linked;
    }

    // The negotiated format of the appsink, false before caps arrived.
    bool CurrentFormat(GstVideoInfo* info) const {
        // The appsink pad's current caps come first; before they exist, the caps of the last frame
        // HandleSample kept are used. Both paths hold a reference that is dropped below.
        GstCaps* caps = gst_pad_get_current_caps(sinkPad_);
        if (!caps) {
            std::lock_guard guard(state_->lock);
            if (state_->caps) caps = gst_caps_ref(state_->caps);
        }
        if (!caps) return false;
        const bool ok = gst_video_info_from_caps(info, caps);
        gst_caps_unref(caps);
        // A format with zero width counts as none, so every size getter reports
        // VFW_E_NOT_CONNECTED for it.
        return ok && GST_VIDEO_INFO_WIDTH(info) > 0;
    }
    QSize VideoSize() const {
        GstVideoInfo info;
        if (!CurrentFormat(&info)) return {};
        return {GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
    }
    bool PictureAspect(LONG* x, LONG* y) const {
        GstVideoInfo info;
        if (!CurrentFormat(&info)) return false;
        // std::max(1, …) turns a PAR term of 0 into 1; with the width above 0 that CurrentFormat
        // ensures, ax is positive and the gcd is never 0.
        LONG ax = GST_VIDEO_INFO_WIDTH(&info) * std::max(1, GST_VIDEO_INFO_PAR_N(&info));
        LONG ay = GST_VIDEO_INFO_HEIGHT(&info) * std::max(1, GST_VIDEO_INFO_PAR_D(&info));
        const LONG divisor = std::gcd(ax, ay);
        *x = ax / divisor;
        *y = ay / divisor;
        return true;
    }
    // The copy shares the mapped pixels, so the sample stays mapped while the caller holds it.
    QImage LastFrame() const {
        std::lock_guard guard(state_->lock);
        return state_->frame;
    }
    REFERENCE_TIME LastFrameTime() const {
        std::lock_guard guard(state_->lock);
        return state_->frameTime;
    }

    HRESULT NativeVideoSize(LONG* width, LONG* height, LONG* aspectX, LONG* aspectY) const {
        // All four pointers are required, unlike the EVR getter built on it.
        if (!width || !height || !aspectX || !aspectY) return E_POINTER;
        const QSize size = VideoSize();
        if (size.isEmpty()) return VFW_E_NOT_CONNECTED;
        *width = size.width();
        *height = size.height();
        PictureAspect(aspectX, aspectY);
        return S_OK;
    }

    // The surface's parent: the owner when windowed, the clipping (video) window otherwise.
    QWidget* SurfaceParent() const {
        // Renderless mode has no parent, which makes UpdateSurface drop the surface.
        if (mode_ == VMR9Mode_Windowed) return owner_;
        if (mode_ == VMR9Mode_Windowless) return clipping_;
        return nullptr;
    }
    // Where the surface lies in its parent.
    QRect SurfaceGeometry() const {
        // Windowed: the window rectangle set by SetWindowPosition, else the video size at the
        // origin, else the owner's whole size while no video size is known. Windowless:
        // videoDestination_, else the clipping window's rectangle. With no parent and nothing set,
        // an empty rectangle.
        QWidget* parent = SurfaceParent();
        if (mode_ == VMR9Mode_Windowed) {
            if (!windowRect_.isNull()) return windowRect_;
            const QSize size = VideoSize();
            return QRect(QPoint(), size.isEmpty() && parent ? parent->size() : size);
        }
        if (!videoDestination_.isNull()) return videoDestination_;
        return parent ? parent->rect() : QRect();
    }
    // Where the video lies inside the surface (windowed mode: IBasicVideo's destination).
    QRect Destination() const {
        // Outside windowed mode, or with no destination set, the video fills the surface.
        if (mode_ == VMR9Mode_Windowed && !destination_.isNull()) return destination_;
        return QRect(QPoint(), SurfaceGeometry().size());
    }
    // The video's quad: the destination, narrowed by the stream's output rectangle, letterboxed
    // when the aspect-ratio mode asks.
    QRect VideoQuad() const {
        // The output rectangle's edges are sorted so a reversed (mirrored) rectangle still gives a
        // positive size; videoflip does the mirroring. Example: an 800×600 destination with left
        // 0.25, right 0.75, top 0, bottom 1 gives x 200, width 400, height 600.
        QRect quad = Destination();
        const float left = std::min(outputRect_.left, outputRect_.right);
        const float right = std::max(outputRect_.left, outputRect_.right);
        const float top = std::min(outputRect_.top, outputRect_.bottom);
        const float bottom = std::max(outputRect_.top, outputRect_.bottom);
        quad = QRect(quad.x() + qRound(left * quad.width()), quad.y() + qRound(top * quad.height()),
                     qRound((right - left) * quad.width()), qRound((bottom - top) * quad.height()));
        LONG ax = 0, ay = 0;
        // With letterbox on and a 16:9 picture, that 400×600 quad becomes 400×225, centred at y =
        // (600 − 225) / 2 = 187.
        if (letterbox_ && PictureAspect(&ax, &ay) && ax > 0 && ay > 0 && !quad.isEmpty()) {
            QSize fitted(ax, ay);
            fitted.scale(quad.size(), Qt::KeepAspectRatio);
            quad = QRect(quad.x() + (quad.width() - fitted.width()) / 2,
                         quad.y() + (quad.height() - fitted.height()) / 2, fitted.width(),
                         fitted.height());
        }
        return quad;
    }

    // Makes, moves or drops the surface after a window, position or mode change (GUI thread).
    void UpdateSurface() {
        QWidget* parent = SurfaceParent();
        // A surface under another parent is detached from the presenter before it is deleted, so
        // the presenter never points at a deleted widget; a new one is made below.
        if (surface_ && surface_->parentWidget() != parent) {
            own_->SetDeviceWindow(nullptr);
            delete surface_.data();
        }
        // Without a parent (renderless mode, or no owner or clipping window yet) there is no
        // surface.
        if (!parent) return;
        if (!surface_) {
            surface_ = new VideoSurface(parent, false);
            // Mouse and keys go to the window below, as a message drain would pass them.
            surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
            own_->SetDeviceWindow(surface_);
        }
        const QRect geometry = SurfaceGeometry();
        surface_->setGeometry(geometry);
        // Windowless surfaces are always shown; only windowed mode follows put_Visible.
        surface_->setVisible(mode_ == VMR9Mode_Windowed ? visible_ : true);
        own_->SetWindowSize(geometry.size());
        // The presenter gets the window size before the quad computed inside it, and redraws last.
        const QRect quad = VideoQuad();
        own_->PlaceVideoQuad(quad.x(), quad.y(), 0, quad.height(), quad.width());
        Repaint();
    }
    void Repaint() { own_->DrawScene(nullptr); }

    // An axis flips when exactly one of the output rectangle's reversal and the overlay flag asks
    // for it, so both together cancel out; both axes flipped give a 180° rotation.
    void ApplyMirroring() {
        const bool horizontal =
            (outputRect_.left > outputRect_.right) != bool(overlayFx_ & AMOVERFX_MIRRORLEFTRIGHT);
        const bool vertical =
            (outputRect_.top > outputRect_.bottom) != bool(overlayFx_ & AMOVERFX_MIRRORUPDOWN);
        GstVideoOrientationMethod method = GST_VIDEO_ORIENTATION_IDENTITY;
        if (horizontal && vertical)
            method = GST_VIDEO_ORIENTATION_180;
        else if (horizontal)
            method = GST_VIDEO_ORIENTATION_HORIZ;
        else if (vertical)
            method = GST_VIDEO_ORIENTATION_VERT;
        if (flip_) g_object_set(flip_, "video-direction", method, nullptr);
    }

    HRESULT SetOutputRectangle(DWORD stream, const NORMALIZEDRECT* rect) {
        if (!rect) return E_POINTER;
        // The stream is checked against the stream count first; a valid stream other than 0 is
        // accepted without effect. For stream 0 the rectangle is stored, then mirroring and the
        // surface follow.
        if (stream >= streams_) return E_INVALIDARG;
        if (stream != 0) return S_OK; // only stream 0 is drawn
        outputRect_ = *rect;
        ApplyMirroring();
        UpdateSurface();
        return S_OK;
    }
    HRESULT GetOutputRectangle(DWORD stream, NORMALIZEDRECT* rect) const {
        if (!rect) return E_POINTER;
        if (stream >= streams_) return E_INVALIDARG;
        *rect = stream == 0 ? outputRect_ : NORMALIZEDRECT{};
        return S_OK;
    }

    // The process amplifier as videobalance takes it: brightness -1..1, contrast and saturation
    // 0..2, hue -1..1.
    void ApplyProcAmp() {
        // Example: brightness 50 becomes 0.5 and hue -90 becomes -0.5; contrast and saturation
        // above 2, though allowed up to 10, are applied as 2.
        if (!balance_) return;
        g_object_set(balance_, "brightness", double(procAmp_.brightness) / 100.0, "contrast",
                     std::clamp(double(procAmp_.contrast), 0.0, 2.0), "hue",
                     double(procAmp_.hue) / 180.0, "saturation",
                     std::clamp(double(procAmp_.saturation), 0.0, 2.0), nullptr);
    }
    // Values are clamped to the table's range and stored, not applied: callers set all flagged
    // values, then call ApplyProcAmp once. Any other property is ignored.
    void SetProcAmpValue(DWORD property, float value) {
        value = ClampToRange(property, value);
        switch (property) {
        case ProcAmpControl9_Brightness:
            procAmp_.brightness = value;
            break;
        case ProcAmpControl9_Contrast:
            procAmp_.contrast = value;
            break;
        case ProcAmpControl9_Hue:
            procAmp_.hue = value;
            break;
        case ProcAmpControl9_Saturation:
            procAmp_.saturation = value;
            break;
        default:
            break;
        }
    }

    // Windowless calls shared by the VMR-7, the VMR-9 and the EVR.
    HRESULT SetWindowlessDestination(const RECT* destination) {
        // A null destination keeps the previous rectangle but still refreshes the surface. RECT's
        // right and bottom are exclusive, hence the −1 for QRect's inclusive corner: (0, 0, 640,
        // 480) becomes 640×480 at the origin.
        if (destination)
            videoDestination_ = QRect(QPoint(destination->left, destination->top),
                                      QPoint(destination->right - 1, destination->bottom - 1));
        UpdateSurface();
        return S_OK;
    }
    HRESULT SetClippingWindow(QWidget* window) {
        // A null window leaves windowless mode without a parent, so UpdateSurface drops the
        // surface.
        clipping_ = window;
        UpdateSurface();
        return S_OK;
    }

    // Changed after construction only by the VMR's SetRenderingMode while unlinked.
    DWORD mode_; // VMR9Mode_*
    std::shared_ptr<FrameState> state_;
    std::shared_ptr<TAllocator> own_; // the presenter of the windowed and windowless modes
    QPointer<VideoSurface> surface_;
    QPointer<QWidget> owner_;    // windowed mode's owner
    QPointer<QWidget> clipping_; // windowless mode's window
    QRect windowRect_;           // windowed: the surface in the owner (null: default)
    QRect destination_;          // windowed: the video in the surface (null: all of it)
    QRect videoDestination_;     // windowless: the surface in the clipping window
    QRect source_;               // the shown part of the frame (null: all of it)
    bool visible_ = true;
    bool letterbox_ = false;
    // Stream 0's normalized output rectangle; a reversed pair of edges mirrors that axis.
    NORMALIZEDRECT outputRect_;
    DWORD overlayFx_ = AMOVERFX_NOFX;
    // Set through SetNumberOfStreams, 1 to 16; only stream 0 is drawn.
    DWORD streams_ = 1;
    // Kept for the Set and Get border-colour calls.
    COLORREF border_ = 0;
    ProcAmp procAmp_;
    GstElement* balance_ = nullptr; // owned references
    GstElement* flip_ = nullptr;
    GstPad* sinkPad_ = nullptr;
};

// Renderers that can draw into an owner window (IVideoWindow).
class WindowedRenderer : public VideoRendererBase, public IVideoWindow {
public:
    using VideoRendererBase::VideoRendererBase;

    HRESULT put_Owner(QWidget* owner) override {
        // Every IVideoWindow call answers VFW_E_WRONG_STATE outside windowed mode. A null owner
        // leaves no parent, so the surface is dropped.
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        owner_ = owner;
        UpdateSurface();
        return S_OK;
    }
    HRESULT get_Owner(QWidget** owner) override {
        if (!owner) return E_POINTER;
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        *owner = owner_;
        return S_OK;
    }
    HRESULT put_Visible(long visible) override {
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        if (visible != OATRUE && visible != OAFALSE) return E_INVALIDARG;
        visible_ = visible == OATRUE;
        UpdateSurface();
        return S_OK;
    }
    HRESULT get_Visible(long* visible) override {
        if (!visible) return E_POINTER;
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        *visible = visible_ ? OATRUE : OAFALSE;
        return S_OK;
    }
    HRESULT SetWindowPosition(long left, long top, long width, long height) override {
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        // Zero sizes are allowed: a 0×0 rectangle is a null QRect, so SurfaceGeometry goes back to
        // its default placement.
        if (width < 0 || height < 0) return E_INVALIDARG;
        windowRect_ = QRect(int(left), int(top), int(width), int(height));
        UpdateSurface();
        return S_OK;
    }
    HRESULT GetWindowPosition(long* left, long* top, long* width, long* height) override {
        if (!left || !top || !width || !height) return E_POINTER;
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        // Reports the actual placement, the default one when none was set.
        const QRect geometry = SurfaceGeometry();
        *left = geometry.left();
        *top = geometry.top();
        *width = geometry.width();
        *height = geometry.height();
        return S_OK;
    }
    HRESULT put_MessageDrain(QObject* drain) override {
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        drain_ = drain; // the surface lets mouse and keys through to the window below
        return S_OK;
    }
    HRESULT put_WindowStyle(long style) override {
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        // Kept in windowStyle_; the surface is not restyled here.
        windowStyle_ = style;
        return S_OK;
    }
    // Full-screen mode is refused.
    HRESULT put_FullScreenMode(long) override { return E_NOTIMPL; }
    HRESULT put_AutoShow(long autoShow) override {
        if (mode_ != VMR9Mode_Windowed) return VFW_E_WRONG_STATE;
        autoShow_ = autoShow;
        return S_OK;
    }

protected:
    QPointer<QObject> drain_;
    long windowStyle_ = 0;
    long autoShow_ = OATRUE;
};

// The old video renderer: windowed only.
class PlainVideoRenderer final : public WindowedRenderer {
public:
    // Always windowed; it has no mode switch.
    explicit PlainVideoRenderer(GstElement* bin)
        : WindowedRenderer(bin, CLSID_VideoRenderer, QStringLiteral("Video Renderer"),
                           VMR9Mode_Windowed) {}
};

// The calls the VMR-7 and the VMR-9 share, for their own interface variants.
template <class FilterConfig, class Windowless, class AspectControl, class Deinterlace>
class VmrRenderer : public WindowedRenderer,
                    public FilterConfig,
                    public Windowless,
                    public AspectControl,
                    public Deinterlace {
public:
    // Every VMR starts windowed; supportedModes_ is the mask SetRenderingMode accepts.
    VmrRenderer(GstElement* bin, const CLSID& clsid, const QString& description,
                DWORD supportedModes)
        : WindowedRenderer(bin, clsid, description, VMR9Mode_Windowed),
          supportedModes_(supportedModes) {}

    // --- filter configuration ---
    HRESULT SetRenderingMode(DWORD mode) override {
        // Exactly one supported bit: mode & (mode − 1) is non-zero when several are set, so
        // windowed | windowless (3 & 2 = 2) is refused. Changing needs an unlinked input.
        if (!(mode & supportedModes_) || (mode & (mode - 1))) return E_INVALIDARG;
        if (IsConnected()) return VFW_E_WRONG_STATE;
        mode_ = mode;
        UpdateSurface();
        return S_OK;
    }
    HRESULT GetRenderingMode(DWORD* mode) override {
        if (!mode) return E_POINTER;
        *mode = mode_;
        return S_OK;
    }
    HRESULT SetNumberOfStreams(DWORD streams) override {
        // Same range and link rule as the EVR's.
        if (streams < 1 || streams > kMaxStreams) return E_INVALIDARG;
        if (IsConnected()) return VFW_E_WRONG_STATE;
        streams_ = streams;
        return S_OK;
    }
    HRESULT GetNumberOfStreams(DWORD* streams) override {
        if (!streams) return E_POINTER;
        *streams = streams_;
        return S_OK;
    }
    HRESULT SetRenderingPrefs(DWORD prefs) override {
        // Stored without checks.
        renderPrefs_ = prefs;
        return S_OK;
    }
    HRESULT GetRenderingPrefs(DWORD* prefs) override {
        if (!prefs) return E_POINTER;
        *prefs = renderPrefs_;
        return S_OK;
    }

    // --- windowless control (VFW_E_WRONG_STATE in another mode) ---
    HRESULT GetNativeVideoSize(LONG* width, LONG* height, LONG* aspectX, LONG* aspectY) override {
        // Windowless calls check the mode first, except those that check their pointers first.
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        return NativeVideoSize(width, height, aspectX, aspectY);
    }
    HRESULT GetMinIdealVideoSize(LONG* width, LONG* height) override {
        // Minimum and maximum both report the native size.
        return IdealSize(width, height);
    }
    HRESULT GetMaxIdealVideoSize(LONG* width, LONG* height) override {
        return IdealSize(width, height);
    }
    HRESULT SetVideoPosition(const RECT* source, const RECT* destination) override {
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        // At least one rectangle is needed; the source RECT is turned into an inclusive QRect as
        // the destination is, then the own presenter crops to it.
        if (!source && !destination) return E_POINTER;
        if (source) {
            source_ = QRect(QPoint(source->left, source->top),
                            QPoint(source->right - 1, source->bottom - 1));
            own_->SetVideoSource(source_);
        }
        return SetWindowlessDestination(destination);
    }
    HRESULT GetVideoPosition(RECT* source, RECT* destination) override {
        if (!source || !destination) return E_POINTER;
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        // Returns RECTs with exclusive right and bottom, undoing SetVideoPosition's conversion; a
        // null source_ reports the whole frame.
        const QRect s = source_.isNull() ? QRect(QPoint(), VideoSize()) : source_;
        const QRect d = SurfaceGeometry();
        *source = RECT{s.left(), s.top(), s.left() + s.width(), s.top() + s.height()};
        *destination = RECT{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
        return S_OK;
    }
    HRESULT GetAspectRatioMode(DWORD* mode) override {
        if (!mode) return E_POINTER;
        *mode = letterbox_ ? VMR9ARMode_LetterBox : VMR9ARMode_None;
        return S_OK;
    }
    HRESULT SetAspectRatioMode(DWORD mode) override {
        // Only none and letterbox are accepted; letterbox_ is what VideoQuad reads.
        if (mode != VMR9ARMode_None && mode != VMR9ARMode_LetterBox) return E_INVALIDARG;
        letterbox_ = mode == VMR9ARMode_LetterBox;
        UpdateSurface();
        return S_OK;
    }
    HRESULT SetVideoClippingWindow(QWidget* window) override {
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        // A null window is refused here, so this call cannot drop the surface.
        if (!window) return E_INVALIDARG;
        return SetClippingWindow(window);
    }
    HRESULT RepaintVideo(QWidget*) override {
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        Repaint();
        return S_OK;
    }
    HRESULT DisplayModeChanged() override {
        return mode_ == VMR9Mode_Windowless ? S_OK : VFW_E_WRONG_STATE;
    }
    // The whole packed DIB, header included, in one call.
    HRESULT GetCurrentImage(QByteArray* dib) override {
        if (!dib) return E_POINTER;
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        const QImage frame = LastFrame();
        if (frame.isNull()) return E_UNEXPECTED;
        *dib = PackedDib(frame);
        return S_OK;
    }
    using VideoRendererBase::GetCurrentImage;
    HRESULT SetBorderColor(COLORREF colour) override {
        border_ = colour;
        return S_OK;
    }
    HRESULT GetBorderColor(COLORREF* colour) override {
        if (!colour) return E_POINTER;
        *colour = border_;
        return S_OK;
    }

    // --- deinterlacing (the software path shows frames as they come) ---
    HRESULT GetDeinterlacePrefs(DWORD* prefs) override {
        if (!prefs) return E_POINTER;
        *prefs = deinterlacePrefs_;
        return S_OK;
    }
    HRESULT SetDeinterlacePrefs(DWORD prefs) override {
        // A non-zero value in the low three bits only: 8 and 0 are both refused.
        if (!prefs || (prefs & ~DWORD(0x7))) return E_INVALIDARG;
        deinterlacePrefs_ = prefs;
        return S_OK;
    }

protected:
    // Shared by the minimum and maximum ideal-size calls.
    HRESULT IdealSize(LONG* width, LONG* height) const {
        if (!width || !height) return E_POINTER;
        if (mode_ != VMR9Mode_Windowless) return VFW_E_WRONG_STATE;
        const QSize size = VideoSize();
        if (size.isEmpty()) return VFW_E_NOT_CONNECTED;
        *width = size.width();
        *height = size.height();
        return S_OK;
    }

    const DWORD supportedModes_;
    DWORD renderPrefs_ = 0;
    DWORD deinterlacePrefs_ = DeinterlacePref_NextBest;
};

class Vmr7Renderer final : public VmrRenderer<IVMRFilterConfig, IVMRWindowlessControl,
                                              IVMRAspectRatioControl, IVMRDeinterlaceControl>,
                           public IVMRMixerControl {
public:
    // The VMR-7 offers windowed and windowless modes only.
    explicit Vmr7Renderer(GstElement* bin)
        : VmrRenderer(bin, CLSID_VideoMixingRenderer, QStringLiteral("Video Mixing Renderer"),
                      VMRMode_Windowed | VMRMode_Windowless) {}

    HRESULT SetOutputRect(DWORD stream, const NORMALIZEDRECT* rect) override {
        return SetOutputRectangle(stream, rect);
    }
    HRESULT GetOutputRect(DWORD stream, NORMALIZEDRECT* rect) override {
        return GetOutputRectangle(stream, rect);
    }
    HRESULT SetMixingPrefs(DWORD prefs) override {
        mixingPrefs_ = prefs;
        return S_OK;
    }
    HRESULT GetMixingPrefs(DWORD* prefs) override {
        if (!prefs) return E_POINTER;
        *prefs = mixingPrefs_;
        return S_OK;
    }

private:
    // Defaults reported until SetMixingPrefs stores another value, which it takes unchecked.
    DWORD mixingPrefs_ = MixerPref_NoDecimation | MixerPref_ARAdjustXorY |
                         MixerPref_BiLinearFiltering | MixerPref_RenderTargetRGB;
};

class Vmr9Renderer final : public VmrRenderer<IVMRFilterConfig9, IVMRWindowlessControl9,
                                              IVMRAspectRatioControl9, IVMRDeinterlaceControl9>,
                           public IVMRMixerControl9,
                           public IVMRSurfaceAllocatorNotify9 {
public:
    // Only the VMR-9 offers renderless mode, the one AdviseSurfaceAllocator needs.
    explicit Vmr9Renderer(GstElement* bin)
        : VmrRenderer(bin, CLSID_VideoMixingRenderer9, QStringLiteral("Video Mixing Renderer 9"),
                      VMR9Mode_Windowed | VMR9Mode_Windowless | VMR9Mode_Renderless) {}

    HRESULT SetOutputRect(DWORD stream, const VMR9NormalizedRect* rect) override {
        return SetOutputRectangle(stream, rect);
    }
    HRESULT GetOutputRect(DWORD stream, VMR9NormalizedRect* rect) override {
        return GetOutputRectangle(stream, rect);
    }
    HRESULT SetMixingPrefs(DWORD prefs) override {
        mixingPrefs_ = prefs;
        return S_OK;
    }
    HRESULT GetMixingPrefs(DWORD* prefs) override {
        if (!prefs) return E_POINTER;
        *prefs = mixingPrefs_;
        return S_OK;
    }
    HRESULT GetProcAmpControlRange(DWORD stream, VMR9ProcAmpControlRange* range) override {
        if (!range) return E_POINTER;
        // Stream 0 only, and the caller's dwSize must equal the structure's size; the values come
        // from the same table the EVR reports in fixed point.
        if (stream != 0 || range->dwSize != sizeof(VMR9ProcAmpControlRange)) return E_INVALIDARG;
        const ProcAmpRange* known = FindProcAmpRange(range->dwProperty);
        if (!known) return E_INVALIDARG;
        range->MinValue = known->minimum;
        range->MaxValue = known->maximum;
        range->DefaultValue = known->standard;
        range->StepSize = known->step;
        return S_OK;
    }
    HRESULT SetProcAmpControl(DWORD stream, const VMR9ProcAmpControl* control) override {
        if (!control) return E_POINTER;
        // Unknown flags are refused before any value is touched, so a refused call changes
        // nothing.
        if (stream != 0 || control->dwSize != sizeof(VMR9ProcAmpControl) ||
            (control->dwFlags & ~ProcAmpControl9_Mask))
            return E_INVALIDARG;
        if (control->dwFlags & ProcAmpControl9_Brightness)
            SetProcAmpValue(ProcAmpControl9_Brightness, control->Brightness);
        if (control->dwFlags & ProcAmpControl9_Contrast)
            SetProcAmpValue(ProcAmpControl9_Contrast, control->Contrast);
        if (control->dwFlags & ProcAmpControl9_Hue)
            SetProcAmpValue(ProcAmpControl9_Hue, control->Hue);
        if (control->dwFlags & ProcAmpControl9_Saturation)
            SetProcAmpValue(ProcAmpControl9_Saturation, control->Saturation);
        ApplyProcAmp();
        return S_OK;
    }
    HRESULT GetProcAmpControl(DWORD stream, VMR9ProcAmpControl* control) override {
        if (!control) return E_POINTER;
        if (stream != 0 || control->dwSize != sizeof(VMR9ProcAmpControl)) return E_INVALIDARG;
        // Always reports all four values with the full mask.
        control->dwFlags = ProcAmpControl9_Mask;
        control->Brightness = procAmp_.brightness;
        control->Contrast = procAmp_.contrast;
        control->Hue = procAmp_.hue;
        control->Saturation = procAmp_.saturation;
        return S_OK;
    }

    HRESULT AdviseSurfaceAllocator(DWORD_PTR userId,
                                   const std::shared_ptr<IVMRSurfaceAllocator9>& alloc) override {
        // A non-null allocator must also be an image presenter, else E_NOINTERFACE; a null one
        // clears both, and HandleSample falls back to the own presenter.
        if (mode_ != VMR9Mode_Renderless) return VFW_E_WRONG_STATE;
        std::shared_ptr<IVMRImagePresenter9> presenter;
        if (alloc) {
            presenter = std::dynamic_pointer_cast<IVMRImagePresenter9>(alloc);
            if (!presenter) return E_NOINTERFACE;
        }
        std::shared_ptr<IVMRSurfaceAllocator9> previous;
        {
            std::lock_guard guard(state_->lock);
            previous = state_->allocator;
            state_->allocator = alloc;
            state_->presenter = presenter;
            state_->userId = userId;
            // Cleared so the next frame calls InitializeDevice on the new allocator.
            state_->allocatorReady = false;
        }
        // Runs outside the lock, and not when the same allocator is advised again.
        if (previous && previous != alloc) previous->TerminateDevice(userId);
        return S_OK;
    }
    HRESULT NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2) override {
        // E_FAIL when not in a graph; otherwise the event is forwarded and S_OK returned.
        if (!Graph()) return E_FAIL;
        ElementFilter::NotifyEvent(eventCode, param1, param2);
        return S_OK;
    }

private:
    DWORD mixingPrefs_ = MixerPref9_NoDecimation | MixerPref9_ARAdjustXorY |
                         MixerPref9_BiLinearFiltering | MixerPref9_RenderTargetRGB;
};

class EvrRenderer final : public VideoRendererBase,
                          public IEVRFilterConfig,
                          public IMFGetService,
                          public IMFVideoDisplayControl,
                          public IMFVideoProcessor {
public:
    // The EVR is always windowless, and letterbox starts on, matching aspectMode_'s
    // PreservePicture default.
    explicit EvrRenderer(GstElement* bin)
        : VideoRendererBase(bin, CLSID_EnhancedVideoRenderer,
                            QStringLiteral("Enhanced Video Renderer"), VMR9Mode_Windowless) {
        letterbox_ = true;
    }

    // --- IEVRFilterConfig ---
    HRESULT SetNumberOfStreams(DWORD streams) override {
        // Same range and link rule as the VMR's.
        if (streams < 1 || streams > kMaxStreams) return E_INVALIDARG;
        if (IsConnected()) return VFW_E_WRONG_STATE;
        streams_ = streams;
        return S_OK;
    }
    HRESULT GetNumberOfStreams(DWORD* streams) override {
        if (!streams) return E_POINTER;
        *streams = streams_;
        return S_OK;
    }

    // --- IMFGetService: the EVR serves its display control and its mixer's processor ---
    HRESULT GetService(const GUID& service, std::shared_ptr<IUnknown>* object) override {
        if (!object) return E_POINTER;
        // object is reset first so a refusal leaves it null; both services answer with the filter
        // itself, which implements the display control and the processor.
        object->reset();
        if (service != MR_VIDEO_RENDER_SERVICE && service != MR_VIDEO_MIXER_SERVICE)
            return MF_E_UNSUPPORTED_SERVICE;
        *object = std::static_pointer_cast<IBaseFilter>(shared_from_this());
        return S_OK;
    }

    // --- IMFVideoDisplayControl ---
    HRESULT GetNativeVideoSize(SIZE* video, SIZE* aspectRatio) override {
        // Either pointer may be null, but not both.
        if (!video && !aspectRatio) return E_POINTER;
        LONG width = 0, height = 0, ax = 0, ay = 0;
        const HRESULT hr = NativeVideoSize(&width, &height, &ax, &ay);
        if (FAILED(hr)) return hr;
        if (video) *video = SIZE{width, height};
        if (aspectRatio) *aspectRatio = SIZE{ax, ay};
        return S_OK;
    }
    HRESULT GetIdealVideoSize(SIZE* minimum, SIZE* maximum) override {
        // Minimum and maximum both report the native size.
        if (!minimum && !maximum) return E_POINTER;
        const QSize size = VideoSize();
        if (size.isEmpty()) return VFW_E_NOT_CONNECTED;
        if (minimum) *minimum = SIZE{size.width(), size.height()};
        if (maximum) *maximum = SIZE{size.width(), size.height()};
        return S_OK;
    }
    HRESULT SetVideoPosition(const MFVideoNormalizedRect* source,
                             const RECT* destination) override {
        if (!source && !destination) return E_POINTER;
        if (source) {
            // The source must lie within 0..1 with a positive width and height.
            if (source->left < 0 || source->top < 0 || source->right > 1 || source->bottom > 1 ||
                source->left >= source->right || source->top >= source->bottom)
                return E_INVALIDARG;
            normalizedSource_ = *source;
            const QSize size = VideoSize();
            const bool whole =
                source->left == 0 && source->top == 0 && source->right == 1 && source->bottom == 1;
            // The whole rectangle, or no known video size, gives a null source_ (the whole frame);
            // otherwise 0.25..0.75 across 1920 gives x 480, width 960. normalizedSource_ keeps the
            // values as given.
            source_ = whole || size.isEmpty()
                          ? QRect()
                          : QRect(qRound(source->left * size.width()),
                                  qRound(source->top * size.height()),
                                  qRound((source->right - source->left) * size.width()),
                                  qRound((source->bottom - source->top) * size.height()));
            own_->SetVideoSource(source_);
        }
        return SetWindowlessDestination(destination);
    }
    HRESULT GetVideoPosition(MFVideoNormalizedRect* source, RECT* destination) override {
        if (!source || !destination) return E_POINTER;
        *source = normalizedSource_;
        const QRect d = SurfaceGeometry();
        *destination = RECT{d.left(), d.top(), d.left() + d.width(), d.top() + d.height()};
        return S_OK;
    }
    HRESULT SetAspectRatioMode(DWORD mode) override {
        // Only PreservePicture changes the drawing (letterbox); other mask bits are stored and
        // reported.
        if (mode & ~MFVideoARMode_Mask) return E_INVALIDARG;
        aspectMode_ = mode;
        letterbox_ = mode & MFVideoARMode_PreservePicture;
        UpdateSurface();
        return S_OK;
    }
    HRESULT GetAspectRatioMode(DWORD* mode) override {
        if (!mode) return E_POINTER;
        *mode = aspectMode_;
        return S_OK;
    }
    HRESULT SetVideoWindow(QWidget* window) override {
        // A null window is refused, so this call cannot drop the surface.
        if (!window) return E_INVALIDARG;
        return SetClippingWindow(window);
    }
    HRESULT GetVideoWindow(QWidget** window) override {
        if (!window) return E_POINTER;
        *window = clipping_;
        return S_OK;
    }
    HRESULT RepaintVideo() override {
        Repaint();
        return S_OK;
    }
    HRESULT GetCurrentImage(BITMAPINFOHEADER* header, QByteArray* pixels,
                            LONGLONG* timeStamp) override {
        // PackedDib fills the header separately and returns the pixels without it; the optional
        // time stamp is the last frame's start in 100 ns units.
        if (!header || !pixels) return E_POINTER;
        const QImage frame = LastFrame();
        if (frame.isNull()) return E_UNEXPECTED;
        *pixels = PackedDib(frame, header, false);
        if (timeStamp) *timeStamp = LastFrameTime();
        return S_OK;
    }
    using VideoRendererBase::GetCurrentImage;
    HRESULT SetBorderColor(COLORREF colour) override {
        border_ = colour;
        return S_OK;
    }
    HRESULT GetBorderColor(COLORREF* colour) override {
        if (!colour) return E_POINTER;
        *colour = border_;
        return S_OK;
    }
    HRESULT SetRenderingPrefs(DWORD prefs) override {
        // Bits outside the mask are refused; the value is stored.
        if (prefs & ~MFVideoRenderPrefs_Mask) return E_INVALIDARG;
        renderPrefs_ = prefs;
        return S_OK;
    }
    HRESULT GetRenderingPrefs(DWORD* prefs) override {
        if (!prefs) return E_POINTER;
        *prefs = renderPrefs_;
        return S_OK;
    }
    // Full-screen mode is refused and reported as off.
    HRESULT SetFullscreen(BOOL) override { return E_NOTIMPL; }
    HRESULT GetFullscreen(BOOL* fullscreen) override {
        if (!fullscreen) return E_POINTER;
        *fullscreen = 0;
        return S_OK;
    }

    // --- IMFVideoProcessor: one mode, with the process amplifier ---
    HRESULT GetAvailableVideoProcessorModes(QList<GUID>* modes) override {
        if (!modes) return E_POINTER;
        *modes = {DXVA2_VideoProcProgressiveDevice};
        return S_OK;
    }
    HRESULT GetVideoProcessorCaps(const GUID& mode, DXVA2_VideoProcessorCaps* caps) override {
        if (!caps) return E_POINTER;
        if (mode != DXVA2_VideoProcProgressiveDevice) return E_INVALIDARG;
        *caps = DXVA2_VideoProcessorCaps{};
        caps->ProcAmpControlCaps = DXVA2_ProcAmp_Brightness | DXVA2_ProcAmp_Contrast |
                                   DXVA2_ProcAmp_Hue | DXVA2_ProcAmp_Saturation;
        return S_OK;
    }
    HRESULT GetVideoProcessorMode(GUID* mode) override {
        if (!mode) return E_POINTER;
        *mode = DXVA2_VideoProcProgressiveDevice;
        return S_OK;
    }
    HRESULT SetVideoProcessorMode(const GUID& mode) override {
        return mode == DXVA2_VideoProcProgressiveDevice ? S_OK : E_INVALIDARG;
    }
    HRESULT GetProcAmpRange(DWORD property, DXVA2_ValueRange* range) override {
        if (!range) return E_POINTER;
        const ProcAmpRange* known = FindProcAmpRange(property);
        if (!known) return E_INVALIDARG;
        // The table's values in 16.16 fixed point; a step of 0.01 reads as Value 0, Fraction 655.
        range->MinValue = ToFixed(known->minimum);
        range->MaxValue = ToFixed(known->maximum);
        range->DefaultValue = ToFixed(known->standard);
        range->StepSize = ToFixed(known->step);
        return S_OK;
    }
    HRESULT GetProcAmpValues(DWORD flags, DXVA2_ProcAmpValues* values) override {
        if (!values) return E_POINTER;
        if (flags & ~ProcAmpControl9_Mask) return E_INVALIDARG;
        // Only flagged members are written; the rest keep what the caller put there.
        if (flags & DXVA2_ProcAmp_Brightness) values->Brightness = ToFixed(procAmp_.brightness);
        if (flags & DXVA2_ProcAmp_Contrast) values->Contrast = ToFixed(procAmp_.contrast);
        if (flags & DXVA2_ProcAmp_Hue) values->Hue = ToFixed(procAmp_.hue);
        if (flags & DXVA2_ProcAmp_Saturation) values->Saturation = ToFixed(procAmp_.saturation);
        return S_OK;
    }
    HRESULT SetProcAmpValues(DWORD flags, const DXVA2_ProcAmpValues* values) override {
        if (!values) return E_POINTER;
        if (flags & ~ProcAmpControl9_Mask) return E_INVALIDARG;
        // Each flagged value is converted from fixed point, clamped and stored; all are applied
        // together at the end.
        if (flags & DXVA2_ProcAmp_Brightness)
            SetProcAmpValue(ProcAmpControl9_Brightness, FromFixed(values->Brightness));
        if (flags & DXVA2_ProcAmp_Contrast)
            SetProcAmpValue(ProcAmpControl9_Contrast, FromFixed(values->Contrast));
        if (flags & DXVA2_ProcAmp_Hue) SetProcAmpValue(ProcAmpControl9_Hue, FromFixed(values->Hue));
        if (flags & DXVA2_ProcAmp_Saturation)
            SetProcAmpValue(ProcAmpControl9_Saturation, FromFixed(values->Saturation));
        ApplyProcAmp();
        return S_OK;
    }

private:
    MFVideoNormalizedRect normalizedSource_;
    DWORD aspectMode_ = MFVideoARMode_PreservePicture;
    DWORD renderPrefs_ = 0;
};

} // namespace

// The bin is built first and handed to the filter, whose element it becomes; null when the bin
// cannot be made.
std::shared_ptr<IUnknown> CreateVideoRenderer(VideoRendererKind kind) {
    GstElement* bin = MakeRendererBin();
    if (!bin) return nullptr;
    switch (kind) {
    case VideoRendererKind::VideoRenderer:
        return std::make_shared<PlainVideoRenderer>(bin);
    case VideoRendererKind::Vmr7:
        return std::make_shared<Vmr7Renderer>(bin);
    case VideoRendererKind::Vmr9:
        return std::make_shared<Vmr9Renderer>(bin);
    case VideoRendererKind::Evr:
        return std::make_shared<EvrRenderer>(bin);
    }
    // A kind outside the switch gets no filter: the bin's floating reference is sunk and released,
    // destroying it, and null is returned.
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
}

// One factory per class id, named as the row says; each call of a factory builds a new bin and
// filter of its kind.
void RegisterVideoRendererClasses() {
    struct Row {
        CLSID clsid;
        const char* name;
        VideoRendererKind kind;
    };
    const Row rows[] = {
        {CLSID_VideoRenderer, "Video Renderer", VideoRendererKind::VideoRenderer},
        {CLSID_VideoMixingRenderer, "Video Mixing Renderer", VideoRendererKind::Vmr7},
        {CLSID_VideoMixingRenderer9, "Video Mixing Renderer 9", VideoRendererKind::Vmr9},
        {CLSID_EnhancedVideoRenderer, "Enhanced Video Renderer", VideoRendererKind::Evr},
    };
    for (const Row& row : rows) {
        const VideoRendererKind kind = row.kind;
        RegisterFilterClass(row.clsid, QString::fromLatin1(row.name),
                            [kind] { return CreateVideoRenderer(kind); });
    }
}

} // namespace platform::graph
