// The filter graph manager's building blocks: objects by class id, filters in the graph, direct
// connections, intelligent connect by stored merits with the black-list callback, and the
// splitter's streams, chapters and tags.

#include "platform/graph/filterregistry.h"

#include "graph_testsupport.h"

#include <cstring>

using namespace platform;
using namespace platform::graph;
using namespace graphtest;

namespace {

// --- Objects by class id ---

TEST(GraphClasses, ClassesCreateOrAnswerNotRegistered) {
    // Each class id is paired with the result CoCreateInstance must give.
    struct Case {
        const char* label;
        CLSID clsid;
        HRESULT expected;
    };
    // A class id that nothing registers.
    const CLSID unknown{0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const Case& c :
         {Case{"graph", CLSID_FilterGraph, S_OK}, Case{"file source", CLSID_AsyncReader, S_OK},
          Case{"wave parser", CLSID_WAVEParser, S_OK},
          Case{"null renderer", CLSID_NullRenderer, S_OK},
          Case{"a factory", FactoryClsid(QStringLiteral("vorbisdec")), S_OK},
          Case{"unknown", unknown, REGDB_E_CLASSNOTREG}}) {
        std::shared_ptr<IBaseFilter> filter;
        std::shared_ptr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(c.clsid, &object), c.expected) << c.label;
        // The object pointer is set only on S_OK.
        EXPECT_EQ(bool(object), c.expected == S_OK) << c.label;
        // The graph cannot be asked for a filter, as the check below shows.
        if (c.clsid == CLSID_FilterGraph) continue;
        if (CoCreateInstance(c.clsid, &filter) != S_OK) continue;
        CLSID clsid;
        ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
        // A made filter must report the class id it was created from, including a factory's id.
        EXPECT_EQ(clsid, c.clsid) << c.label;
    }
    // A graph is no filter; a clock is no graph.
    std::shared_ptr<IBaseFilter> notAFilter;
    // The graph class exists but gives E_NOINTERFACE when asked for a filter.
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &notAFilter), E_NOINTERFACE);
    std::shared_ptr<IReferenceClock> clock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, &clock), S_OK);
    REFERENCE_TIME t1 = 0;
    REFERENCE_TIME t2 = 0;
    clock->GetTime(&t1);
    clock->GetTime(&t2);
    // Two readings in a row must not go backwards.
    EXPECT_GE(t2, t1);
}

TEST(GraphClasses, RegisteredClassIsCreatedAndMayBeReplaced) {
    const CLSID ours{0x0BADF00D, 0x0001, 0x0002, {3, 4, 5, 6, 7, 8, 9, 10}};
    RegisterFilterClass(ours, QStringLiteral("First"), [] { return MakeTestRenderer(false); });
    // Registering the same id a second time replaces the first: only MakeTestRenderer(true) can
    // give kTestVideoRenderer.
    RegisterFilterClass(ours, QStringLiteral("Second"), [] { return MakeTestRenderer(true); });
    std::shared_ptr<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(ours, &filter), S_OK);
    CLSID clsid;
    filter->GetClassID(&clsid);
    EXPECT_EQ(clsid, kTestVideoRenderer);
}

TEST(GraphClasses, RenderFileReachesTheDefaultAudioRenderer) {
    std::shared_ptr<IBaseFilter> probe;
    // The test needs the audio renderer to be an ElementFilter; otherwise it is skipped.
    if (CoCreateInstance(CLSID_DSoundRender, &probe) != S_OK ||
        !std::dynamic_pointer_cast<ElementFilter>(probe))
        GTEST_SKIP() << "the default audio renderer cannot be made here";
    // The probe is released before the graph makes its own renderer.
    probe.reset();
    const QString file = testmedia::MakeWav(testenv::NewFolder(), 0.3);
    auto graph = NewGraph();
    // An empty second argument to RenderFile lets the graph choose every filter itself.
    ASSERT_EQ(graph->RenderFile(file, QString()), S_OK);
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    bool found = false;
    for (const FilterPtr& filter : filters) {
        CLSID clsid;
        filter->GetClassID(&clsid);
        found = found || clsid == CLSID_DSoundRender;
    }
    EXPECT_TRUE(found);
    auto control = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    // Waits up to 20000 ms for the 0.3-second file to finish.
    EXPECT_EQ(QueryInterface<IMediaEventEx>(graph)->WaitForCompletion(20000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
}

// --- Filters in the graph ---

TEST(GraphFilters, DuplicateNamesGetTheFourDigitSuffix) {
    auto graph = NewGraph();
    const auto a = MakeTestRenderer(false);
    const auto b = MakeTestRenderer(false);
    const auto c = MakeTestRenderer(false);
    EXPECT_EQ(graph->AddFilter(a, QStringLiteral("Renderer")), S_OK);
    // A duplicate name is still accepted but reported with VFW_S_DUPLICATE_NAME.
    EXPECT_EQ(graph->AddFilter(b, QStringLiteral("Renderer")), VFW_S_DUPLICATE_NAME);
    EXPECT_EQ(graph->AddFilter(c, QString()), S_OK); // its own description
    // A filter already in the graph cannot be added again, even under a new name.
    EXPECT_EQ(graph->AddFilter(a, QStringLiteral("Again")), VFW_E_WRONG_STATE);

    FILTER_INFO info;
    ASSERT_EQ(b->QueryFilterInfo(&info), S_OK);
    // The second "Renderer" becomes "Renderer 0001".
    EXPECT_EQ(info.achName, QStringLiteral("Renderer 0001"));
    EXPECT_EQ(info.pGraph, graph.get());
    c->QueryFilterInfo(&info);
    EXPECT_EQ(info.achName, QStringLiteral("Test Audio Renderer"));

    FilterPtr found;
    EXPECT_EQ(graph->FindFilterByName(QStringLiteral("Renderer 0001"), &found), S_OK);
    EXPECT_EQ(found, b);
    // The name lookup is case-sensitive.
    EXPECT_EQ(graph->FindFilterByName(QStringLiteral("renderer 0001"), &found), VFW_E_NOT_FOUND);

    ASSERT_EQ(graph->RemoveFilter(a), S_OK);
    EXPECT_EQ(graph->RemoveFilter(a), VFW_E_NOT_FOUND);
    a->QueryFilterInfo(&info);
    // A removed filter no longer points to the graph.
    EXPECT_EQ(info.pGraph, nullptr);
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    // The remaining filters keep the order in which they were added.
    EXPECT_EQ(filters, (QList<FilterPtr>{b, c}));
    // The freed name is free again.
    EXPECT_EQ(graph->AddFilter(a, QStringLiteral("Renderer")), S_OK);
}

// --- Direct connections ---

class GraphDirect : public ::testing::Test {
protected:
    // The source is loaded before it joins the graph, and the three filters stay unconnected for
    // each test.
    void SetUp() override {
        graph_ = NewGraph();
        ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, &source_), S_OK);
        auto load = QueryInterface<IFileSourceFilter>(source_);
        ASSERT_TRUE(load);
        file_ = testmedia::MakeWav(testenv::NewFolder(), 0.5);
        ASSERT_EQ(load->Load(file_, nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_WAVEParser, &parser_), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, &renderer_), S_OK);
        // SUCCEEDED also accepts a duplicate-name success code.
        for (const FilterPtr& filter : {source_, parser_, renderer_})
            ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(filter, QString())));
    }

    std::shared_ptr<IGraphBuilder> graph_;
    std::shared_ptr<IBaseFilter> source_;
    std::shared_ptr<IBaseFilter> parser_;
    std::shared_ptr<IBaseFilter> renderer_;
    QString file_;
};

TEST_F(GraphDirect, ClassFiltersJoinAndPlayToComplete) {
    QString current;
    EXPECT_EQ(QueryInterface<IFileSourceFilter>(source_)->GetCurFile(&current, nullptr), S_OK);
    EXPECT_EQ(current, file_);

    // Pins are taken by name here, except the parser's output, which is found by direction.
    const PinPtr out = PinOf(source_, QStringLiteral("Output"));
    const PinPtr in = PinOf(parser_, QStringLiteral("Input"));
    ASSERT_TRUE(out && in);
    ASSERT_EQ(graph_->ConnectDirect(out, in, nullptr), S_OK);
    PinPtr peer;
    EXPECT_EQ(out->ConnectedTo(&peer), S_OK);
    EXPECT_EQ(peer, in);
    AM_MEDIA_TYPE type;
    EXPECT_EQ(in->ConnectionMediaType(&type), S_OK);
    EXPECT_EQ(type.majortype, MEDIATYPE_Stream);
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_WAVE);

    QList<PinPtr> pins;
    parser_->EnumPins(&pins);
    PinPtr parsed;
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction;
        pin->QueryDirection(&direction);
        if (direction == PINDIR_OUTPUT) parsed = pin;
    }
    ASSERT_TRUE(parsed);
    ASSERT_EQ(graph_->ConnectDirect(parsed, PinOf(renderer_, QStringLiteral("Input")), nullptr),
              S_OK);
    ASSERT_EQ(parsed->ConnectionMediaType(&type), S_OK);
    EXPECT_EQ(type.majortype, MEDIATYPE_Audio);

    auto events = QueryInterface<IMediaEventEx>(graph_);
    auto control = QueryInterface<IMediaControl>(graph_);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    EXPECT_EQ(events->WaitForCompletion(20000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The audio type the parser delivered, as the player reads it from the pin.
    ASSERT_EQ(parsed->ConnectionMediaType(&type), S_OK);
    ASSERT_EQ(type.formattype, FORMAT_WaveFormatEx);
    WAVEFORMATEX format;
    // Copies the first sizeof(WAVEFORMATEX) bytes of the format block.
    std::memcpy(&format, type.format.constData(), sizeof format);
    // The test file is expected as 44100 Hz, mono and 16-bit.
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.wBitsPerSample, 16);
    control->Stop();
}

TEST_F(GraphDirect, ConnectionErrorsCarryTheirCodes) {
    const PinPtr out = PinOf(source_, QStringLiteral("Output"));
    const PinPtr in = PinOf(parser_, QStringLiteral("Input"));
    const PinPtr rendererIn = PinOf(renderer_, QStringLiteral("Input"));
    std::shared_ptr<IBaseFilter> outside;
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, &outside), S_OK);
    AM_MEDIA_TYPE video;
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_RGB32;

    // The steps run in order. Swapped directions come first, then a pin of a filter outside the
    // graph, then a forced video type the parser refuses. Only after that does a real connection
    // make a second one from the same output fail.
    EXPECT_EQ(graph_->ConnectDirect(in, out, nullptr), VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(graph_->ConnectDirect(out, PinOf(outside, QStringLiteral("Input")), nullptr),
              VFW_E_NOT_IN_GRAPH);
    EXPECT_EQ(graph_->ConnectDirect(out, in, &video), VFW_E_TYPE_NOT_ACCEPTED);
    ASSERT_EQ(graph_->ConnectDirect(out, in, nullptr), S_OK);
    EXPECT_EQ(graph_->ConnectDirect(out, rendererIn, nullptr), VFW_E_ALREADY_CONNECTED);

    // Both ends are disconnected one by one, as the player does.
    EXPECT_EQ(out->Disconnect(), S_OK);
    EXPECT_EQ(in->Disconnect(), S_OK);
    // A pin that is already free gives S_FALSE.
    EXPECT_EQ(in->Disconnect(), S_FALSE);
    PinPtr peer;
    EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    AM_MEDIA_TYPE type;
    EXPECT_EQ(in->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    // After both ends are free, the same pins connect again.
    EXPECT_EQ(graph_->ConnectDirect(out, in, nullptr), S_OK);
}

// --- Intelligent connect: merits and the black list ---

class GraphIntelligentConnect : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh registry file, so merits changed by one test never reach another.
        ASSERT_TRUE(OpenRegistryFile(testenv::NewFolder(QStringLiteral("merits")) +
                                     QStringLiteral("registry.db")));
        ASSERT_EQ(PublishFilters(), ERROR_SUCCESS);
        // Skipping from SetUp still runs TearDown, which closes the registry.
        if (!IsFactoryInstalled("flacdec") || !IsFactoryInstalled("avdec_flac"))
            GTEST_SKIP() << "needs two FLAC decoders";
        file_ = testmedia::MakeFlac(testenv::NewFolder(), 0.5);
        ASSERT_FALSE(file_.isEmpty());
    }
    void TearDown() override { CloseRegistry(); }

    // Raises or lowers one factory's stored merit by rewriting its FilterData value.
    static void SetMerit(const char* factory, DWORD merit) {
        HKEY key = 0;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT,
                               FilterInstanceKey(FactoryClsid(QString::fromLatin1(factory))),
                               KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // The merit is the second of three 32-bit words written as raw bytes.
        const DWORD words[3] = {2, merit, 0};
        EXPECT_EQ(RegWriteValue(key, "FilterData", REG_BINARY,
                                QByteArray(reinterpret_cast<const char*>(words), sizeof words)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Renders the file's source pin and names the FLAC decoder chosen.
    QString Render(const std::shared_ptr<IUnknown>& site = nullptr) {
        auto graph = NewGraphWithRenderers(true, false);
        if (site) QueryInterface<IObjectWithSite>(graph)->SetSite(site);
        FilterPtr source;
        EXPECT_EQ(graph->AddSourceFilter(file_, QString(), &source), S_OK);
        const HRESULT hr = graph->Render(PinOf(source, QStringLiteral("Output")));
        // Returns "failed" when rendering fails, the decoder's name when one is in the graph, and
        // "none" otherwise.
        if (FAILED(hr)) return QStringLiteral("failed");
        for (const char* decoder : {"flacdec", "avdec_flac"}) {
            if (FilterOfFactory(graph, QString::fromLatin1(decoder)))
                return QString::fromLatin1(decoder);
        }
        return QStringLiteral("none");
    }

    QString file_;
};

TEST_F(GraphIntelligentConnect, RenderTakesTheDecoderOfHighestStoredMerit) {
    // With stored merits untouched, flacdec wins.
    EXPECT_EQ(Render(), QStringLiteral("flacdec"));
    // Lifting avdec_flac above MERIT_PREFERRED makes it the first choice.
    SetMerit("avdec_flac", MERIT_PREFERRED + 0x1000);
    EXPECT_EQ(Render(), QStringLiteral("avdec_flac"));
    SetMerit("avdec_flac", MERIT_DO_NOT_USE); // never tried, even as a fallback
    SetMerit("flacdec", MERIT_DO_NOT_USE);
    EXPECT_EQ(Render(), QStringLiteral("failed"));
}

class Refuser : public IAMGraphBuilderCallback {
public:
    explicit Refuser(QString factory, bool atCreation)
        : factory_(std::move(factory)), atCreation_(atCreation) {}
    // Records every offered factory. When atCreation_ is false, it refuses the named one at
    // selection, by factory name.
    HRESULT SelectedFilter(const FilterMoniker& filter) override {
        offered.append(filter.factoryName);
        return !atCreation_ && filter.factoryName == factory_ ? E_FAIL : S_OK;
    }
    // When atCreation_ is true, it refuses the named filter after it is made, by class id.
    HRESULT CreatedFilter(const FilterPtr& filter) override {
        CLSID clsid;
        filter->GetClassID(&clsid);
        return atCreation_ && clsid == FactoryClsid(factory_) ? E_FAIL : S_OK;
    }
    QStringList offered;

private:
    QString factory_;
    bool atCreation_;
};

TEST_F(GraphIntelligentConnect, RefusingCallbackMakesRenderSkipTheFilter) {
    for (bool atCreation : {false, true}) {
        auto refuser = std::make_shared<Refuser>(QStringLiteral("flacdec"), atCreation);
        // Either way of refusing makes the render fall back to avdec_flac.
        EXPECT_EQ(Render(refuser), QStringLiteral("avdec_flac")) << atCreation;
        // flacdec must still have been offered, so it was refused rather than never tried.
        EXPECT_TRUE(refuser->offered.contains(QStringLiteral("flacdec")));
    }
}

TEST_F(GraphIntelligentConnect, ConnectInsertsTheDecoderBetweenTwoPins) {
    auto graph = NewGraph();
    FilterPtr source;
    ASSERT_EQ(graph->AddSourceFilter(file_, QString(), &source), S_OK);
    const auto renderer = MakeTestRenderer(false);
    ASSERT_EQ(graph->AddFilter(renderer, QString()), S_OK);
    const PinPtr out = PinOf(source, QStringLiteral("Output"));
    const PinPtr in = PinOf(renderer, QStringLiteral("Input"));
    // A direct connection has no shared type, so it fails.
    EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    // Connect inserts a decoder between the two pins, and with default merits that is flacdec.
    ASSERT_EQ(graph->Connect(out, in), S_OK);
    EXPECT_TRUE(FilterOfFactory(graph, QStringLiteral("flacdec")));
    PinPtr peer;
    EXPECT_EQ(in->ConnectedTo(&peer), S_OK);
}

// --- The splitter: streams, chapters, tags ---

template <class I> std::shared_ptr<I> FirstWith(const std::shared_ptr<IGraphBuilder>& graph) {
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    for (const FilterPtr& filter : filters) {
        if (auto found = QueryInterface<I>(filter)) return found;
    }
    return nullptr;
}

// Plays the file to its prerolled pause, so the splitter has read what it announces.
std::shared_ptr<IGraphBuilder> Prerolled(const QString& file, HRESULT expected = S_OK) {
    auto graph = NewGraphWithRenderers();
    // expected lets a caller accept a partial success code.
    EXPECT_EQ(graph->RenderFile(file, QString()), expected);
    EXPECT_TRUE(SUCCEEDED(QueryInterface<IMediaControl>(graph)->Pause()));
    // Waits for the paused state, since Pause alone may return before it is reached.
    EXPECT_TRUE(WaitForState(graph, State_Paused));
    return graph;
}

TEST(GraphSplitter, TwoAudioStreamsShareOnePinAndSwitch) {
    const QString file = testmedia::MakeMkvTwoAudio(testenv::NewFolder(), 1.0);
    ASSERT_FALSE(file.isEmpty());
    auto graph = Prerolled(file);
    auto select = FirstWith<IAMStreamSelect>(graph);
    ASSERT_TRUE(select);
    DWORD count = 0;
    ASSERT_EQ(select->Count(&count), S_OK);
    // The two audio streams are both reported through one IAMStreamSelect.
    ASSERT_EQ(count, 2u);

    struct Expected {
        QString name;
        LCID lcid;
    };
    // Each stream's expected name with its language id.
    const Expected expected[2] = {{QStringLiteral("English"), 0x0409},
                                  {QStringLiteral("German"), 0x0407}};
    // Checks both streams for audio type, group 1, name and language id. Only the stream given as
    // enabled may have non-zero flags.
    auto check = [&](long enabled) {
        for (long i = 0; i < 2; ++i) {
            AM_MEDIA_TYPE type;
            DWORD flags = 0;
            LCID lcid = 0;
            DWORD group = 0;
            QString name;
            ASSERT_EQ(select->Info(i, &type, &flags, &lcid, &group, &name), S_OK);
            EXPECT_EQ(type.majortype, MEDIATYPE_Audio);
            EXPECT_EQ(group, 1u);
            EXPECT_EQ(name, expected[i].name);
            EXPECT_EQ(lcid, expected[i].lcid);
            EXPECT_EQ(flags != 0, i == enabled) << i;
        }
    };
    check(0);
    // The first index past the end gives S_FALSE, and null outputs are accepted.
    EXPECT_EQ(select->Info(2, nullptr, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    ASSERT_EQ(select->Enable(1, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    check(1);
    // Index 5 is out of range, so Enable refuses it with E_INVALIDARG.
    EXPECT_EQ(select->Enable(5, AMSTREAMSELECTENABLE_ENABLE), E_INVALIDARG);

    // One audio pin only, and it plays to the end after the switch.
    auto control = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    long code = 0;
    EXPECT_EQ(QueryInterface<IMediaEventEx>(graph)->WaitForCompletion(20000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
}

TEST(GraphSplitter, ChaptersComeFromTheTableOfContents) {
    const QString file = testmedia::MakeMkvVideoAudio(testenv::NewFolder(), 3.0, true);
    ASSERT_FALSE(file.isEmpty());
    auto graph = Prerolled(file);
    auto chapters = FirstWith<IAMExtendedSeeking>(graph);
    ASSERT_TRUE(chapters);
    long count = 0;
    // The chapters may appear only after preroll, so the count is polled until it is non-zero.
    ASSERT_TRUE(WaitUntil([&] { return chapters->get_MarkerCount(&count) == S_OK && count > 0; }));
    ASSERT_EQ(count, 3);
    // Markers are numbered from 1, and marker n starts at n - 1 seconds: 1, 2 and 3 at 0, 1 and 2
    // seconds.
    for (long marker = 1; marker <= 3; ++marker) {
        double seconds = -1;
        QString name;
        EXPECT_EQ(chapters->GetMarkerTime(marker, &seconds), S_OK);
        EXPECT_DOUBLE_EQ(seconds, double(marker - 1));
        EXPECT_EQ(chapters->GetMarkerName(marker, &name), S_OK);
        EXPECT_EQ(name, QStringLiteral("Chapter %1").arg(marker));
    }
    double seconds = 0;
    // A fourth marker is out of range.
    EXPECT_EQ(chapters->GetMarkerTime(4, &seconds), E_INVALIDARG);
    long current = 0;
    EXPECT_EQ(chapters->get_CurrentMarker(&current), S_OK);
    // Paused at the start, the current marker is the first one.
    EXPECT_EQ(current, 1);
    QueryInterface<IMediaControl>(graph)->Stop();
}

TEST(GraphSplitter, MediaContentGivesTheTags) {
    const QString file = testmedia::MakeOggVorbis(testenv::NewFolder(), 0.5);
    auto graph = Prerolled(file);
    auto content = FirstWith<IAMMediaContent>(graph);
    ASSERT_TRUE(content);
    QString title;
    QString author;
    // The title is polled until it is non-empty, because the tags may arrive after preroll. The
    // author is read once the title is there.
    EXPECT_TRUE(WaitUntil([&] { return content->get_Title(&title) == S_OK && !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Test Tone"));
    EXPECT_EQ(content->get_AuthorName(&author), S_OK);
    EXPECT_EQ(author, QStringLiteral("Qovra Tests"));
    QueryInterface<IMediaControl>(graph)->Stop();
}

} // namespace
