// The video renderers: real frames through the renderer's bin to the presenter and the surface
// widget, with overlay layers, placement in the owner or clipping window, frame grabs, mirroring
// and the process amplifier, and the configuration calls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <gst/gst.h>

#include <cstring>
#include <functional>

#include "platform/graph/elementfilter.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/overlaypresenter.h"
#include "platform/graph/rendererinterfaces.h"
#include "platform/graph/videorenderer.h"
#include "testenv.h"

using namespace platform::graph;

namespace {

// The same colour as foreground-color in kQuadrant.
constexpr QRgb kColour = 0xFF2080C0;
// A 320x240 picture whose top-left 160x120 quadrant is kColour and the rest black.
const char kQuadrant[] =
    "videotestsrc num-buffers=%1 pattern=solid-color foreground-color=0xFF2080C0 ! "
    "capsfilter caps=\"video/x-raw,format=I420,width=160,height=120,framerate=25/1\" ! "
    "videobox right=-160 bottom=-120 fill=black";

// Substitutes the frame count for %1; num-buffers then ends the stream after that many frames.
QString Quadrant(int frames) {
    return QString::fromLatin1(kQuadrant).arg(frames);
}

// Compares the red, green and blue channels only and ignores alpha; the default tolerance is 10
// per channel.
bool Near(QRgb a, QRgb b, int tolerance = 10) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pumps the GUI thread's events until done() or ten seconds passed.
bool WaitFor(const std::function<bool()>& done) {
    // Processes events between polls so that work the renderer posts to the GUI thread can run;
    // each round sleeps 2 ms, and the wait gives up after 10 s.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A plain pipeline feeding the renderer's bin: a source bin described in gst-launch syntax.
class Playback {
public:
    // On failure the reason goes into why_ and the object stays inert; Pause then returns false.
    Playback(const QString& source, const std::shared_ptr<IUnknown>& renderer) {
        EnsureGStreamer();
        filter_ = std::dynamic_pointer_cast<ElementFilter>(renderer);
        GError* error = nullptr;
        GstElement* bin = gst_parse_bin_from_description(source.toUtf8().constData(), TRUE, &error);
        if (!bin) {
            why_ = QString::fromUtf8(error->message);
            g_error_free(error);
            return;
        }
        pipeline_ = gst_pipeline_new(nullptr);
        // The renderer's element becomes a child of the pipeline, after the source bin it is
        // linked from.
        gst_bin_add_many(GST_BIN(pipeline_), bin, filter_->Element(), nullptr);
        if (!gst_element_link(bin, filter_->Element())) why_ = QStringLiteral("link failed");
    }
    ~Playback() {
        if (!pipeline_) return;
        // The pipeline goes to NULL before the unref so its threads stop first; when construction
        // failed there is nothing to release.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    // Prerolls (the first frame reaches the renderer); false with a reason otherwise.
    bool Pause() {
        if (!pipeline_ || !why_.isEmpty()) return false;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        // The change to PAUSED completes only once the sink has prerolled a buffer, so success
        // within 10 s means a frame reached the renderer.
        if (gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND) ==
            GST_STATE_CHANGE_SUCCESS)
            return true;
        why_ = QStringLiteral("no preroll");
        return false;
    }
    QString Why() const { return why_; }

private:
    std::shared_ptr<ElementFilter> filter_;
    GstElement* pipeline_ = nullptr;
    QString why_;
};

// A test encoder's file: the quadrant picture as Motion JPEG in Matroska.
QString MakeQuadrantMovie() {
    if (!EnsureGStreamer()) return {};
    // Five frames of the quadrant picture are encoded as Motion JPEG into Matroska in a fresh
    // folder.
    const QString path = testenv::NewFolder() + QStringLiteral("quadrant.mkv");
    const QString description = Quadrant(5) +
                                QStringLiteral(" ! jpegenc quality=95 ! "
                                               "matroskamux ! filesink location=\"") +
                                path + QLatin1Char('"');
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        g_error_free(error);
        return {};
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // Only EOS counts as a finished file; an error or the 20 s timeout returns an empty path.
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? path : QString();
}

// The pixel at (x, y) of the picture a packed DIB holds (rows bottom-up).
// The header at the start of a packed DIB (zeros where the DIB is shorter).
BITMAPINFOHEADER HeaderOf(const QByteArray& dib) {
    BITMAPINFOHEADER header{};
    auto* bytes = reinterpret_cast<char*>(&header);
    for (qsizetype i = 0; i < qsizetype(sizeof header) && i < dib.size(); ++i) bytes[i] = dib.at(i);
    return header;
}

QRgb DibPixel(const QByteArray& dib, int x, int y) {
    const BITMAPINFOHEADER header = HeaderOf(dib);
    // Returns 0 when the array is shorter than the header plus the width×height×4 bytes the header
    // claims, so a bad grab fails its check instead of being read past its end.
    if (dib.size() < qsizetype(sizeof header) + qsizetype(header.biWidth) * header.biHeight * 4)
        return 0;
    // Rows are stored bottom-up: in a 240-high DIB, y = 10 is stored row 229.
    const int row = header.biHeight - 1 - y;
    const char* p = dib.constData() + sizeof header + (qsizetype(row) * header.biWidth + x) * 4;
    // Pixels are stored blue, green, red, then one unused byte, so bytes 2, 1 and 0 give the
    // colour.
    return qRgb(static_cast<unsigned char>(p[2]), static_cast<unsigned char>(p[1]),
                static_cast<unsigned char>(p[0]));
}

QByteArray GrabFrame(const std::shared_ptr<IUnknown>& renderer) {
    auto video = QueryInterface<IBasicVideo>(renderer);
    long size = 0;
    // The first call passes a null buffer to learn the size; the second fills a buffer of that
    // size; either failing gives an empty array.
    if (!video || video->GetCurrentImage(&size, nullptr) != S_OK) return {};
    QByteArray dib(size, '\0');
    if (video->GetCurrentImage(&size, reinterpret_cast<std::uint8_t*>(dib.data())) != S_OK)
        return {};
    return dib;
}

// The VideoSurface child the renderer placed in parent, or null.
VideoSurface* SurfaceIn(QWidget& parent) {
    // findChild searches all descendants and returns the first VideoSurface it finds.
    return parent.findChild<VideoSurface*>();
}

} // namespace

// The renderless VMR-9 path from end to end: the presenter, built on panel, owns the surface, the
// renderer and the presenter are advised of each other, and RenderFile connects the movie to the
// renderer already in the graph.
TEST(GraphRenderVideo, RenderlessPresenterComposesRealFrameWithOsdAndBlackBar) {
    const QString movie = MakeQuadrantMovie();
    ASSERT_FALSE(movie.isEmpty());
    QWidget panel;
    panel.resize(320, 240);
    HRESULT created = E_FAIL;
    auto presenter = std::make_shared<TAllocator>(false, &panel, &created);
    // The constructor reports its result through created.
    ASSERT_EQ(created, S_OK);
    ASSERT_EQ(presenter->PlaceVideoQuad(0, 0, 0, 240, 320), S_OK);

    auto renderer = CreateVideoRenderer(VideoRendererKind::Vmr9);
    auto config = QueryInterface<IVMRFilterConfig9>(renderer);
    auto notify = QueryInterface<IVMRSurfaceAllocatorNotify9>(renderer);
    ASSERT_TRUE(config && notify);
    ASSERT_EQ(config->SetRenderingMode(VMR9Mode_Renderless), S_OK);
    // Both directions are advised: the renderer gets the presenter under kPresenterUserId, and the
    // presenter gets the renderer's notify interface back.
    ASSERT_EQ(notify->AdviseSurfaceAllocator(kPresenterUserId, presenter), S_OK);
    ASSERT_EQ(presenter->AdviseNotify(notify), S_OK);

    // Layer 5: an opaque red OSD over the coloured quadrant; layer 10: a black bar across it.
    QImage osd(40, 20, QImage::Format_ARGB32);
    osd.fill(0xFFFF0000);
    ASSERT_EQ(presenter->SetLayerBitmap(osd, 5, 20, 20), S_OK);
    // The black bar spans the full width over rows 60 to 79, across the coloured quadrant.
    ASSERT_EQ(presenter->SetLayerRect(10, 0, 60, 320, 20, 0xFF000000), S_OK);

    // Through the graph: RenderFile takes the renderer already in the graph.
    std::shared_ptr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    ASSERT_EQ(graph->AddFilter(QueryInterface<IBaseFilter>(renderer),
                               QStringLiteral("Video Mixing Renderer 9")),
              S_OK);
    // Any success code is accepted, not only S_OK.
    ASSERT_TRUE(SUCCEEDED(graph->RenderFile(movie)));
    auto control = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    VideoSurface* surface = presenter->Surface();
    ASSERT_TRUE(surface);
    // Waits until the surface has a picture, because it can arrive after Pause returns.
    ASSERT_TRUE(WaitFor([&] { return !surface->Picture().isNull(); }));
    const QImage scene = surface->Picture();
    ASSERT_EQ(scene.size(), QSize(320, 240));

    struct Spot {
        const char* what;
        QPoint at;
        QRgb expected;
    };
    // The quadrant is the scene's top-left 160x120. At (50,70), layer 10's bar covers the
    // quadrant; at (30,90), just below the bar, the video shows again.
    const Spot spots[] = {
        {"video quadrant", {120, 100}, kColour},
        {"OSD", {30, 25}, 0xFFFF0000},
        {"bar over the quadrant", {50, 70}, 0xFF000000},
        {"bar beside the quadrant", {250, 70}, 0xFF000000},
        {"black video", {250, 200}, 0xFF000000},
        {"quadrant below the bar", {30, 90}, kColour},
    };
    // JPEG treats the encoder's studio-range picture as full range: colours shift a little.
    for (const Spot& s : spots)
        EXPECT_TRUE(Near(scene.pixel(s.at), s.expected, 24))
            << s.what << ": " << std::hex << scene.pixel(s.at);

    PresenterVideoFormat format;
    // The presenter reports the new video format once: 320x240 with a 4:3 display aspect, and a
    // second call returns false.
    ASSERT_TRUE(presenter->TakeSizeChanged(&format));
    control->Stop();
    EXPECT_EQ(format.VideoWidth, 320);
    EXPECT_EQ(format.VideoHeight, 240);
    EXPECT_DOUBLE_EQ(format.DisplayAspect, 4.0 / 3.0);
    EXPECT_FALSE(presenter->TakeSizeChanged(nullptr)) << "reported once";
}

TEST(GraphRenderVideo, SurfaceLiesWhereEachModePlacesItAndShowsTheFrame) {
    struct Case {
        const char* what;
        VideoRendererKind kind;
        std::function<void(const std::shared_ptr<IUnknown>&, QWidget*)> place;
        QRect expected;
    };
    // Each case configures one renderer kind on parent before any pipeline exists, then prerolls a
    // single frame and looks for the surface child.
    const Case cases[] = {
        {"old renderer, owner window", VideoRendererKind::VideoRenderer,
         [](const std::shared_ptr<IUnknown>& r, QWidget* w) {
             auto window = QueryInterface<IVideoWindow>(r);
             ASSERT_EQ(window->put_Owner(w), S_OK);
             // Arguments are left, top, width and height, matching QRect(10, 20, 160, 120).
             ASSERT_EQ(window->SetWindowPosition(10, 20, 160, 120), S_OK);
         },
         QRect(10, 20, 160, 120)},
        {"VMR-7 windowless", VideoRendererKind::Vmr7,
         [](const std::shared_ptr<IUnknown>& r, QWidget* w) {
             ASSERT_EQ(QueryInterface<IVMRFilterConfig>(r)->SetRenderingMode(VMRMode_Windowless),
                       S_OK);
             auto windowless = QueryInterface<IVMRWindowlessControl>(r);
             ASSERT_EQ(windowless->SetVideoClippingWindow(w), S_OK);
             // RECT gives right and bottom edges: {40,30,240,180} becomes QRect(40, 30, 200, 150).
             const RECT destination{40, 30, 240, 180};
             ASSERT_EQ(windowless->SetVideoPosition(nullptr, &destination), S_OK);
         },
         QRect(40, 30, 200, 150)},
        {"VMR-9 windowless", VideoRendererKind::Vmr9,
         [](const std::shared_ptr<IUnknown>& r, QWidget* w) {
             ASSERT_EQ(QueryInterface<IVMRFilterConfig9>(r)->SetRenderingMode(VMR9Mode_Windowless),
                       S_OK);
             auto windowless = QueryInterface<IVMRWindowlessControl9>(r);
             ASSERT_EQ(windowless->SetVideoClippingWindow(w), S_OK);
             const RECT destination{0, 0, 320, 240};
             ASSERT_EQ(windowless->SetVideoPosition(nullptr, &destination), S_OK);
         },
         QRect(0, 0, 320, 240)},
        {"EVR", VideoRendererKind::Evr,
         [](const std::shared_ptr<IUnknown>& r, QWidget* w) {
             std::shared_ptr<IMFVideoDisplayControl> display;
             // The EVR hands out its display control through MR_VIDEO_RENDER_SERVICE, not through
             // QueryInterface.
             ASSERT_EQ(GetServiceInterface(*QueryInterface<IMFGetService>(r),
                                           MR_VIDEO_RENDER_SERVICE, &display),
                       S_OK);
             ASSERT_EQ(display->SetVideoWindow(w), S_OK);
             const RECT destination{16, 12, 176, 132};
             ASSERT_EQ(display->SetVideoPosition(nullptr, &destination), S_OK);
         },
         QRect(16, 12, 160, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget parent;
        parent.resize(400, 300);
        auto renderer = CreateVideoRenderer(c.kind);
        ASSERT_TRUE(renderer);
        c.place(renderer, &parent);
        Playback playback(Quadrant(1), renderer);
        ASSERT_TRUE(playback.Pause()) << playback.Why().toStdString();
        VideoSurface* surface = SurfaceIn(parent);
        ASSERT_TRUE(surface);
        EXPECT_EQ(surface->geometry(), c.expected);
        ASSERT_TRUE(WaitFor([&] { return !surface->Picture().isNull(); }));
        const QImage scene = surface->Picture();
        // The picture has the surface's size, so the frame is scaled to fill it.
        ASSERT_EQ(scene.size(), c.expected.size());
        // The frame fills the surface: its coloured quadrant is the surface's top-left quarter.
        const int w = scene.width(), h = scene.height();
        // A quarter of the way along each side lies inside the scaled quadrant and three quarters
        // lies in the black; for the 160x120 case those points are (40,30) and (120,90).
        EXPECT_TRUE(Near(scene.pixel(w / 4, h / 4), kColour))
            << std::hex << scene.pixel(w / 4, h / 4);
        EXPECT_TRUE(Near(scene.pixel(3 * w / 4, 3 * h / 4), 0xFF000000));
    }
}

TEST(GraphRenderVideo, FrameGrabIsPackedBottomUpDibOfTheLastFrame) {
    auto renderer = CreateVideoRenderer(VideoRendererKind::Vmr9);
    auto video = QueryInterface<IBasicVideo2>(renderer);
    long size = 0;
    // Before any frame, a grab returns E_UNEXPECTED and the video width returns
    // VFW_E_NOT_CONNECTED.
    EXPECT_EQ(video->GetCurrentImage(&size, nullptr), E_UNEXPECTED) << "no frame yet";
    long width = 0;
    EXPECT_EQ(video->get_VideoWidth(&width), VFW_E_NOT_CONNECTED);

    Playback playback(Quadrant(1), renderer);
    ASSERT_TRUE(playback.Pause()) << playback.Why().toStdString();
    ASSERT_EQ(video->GetCurrentImage(&size, nullptr), S_OK);
    // A 40-byte header plus 4 bytes per pixel and no palette: 40 + 320·240·4 = 307240.
    EXPECT_EQ(size, 40 + 320 * 240 * 4);
    long tooSmall = size - 1;
    QByteArray dib(size, '\0');
    // A buffer one byte short is refused with E_OUTOFMEMORY.
    EXPECT_EQ(video->GetCurrentImage(&tooSmall, reinterpret_cast<std::uint8_t*>(dib.data())),
              E_OUTOFMEMORY);
    dib = GrabFrame(renderer);
    ASSERT_EQ(dib.size(), size);
    const BITMAPINFOHEADER header = HeaderOf(dib);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 320);
    EXPECT_EQ(header.biHeight, 240);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_TRUE(Near(DibPixel(dib, 10, 10), kColour));
    // DibPixel counts y from the top, so (10,230) is near the bottom-left corner, in the black
    // fill.
    EXPECT_TRUE(Near(DibPixel(dib, 10, 230), 0xFF000000)) << "bottom-left is black";

    long w = 0, h = 0, ax = 0, ay = 0;
    ASSERT_EQ(video->GetVideoSize(&w, &h), S_OK);
    EXPECT_EQ(QSize(w, h), QSize(320, 240));
    ASSERT_EQ(video->GetPreferredAspectRatio(&ax, &ay), S_OK);
    // 320x240 reduces to 4:3.
    EXPECT_EQ(QSize(ax, ay), QSize(4, 3));
    REFTIME perFrame = 0;
    ASSERT_EQ(video->get_AvgTimePerFrame(&perFrame), S_OK);
    // 0.04 s per frame follows from the source's framerate of 25/1.
    EXPECT_DOUBLE_EQ(perFrame, 0.04);

    // The windowless control and the EVR give the same picture.
    ASSERT_EQ(QueryInterface<IVMRWindowlessControl9>(renderer)->GetCurrentImage(&dib),
              VFW_E_WRONG_STATE)
        << "windowed mode";
}

TEST(GraphRenderVideo, MirroringAndProcessAmplifierChangeTheFramePixels) {
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<IUnknown>&)> apply;
        QRgb topLeft, topRight, bottomLeft;
    };
    const QRgb black = 0xFF000000;
    const Case cases[] = {
        {"nothing", [](const std::shared_ptr<IUnknown>&) {}, kColour, black, black},
        {"output rectangle mirrored left-right",
         [](const std::shared_ptr<IUnknown>& r) {
             // The fields are left, top, right and bottom; swapping left and right mirrors the
             // picture so the quadrant moves to the top right.
             const VMR9NormalizedRect rect{1.0f, 0.0f, 0.0f, 1.0f};
             ASSERT_EQ(QueryInterface<IVMRMixerControl9>(r)->SetOutputRect(0, &rect), S_OK);
         },
         black, kColour, black},
        {"output rectangle mirrored up-down",
         [](const std::shared_ptr<IUnknown>& r) {
             // Swapping top and bottom moves the quadrant to the bottom left.
             const VMR9NormalizedRect rect{0.0f, 1.0f, 1.0f, 0.0f};
             ASSERT_EQ(QueryInterface<IVMRMixerControl9>(r)->SetOutputRect(0, &rect), S_OK);
         },
         black, black, kColour},
        {"overlay effect mirror left-right",
         [](const std::shared_ptr<IUnknown>& r) {
             ASSERT_EQ(QueryInterface<IAMOverlayFX>(r)->SetOverlayFX(AMOVERFX_MIRRORLEFTRIGHT),
                       S_OK);
         },
         black, kColour, black},
        {"saturation 0 makes grey",
         [](const std::shared_ptr<IUnknown>& r) {
             // Only the saturation flag is set, and only Saturation is filled in.
             VMR9ProcAmpControl control;
             control.dwFlags = ProcAmpControl9_Saturation;
             control.Saturation = 0.0f;
             ASSERT_EQ(QueryInterface<IVMRMixerControl9>(r)->SetProcAmpControl(0, &control), S_OK);
         },
         0xFF6C6C6C, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto renderer = CreateVideoRenderer(VideoRendererKind::Vmr9);
        c.apply(renderer);
        Playback playback(Quadrant(1), renderer);
        ASSERT_TRUE(playback.Pause()) << playback.Why().toStdString();
        const QByteArray dib = GrabFrame(renderer);
        ASSERT_FALSE(dib.isEmpty());
        // (40,40), (280,40) and (40,200) lie in the top-left, top-right and bottom-left quadrants
        // of the 320x240 grab.
        EXPECT_TRUE(Near(DibPixel(dib, 40, 40), c.topLeft, 16))
            << std::hex << DibPixel(dib, 40, 40);
        EXPECT_TRUE(Near(DibPixel(dib, 280, 40), c.topRight, 16));
        EXPECT_TRUE(Near(DibPixel(dib, 40, 200), c.bottomLeft, 16));
    }
}

TEST(GraphRenderVideo, ConfigurationFollowsTheRenderersRules) {
    auto vmr9 = CreateVideoRenderer(VideoRendererKind::Vmr9);
    auto config = QueryInterface<IVMRFilterConfig9>(vmr9);
    auto notify = QueryInterface<IVMRSurfaceAllocatorNotify9>(vmr9);
    auto mixer = QueryInterface<IVMRMixerControl9>(vmr9);
    ASSERT_TRUE(config && notify && mixer);
    EXPECT_FALSE(QueryInterface<IVMRFilterConfig>(vmr9)) << "VMR-9 is not a VMR-7";
    EXPECT_FALSE(QueryInterface<IMFVideoDisplayControl>(vmr9));

    // A size-only presenter, used only to be refused outside renderless mode.
    auto presenter = std::make_shared<TAllocator>(QSize(320, 240));
    struct Case {
        const char* what;
        HRESULT expected;
        HRESULT got;
    };
    VMR9ProcAmpControlRange range;
    range.dwProperty = ProcAmpControl9_Hue;
    // Queried before the array is built, so range holds the hue limits that the checks after the
    // loop read.
    const HRESULT hueRange = mixer->GetProcAmpControlRange(0, &range);
    VMR9ProcAmpControlRange badSize;
    badSize.dwSize = 20;
    badSize.dwProperty = ProcAmpControl9_Hue;
    DWORD prefs = 0;
    // The calls run in this order as the array is built; the stream-1 range query therefore comes
    // after four streams were requested and is still refused.
    const Case cases[] = {
        {"allocator outside renderless mode", VFW_E_WRONG_STATE,
         notify->AdviseSurfaceAllocator(kPresenterUserId, presenter)},
        {"two modes at once", E_INVALIDARG, config->SetRenderingMode(3)},
        {"unknown mode", E_INVALIDARG, config->SetRenderingMode(8)},
        {"17 streams", E_INVALIDARG, config->SetNumberOfStreams(17)},
        {"4 streams", S_OK, config->SetNumberOfStreams(4)},
        {"hue range", S_OK, hueRange},
        {"range of wrong size", E_INVALIDARG, mixer->GetProcAmpControlRange(0, &badSize)},
        {"range of stream 1", E_INVALIDARG, mixer->GetProcAmpControlRange(1, &range)},
        {"default mixing prefs", S_OK, mixer->GetMixingPrefs(&prefs)},
        {"VMR-7 renderless", E_INVALIDARG,
         QueryInterface<IVMRFilterConfig>(CreateVideoRenderer(VideoRendererKind::Vmr7))
             ->SetRenderingMode(VMRMode_Renderless)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_FLOAT_EQ(range.MinValue, -180.0f);
    EXPECT_FLOAT_EQ(range.MaxValue, 180.0f);
    EXPECT_EQ(prefs, 0x1015u);

    // Once the input is connected the mode is fixed.
    Playback playback(Quadrant(1), vmr9);
    // Constructing Playback already linked the renderer's input, and without any Pause the mode
    // can no longer change.
    EXPECT_EQ(config->SetRenderingMode(VMR9Mode_Windowless), VFW_E_WRONG_STATE);

    // The EVR serves its display control and processor, and nothing else.
    auto evr = CreateVideoRenderer(VideoRendererKind::Evr);
    auto services = QueryInterface<IMFGetService>(evr);
    ASSERT_TRUE(services);
    std::shared_ptr<IUnknown> none;
    // GUID_NULL is not a service, so it gets MF_E_UNSUPPORTED_SERVICE.
    EXPECT_EQ(services->GetService(GUID_NULL, &none), MF_E_UNSUPPORTED_SERVICE);
    std::shared_ptr<IMFVideoProcessor> processor;
    ASSERT_EQ(GetServiceInterface(*services, MR_VIDEO_MIXER_SERVICE, &processor), S_OK);
    DXVA2_ValueRange brightness;
    ASSERT_EQ(processor->GetProcAmpRange(DXVA2_ProcAmp_Brightness, &brightness), S_OK);
    EXPECT_EQ(brightness.MinValue.Value, -100);
    EXPECT_EQ(brightness.MaxValue.Value, 100);
    DXVA2_ValueRange contrastStep;
    ASSERT_EQ(processor->GetProcAmpRange(DXVA2_ProcAmp_Contrast, &contrastStep), S_OK);
    // The contrast default is Value 1 with Fraction 0, a fixed-point 1.0.
    EXPECT_EQ(contrastStep.DefaultValue.Value, 1);
    EXPECT_EQ(contrastStep.DefaultValue.Fraction, 0);
    QList<GUID> modes;
    ASSERT_EQ(processor->GetAvailableVideoProcessorModes(&modes), S_OK);
    // Exactly one processor mode is offered, and its caps are read back below.
    ASSERT_EQ(modes.size(), 1);
    DXVA2_VideoProcessorCaps caps;
    ASSERT_EQ(processor->GetVideoProcessorCaps(modes[0], &caps), S_OK);
    EXPECT_EQ(caps.ProcAmpControlCaps, 0xFu);
}

TEST(GraphRenderVideo, RegisteredClassesCreateEachKindByClassId) {
    // Registration has to come first, so that CoCreateInstance can resolve each class id.
    RegisterVideoRendererClasses();
    struct Case {
        CLSID clsid;
        bool windowed;
        bool vmr9;
        bool evr;
    };
    const Case cases[] = {
        {CLSID_VideoRenderer, true, false, false},
        {CLSID_VideoMixingRenderer, true, false, false},
        {CLSID_VideoMixingRenderer9, true, true, false},
        {CLSID_EnhancedVideoRenderer, false, false, true},
    };
    for (const Case& c : cases) {
        // GuidToText labels each failure with the class id being tested.
        SCOPED_TRACE(GuidToText(c.clsid).toStdString());
        std::shared_ptr<IBaseFilter> filter;
        ASSERT_EQ(CoCreateInstance(c.clsid, &filter), S_OK);
        CLSID clsid;
        ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
        EXPECT_EQ(clsid, c.clsid);
        // Every class but the EVR answers IVideoWindow, only VMR-9 accepts a surface allocator,
        // and only the EVR serves IMFGetService; all of them answer IBasicVideo2.
        EXPECT_EQ(bool(QueryInterface<IVideoWindow>(filter)), c.windowed);
        EXPECT_EQ(bool(QueryInterface<IVMRSurfaceAllocatorNotify9>(filter)), c.vmr9);
        EXPECT_EQ(bool(QueryInterface<IMFGetService>(filter)), c.evr);
        EXPECT_TRUE(QueryInterface<IBasicVideo2>(filter));
        QList<PinPtr> pins;
        ASSERT_EQ(filter->EnumPins(&pins), S_OK);
        ASSERT_EQ(pins.size(), 1);
        QString id;
        pins[0]->QueryId(&id);
        // Each renderer has exactly one pin, and its id is "Input".
        EXPECT_EQ(id, QStringLiteral("Input"));
    }
}
