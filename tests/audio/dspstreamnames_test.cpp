// The names of a medium's audio streams: the ISO 639-2 table, ".mss" files beside the medium, a
// splitter's stream list, and the names the DSP filter shows for its inputs in a real graph.

#include "audio/QvDSPStreamNames.h"
#include "platform/graph/audiorenderer.h"
#include "platform/graph/filtergraph.h"

#include "testenv.h"
#include "testmedia.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gst/gst.h>

#include <gtest/gtest.h>

using namespace platform::graph;

namespace {

// The tests cover the stream-naming helpers: the ISO 639-2 table and its lookups from codes and
// locales, the ".mss" files beside a medium that name its audio streams and choose a default, the
// INI readers behind them, and the names taken from a splitter's IAMStreamSelect list. The last
// test checks them together in a real graph, where the DSP filter's inputs show the names.
// WriteFile writes each fixture into a fresh folder from testenv::NewFolder, and FakeStreams plays
// a splitter's stream list.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Every code has three lowercase letters, no code repeats, and each locale is below 0x400, within
// the primary-language bits of an LCID; the table has 474 rows.
TEST(DspStreamNames, LanguageTableHasOneRowPerThreeLetterCode) {
    QSet<QByteArray> codes;
    for (const TISO5392LANG& row : ISO5392Languages) {
        const QByteArray code(row.Code);
        EXPECT_EQ(code.size(), 3) << row.Code;
        EXPECT_EQ(code, code.toLower()) << row.Code;
        EXPECT_FALSE(codes.contains(code)) << row.Code;
        codes.insert(code);
        EXPECT_LT(row.Locale, 0x400u) << row.Code;
    }
    EXPECT_EQ(codes.size(), 474);
}

struct CodeCase {
    const char* code;
    std::uint32_t locale;
    const char* name;
};

// The lookup ignores case; codes in the table without a locale give 0, and codes that are absent
// or not three letters long give "Unknown (code)", while the terminology code deu gives "Unknown
// deu" without parentheses.
TEST(DspStreamNames, LanguageCodesGiveNamesAndLocales) {
    const CodeCase cases[] = {
        {"spa", 0x0A, "Castilian; Spanish"},
        {"SPA", 0x0A, "Castilian; Spanish"},
        {"ger", 0x07, "German"},
        {"deu", 0, "Unknown deu"}, // terminology code: the language is under ger
        {"dum", 0, "Dutch, Middle (ca. 1050-1350)"},
        {"scc", 0x1A, "Serbian"},
        {"abk", 0, "Abkhazian"},
        {"zun", 0, "Zuni"},
        {"xyz", 0, "Unknown (xyz)"},
        {"en", 0, "Unknown (en)"},
        {"engl", 0, "Unknown (engl)"},
        {"", 0, "Unknown ()"},
    };
    for (const CodeCase& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(LocaleFromLanguageCode(code), c.locale) << c.code;
        EXPECT_EQ(LanguageNameFromCode(code), QString::fromUtf8(c.name)) << c.code;
    }
}

// 0x0409 gives the same name as 0x09, and 0 and 0x3FF give an empty name.
TEST(DspStreamNames, LocalesGiveTheirLanguageName) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x09, "English"}, {0x0409, "English"}, {0x07, "German"}, {0x0C, "French"},
        {0x0A, "Spanish"}, {0x08, "Greek"},     {0x00, ""},       {0x3FF, ""},
    };
    for (const auto& [locale, name] : cases)
        EXPECT_EQ(LocaleLanguageName(locale), QString::fromLatin1(name)) << locale;
}

struct MssCase {
    const char* label;
    const char* media;   // the medium's file name
    const char* mssName; // the file written beside it (none when null)
    const char* text;
    std::uint32_t threadLanguage;
    bool found;
    // The names and locales CollectMssNames must give, in order.
    QList<TStreamNameEntry> names;
    // The zero-based index of the default stream, or -1 for none.
    int defaultStream;
};

// Audio_def counts from 1, so 2 selects index 1. With Audio_def=0 the thread's language 0x09
// decides and index 1 (0X09) is chosen over index 0 (0x0409). Hexadecimal values become locales
// named by LocaleLanguageName, other values stay as text, and the list ends at the first missing
// or empty entry.
TEST(DspStreamNames, MssFilesNameTheStreamsAndChooseTheDefault) {
    const MssCase cases[] = {
        {"default by number",
         "film.avi",
         "film.mss",
         "[MSS]\nAudio_def=2\nAudio_1=English\nAudio_2=0x07\n",
         0x09,
         true,
         {{0, "English"}, {0x07, "German"}},
         1},
        {"default by the thread's language",
         "film.avi",
         "film.mss",
         "[MSS]\r\nAudio_def=0\r\nAudio_1=0x0409\r\nAudio_2=0X09\r\n",
         0x09,
         true,
         {{0x0409, "English"}, {0x09, "English"}},
         1},
        {"no language matches",
         "film.avi",
         "film.mss",
         "[MSS]\nAudio_def=0\nAudio_1=0x07\n",
         0x09,
         true,
         {{0x07, "German"}},
         -1},
        {"the list ends at the first gap",
         "film.avi",
         "film.mss",
         "[MSS]\nAudio_1=Director\nAudio_3=Third\n",
         0x09,
         true,
         {{0, "Director"}},
         -1},
        {"the list ends at an empty value",
         "film.avi",
         "film.mss",
         "[MSS]\nAudio_def=-1\nAudio_1=One\nAudio_2=\nAudio_3=Three\n",
         0x09,
         true,
         {{0, "One"}},
         -1},
        {"names in any case, quoted and other sections",
         "film.avi",
         "film.mss",
         "[Other]\nAudio_1=Wrong\n[mss]\naudio_1 = \"Commentary\"\n; note\nAUDIO_2=0x\n",
         0x09,
         true,
         {{0, "Commentary"}, {0, "0x"}},
         -1},
        {"no hexadecimal number keeps the text",
         "film.avi",
         "film.mss",
         "[MSS]\nAudio_1=0xZZ\n",
         0x09,
         true,
         {{0, "0xZZ"}},
         -1},
        {"a medium without extension",
         "film",
         "film.mss",
         "[MSS]\nAudio_1=Only\n",
         0x09,
         true,
         {{0, "Only"}},
         -1},
        {"only the last extension is replaced",
         "my.film.mkv",
         "my.film.mss",
         "[MSS]\nAudio_1=Dots\n",
         0x09,
         true,
         {{0, "Dots"}},
         -1},
        {"an empty file", "film.avi", "film.mss", "", 0x09, true, {}, -1},
        {"no file", "film.avi", nullptr, "", 0x09, false, {}, -1},
        {"a file under another name",
         "film.avi",
         "film.avi.mss",
         "[MSS]\nAudio_1=No\n",
         0x09,
         false,
         {},
         -1},
    };
    // Each case gets a fresh folder and a medium file; defaultStream starts at -1, so a case
    // expecting -1 passes whether the call writes -1 or leaves it.
    for (const MssCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = testenv::NewFolder();
        const QString media = QDir(folder).filePath(QString::fromLatin1(c.media));
        WriteFile(media, "media");
        if (c.mssName) WriteFile(QDir(folder).filePath(QString::fromLatin1(c.mssName)), c.text);
        QList<TStreamNameEntry> names;
        int defaultStream = -1;
        EXPECT_EQ(CollectMssNames(media, c.threadLanguage, &names, &defaultStream), c.found);
        ASSERT_EQ(names.size(), c.names.size());
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].Locale, c.names[i].Locale) << i;
            EXPECT_EQ(names[i].Name, c.names[i].Name) << i;
        }
        EXPECT_EQ(defaultStream, c.defaultStream);
    }
}

TEST(DspStreamNames, IniValuesAreCutAndNumbersRead) {
    const QString file = QDir(testenv::NewFolder()).filePath(QStringLiteral("values.ini"));
    // The long value has 400 characters, more than the 259 that reading keeps.
    WriteFile(file, "[S]\nlong=" + QByteArray(400, 'a') + "\nn=42abc\nneg=-3\nword=abc\n");
    const QString section = QStringLiteral("S");
    EXPECT_EQ(ReadIniString(section, QStringLiteral("long"), {}, file).size(), 259);
    EXPECT_EQ(ReadIniString(section, QStringLiteral("none"), QStringLiteral("d"), file),
              QStringLiteral("d"));
    // An integer is read up to its first non-digit, so "42abc" gives 42 and "abc" gives 0; a
    // missing key or a missing file gives the default.
    EXPECT_EQ(ReadIniInteger(section, QStringLiteral("n"), -1, file), 42);
    EXPECT_EQ(ReadIniInteger(section, QStringLiteral("neg"), -1, file), -3);
    EXPECT_EQ(ReadIniInteger(section, QStringLiteral("word"), -1, file), 0);
    EXPECT_EQ(ReadIniInteger(section, QStringLiteral("none"), -1, file), -1);
    EXPECT_EQ(ReadIniInteger(section, QStringLiteral("n"), -1, file + QStringLiteral("x")), -1);
}

// A splitter's stream list, as the graph layer's splitters give it.
class FakeStreams : public IAMStreamSelect {
public:
    struct Stream {
        DWORD group;
        LCID locale;
        QString name;
    };
    explicit FakeStreams(QList<Stream> streams) : streams_(std::move(streams)) {}
    // Reports how many streams the list holds.
    HRESULT Count(DWORD* streams) override {
        *streams = DWORD(streams_.size());
        return S_OK;
    }
    // Writes only the locale, group and name, so callers must pass those three; an index out of
    // range gives S_FALSE.
    HRESULT Info(long index, AM_MEDIA_TYPE*, DWORD*, LCID* lcid, DWORD* group,
                 QString* name) override {
        if (index < 0 || index >= streams_.size()) return S_FALSE;
        *lcid = streams_[index].locale;
        *group = streams_[index].group;
        *name = streams_[index].name;
        return S_OK;
    }
    HRESULT Enable(long, DWORD) override { return E_NOTIMPL; }

private:
    QList<Stream> streams_;
};

// Only the group 1 entries become names, in order: locale 0x0407 gives German, "Ton: Deutsch"
// keeps the text after the colon, an empty name becomes "Unknown Language", and 0x3FF, which has
// no language name, keeps its own name.
TEST(DspStreamNames, SplitterStreamsNameTheAudioStreams) {
    FakeStreams streams({
        {0, 0, QStringLiteral("Video")},
        {1, 0x0407, QStringLiteral("Audio 1")},
        {1, 0, QStringLiteral("Ton: Deutsch")},
        {2, 0x09, QStringLiteral("Subtitles")},
        {1, 0, QStringLiteral("Commentary")},
        {1, 0, QString()},
        {1, 0x3FF, QStringLiteral("Own name")},
    });
    QList<TStreamNameEntry> names;
    CollectStreamSelectNames(streams, &names);
    const QList<TStreamNameEntry> expected = {
        {0x0407, QStringLiteral("German")},  {0, QStringLiteral("Deutsch")},
        {0, QStringLiteral("Commentary")},   {0, QStringLiteral("Unknown Language")},
        {0x3FF, QStringLiteral("Own name")},
    };
    ASSERT_EQ(names.size(), expected.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].Locale, expected[i].Locale) << i;
        EXPECT_EQ(names[i].Name, expected[i].Name) << i;
    }
}

// Returns the first pin, in EnumPins order, that has the wanted direction and no peer; nullptr
// when there is none.
PinPtr FreePin(const std::shared_ptr<IBaseFilter>& filter, PIN_DIRECTION wanted) {
    QList<PinPtr> pins;
    filter->EnumPins(&pins);
    for (const PinPtr& pin : pins) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        PinPtr peer;
        pin->QueryDirection(&direction);
        if (direction == wanted && pin->ConnectedTo(&peer) == VFW_E_NOT_CONNECTED) return pin;
    }
    return nullptr;
}

// A two-track file with a ".mss" file beside it, in a real graph: the filter's inputs carry the
// file's names, its spare input the fall-back name, and the stream the file chooses is selected
// when the next input connects.
TEST(DspStreamNamesGraph, MssFileNamesTheInputsAndSelectsItsDefault) {
    const QString folder = testenv::NewFolder();
    const QString file = testmedia::MakeMkvTwoAudio(folder, 1.0);
    ASSERT_FALSE(file.isEmpty());
    // The file beside the medium names the first stream Original and the second by locale 0x07,
    // and makes the second the default.
    WriteFile(folder + QStringLiteral("/dual.mss"),
              "[MSS]\nAudio_def=2\nAudio_1=Original\nAudio_2=0x07\n");
    RegisterQvDSPFilter();
    RegisterAudioRendererClasses();
    std::shared_ptr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    std::shared_ptr<IBaseFilter> dsp;
    ASSERT_EQ(CoCreateInstance(CLSID_QvDSPFilter, &dsp), S_OK);
    // Switching keeps a spare input, which gets the fall-back name.
    QueryInterface<IQvDSPFilterControl>(dsp)->SetStreamSwitching(1);
    ASSERT_EQ(graph->AddFilter(dsp, TQvDSPFilter::FriendlyName()), S_OK);

    FilterPtr source;
    ASSERT_EQ(graph->AddSourceFilter(file, QString(), &source), S_OK);
    const std::shared_ptr<IBaseFilter> demuxer = std::make_shared<ElementFilter>(
        gst_element_factory_make("matroskademux", nullptr), FactoryClsid("matroskademux"),
        QStringLiteral("Matroska Demuxer"));
    ASSERT_EQ(graph->AddFilter(demuxer, QString()), S_OK);
    ASSERT_EQ(graph->ConnectDirect(FreePin(source, PINDIR_OUTPUT), FreePin(demuxer, PINDIR_INPUT),
                                   nullptr),
              S_OK);
    // First track, then the output (the names are collected), then the second track.
    ASSERT_TRUE(
        SUCCEEDED(graph->Connect(FreePin(demuxer, PINDIR_OUTPUT), FreePin(dsp, PINDIR_INPUT))));
    ASSERT_TRUE(SUCCEEDED(graph->Render(FreePin(dsp, PINDIR_OUTPUT))));
    ASSERT_TRUE(
        SUCCEEDED(graph->Connect(FreePin(demuxer, PINDIR_OUTPUT), FreePin(dsp, PINDIR_INPUT))));

    auto select = QueryInterface<IAMStreamSelect>(dsp);
    ASSERT_TRUE(select);
    DWORD count = 0;
    select->Count(&count);
    ASSERT_EQ(count, 2u);
    // Input 1 is selected as the file asks, and the spare input, index 2, has the fall-back name
    // and no locale.
    const struct {
        long index;
        const char* name;
        LCID locale;
        DWORD flags;
    } expected[] = {
        {0, "Original", 0, 0},
        {1, "German", 0x07, AMSTREAMSELECTINFO_ENABLED | AMSTREAMSELECTINFO_EXCLUSIVE},
        {2, "Audio Track 3", 0, 0},
    };
    for (const auto& e : expected) {
        QString name;
        // These start values must all be overwritten by Info.
        LCID locale = 99;
        DWORD flags = 99;
        ASSERT_EQ(select->Info(e.index, nullptr, &flags, &locale, nullptr, &name), S_OK);
        EXPECT_EQ(name, QString::fromLatin1(e.name)) << e.index;
        EXPECT_EQ(locale, e.locale) << e.index;
        EXPECT_EQ(flags, e.flags) << e.index;
    }
}

} // namespace
