// The graph information window on a real graph built by the layer, shown offscreen.

#include "graph/graphtreeunit.h"

#include "graph/directshowcode.h"
#include "platform/graph/audiorenderer.h"
#include "platform/graph/filtergraph.h"

#include "graphfakes.h"
#include "testenv.h"
#include "testmedia.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::graph;

namespace {

// The texts of item's children.
QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts.append(item->child(i)->text(0));
    return texts;
}

// Returns the first direct child whose column 0 text equals text, or null; deeper levels are not
// searched.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text) return item->child(i);
    }
    return nullptr;
}

// Same search over the top-level items, which the tests expect to hold one node per filter in the
// graph.
QTreeWidgetItem* TopNamed(QTreeWidget* tree, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
    }
    return nullptr;
}

// SetUp needs GStreamer for the real graph and registers the audio renderer classes that Render
// may pick. TearDown clears the properties hook, so a lambda that captured one test's locals is
// not called later.
class GraphTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGStreamer());
        RegisterAudioRendererClasses();
    }
    void TearDown() override { GraphTreeFilterProperties = nullptr; }
};

// A WAV file rendered by the layer: its source, the filters it chose and a renderer.
struct WavGraph {
    GraphBuilderPtr graph;
    FilterPtr source;
    FilterPtr next; // the filter behind the source
    PinPtr sourceOut, nextIn;
    QString file;

    // Every step is checked with EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor. A failed step leaves later members null, and the test then fails at its own
    // checks.
    WavGraph() {
        file = testmedia::MakeWav(testenv::NewFolder(), 0.2);
        EXPECT_FALSE(file.isEmpty());
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
        EXPECT_TRUE(SUCCEEDED(graph->AddSourceFilter(file, QString(), &source)));
        EXPECT_TRUE(FindOutputPin(source, sourceOut));
        EXPECT_TRUE(SUCCEEDED(graph->Render(sourceOut)));
        // After Render, the source's output pin has to be connected; its peer is the input pin of
        // the filter behind it.
        EXPECT_EQ(sourceOut->ConnectedTo(&nextIn), S_OK);
        PIN_INFO info;
        // next stays null if the peer pin's info cannot be read.
        if (nextIn && SUCCEEDED(nextIn->QueryPinInfo(&info))) next = info.pFilter;
        EXPECT_TRUE(next);
    }
    // Counted through EnumFilters, so the tree's top-level count can be compared with every filter
    // Render added.
    int FilterCount() const {
        QList<FilterPtr> filters;
        graph->EnumFilters(&filters);
        return static_cast<int>(filters.size());
    }
};

// A source node's five children are expected in a fixed order: class id, library, file, then the
// Input Pins and Output Pins groups, which makes child(4) the output group. A connected pin lists
// its peer first and the connection's media type second.
TEST_F(GraphTree, ShowsFiltersClassIdsPinsConnectionsAndMediaTypes) {
    WavGraph g;
    TGraphTreeForm form;
    form.BuildTree(g.graph);
    ASSERT_EQ(form.GraphTree->topLevelItemCount(), g.FilterCount());
    ASSERT_GE(g.FilterCount(), 2);

    QTreeWidgetItem* source = TopNamed(form.GraphTree, GetFilterName(g.source));
    ASSERT_TRUE(source);
    EXPECT_EQ(form.NodeFilter(source), g.source);
    CLSID sourceClass;
    ASSERT_EQ(g.source->GetClassID(&sourceClass), S_OK);
    const QStringList details = ChildTexts(source);
    ASSERT_EQ(details.size(), 5);
    EXPECT_EQ(details[0], QStringLiteral("Class ID : ") + GuidToText(sourceClass));
    EXPECT_TRUE(details[1].startsWith(QStringLiteral("Library : ")));
    EXPECT_EQ(details[2], QStringLiteral("File : ") + g.file);
    EXPECT_EQ(details[3], QStringLiteral("Input Pins"));
    EXPECT_EQ(details[4], QStringLiteral("Output Pins"));

    QTreeWidgetItem* outPin = ChildNamed(source->child(4), GetPinDescription(g.sourceOut, true));
    ASSERT_TRUE(outPin);
    const QStringList connection = ChildTexts(outPin);
    ASSERT_EQ(connection.size(), 2);
    EXPECT_EQ(connection[0],
              QStringLiteral("Connected to : Pin \"") + GetPinDescription(g.nextIn, true) +
                  QStringLiteral("\" on Filter \"") + GetFilterName(g.next) + QStringLiteral("\""));
    EXPECT_TRUE(connection[1].startsWith(QStringLiteral("Major Type: ")))
        << connection[1].toStdString();
    AM_MEDIA_TYPE type;
    ASSERT_EQ(g.sourceOut->ConnectionMediaType(&type), S_OK);
    // The type line has to equal MediaTypeDescription of the actual connection type, not just
    // start with the prefix.
    EXPECT_EQ(connection[1], MediaTypeDescription(type));

    // The filter behind lists the source's pin as its peer on its input side.
    QTreeWidgetItem* next = TopNamed(form.GraphTree, GetFilterName(g.next));
    ASSERT_TRUE(next);
    QTreeWidgetItem* inPin = ChildNamed(ChildNamed(next, QStringLiteral("Input Pins")),
                                        GetPinDescription(g.nextIn, true));
    ASSERT_TRUE(inPin);
    EXPECT_TRUE(ChildTexts(inPin).value(0).endsWith(
        QStringLiteral("on Filter \"") + GetFilterName(g.source) + QStringLiteral("\"")));
}

// The fake pin lists a media type but has no connection. Its node shows the pin name with no
// children, so listed types are not shown for an unconnected pin.
TEST_F(GraphTree, AnUnconnectedPinHasNoConnectionOrTypeLine) {
    auto graph = std::make_shared<fakes::Graph>();
    auto filter = std::make_shared<fakes::Filter>(QStringLiteral("Lonely"));
    filter->AddPin(QStringLiteral("Out"), PINDIR_OUTPUT,
                   {fakes::MediaType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)});
    graph->AddFilter(filter, {});
    TGraphTreeForm form;
    form.BuildTree(graph);
    QTreeWidgetItem* outputs =
        ChildNamed(form.GraphTree->topLevelItem(0), QStringLiteral("Output Pins"));
    ASSERT_TRUE(outputs);
    ASSERT_EQ(outputs->childCount(), 1);
    EXPECT_EQ(outputs->child(0)->text(0), QStringLiteral("Out"));
    EXPECT_EQ(outputs->child(0)->childCount(), 0);
}

// A null filter name is shown as "Untitled". child(1) is the library line, and the fake filter's
// GUID_NULL class id gives "Unknown" there.
TEST_F(GraphTree, AFilterWithoutANameIsUntitled) {
    auto graph = std::make_shared<fakes::Graph>();
    auto nameless = std::make_shared<fakes::Filter>(QString());
    nameless->AddPin(QStringLiteral("In"), PINDIR_INPUT);
    graph->AddFilter(nameless, {});
    TGraphTreeForm form;
    form.BuildTree(graph);
    ASSERT_EQ(form.GraphTree->topLevelItemCount(), 1);
    QTreeWidgetItem* node = form.GraphTree->topLevelItem(0);
    EXPECT_EQ(node->text(0), QStringLiteral("Untitled"));
    EXPECT_EQ(ChildTexts(ChildNamed(node, QStringLiteral("Input Pins"))),
              QStringList{QStringLiteral("In")});
    // An unknown class has no library.
    EXPECT_EQ(node->child(1)->text(0), QStringLiteral("Library : Unknown"));
}

// The expected texts show the layout: major and sub type names, then the format name with details
// taken from the format block. A sub type without a name appears as "UnKnown" with its braced
// GUID. A format type with no block gives its name alone.
TEST_F(GraphTree, MediaTypeLineNamesTypesAndFormat) {
    VIDEOINFOHEADER video;
    video.bmiHeader.biWidth = 320;
    video.bmiHeader.biHeight = 240;
    video.bmiHeader.biBitCount = 16;
    video.bmiHeader.biCompression = MakeFourCC('Y', 'U', 'Y', '2');
    AM_MEDIA_TYPE yuy2 = fakes::MediaType(MEDIATYPE_Video, MEDIASUBTYPE_YUY2);
    yuy2.formattype = FORMAT_VideoInfo;
    // Stores the header's raw bytes as the format block, sized to the whole structure.
    yuy2.format = QByteArray(reinterpret_cast<const char*>(&video), sizeof video);

    WAVEFORMATEX wave;
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = 2;
    wave.nSamplesPerSec = 44100;
    wave.wBitsPerSample = 16;
    AM_MEDIA_TYPE pcm = fakes::MediaType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    pcm.formattype = FORMAT_WaveFormatEx;
    pcm.format = QByteArray(reinterpret_cast<const char*>(&wave), sizeof wave);

    const GUID odd{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    AM_MEDIA_TYPE unknown = fakes::MediaType(MEDIATYPE_Video, odd);
    unknown.formattype = FORMAT_VideoInfo; // block missing: the format's name only

    struct Case {
        AM_MEDIA_TYPE type;
        QString text;
    };
    const QList<Case> cases = {
        {yuy2, "Major Type: Video - Sub Type: YUY2 Format: VideoInfo YUY2 320X240, 16 bits"},
        {pcm, "Major Type: Audio - Sub Type: PCM Format: WaveFormatEx: tag 1, 2 channels, "
              "44100 Hz, 16 bits"},
        {unknown, "Major Type: Video - Sub Type: UnKnown {12345678-9ABC-DEF0-0102-030405060708} "
                  "Format: VideoInfo"},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaTypeDescription(c.type), c.text);
}

// The actions work on the current item. Copy puts its text on the clipboard, Properties calls the
// GraphTreeFilterProperties hook only for filter nodes, and Expand opens the node together with
// its groups.
TEST_F(GraphTree, PopupMenuCopiesExpandsAndOpensPropertiesOfFilterNodesOnly) {
    WavGraph g;
    TGraphTreeForm form;
    form.BuildTree(g.graph);
    QList<FilterPtr> opened;
    // Replaces the hook so that opening properties is recorded instead of shown; TearDown resets
    // it.
    GraphTreeFilterProperties = [&opened](const FilterPtr& filter) { opened.append(filter); };

    QTreeWidgetItem* source = TopNamed(form.GraphTree, GetFilterName(g.source));
    ASSERT_TRUE(source);
    form.GraphTree->setCurrentItem(source->child(0));
    form.CopyItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), source->child(0)->text(0));
    EXPECT_TRUE(source->child(0)->text(0).startsWith(QStringLiteral("Class ID : {")));
    form.PropertiesItem->trigger(); // a detail node: nothing
    EXPECT_TRUE(opened.isEmpty());

    form.GraphTree->setCurrentItem(source);
    form.PropertiesItem->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], g.source);

    form.ExpandItem->trigger();
    EXPECT_TRUE(source->isExpanded());
    // child(4) is the Output Pins group, so expanding reaches nested items as well.
    EXPECT_TRUE(source->child(4)->isExpanded());
}

// ShowFilterGraphTree is modal and returns only when the form closes, so the checks run from a
// zero-delay timer inside its event loop. Escape closes the form, after which the global form
// pointer is expected to be null.
TEST_F(GraphTree, ShownModallyForTheCurrentGraphAndClosedByEscape) {
    WavGraph g;
    CurrentGraph = g.graph;
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        ASSERT_TRUE(GraphTreeForm);
        EXPECT_TRUE(GraphTreeForm->isVisible());
        EXPECT_EQ(GraphTreeForm->windowTitle(), QStringLiteral("Graph Information"));
        EXPECT_GE(GraphTreeForm->GraphTree->topLevelItemCount(), 2);
        checked = true;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(GraphTreeForm, &escape);
    });
    ShowFilterGraphTree();
    // Drops the shared current graph so later tests do not find it set.
    CurrentGraph.reset();
    EXPECT_TRUE(checked);
    EXPECT_EQ(GraphTreeForm, nullptr);
}

} // namespace
