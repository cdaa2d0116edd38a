// The graph record and current-graph state, the pin and media-type helpers, the error reports and
// the video renderer creation, on real graphs of the layer (and small fakes for the cases the
// layer cannot produce).

#include "graph/directshowcode.h"

#include "app/settingvars.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/videorenderer.h"
#include "utilities/general_msg.h"
#include "utilities/mediakinds.h"
#include "utilities/msgdlgunit.h"

#include "graphfakes.h"
#include "testenv.h"
#include "testmedia.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::graph;

namespace {

// Two distinct subtype GUIDs for the fake pins. The braced strings expected from ListPinSubtypes
// and built for PinOffersListedSubtype are their text forms, so changing either value means
// changing those strings too.
constexpr GUID kSubA{0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr GUID kSubB{0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};

// The EXPECT records a creation failure but still returns the possibly empty pointer, so each
// caller checks the result with ASSERT_TRUE before using it.
GraphBuilderPtr NewGraph() {
    GraphBuilderPtr graph;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    return graph;
}

// Each call creates a separate filter object, which lets the graph tests add dozens of them and
// lets weak pointers watch a single instance.
FilterPtr NewNullRenderer() {
    FilterPtr filter;
    EXPECT_EQ(CoCreateInstance(CLSID_NullRenderer, &filter), S_OK);
    return filter;
}

// Empties every global this unit owns, so tests do not leak state into each other.
void ResetCurrentGraphState() {
    // Adopting an empty record clears the current graph and the active filter list through the
    // routine itself. The AdoptWithNoFilters test shows that this path really empties
    // ActiveFilters.
    TDirectShowInterfaces empty;
    AdoptDirectShowInterfaces(empty);
    // This comes after the adopt call because adopting copies the record's movie into
    // CurrentMovie; the fresh MovieRecord then replaces it.
    CurrentMovie = MovieRecord();
    RenderlessActive = false;
    CurrentPresenter.reset();
    VideoRendererFilter.reset();
    VMRAspectControl.reset();
    VMR9AspectControl.reset();
    SurfaceAllocator.reset();
    ColorRanges = TColorRanges();
    // Minus one is the value ReconnectAsVideoInfo stores when the stream gives no picture aspect
    // (the 0:0 case), so a reset state reads as "aspect unknown".
    StreamPictureAspect = -1.0;
    SkinVideoArea = QRect();
}

// Saves the settings these routines read and puts them back afterwards.
class SettingsGuard {
public:
    // Each setting is copied when the fixture is built. As a fixture member, the guard exists
    // before SetUp runs and is destroyed only after TearDown, so changes made by SetUp, such as
    // the four flags cleared in VideoRenderers, are undone as well.
    SettingsGuard()
        : flipH_(OPVMR9FlipH), flipV_(OPVMR9FlipV), yuv_(OPVMRYUVMixing),
          preventAR_(OPPreventVMRAR), overlay_(OPVMR7Overlay), nonMixing_(OPVMR7NonMixing),
          nonLinear_(OPEVRNonLinear), monitorSpan_(OPEVRMonitorSpan), scaleFix_(OPVMR9ScaleFix),
          segmentMode_(OPAutoSegmentModeEx), masks_(AutoSegmentMaskList),
          videoFormats_(OPVideoFormats) {}
    // Each saved value is written back in turn. A setting the routines read that is not saved here
    // would keep a test's value for the following tests.
    ~SettingsGuard() {
        OPVMR9FlipH = flipH_;
        OPVMR9FlipV = flipV_;
        OPVMRYUVMixing = yuv_;
        OPPreventVMRAR = preventAR_;
        OPVMR7Overlay = overlay_;
        OPVMR7NonMixing = nonMixing_;
        OPEVRNonLinear = nonLinear_;
        OPEVRMonitorSpan = monitorSpan_;
        OPVMR9ScaleFix = scaleFix_;
        OPAutoSegmentModeEx = segmentMode_;
        AutoSegmentMaskList = masks_;
        OPVideoFormats = videoFormats_;
    }

private:
    bool flipH_, flipV_, yuv_, preventAR_, overlay_, nonMixing_, nonLinear_, monitorSpan_,
        scaleFix_;
    int segmentMode_;
    QStringList masks_;
    QByteArray videoFormats_;
};

class DirectShowCode : public ::testing::Test {
protected:
    // The later steps run only once EnsureGStreamer succeeds; the ASSERT ends the test at once
    // otherwise. The current-graph globals are emptied before every test so no test depends on
    // state left by an earlier one.
    void SetUp() override {
        ASSERT_TRUE(EnsureGStreamer());
        RegisterVideoRendererClasses();
        ResetCurrentGraphState();
        // The answerer records each dialog request in boxes and answers mrOk. Reports therefore
        // never wait for a user, and tests can check the exact text and kind. The answerer that
        // was in place is kept for TearDown.
        previous_ = SetMessageDialogAnswerer([this](MessageDialogRequest& request) {
            boxes.append(request);
            return mrOk;
        });
    }
    // The saved answerer goes back first, then the globals are emptied. BuildInterfaces is cleared
    // only here, after each test.
    void TearDown() override {
        SetMessageDialogAnswerer(previous_);
        ResetCurrentGraphState();
        BuildInterfaces = TDirectShowInterfaces();
    }

    // Every message-dialog request made during the test, in the order the code under test raised
    // them.
    QList<MessageDialogRequest> boxes;
    SettingsGuard settings;

private:
    MessageDialogAnswerer previous_;
};

// ---- The graph record ----

TEST_F(DirectShowCode, InitMovieRecordResetsMediumFieldsAndKeepsPlayerFields) {
    // This is set before the call because InitMovieRecord copies SkinVideoArea into the record's
    // VideoArea, as the last group of checks shows.
    SkinVideoArea = QRect(4, 8, 300, 200);
    MovieRecord movie;
    movie.FileName = QStringLiteral("/old.avi");
    movie.FileSize = 1234;
    movie.Duration = 61.5;
    movie.DurationFrames = 1537.5;
    movie.FrameRate = 25.0;
    movie.PlayRate = 1.5;
    movie.RateStep = 5;
    movie.BalanceStep = 1;
    movie.VideoRect = QRect(1, 2, 3, 4);
    movie.VideoWidth = 720;
    movie.VideoHeight = 576;
    movie.VideoRectAspect = 1.25;
    movie.AspectRatio = 1.25;
    movie.DisplayAspect = 16.0 / 9.0;
    movie.CursorVisible = true;
    movie.BitRate = 800000;
    movie.PixelAspect = 1.4;
    movie.IsPicture = true;

    // Medium fields go back to their start values: frame rate -1, both aspects 4:3, zero sizes and
    // bit rate, no picture flag. Player-side fields such as PlayRate 1.5, RateStep 5 and the
    // VideoRect survive unchanged.
    InitMovieRecord(movie);

    EXPECT_TRUE(movie.FileName.isEmpty());
    EXPECT_EQ(movie.Duration, 0.0);
    EXPECT_EQ(movie.DurationFrames, 0.0);
    EXPECT_EQ(movie.FrameRate, -1.0);
    EXPECT_EQ(movie.VideoWidth, 0);
    EXPECT_EQ(movie.VideoHeight, 0);
    EXPECT_DOUBLE_EQ(movie.AspectRatio, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(movie.DisplayAspect, 4.0 / 3.0);
    EXPECT_EQ(movie.BitRate, 0);
    EXPECT_FALSE(movie.IsPicture);
    EXPECT_EQ(movie.VideoArea, QRect(4, 8, 300, 200));
    // Carried over from the previous medium.
    EXPECT_EQ(movie.FileSize, 1234);
    EXPECT_EQ(movie.PlayRate, 1.5);
    EXPECT_EQ(movie.RateStep, 5);
    EXPECT_EQ(movie.BalanceStep, 1);
    EXPECT_EQ(movie.VideoRect, QRect(1, 2, 3, 4));
    EXPECT_EQ(movie.VideoRectAspect, 1.25);
    EXPECT_TRUE(movie.CursorVisible);
    EXPECT_EQ(movie.PixelAspect, 1.4);
}

TEST_F(DirectShowCode, AdoptMovesEveryReferenceAndKeepsTheMovie) {
    TDirectShowInterfaces record;
    record.Graph = NewGraph();
    ASSERT_TRUE(record.Graph);
    // More filters than the old fixed table held.
    for (int i = 0; i < 60; ++i) {
        FilterPtr filter = NewNullRenderer();
        ASSERT_TRUE(SUCCEEDED(record.Graph->AddFilter(filter, QStringLiteral("Null"))));
        record.Filters.append(filter);
    }
    record.Movie.FileName = QStringLiteral("/media/a.mkv");
    record.Movie.Duration = 12.0;
    // Weak pointers watch the graph and the last filter without owning them. When both expire
    // later, this proves that only CurrentGraph and ActiveFilters held references after adopting.
    std::weak_ptr<IGraphBuilder> graph = record.Graph;
    std::weak_ptr<IBaseFilter> lastFilter = record.Filters.last();

    // Adopting moves Graph and Filters out of the record, leaving it empty with a filter count of
    // 0, but copies Movie. The record still reports the file name afterwards.
    AdoptDirectShowInterfaces(record);

    EXPECT_FALSE(record.Graph);
    EXPECT_EQ(record.FilterCount(), 0);
    EXPECT_EQ(record.Movie.FileName, QStringLiteral("/media/a.mkv"));
    EXPECT_EQ(CurrentGraph, graph.lock());
    EXPECT_EQ(ActiveFilterCount(), 60);
    EXPECT_EQ(CurrentMovie.FileName, QStringLiteral("/media/a.mkv"));
    EXPECT_EQ(CurrentMovie.Duration, 12.0);

    // Releasing the current state frees the graph and its filters: the record kept nothing.
    CurrentGraph.reset();
    ActiveFilters.clear();
    EXPECT_TRUE(graph.expired());
    EXPECT_TRUE(lastFilter.expired());
}

TEST_F(DirectShowCode, AdoptWithNoFiltersLeavesAnEmptyList) {
    // The list is pre-filled with one filter so the check shows that adopting a record without
    // filters replaces the list rather than leaving the old entry.
    ActiveFilters.append(NewNullRenderer());
    TDirectShowInterfaces record;
    AdoptDirectShowInterfaces(record);
    EXPECT_EQ(ActiveFilterCount(), 0);
}

TEST_F(DirectShowCode, AdoptHandsTheRenderlessPresenterACopyOfTheMovie) {
    // The presenter starts at 640x360 while the record says 640x352. Reading 352 back therefore
    // proves that adopting pushed the record's movie into the presenter when RenderlessActive is
    // set.
    CurrentPresenter = std::make_shared<TAllocator>(QSize(640, 360));
    RenderlessActive = true;
    TDirectShowInterfaces record;
    record.Movie.VideoWidth = 640;
    record.Movie.VideoHeight = 352;
    record.Movie.VideoArea = QRect(10, 20, 600, 300);
    record.Movie.VideoRect = QRect(5, 6, 320, 176);

    AdoptDirectShowInterfaces(record);
    // Later changes of the record do not reach the presenter; the presenter holds a copy.
    CurrentMovie.VideoWidth = 1;

    // Only width and height are checked here; the aspect outputs ax and ay are read but not
    // compared.
    LONG width = 0, height = 0, ax = 0, ay = 0;
    ASSERT_EQ(CurrentPresenter->GetNativeVideoSize(&width, &height, &ax, &ay), S_OK);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 352);
    QRect source, destination;
    ASSERT_EQ(CurrentPresenter->GetVideoPosition(&source, &destination), S_OK);
    EXPECT_EQ(destination, QRect(5, 6, 320, 176));
    // Only the top-left of the source rectangle is checked; it follows the movie's VideoArea
    // origin of (10, 20).
    EXPECT_EQ(source.topLeft(), QPoint(10, 20));

    // PushMovieToPresenter sends the current CurrentMovie again, so the width of 1 set after
    // adopting now reaches the presenter.
    PushMovieToPresenter();
    ASSERT_EQ(CurrentPresenter->GetNativeVideoSize(&width, &height, &ax, &ay), S_OK);
    EXPECT_EQ(width, 1);
}

// ---- Pins and media types ----

struct PinLookupFixture {
    // The splitter's pins are added in a fixed order: connected input, free input, video output,
    // then the line-21 output. The "first of each kind" expectations depend on this order.
    fakes::FilterRef filter = std::make_shared<fakes::Filter>(QStringLiteral("Splitter"));
    fakes::PinRef connectedIn, freeIn, videoOut, line21Out;
    fakes::FilterRef upstream = std::make_shared<fakes::Filter>(QStringLiteral("Source"));

    PinLookupFixture() {
        connectedIn = filter->AddPin(QStringLiteral("Input"), PINDIR_INPUT);
        freeIn = filter->AddPin(QStringLiteral("In Text"), PINDIR_INPUT);
        videoOut = filter->AddPin(QStringLiteral("Video"), PINDIR_OUTPUT,
                                  {fakes::MediaType(MEDIATYPE_Video, kSubA)});
        line21Out = filter->AddPin(QStringLiteral("CC"), PINDIR_OUTPUT,
                                   {fakes::MediaType(MEDIATYPE_AUXLine21Data, kSubB)});
        auto out = upstream->AddPin(QStringLiteral("Output"), PINDIR_OUTPUT);
        // Connecting the upstream output to the first input makes it the splitter's only non-free
        // input. The free-input lookups must therefore skip it and return "In Text".
        out->Connect(connectedIn, nullptr);
    }
};

TEST_F(DirectShowCode, PinLookupFindsTheFirstPinOfEachKind) {
    PinLookupFixture f;
    struct Case {
        const char* what;
        std::function<bool(const FilterPtr&, PinPtr&)> find;
        PinPtr expected;
    };
    // By-name lookup ignores case ("in text" finds "In Text"). It also skips connected pins:
    // "Input" names the connected pin, so that lookup fails and yields nullptr.
    const QList<Case> cases = {
        {"output", FindOutputPin, f.videoOut},
        {"input", FindInputPin, f.connectedIn},
        {"free input", FindFreeInputPin, f.freeIn},
        {"free input by name, other case",
         [](const FilterPtr& fl, PinPtr& p) {
             return FindFreeInputPinByName(fl, QStringLiteral("in text"), p);
         },
         f.freeIn},
        {"connected input by name",
         [](const FilterPtr& fl, PinPtr& p) {
             return FindFreeInputPinByName(fl, QStringLiteral("Input"), p);
         },
         nullptr},
        {"line 21 output", FindLine21OutputPin, f.line21Out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot is loaded with an unrelated pin before each call. A failed lookup must
        // overwrite it with null, and a successful one with the expected pin.
        PinPtr pin = f.upstream->AddPin(QStringLiteral("stale"), PINDIR_OUTPUT);
        EXPECT_EQ(c.find(f.filter, pin), c.expected != nullptr);
        EXPECT_EQ(pin, c.expected);
        // Without a filter the slot is cleared too.
        pin = f.videoOut;
        // Every lookup returns false for a null filter, and the slot is cleared.
        EXPECT_FALSE(c.find(nullptr, pin));
        EXPECT_FALSE(pin);
    }
}

TEST_F(DirectShowCode, PinTypesAreReadFromTheFirstMediaType) {
    auto filter = std::make_shared<fakes::Filter>(QStringLiteral("F"));
    auto twoTypes = filter->AddPin(
        QStringLiteral("Out"), PINDIR_OUTPUT,
        {fakes::MediaType(MEDIATYPE_Audio, kSubA), fakes::MediaType(MEDIATYPE_Video, kSubB)});
    auto noTypes = filter->AddPin(QStringLiteral("Empty"), PINDIR_OUTPUT);
    auto broken = filter->AddPin(QStringLiteral("Broken"), PINDIR_OUTPUT);
    broken->enumFails = true;

    // Both outputs are pre-filled with kSubB so that the failure cases can show the routines
    // overwrite them with GUID_NULL, not just leave them untouched.
    GUID major = kSubB, sub = kSubB;
    // The pin offers Audio/kSubA first and Video/kSubB second. Only the first media type counts,
    // so the results are Audio and kSubA.
    EXPECT_TRUE(GetPinMajorType(twoTypes, major));
    EXPECT_TRUE(GetPinSubtype(twoTypes, sub));
    EXPECT_EQ(major, MEDIATYPE_Audio);
    EXPECT_EQ(sub, kSubA);
    // These are the three failure paths: a pin with no media types, a pin whose type enumeration
    // fails, and no pin at all.
    for (const PinPtr& pin : {PinPtr(noTypes), PinPtr(broken), PinPtr()}) {
        major = sub = kSubB;
        EXPECT_FALSE(GetPinMajorType(pin, major));
        EXPECT_FALSE(GetPinSubtype(pin, sub));
        EXPECT_EQ(major, GUID_NULL);
        EXPECT_EQ(sub, GUID_NULL);
    }

    // Each offered subtype is written as braced GUID text followed by a newline, in offer order. A
    // failing enumeration gives "Unknown" and a null pin gives an empty string.
    EXPECT_EQ(ListPinSubtypes(twoTypes), "{11111111-1111-1111-0101-010101010101}\n"
                                         "{22222222-2222-2222-0202-020202020202}\n");
    EXPECT_EQ(ListPinSubtypes(broken), "Unknown");
    EXPECT_EQ(ListPinSubtypes(nullptr), "");

    // The search looks past the first type: kSubB is the pin's second type, and the match carries
    // that type's Video major type.
    auto found = FindMediaTypeBySubtype(twoTypes, kSubB);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->majortype, MEDIATYPE_Video);
    EXPECT_FALSE(FindMediaTypeBySubtype(twoTypes, MEDIASUBTYPE_PCM));
    EXPECT_FALSE(FindMediaTypeBySubtype(broken, kSubA));
    // DeleteMediaType frees the found type and clears the caller's pointer.
    DeleteMediaType(found);
    EXPECT_FALSE(found);
}

TEST_F(DirectShowCode, PinOffersListedSubtypeComparesWholeGuidsAndFailsSafely) {
    auto filter = std::make_shared<fakes::Filter>(QStringLiteral("F"));
    auto pin = filter->AddPin(
        QStringLiteral("Out"), PINDIR_OUTPUT,
        {fakes::MediaType(MEDIATYPE_Video, kSubA), fakes::MediaType(MEDIATYPE_Video, kSubB)});
    auto broken = filter->AddPin(QStringLiteral("Broken"), PINDIR_OUTPUT);
    broken->enumFails = true;
    // The text forms of kSubA and kSubB, written the way ListPinSubtypes prints them.
    const QString a = QStringLiteral("{11111111-1111-1111-0101-010101010101}");
    const QString b = QStringLiteral("{22222222-2222-2222-0202-020202020202}");
    // A real subtype that this pin does not offer, so it never matches.
    const QString other = GuidToText(MEDIASUBTYPE_YUY2);
    struct Case {
        const char* what;
        PinPtr pin;
        QStringList list;
        bool expected;
    };
    // A match needs any listed entry to equal any offered subtype, and text case does not matter.
    // One entry that is not GUID text makes the whole check false: {"YUY2", b} fails even though b
    // is offered. Failed enumeration and a null pin also give false.
    const QList<Case> cases = {
        {"second type listed", pin, {other, b}, true},
        {"lower-case text", pin, {a.toLower()}, true},
        {"none listed", pin, {other}, false},
        {"empty list", pin, {}, false},
        {"not a guid", pin, {QStringLiteral("YUY2"), b}, false},
        {"types cannot be listed", broken, {a}, false},
        {"no pin", nullptr, {a}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PinOffersListedSubtype(c.pin, MEDIATYPE_Video, c.list), c.expected);
    }
}

// ---- Graphs ----

TEST_F(DirectShowCode, GraphHelpersHandleGraphsOfAnySize) {
    TDirectShowInterfaces record;
    record.Graph = NewGraph();
    ASSERT_TRUE(record.Graph);
    // A freshly created graph holds no filters, so the class search finds nothing.
    EXPECT_FALSE(GraphHasFilter(CLSID_NullRenderer, record));
    for (int i = 0; i < 55; ++i)
        ASSERT_TRUE(SUCCEEDED(record.Graph->AddFilter(NewNullRenderer(), QStringLiteral("Null"))));

    EXPECT_TRUE(GraphHasFilter(CLSID_NullRenderer, record));
    EXPECT_FALSE(GraphHasFilter(CLSID_AviSplitter, record));
    // The name list is appended to, not replaced, so the existing "kept" entry must stay first.
    QStringList names{QStringLiteral("kept")};
    ListGraphFilterNames(record.Graph, names);
    // 56 names are expected: the 1 kept entry plus the 55 added filters.
    ASSERT_EQ(names.size(), 56);
    EXPECT_EQ(names[0], QStringLiteral("kept"));
    EXPECT_EQ(names[1], QStringLiteral("Null"));
    // The graph gives each repeated name a counter suffix, so the second "Null" filter is listed
    // as "Null 0001".
    EXPECT_EQ(names[2], QStringLiteral("Null 0001"));

    RemoveAllFilters(record.Graph);
    QList<FilterPtr> left;
    // Enumerating the graph after removal returns no filters.
    ASSERT_EQ(record.Graph->EnumFilters(&left), S_OK);
    EXPECT_TRUE(left.isEmpty());
    RemoveAllFilters(nullptr); // tolerated
}

// A multi-part stream source: records the files it is fed.
class FakeMultiPartSource : public fakes::Filter, public IStreamFileList {
public:
    FakeMultiPartSource() : fakes::Filter(QStringLiteral("Multi"), CLSID_MultiPartStreamSource) {}
    // Every name is recorded, including refused ones. A name ending in "refused" fails with E_FAIL
    // so that the caller's error path can be driven.
    HRESULT AddFile(const QByteArray& fileName) override {
        files.append(fileName);
        return fileName.endsWith("refused") ? E_FAIL : S_OK;
    }
    QList<QByteArray> files;
};

TEST_F(DirectShowCode, CreateSourceFilterLoadsTheFileOrFailsWithoutAFilter) {
    const QString folder = testenv::NewFolder();
    const QString wav = testmedia::MakeWav(folder, 0.2);
    ASSERT_FALSE(wav.isEmpty());

    FilterPtr filter;
    // The source filter is created and loaded with the file; GetCurFile then reports the same
    // path.
    ASSERT_EQ(CreateSourceFilter(CLSID_AsyncReader, wav, filter), S_OK);
    auto source = QueryInterface<IFileSourceFilter>(filter);
    ASSERT_TRUE(source);
    QString loaded;
    ASSERT_EQ(source->GetCurFile(&loaded, nullptr), S_OK);
    EXPECT_EQ(loaded, wav);

    // Loading a missing file fails, and the out filter is cleared rather than left holding the
    // half-made source.
    EXPECT_TRUE(FAILED(CreateSourceFilter(CLSID_AsyncReader, folder + "missing.wav", filter)));
    EXPECT_FALSE(filter);
    const CLSID unknown{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // An unregistered class returns REGDB_E_CLASSNOTREG from creation unchanged, and no filter is
    // handed out.
    EXPECT_EQ(CreateSourceFilter(unknown, wav, filter), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(filter);
    // A filter that is no file source.
    EXPECT_EQ(CreateSourceFilter(CLSID_NullRenderer, wav, filter), E_NOINTERFACE);
    // When the filter exists but has no file-source interface, the result is E_NOINTERFACE and the
    // slot is again empty.
    EXPECT_FALSE(filter);
}

TEST_F(DirectShowCode, MultiPartSourceIsFedTheFileAndItsFurtherParts) {
    const QString folder = testenv::NewFolder();
    // Two empty files named as consecutive parts of one movie in the same folder.
    for (const char* name : {"movie.cd1.avi", "movie.cd2.avi"})
        testenv::WriteFile(folder + QLatin1String(name));
    std::shared_ptr<FakeMultiPartSource> made;
    // Registering a factory makes creating this class id return the fake, and made keeps a typed
    // handle to it so the files it was fed can be read back.
    RegisterFilterClass(CLSID_MultiPartStreamSource, QStringLiteral("Multi"), [&made] {
        made = std::make_shared<FakeMultiPartSource>();
        return std::static_pointer_cast<IUnknown>(std::static_pointer_cast<fakes::Filter>(made));
    });
    // With segment mode 2, mask "CD?" and avi as a video format, opening cd1 feeds the source the
    // opened file first, then cd2, both as UTF-8 paths.
    OPAutoSegmentModeEx = 2;
    AutoSegmentMaskList = {QStringLiteral("CD?")};
    OPVideoFormats = "avi"; // further parts must be media

    FilterPtr filter;
    ASSERT_EQ(CreateSourceFilter(CLSID_MultiPartStreamSource, folder + "movie.cd1.avi", filter),
              S_OK);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->files, (QList<QByteArray>{(folder + "movie.cd1.avi").toUtf8(),
                                              (folder + "movie.cd2.avi").toUtf8()}));

    // With segment mode 0, only the given file is fed. The fake refuses it, so CreateSourceFilter
    // returns that E_FAIL and clears the filter.
    OPAutoSegmentModeEx = 0;
    EXPECT_EQ(CreateSourceFilter(CLSID_MultiPartStreamSource, folder + "refused", filter), E_FAIL);
    EXPECT_FALSE(filter);
}

// ---- Texts and error reports ----

TEST_F(DirectShowCode, DescriptionsNameThePinAndItsFilter) {
    auto filter = std::make_shared<fakes::Filter>(QStringLiteral("AVI Splitter"));
    auto pin = filter->AddPin(QStringLiteral("Output"), PINDIR_OUTPUT);
    // The full form is "[filter].pin". Passing true drops the filter part. A null pin gives
    // "Unknown" for both parts, and a null filter's name is "Unknown".
    EXPECT_EQ(GetPinDescription(pin, false), QStringLiteral("[AVI Splitter].Output"));
    EXPECT_EQ(GetPinDescription(pin, true), QStringLiteral("Output"));
    EXPECT_EQ(GetPinDescription(nullptr, false), QStringLiteral("[Unknown].Unknown"));
    EXPECT_EQ(GetFilterName(nullptr), QStringLiteral("Unknown"));
    EXPECT_EQ(GetFilterName(filter), QStringLiteral("AVI Splitter"));
}

TEST_F(DirectShowCode, ReportsShowTheNumberedTextWithCodeAndErrorText) {
    auto source = std::make_shared<fakes::Filter>(QStringLiteral("Source"));
    auto out = source->AddPin(QStringLiteral("Output"), PINDIR_OUTPUT);
    auto renderer = std::make_shared<fakes::Filter>(QStringLiteral("Renderer"));
    auto in = renderer->AddPin(QStringLiteral("In"), PINDIR_INPUT);
    // The expected texts come from the same lookup the reports use, so the checks do not depend on
    // the wording of any code's text.
    const QString errorText = QString::fromUtf8(GetDirectShowErrorText(E_FAIL));
    const QString noTypes = QString::fromUtf8(GetDirectShowErrorText(VFW_E_NO_ACCEPTABLE_TYPES));
    ASSERT_FALSE(errorText.isEmpty());
    // The two codes must have different texts, so the connection report can be shown to carry the
    // code it was given.
    EXPECT_NE(errorText, noTypes);

    // The "%s" inside the name appears literally in the box, so the filter name is inserted as
    // plain text rather than used as a format.
    ReportGraphError(QStringLiteral("My %s Filter"), E_FAIL);
    ReportAddFilterError(QStringLiteral("Dec"), E_FAIL);
    ReportPinConnectError(out, in, VFW_E_NO_ACCEPTABLE_TYPES);
    ReportPinConnectWarning(out, in, VFW_E_NO_ACCEPTABLE_TYPES);

    ASSERT_EQ(boxes.size(), 4);
    // The code is printed as eight hex digits after "Error Code : ", followed by " - " and the
    // code's text; E_FAIL appears as 80004005.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Unable to Create the \"My %s Filter\" Filter.\r\n\r\n"
                                            "Error Code : 80004005 - ") +
                                 errorText);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Unable to Add the \"Dec\" Filter to the Graph.\r\n\r\n"
                                            "Error Code : 80004005 - ") +
                                 errorText);
    // A connection report names both pins in "[filter].pin" form joined by an arrow, then gives
    // the code's text followed by its hex value in parentheses.
    EXPECT_EQ(boxes[2].text, QStringLiteral("Pin Connection Error:\r\n\r\n[Source].Output  --->  "
                                            "[Renderer].In\r\n\r\nCode: ") +
                                 noTypes + QStringLiteral(" (80040207)"));
    // The warning uses a different heading and the mtWarning kind, while the two error reports
    // checked here use mtError.
    EXPECT_TRUE(boxes[3].text.startsWith(QStringLiteral("Pin Connection Warning (Not an Error)")));
    EXPECT_EQ(boxes[0].kind, mtError);
    EXPECT_EQ(boxes[2].kind, mtError);
    EXPECT_EQ(boxes[3].kind, mtWarning);
}

TEST_F(DirectShowCode, ErrorBoxCutsLongTexts) {
    // A 300-character text is cut to its first 255 characters, and "..." is appended.
    ShowErrorMessageAndWait(QString(300, QLatin1Char('x')));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QString(255, QLatin1Char('x')) + QStringLiteral("..."));
}

TEST_F(DirectShowCode, ErrorTextsAreShortAndKnowUnknownCodes) {
    // Success codes, failure codes, a status code and a code with no known text each give a
    // non-empty text of at most 255 bytes.
    for (HRESULT hr : {S_OK, E_FAIL, VFW_E_CANNOT_RENDER, VFW_S_AUDIO_NOT_RENDERED,
                       static_cast<HRESULT>(0x8004FFFFu)}) {
        const QByteArray text = GetDirectShowErrorText(hr);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_LE(text.size(), 255);
    }
    // For a code with no known text, the text still contains the code's hex digits.
    EXPECT_TRUE(GetDirectShowErrorText(static_cast<HRESULT>(0x8004FFFFu)).contains("8004FFFF"));
}

// ---- Reconnection as a plain VIDEOINFOHEADER ----

AM_MEDIA_TYPE VideoInfo2Type(DWORD aspectX, DWORD aspectY) {
    // This builds a YV12 connection type whose format block is a raw copy of a VIDEOINFOHEADER2
    // for a 720x576 picture with the given picture aspect. The fields set here are the ones
    // checked after conversion.
    VIDEOINFOHEADER2 header;
    header.rcSource = RECT{0, 0, 720, 576};
    header.rcTarget = RECT{0, 0, 720, 576};
    header.dwBitRate = 4000000;
    header.AvgTimePerFrame = 400000;
    header.dwPictAspectRatioX = aspectX;
    header.dwPictAspectRatioY = aspectY;
    header.bmiHeader.biWidth = 720;
    header.bmiHeader.biHeight = 576;
    header.bmiHeader.biBitCount = 12;
    header.bmiHeader.biCompression = MakeFourCC('Y', 'V', '1', '2');
    AM_MEDIA_TYPE type = fakes::MediaType(MEDIATYPE_Video, MEDIASUBTYPE_YV12);
    type.formattype = FORMAT_VideoInfo2;
    type.format = QByteArray(reinterpret_cast<const char*>(&header), sizeof header);
    return type;
}

TEST_F(DirectShowCode, ReconnectAsVideoInfo) {
    struct Case {
        const char* what;
        DWORD aspectX, aspectY;
        bool renderless;
        bool upstreamAccepts;
        bool newTypeRefused;
        HRESULT result;
        GUID formatAfter;
        double aspectAfter;
    };
    // 16:9 converts and stores 16/9. 0:0 converts and stores -1. With a renderless presenter
    // nothing happens (S_FALSE, aspect untouched). When upstream refuses, the aspect is stored but
    // the old type stays. When the new connection fails, its error is returned and the old type
    // stays.
    const QList<Case> cases = {
        {"16:9", 16, 9, false, true, false, S_OK, FORMAT_VideoInfo, 16.0 / 9.0},
        {"no picture aspect", 0, 0, false, true, false, S_OK, FORMAT_VideoInfo, -1.0},
        {"renderless presenter attached", 16, 9, true, true, false, S_FALSE, FORMAT_VideoInfo2,
         -5.0},
        {"upstream refuses", 4, 3, false, false, false, S_FALSE, FORMAT_VideoInfo2, 4.0 / 3.0},
        {"new connection fails", 4, 3, false, true, true, VFW_E_TYPE_NOT_ACCEPTED,
         FORMAT_VideoInfo2, 4.0 / 3.0},
    };
    // Set once for every case; the settings guard restores it afterwards.
    OPVMR9ScaleFix = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoder = std::make_shared<fakes::Filter>(QStringLiteral("Decoder"));
        auto out = decoder->AddPin(QStringLiteral("Out"), PINDIR_OUTPUT);
        auto renderer = std::make_shared<fakes::Filter>(QStringLiteral("Renderer"));
        auto in = renderer->AddPin(QStringLiteral("In"), PINDIR_INPUT);
        const AM_MEDIA_TYPE original = VideoInfo2Type(c.aspectX, c.aspectY);
        ASSERT_EQ(out->Connect(in, &original), S_OK);
        // These flags control how the decoder's fake output pin answers: whether it accepts the
        // proposed type, and whether a connection with the plain VideoInfo format is refused.
        out->acceptsAll = c.upstreamAccepts;
        if (c.newTypeRefused) out->refuseFormat = FORMAT_VideoInfo;
        RenderlessActive = c.renderless;
        // A sentinel value that shows whether the routine wrote the picture aspect; the renderless
        // case expects it unchanged.
        StreamPictureAspect = -5.0;

        EXPECT_EQ(ReconnectAsVideoInfo(in), c.result);

        EXPECT_DOUBLE_EQ(StreamPictureAspect, c.aspectAfter);
        AM_MEDIA_TYPE now;
        // Every case checks that the renderer is still connected, including the failure cases,
        // which keep the original VideoInfo2 type.
        ASSERT_EQ(in->ConnectionMediaType(&now), S_OK) << "the renderer must stay connected";
        EXPECT_EQ(now.formattype, c.formatAfter);
        if (c.formatAfter == FORMAT_VideoInfo) {
            // The converted block is copied into a VIDEOINFOHEADER so that the values carried over
            // from the VIDEOINFOHEADER2 can be compared: source width, bit rate, frame time,
            // bitmap height and compression.
            ASSERT_EQ(now.format.size(), 88);
            VIDEOINFOHEADER header;
            std::memcpy(&header, now.format.constData(), sizeof header);
            EXPECT_EQ(header.rcSource.right, 720);
            EXPECT_EQ(header.dwBitRate, 4000000u);
            EXPECT_EQ(header.AvgTimePerFrame, 400000);
            EXPECT_EQ(header.bmiHeader.biHeight, 576);
            EXPECT_EQ(header.bmiHeader.biCompression, MakeFourCC('Y', 'V', '1', '2'));
        }
    }
}

// ---- Video renderers ----

class VideoRenderers : public DirectShowCode {
protected:
    // Each renderer test gets a 320x240 panel set as VideoPanel and a fresh graph. The four mixing
    // flags are cleared so each case sets only the flags it needs.
    void SetUp() override {
        DirectShowCode::SetUp();
        panel = std::make_unique<QWidget>();
        panel->resize(320, 240);
        VideoPanel = panel.get();
        graph = NewGraph();
        ASSERT_TRUE(graph);
        OPVMR9FlipH = OPVMR9FlipV = OPVMRYUVMixing = OPPreventVMRAR = false;
    }
    // VideoPanel is cleared before the widget is destroyed, so the global never points at a
    // deleted panel.
    void TearDown() override {
        DirectShowCode::TearDown();
        graph.reset();
        VideoPanel = nullptr;
        panel.reset();
    }

    std::unique_ptr<QWidget> panel;
    GraphBuilderPtr graph;
};

TEST_F(VideoRenderers, Vmr7MixingPreferencesFollowTheSettings) {
    struct Case {
        bool flipH, flipV, yuv, preventAR;
        NORMALIZEDRECT rect;
        DWORD prefs; // 0: left as the renderer had it
    };
    // A horizontal flip swaps the output rectangle's left and right; a vertical flip swaps top and
    // bottom. A prefs value of 0 means the renderer keeps its own default. The yuv and aspect
    // flags each select a different preference value, so the combinations can be told apart.
    const QList<Case> cases = {
        {true, false, false, false, {1, 0, 0, 1}, 0},
        {false, true, false, false, {0, 1, 1, 0}, 0},
        {false, false, true, true, {0, 0, 1, 1}, 0x1011},
        {false, false, false, true, {0, 0, 1, 1}, 0x111},
        {false, false, true, false, {0, 0, 1, 1}, 0x1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipH << c.flipV << c.yuv << c.preventAR);
        OPVMR9FlipH = c.flipH;
        OPVMR9FlipV = c.flipV;
        OPVMRYUVMixing = c.yuv;
        OPPreventVMRAR = c.preventAR;
        FilterPtr filter;
        std::shared_ptr<IVMRMixerControl> mixer;
        DWORD before = 0;
        {
            FilterPtr fresh;
            ASSERT_EQ(CoCreateInstance(CLSID_VideoMixingRenderer, &fresh), S_OK);
            QueryInterface<IVMRMixerControl>(fresh)->GetMixingPrefs(&before);
        }
        // Creating the renderer also stores its filter as VideoRendererFilter and returns its
        // mixer control.
        ASSERT_EQ(CreateVmr7Renderer(filter, mixer), S_OK);
        ASSERT_TRUE(mixer);
        EXPECT_EQ(VideoRendererFilter, filter);
        NORMALIZEDRECT rect;
        ASSERT_EQ(mixer->GetOutputRect(0, &rect), S_OK);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
        DWORD prefs = 0;
        ASSERT_EQ(mixer->GetMixingPrefs(&prefs), S_OK);
        EXPECT_EQ(prefs, c.prefs ? c.prefs : before);
    }
}

TEST_F(VideoRenderers, Vmr9ModesAddTheRendererAndConfigureIt) {
    OPVMR9FlipH = true;
    OPPreventVMRAR = true;
    for (int mode : {VMR9ModeWindowed, VMR9ModeWindowless}) {
        SCOPED_TRACE(mode);
        // A new graph for each mode, so finding the renderer by name can only return the filter
        // added in this iteration.
        graph = NewGraph();
        FilterPtr filter;
        std::shared_ptr<IVMRWindowlessControl9> windowless;
        std::shared_ptr<IVMRMixerControl9> mixer;
        MovieRecord movie;
        ASSERT_EQ(CreateVmr9Renderer(filter, windowless, mixer, graph, movie, mode, false), S_OK);
        FilterPtr found;
        ASSERT_EQ(graph->FindFilterByName(QStringLiteral("Video Mixing Renderer 9"), &found), S_OK);
        EXPECT_EQ(found, filter);
        EXPECT_EQ(VideoRendererFilter, filter);
        // A windowless control is returned only in windowless mode, while VMR9AspectControl is
        // filled only in windowed mode. It is reset at the end of each pass so the next mode
        // starts from null.
        EXPECT_EQ(bool(windowless), mode == VMR9ModeWindowless);
        EXPECT_EQ(bool(VMR9AspectControl), mode == VMR9ModeWindowed);
        ASSERT_TRUE(mixer);
        VMR9NormalizedRect rect;
        ASSERT_EQ(mixer->GetOutputRect(0, &rect), S_OK);
        // With horizontal flip on, the output rectangle runs from left 1.0 to right 0.0, as with
        // VMR-7.
        EXPECT_EQ(rect.left, 1.0f);
        EXPECT_EQ(rect.right, 0.0f);
        DWORD prefs = 0;
        ASSERT_EQ(mixer->GetMixingPrefs(&prefs), S_OK);
        // With OPPreventVMRAR set, both the aspect-adjust and non-square mixing bits are cleared
        // in the mixer preferences.
        EXPECT_EQ(prefs & (MixerPref9_ARAdjustXorY | MixerPref9_NonSquareMixing), 0u);
        EXPECT_FALSE(RenderlessActive);
        VMR9AspectControl.reset();
    }
}

TEST_F(VideoRenderers, Vmr9RenderlessPlugsOurPresenterIn) {
    FilterPtr filter;
    std::shared_ptr<IVMRWindowlessControl9> windowless;
    std::shared_ptr<IVMRMixerControl9> mixer;
    MovieRecord movie;
    movie.VideoWidth = 320;
    movie.VideoHeight = 240;
    movie.VideoRect = QRect(0, 0, 320, 240);
    // Renderless mode builds a presenter, marks RenderlessActive, registers the presenter as
    // SurfaceAllocator and gives it the movie, which is why the native size reads back as 320x240.
    ASSERT_EQ(
        CreateVmr9Renderer(filter, windowless, mixer, graph, movie, VMR9ModeRenderless, false),
        S_OK);
    EXPECT_TRUE(RenderlessActive);
    ASSERT_TRUE(CurrentPresenter);
    EXPECT_EQ(SurfaceAllocator, std::static_pointer_cast<IVMRSurfaceAllocator9>(CurrentPresenter));
    EXPECT_EQ(VideoRendererFilter, filter);
    LONG width = 0, height = 0, aspectX = 0, aspectY = 0;
    ASSERT_EQ(CurrentPresenter->GetNativeVideoSize(&width, &height, &aspectX, &aspectY), S_OK);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The renderer exposes the allocator-notify interface and accepts an advise call for the
    // presenter's user id.
    auto notify = QueryInterface<IVMRSurfaceAllocatorNotify9>(filter);
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->AdviseSurfaceAllocator(kPresenterUserId, nullptr), S_OK);
}

TEST_F(VideoRenderers, Vmr9FailuresLeaveTheResultEFail) {
    FilterPtr filter;
    std::shared_ptr<IVMRWindowlessControl9> windowless;
    std::shared_ptr<IVMRMixerControl9> mixer;
    MovieRecord movie;
    // A mode value other than those used elsewhere, and a null graph, each return E_FAIL, and no
    // filter is handed back.
    EXPECT_EQ(CreateVmr9Renderer(filter, windowless, mixer, graph, movie, 3, false), E_FAIL);
    EXPECT_EQ(
        CreateVmr9Renderer(filter, windowless, mixer, nullptr, movie, VMR9ModeWindowed, false),
        E_FAIL);
    EXPECT_FALSE(filter);
}

TEST_F(VideoRenderers, EvrDrawsIntoTheVideoPanelWithTheAspectSettings) {
    for (bool nonLinear : {false, true}) {
        SCOPED_TRACE(nonLinear);
        OPEVRNonLinear = nonLinear;
        graph = NewGraph();
        FilterPtr filter;
        std::shared_ptr<IMFVideoDisplayControl> display;
        std::shared_ptr<IMFVideoProcessor> processor;
        // The display control returned with the EVR draws into the panel set up by the fixture.
        // Its aspect-ratio mode follows OPEVRNonLinear, giving 0 when it is off and 7 when it is
        // on.
        ASSERT_EQ(CreateEvrRenderer(filter, display, processor, 1, graph), S_OK);
        ASSERT_TRUE(display);
        EXPECT_EQ(VideoRendererFilter, filter);
        QWidget* window = nullptr;
        ASSERT_EQ(display->GetVideoWindow(&window), S_OK);
        EXPECT_EQ(window, panel.get());
        DWORD mode = 99;
        ASSERT_EQ(display->GetAspectRatioMode(&mode), S_OK);
        EXPECT_EQ(mode, nonLinear ? 7u : 0u);

        ASSERT_TRUE(processor);
        // Reading the ranges from the EVR's processor marks brightness and saturation available,
        // marks gamma unavailable, and gives brightness a real range.
        ReadEvrColorRanges(processor);
        EXPECT_TRUE(ColorRanges.BrightnessAvailable);
        EXPECT_TRUE(ColorRanges.SaturationAvailable);
        EXPECT_FALSE(ColorRanges.GammaAvailable);
        EXPECT_LT(ColorRanges.Brightness.Min, ColorRanges.Brightness.Max);
    }
}

// A mixer whose hue range is empty and whose contrast range cannot be read.
class FakeMixer : public IVMRMixerControl9 {
public:
    HRESULT SetOutputRect(DWORD, const VMR9NormalizedRect*) override { return S_OK; }
    HRESULT GetOutputRect(DWORD, VMR9NormalizedRect*) override { return S_OK; }
    HRESULT SetMixingPrefs(DWORD) override { return S_OK; }
    HRESULT GetMixingPrefs(DWORD*) override { return E_FAIL; }
    HRESULT GetProcAmpControlRange(DWORD stream, VMR9ProcAmpControlRange* range) override {
        // Only stream 0 with a 24-byte range request is answered. Any other request gets
        // E_INVALIDARG, which would leave every control unavailable.
        if (stream != 0 || range->dwSize != 24) return E_INVALIDARG;
        switch (range->dwProperty) {
        case ProcAmpControl9_Brightness:
            range->MinValue = -100;
            range->MaxValue = 100;
            range->DefaultValue = 0;
            return S_OK;
        case ProcAmpControl9_Hue:
            // A zero-width range is returned successfully, so hue must be judged by its width, not
            // by the call result.
            range->MinValue = range->MaxValue = range->DefaultValue = 0;
            return S_OK;
        case ProcAmpControl9_Saturation:
            range->MinValue = 0;
            range->MaxValue = 10;
            range->DefaultValue = 1;
            return S_OK;
        default:
            // Contrast, gamma and any other property fail, which exercises the unreadable path.
            return E_FAIL;
        }
    }
    HRESULT SetProcAmpControl(DWORD, const VMR9ProcAmpControl*) override { return S_OK; }
    HRESULT GetProcAmpControl(DWORD, VMR9ProcAmpControl*) override { return S_OK; }
};

TEST_F(VideoRenderers, Vmr9ColorRangesMarkOnlyControlsWithARange) {
    // Contrast and gamma start marked available, and contrast holds {1, 2, 3}. A failed read must
    // clear the availability flag while leaving the stored numbers as they were (Max stays 2).
    ColorRanges.ContrastAvailable = true;
    ColorRanges.GammaAvailable = true;
    ColorRanges.Contrast = TColorRange{1, 2, 3};
    ReadVmr9ColorRanges(std::make_shared<FakeMixer>());
    EXPECT_TRUE(ColorRanges.BrightnessAvailable);
    EXPECT_EQ(ColorRanges.Brightness.Min, -100.0);
    EXPECT_EQ(ColorRanges.Brightness.Max, 100.0);
    EXPECT_FALSE(ColorRanges.HueAvailable);
    EXPECT_TRUE(ColorRanges.SaturationAvailable);
    EXPECT_EQ(ColorRanges.Saturation.Default, 1.0);
    EXPECT_FALSE(ColorRanges.ContrastAvailable); // unreadable: keeps its values, unavailable
    EXPECT_EQ(ColorRanges.Contrast.Max, 2.0);
    EXPECT_FALSE(ColorRanges.GammaAvailable);

    // A null mixer marks the controls unavailable, as the brightness check shows.
    ReadVmr9ColorRanges(nullptr);
    EXPECT_FALSE(ColorRanges.BrightnessAvailable);
}

TEST_F(VideoRenderers, Vmr9ColorRangesOfTheRealRenderer) {
    FilterPtr filter;
    std::shared_ptr<IVMRWindowlessControl9> windowless;
    std::shared_ptr<IVMRMixerControl9> mixer;
    MovieRecord movie;
    ASSERT_EQ(
        CreateVmr9Renderer(filter, windowless, mixer, graph, movie, VMR9ModeWindowless, false),
        S_OK);
    // The real VMR-9 mixer reports all four controls, with hue spanning -180 to 180.
    ReadVmr9ColorRanges(mixer);
    EXPECT_TRUE(ColorRanges.BrightnessAvailable);
    EXPECT_TRUE(ColorRanges.ContrastAvailable);
    EXPECT_TRUE(ColorRanges.HueAvailable);
    EXPECT_TRUE(ColorRanges.SaturationAvailable);
    EXPECT_EQ(ColorRanges.Hue.Min, -180.0);
    EXPECT_EQ(ColorRanges.Hue.Max, 180.0);
}

TEST_F(VideoRenderers, WindowsMediaHelpersAnswerAsAMissingComponent) {
    FilterPtr filter = NewNullRenderer();
    // CreateWmaProDecoder returns E_FAIL and clears the filter even though it held a null
    // renderer.
    EXPECT_EQ(CreateWmaProDecoder(filter, 1), E_FAIL);
    EXPECT_FALSE(filter);
    MovieRecord movie;
    movie.PixelAspect = 1.0;
    // ReadAsfPixelAspect returns E_FAIL and leaves the movie's pixel aspect at its previous value
    // of 1.0.
    EXPECT_EQ(ReadAsfPixelAspect(NewNullRenderer(), movie), E_FAIL);
    EXPECT_EQ(movie.PixelAspect, 1.0);
}

} // namespace
