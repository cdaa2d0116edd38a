// Whole graphs built by RenderFile (and by hand) that play real media to the end, with events on
// the GUI thread, positions, seeking and frame stepping.

#include "graph_testsupport.h"

using namespace platform;
using namespace platform::graph;
using namespace graphtest;

namespace {

enum class Medium { Wav, Ogg, Flac, Mp3, Mkv };

struct PlayCase {
    const char* label;
    Medium medium;
};

// Generates a file of the given medium and length, half a second by default. On failure the
// generator's error text is reported and an empty path comes back, which callers ASSERT on so the
// test stops there.
QString Make(Medium medium, const QString& folder, double seconds = 0.5) {
    QString error;
    QString path;
    switch (medium) {
    case Medium::Wav:
        path = testmedia::MakeWav(folder, seconds, &error);
        break;
    case Medium::Ogg:
        path = testmedia::MakeOggVorbis(folder, seconds, &error);
        break;
    case Medium::Flac:
        path = testmedia::MakeFlac(folder, seconds, &error);
        break;
    case Medium::Mp3:
        path = testmedia::MakeMp3(folder, seconds, &error);
        break;
    case Medium::Mkv:
        path = testmedia::MakeMkvVideoAudio(folder, seconds, false, &error);
        break;
    }
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

// gtest uses this overload to print a PlayCase in failure messages, showing only its label.
void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.label;
}

class GraphPlayback : public ::testing::TestWithParam<PlayCase> {};

// Waits for either EC_COMPLETE or EC_ERRORABORT, so an aborting graph ends the wait at once
// instead of running out the timeout. The checks after it then tell which one arrived. They also
// require at least one message and neither EventWindow flag set.
TEST_P(GraphPlayback, RenderFilePlaysToCompleteWithEventsOnTheGuiThread) {
    const QString file = Make(GetParam().medium, testenv::NewFolder());
    ASSERT_FALSE(file.isEmpty());
    auto graph = NewGraphWithRenderers();
    ASSERT_EQ(graph->RenderFile(file, QString()), S_OK);

    auto events = QueryInterface<IMediaEventEx>(graph);
    EventWindow window(events);
    ASSERT_EQ(events->SetNotifyWindow(&window, WM_GRAPHNOTIFY, GRAPH_NOTIFY_INSTANCE), S_OK);
    auto control = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(WaitUntil([&] { return window.Has(EC_COMPLETE) || window.Has(EC_ERRORABORT); }));
    EXPECT_TRUE(window.Has(EC_COMPLETE));
    EXPECT_FALSE(window.Has(EC_ERRORABORT));
    EXPECT_FALSE(window.offGuiThread);
    EXPECT_FALSE(window.wrongInstance);
    EXPECT_GE(window.messages, 1);
    EXPECT_EQ(control->Stop(), S_OK);
    // Clears the notification target before the local EventWindow is destroyed at the end of the
    // test.
    events->SetNotifyWindow(nullptr, 0, 0);
}

// The name generator uses each label as the test-name suffix, for example
// Media/GraphPlayback.RenderFilePlaysToCompleteWithEventsOnTheGuiThread/Wav.
INSTANTIATE_TEST_SUITE_P(Media, GraphPlayback,
                         ::testing::Values(PlayCase{"Wav", Medium::Wav},
                                           PlayCase{"OggVorbis", Medium::Ogg},
                                           PlayCase{"Flac", Medium::Flac},
                                           PlayCase{"Mp3", Medium::Mp3},
                                           PlayCase{"MkvVideoAudio", Medium::Mkv}),
                         [](const auto& info) { return std::string(info.param.label); });

// Builds the same Matroska file two ways and compares the class IDs of the filters each graph ends
// up with. The manual path adds only the source and renders its output pins, so the graph must
// find the splitter, decoders and renderers downstream itself.
TEST(GraphBuild, AddSourceFilterThenRenderEachPinBuildsWhatRenderFileBuilds) {
    const QString file = Make(Medium::Mkv, testenv::NewFolder());
    auto byFile = NewGraphWithRenderers();
    ASSERT_EQ(byFile->RenderFile(file, QString()), S_OK);

    auto byHand = NewGraphWithRenderers();
    FilterPtr source;
    ASSERT_EQ(byHand->AddSourceFilter(file, QString(), &source), S_OK);
    QList<PinPtr> pins;
    source->EnumPins(&pins);
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction;
        pin->QueryDirection(&direction);
        if (direction == PINDIR_OUTPUT) {
            EXPECT_EQ(byHand->Render(pin), S_OK);
        }
    }
    EXPECT_EQ(ClassIds(byHand), ClassIds(byFile));
    EXPECT_GE(ClassIds(byFile).size(), 6); // source, splitter, two decoders, two renderers
}

// Refuses the platform renderers (as the black list can), so the graph has only the test's.
class NoPlatformRenderers : public IAMGraphBuilderCallback {
public:
    // Rejects each moniker whose factoryName is empty and accepts all others; CreatedFilter
    // accepts every filter.
    HRESULT SelectedFilter(const FilterMoniker& filter) override {
        return filter.factoryName.isEmpty() ? E_FAIL : S_OK;
    }
    HRESULT CreatedFilter(const FilterPtr&) override { return S_OK; }
};

// Each graph gets only one of the test renderers, and the callback keeps the platform ones out, so
// one stream must stay unrendered. RenderFile must then return the partial-success code that names
// that stream rather than fail.
TEST(GraphBuild, RenderFileReportsTheStreamThatHasNoRenderer) {
    const QString file = Make(Medium::Mkv, testenv::NewFolder());
    struct Case {
        bool audioRenderer;
        bool videoRenderer;
        HRESULT expected;
    };
    for (const Case& c : {Case{true, false, VFW_S_VIDEO_NOT_RENDERED},
                          Case{false, true, VFW_S_AUDIO_NOT_RENDERED}}) {
        auto graph = NewGraphWithRenderers(c.audioRenderer, c.videoRenderer);
        QueryInterface<IObjectWithSite>(graph)->SetSite(std::make_shared<NoPlatformRenderers>());
        EXPECT_EQ(graph->RenderFile(file, QString()), c.expected);
    }
}

// A missing file and a file of 4096 zero bytes must fail with the listed codes. Afterwards the
// graph must hold only the two filters it was created with, so no half-built source chain stays
// behind.
TEST(GraphBuild, RenderFileFailuresLeaveTheGraphAsItWas) {
    const QString folder = testenv::NewFolder();
    testenv::WriteFile(folder + QStringLiteral("notes.txt"), QByteArray(4096, '\0'));
    struct Case {
        QString file;
        HRESULT expected;
    };
    for (const Case& c :
         {Case{folder + QStringLiteral("missing.wav"), static_cast<HRESULT>(0x80070002u)},
          Case{folder + QStringLiteral("notes.txt"), VFW_E_UNKNOWN_FILE_TYPE}}) {
        auto graph = NewGraphWithRenderers();
        EXPECT_EQ(graph->RenderFile(c.file, QString()), c.expected) << c.file.toStdString();
        QList<FilterPtr> filters;
        graph->EnumFilters(&filters);
        EXPECT_EQ(filters.size(), 2);
    }
}

// --- Positions and seeking ---

class GraphSeeking : public ::testing::Test {
protected:
    // Each test must call Open first. It makes a file of the given medium and length, renders it,
    // and fetches the control and seeking interfaces that the helpers and TearDown use.
    void Open(Medium medium, double seconds) {
        file_ = Make(medium, testenv::NewFolder(), seconds);
        graph_ = NewGraphWithRenderers();
        ASSERT_EQ(graph_->RenderFile(file_, QString()), S_OK);
        control_ = QueryInterface<IMediaControl>(graph_);
        seeking_ = QueryInterface<IMediaSeeking>(graph_);
        ASSERT_TRUE(control_ && seeking_);
    }
    // Stops the graph only if Open got far enough to fetch IMediaControl.
    void TearDown() override {
        if (control_) control_->Stop();
    }
    // Starts at -1, so a call that fails without writing yields -1 alongside the failed EXPECT.
    LONGLONG Position() {
        LONGLONG position = -1;
        EXPECT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
        return position;
    }

    QString file_;
    std::shared_ptr<IGraphBuilder> graph_;
    std::shared_ptr<IMediaControl> control_;
    std::shared_ptr<IMediaSeeking> seeking_;
};

// Times are in 100-ns units, so a 3 s file expects a duration of 30,000,000. With no stop position
// set, GetPositions must report a stop equal to the duration.
TEST_F(GraphSeeking, PositionsAdvanceWhileRunningAndDurationIsTheMediums) {
    Open(Medium::Wav, 3.0);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
    EXPECT_NEAR(double(duration), 3.0e7, 1e5); // 10 ms
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    ASSERT_TRUE(WaitForState(graph_, State_Running));
    const LONGLONG first = Position();
    EXPECT_TRUE(WaitUntil([&] { return Position() > first + 2000000; })); // 200 ms further
    LONGLONG current = 0;
    LONGLONG stop = 0;
    ASSERT_EQ(seeking_->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(stop, duration);
}

// The targets are 1.2345678 s, 2.5 s and then 0.3 s, so the last seek goes backward. Each seek
// waits for the paused state again before the position is read.
TEST_F(GraphSeeking, AccurateSeekLandsWithinTenMillisecondsOnAudio) {
    Open(Medium::Ogg, 3.0);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    ASSERT_TRUE(WaitForState(graph_, State_Paused));
    for (LONGLONG target : {LONGLONG(12345678), LONGLONG(25000000), LONGLONG(3000000)}) {
        LONGLONG position = target;
        ASSERT_EQ(seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                         AM_SEEKING_NoPositioning),
                  S_OK);
        ASSERT_TRUE(WaitForState(graph_, State_Paused));
        EXPECT_NEAR(double(Position()), double(target), 1e5) << target;
    }
}

// In frame format, duration and positions count frames, so 2 s expects about 2 × kVideoFps. After
// a seek to frame 17, a single step must raise EC_STEP_COMPLETE on the window.
TEST_F(GraphSeeking, FrameSeekLandsOnTheFrameAndStepMovesOneFrame) {
    Open(Medium::Mkv, 2.0);
    ASSERT_EQ(seeking_->IsFormatSupported(TIME_FORMAT_FRAME), S_OK);
    ASSERT_EQ(seeking_->SetTimeFormat(TIME_FORMAT_FRAME), S_OK);
    LONGLONG frames = 0;
    ASSERT_EQ(seeking_->GetDuration(&frames), S_OK);
    EXPECT_NEAR(double(frames), 2.0 * testmedia::kVideoFps, 1.0);

    auto events = QueryInterface<IMediaEventEx>(graph_);
    EventWindow window(events);
    events->SetNotifyWindow(&window, WM_GRAPHNOTIFY, GRAPH_NOTIFY_INSTANCE);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    ASSERT_TRUE(WaitForState(graph_, State_Paused));
    LONGLONG target = 17;
    ASSERT_EQ(seeking_->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                     AM_SEEKING_NoPositioning),
              S_OK);
    ASSERT_TRUE(WaitForState(graph_, State_Paused));
    EXPECT_NEAR(double(Position()), 17.0, 1.0);

    auto step = QueryInterface<IVideoFrameStep>(graph_);
    // A zero first argument asks whether single-frame stepping is possible before Step(1) requests
    // one frame.
    ASSERT_EQ(step->CanStep(0, nullptr), S_OK);
    ASSERT_EQ(step->Step(1, nullptr), S_OK);
    EXPECT_TRUE(WaitUntil([&] { return window.Has(EC_STEP_COMPLETE); }));
    events->SetNotifyWindow(nullptr, 0, 0);
}

// TIME_FORMAT_SAMPLE is refused outright as an invalid argument. A change to
// TIME_FORMAT_MEDIA_TIME is refused only because the graph is running.
TEST_F(GraphSeeking, StateAnswersFollowTheGraph) {
    Open(Medium::Wav, 1.0);
    OAFilterState state = -1;
    EXPECT_EQ(control_->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    ASSERT_TRUE(SUCCEEDED(control_->Pause()));
    EXPECT_TRUE(WaitForState(graph_, State_Paused));
    EXPECT_EQ(seeking_->SetTimeFormat(TIME_FORMAT_SAMPLE), E_INVALIDARG);
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    EXPECT_TRUE(WaitForState(graph_, State_Running));
    EXPECT_EQ(seeking_->SetTimeFormat(TIME_FORMAT_MEDIA_TIME), VFW_E_WRONG_STATE);
    EXPECT_EQ(control_->Stop(), S_OK);
    EXPECT_EQ(control_->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

// A graph that was never run has no events queued, so both calls give up after their 10 ms
// timeouts with E_ABORT.
TEST(GraphEvents, GetEventWithoutEventsAborts) {
    auto graph = NewGraph();
    auto events = QueryInterface<IMediaEventEx>(graph);
    long code = -1;
    LONG_PTR p1 = -1;
    LONG_PTR p2 = -1;
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10), E_ABORT);
    long completion = -1;
    EXPECT_EQ(events->WaitForCompletion(10, &completion), E_ABORT);
}

} // namespace
