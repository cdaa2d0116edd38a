// The renderers inside a real graph: RenderFile picks them by class id, the video frames reach
// the surface in the owner window, a new frame format is reported as EC_VIDEO_SIZE_CHANGED, and
// the graph's audio and video interfaces reach them.

#include "graph_testsupport.h"

#include <QWidget>

#include "platform/graph/audiorenderer.h"
#include "platform/graph/overlaypresenter.h"
#include "platform/graph/videorenderer.h"

using namespace graphtest;

namespace {

// Walks the filters the graph enumerates and returns the first whose class id equals wanted, or
// null when none matches, so the ASSERT_TRUE checks below fail if RenderFile picked some other
// renderer.
FilterPtr FilterOfClass(const std::shared_ptr<IGraphBuilder>& graph, const CLSID& wanted) {
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    for (const FilterPtr& filter : filters) {
        CLSID clsid;
        filter->GetClassID(&clsid);
        if (clsid == wanted) return filter;
    }
    return nullptr;
}

} // namespace

TEST(GraphRenderInGraph, RenderFilePlaysThroughOurRenderersAndReportsTheVideoSize) {
    RegisterVideoRendererClasses();
    RegisterAudioRendererClasses();
    const QString movie = testmedia::MakeMkvVideoAudio(testenv::NewFolder(), 1.0);
    ASSERT_FALSE(movie.isEmpty());

    auto graph = NewGraph();
    auto events = QueryInterface<IMediaEventEx>(graph);
    ASSERT_TRUE(events);
    EventWindow window(events);
    // The notify window is set before RenderFile and Run, so every event the graph raises,
    // including the size report and EC_COMPLETE, lands in window.codes.
    ASSERT_EQ(events->SetNotifyWindow(&window, WM_GRAPHNOTIFY, GRAPH_NOTIFY_INSTANCE), S_OK);
    ASSERT_EQ(graph->RenderFile(movie), S_OK);

    const FilterPtr video = FilterOfClass(graph, CLSID_VideoRenderer);
    const FilterPtr audio = FilterOfClass(graph, CLSID_DSoundRender);
    ASSERT_TRUE(video);
    ASSERT_TRUE(audio);

    QWidget panel;
    panel.resize(640, 480);
    auto videoWindow = QueryInterface<IVideoWindow>(video);
    ASSERT_EQ(videoWindow->put_Owner(&panel), S_OK);
    ASSERT_EQ(videoWindow->SetWindowPosition(0, 0, 640, 480), S_OK);
    // The volume is set on the renderer itself and read back through the graph's IBasicAudio
    // further down, which shows that the graph's audio interface reaches this renderer.
    ASSERT_EQ(QueryInterface<IBasicAudio>(audio)->put_Volume(-2000), S_OK);

    ASSERT_TRUE(SUCCEEDED(QueryInterface<IMediaControl>(graph)->Run()));
    ASSERT_TRUE(WaitUntil([&] { return window.Has(EC_COMPLETE); }));

    const qsizetype sized = window.codes.indexOf(EC_VIDEO_SIZE_CHANGED);
    ASSERT_GE(sized, 0);
    // The first parameter packs the width into the low 16 bits and the height above them; for
    // instance a 320 by 240 frame would give 320 | 240 << 16 = 15728960.
    EXPECT_EQ(window.firstParams[sized],
              LONG_PTR(testmedia::kVideoWidth) | LONG_PTR(testmedia::kVideoHeight) << 16);
    // The movie has a single frame format, so a second report would mean the same format was
    // announced twice.
    EXPECT_EQ(window.codes.count(EC_VIDEO_SIZE_CHANGED), 1) << "one format, one report";

    auto basicVideo = QueryInterface<IBasicVideo>(graph);
    ASSERT_TRUE(basicVideo);
    long width = 0, height = 0;
    ASSERT_EQ(basicVideo->GetVideoSize(&width, &height), S_OK);
    EXPECT_EQ(width, testmedia::kVideoWidth);
    EXPECT_EQ(height, testmedia::kVideoHeight);

    auto* surface = panel.findChild<VideoSurface*>();
    ASSERT_TRUE(surface);
    ASSERT_TRUE(WaitUntil([&] { return !surface->Picture().isNull(); }));
    // The picture takes the surface size set by SetWindowPosition, 640 by 480, not the video's own
    // size.
    EXPECT_EQ(surface->Picture().size(), QSize(640, 480));

    long volume = 0;
    ASSERT_EQ(QueryInterface<IBasicAudio>(graph)->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, -2000);
    // Stops the graph while the panel, which owns the surface, is still alive.
    QueryInterface<IMediaControl>(graph)->Stop();
}
