// The main window in its service roles, on a real window (offscreen): the PCM callback running the
// amplifier, the equalizer and a real plug-in library over real buffers, the graph-builder callback
// keeping black-listed filters out of a real graph, the DSP filter hook-up, the resampler, and the
// graph classes registered at start-up.

#include "audio/QvDSPFilter.h"
#include "mainwindow/mainunit.h"
#include "platform/graph/filtergraph.h"
#include "platform/graph/filterregistry.h"
#include "utilities/syshelpers.h"

#include "testenv.h"
#include "testmedia.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

using namespace platform::graph;

namespace {

const QString kBuiltPlugins = QStringLiteral(QOVRA_TEST_DSP_PLUGINS);

// The frames the equalizer delays its output by at FFT size 2048 (N / 8).
constexpr int kEqualizerDelay = 256;

class MainFormDsp : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = testenv::NewFolder(QStringLiteral("log")) + QStringLiteral("calls.log");
        qputenv("QVTEST_DSP_LOG", QFile::encodeName(logPath_));
        window_ = std::make_unique<TMainForm>();
        // No plug-ins unless a test installs some.
        window_->DSPPluginList->SetDirectory(testenv::NewFolder(QStringLiteral("Plugins")));
        FilterBlackList.clear();
    }
    void TearDown() override {
        window_.reset();
        FilterBlackList.clear();
        qunsetenv("QVTEST_DSP_LOG");
    }

    // Points the window's plug-in list at a folder holding the gain plug-in only.
    void InstallGainPlugin() {
        const QString folder = testenv::NewFolder(QStringLiteral("Plugins"));
        ASSERT_TRUE(QFile::copy(kBuiltPlugins + QStringLiteral("dsp_gain.so"),
                                folder + QStringLiteral("dsp_gain.so")));
        window_->DSPPluginList->SetDirectory(folder);
        ASSERT_EQ(window_->DSPPluginList->Count(), 1);
    }

    // The lines "<event> <index> <a> <b>" the plug-in logged, without its name.
    QList<QByteArray> PluginLog() const {
        QList<QByteArray> lines;
        for (const QByteArray& line : testenv::ReadFile(logPath_).split('\n'))
            if (line.startsWith("gain ")) lines.append(line.mid(5));
        return lines;
    }

    std::unique_ptr<TMainForm> window_;
    QString logPath_;
};

TDSPStreamFormatRecord Format(DWORD bits, DWORD channels, bool isFloat) {
    TDSPStreamFormatRecord format;
    format.SampleRate = 44100;
    format.Channels = channels;
    format.BitsPerSample = bits;
    format.Float = isFloat ? DSPTrue : DSPFalse;
    return format;
}

// --- The PCM chain ---

struct ChainCase {
    const char* name;
    bool isFloat;      // 32-bit float samples, else 16-bit integers
    bool amplifier;    // amplifier on
    std::int32_t gain; // its gain in ten-thousandths
    bool equalizer;    // equalizer on, flat at unity
};

class MainFormPCMChain : public MainFormDsp, public ::testing::WithParamInterface<ChainCase> {};

// Sample k of a buffer of 16-bit integers or floats, and the reverse.
double SampleAt(const std::vector<BYTE>& buffer, std::size_t k, bool isFloat) {
    if (isFloat) {
        float f;
        std::memcpy(&f, &buffer[k * 4], 4);
        return f;
    }
    std::int16_t s;
    std::memcpy(&s, &buffer[k * 2], 2);
    return s;
}

void PutSample(std::vector<BYTE>& buffer, std::size_t k, bool isFloat, double value) {
    if (isFloat) {
        const float f = float(value);
        std::memcpy(&buffer[k * 4], &f, 4);
    } else {
        const std::int16_t s = std::int16_t(value);
        std::memcpy(&buffer[k * 2], &s, 2);
    }
}

// A stereo sine through the window's callback. The amplifier scales each sample (integers
// truncated toward zero and saturated); the equalizer then works on what the amplifier left, and
// flat at unity it gives that back N / 8 frames late (within the leakage of its short kernel). The
// buffer keeps its length and nothing beyond its capacity is written.
TEST_P(MainFormPCMChain, AmplifiesThenEqualizesInPlace) {
    const ChainCase& c = GetParam();
    window_->Amplify->SetEnabled(c.amplifier);
    window_->Amplify->SetGain(0, c.gain);
    window_->Equalizer->SetEnabled(c.equalizer);

    constexpr int kFrames = 2048;
    constexpr int kChannels = 2;
    const int width = c.isFloat ? 4 : 2;
    const LONG length = kFrames * kChannels * width;
    const LONG capacity = length + 64;
    const double amplitude = c.isFloat ? 0.7 : 24000;
    std::vector<BYTE> buffer(std::size_t(capacity) + 64, 0xA5); // guard bytes beyond capacity
    std::vector<double> input(kFrames * kChannels);
    for (std::size_t k = 0; k < input.size(); ++k) {
        const double phase =
            2 * std::numbers::pi * 1000.0 * double(k / kChannels) / 44100.0 + double(k % kChannels);
        input[k] =
            c.isFloat ? amplitude * std::sin(phase) : std::trunc(amplitude * std::sin(phase));
        PutSample(buffer, k, c.isFloat, input[k]);
    }

    // What the amplifier makes of each sample, and what an equalizer of its own makes of that.
    std::vector<double> amplified(input);
    if (c.amplifier) {
        for (double& s : amplified) {
            s = c.isFloat ? double(float(s) * float(double(c.gain) / 10000.0))
                          : std::clamp(std::trunc(s * c.gain / 10000.0), -32768.0, 32767.0);
        }
    }
    std::vector<BYTE> reference(static_cast<std::size_t>(length));
    for (std::size_t k = 0; k < amplified.size(); ++k)
        PutSample(reference, k, c.isFloat, amplified[k]);
    if (c.equalizer) {
        TQvEqualizer equalizer;
        equalizer.SetFFTSize(TQvFFTSize::fts2048);
        equalizer.SetEnabled(true);
        equalizer.Process(reference.data(), length, c.isFloat ? 32 : 16, kChannels, c.isFloat);
    }

    const TDSPStreamFormatRecord format = Format(c.isFloat ? 32 : 16, kChannels, c.isFloat);
    LONG newLength = -1;
    EXPECT_EQ(
        window_->PCMCallBack()->ProcessBuffer(buffer.data(), length, capacity, &newLength, &format),
        0);
    EXPECT_EQ(newLength, length);

    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), buffer.begin()));
    const int delay = c.equalizer ? kEqualizerDelay : 0;
    const double tolerance = c.equalizer ? amplitude * 0.01 : 0.0;
    for (int i = 0; i < kFrames; ++i) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const double want =
                i < delay ? 0.0 : amplified[std::size_t((i - delay) * kChannels + ch)];
            ASSERT_NEAR(SampleAt(buffer, std::size_t(i * kChannels + ch), c.isFloat), want,
                        tolerance)
                << "frame " << i << " channel " << ch;
        }
    }
    for (std::size_t k = std::size_t(length); k < buffer.size(); ++k) ASSERT_EQ(buffer[k], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormPCMChain,
    ::testing::Values(ChainCase{"AllOffLeavesTheSamples", false, false, 30000, false},
                      ChainCase{"GainHalvesIntegers", false, true, 5000, false},
                      ChainCase{"GainSaturatesIntegers", false, true, 15000, false},
                      ChainCase{"GainScalesFloats", true, true, 12500, false},
                      ChainCase{"FlatEqualizerDelaysIntegers", false, false, 10000, true},
                      ChainCase{"GainThenEqualizerOnIntegers", false, true, 7000, true},
                      ChainCase{"GainThenEqualizerOnFloats", true, true, 7000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A real plug-in library runs last, over what the amplifier left: it halves the samples and appends
// one silent frame when the capacity has room, and its length becomes the new length; without room
// the length stays. The plug-in learns the format from the format change, and a flush reaches it.
TEST_F(MainFormDsp, PluginRunsLastAndItsLengthIsTheNewLength) {
    InstallGainPlugin();
    window_->Amplify->SetEnabled(true);
    window_->Amplify->SetGain(0, 30000);
    const auto callback = window_->PCMCallBack();
    const TDSPStreamFormatRecord format = Format(16, 2, false);
    EXPECT_EQ(callback->FormatChanged(&format), 0);

    const std::vector<std::int16_t> samples{1001, -1001, 7, -7, 0, 3000};
    const LONG length = LONG(samples.size() * 2);
    struct Room {
        LONG extra;     // capacity - length
        LONG newLength; // what the chain answers
    };
    for (const Room& room : {Room{4, length + 4}, Room{3, length}, Room{0, length}}) {
        std::vector<std::int16_t> buffer(samples);
        buffer.resize(buffer.size() + 8, 0x5A5A);
        LONG newLength = -1;
        EXPECT_EQ(callback->ProcessBuffer(reinterpret_cast<BYTE*>(buffer.data()), length,
                                          length + room.extra, &newLength, &format),
                  0);
        EXPECT_EQ(newLength, room.newLength) << "room " << room.extra;
        for (std::size_t k = 0; k < samples.size(); ++k)
            EXPECT_EQ(buffer[k], std::int16_t(std::int32_t(samples[k]) * 3 / 2)) << k;
        const std::size_t end = std::size_t(newLength / 2);
        for (std::size_t k = samples.size(); k < end; ++k) EXPECT_EQ(buffer[k], 0);
        for (std::size_t k = end; k < buffer.size(); ++k) EXPECT_EQ(buffer[k], 0x5A5A) << k;
    }
    EXPECT_TRUE(PluginLog().contains("format 0 2160 44100")) << PluginLog().join('|').data();

    EXPECT_EQ(callback->Flush(), 0);
    const QList<QByteArray> log = PluginLog();
    EXPECT_TRUE(log.contains("flush 0 0 0") && log.contains("flush 1 0 0")) << log.join('|').data();
}

// --- The graph-builder callback ---

struct BlackListCase {
    const char* name;
    QByteArray setting; // the OPFilterBlackList text
    QString displayName;
    HRESULT verdict;
};

class MainFormSelectedFilter : public MainFormDsp,
                               public ::testing::WithParamInterface<BlackListCase> {};

const CLSID kBicubic{0xAA59CBFA, 0xF731, 0x49E9, {0xBE, 0x78, 0x08, 0x66, 0x5F, 0x33, 0x9E, 0xFC}};
const CLSID kOther{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const QByteArray kDefaultBlackList = "{AA59CBFA-F731-49E9-BE78-08665F339EFC}|BiCubic Resizer,"
                                     "{7643A2D7-7763-4458-929C-0AF76CBB3423}|TimeMachine";

TEST_P(MainFormSelectedFilter, RefusesExactlyTheBlackListedFilters) {
    const BlackListCase& c = GetParam();
    LoadFilterBlackList(c.setting);
    const auto callback = window_->GraphBuilderCallBack();
    const FilterMoniker moniker{kOther, QStringLiteral("Some Filter"), QString(), c.displayName};
    EXPECT_EQ(callback->SelectedFilter(moniker), c.verdict);
    EXPECT_EQ(callback->CreatedFilter(nullptr), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormSelectedFilter,
    ::testing::Values(
        BlackListCase{"ListedFilter", kDefaultBlackList, FilterDisplayName(kBicubic), E_FAIL},
        BlackListCase{"ListedFilterInOtherCase", kDefaultBlackList,
                      FilterDisplayName(kBicubic).toLower(), E_FAIL},
        BlackListCase{"EntryInOtherCase", kDefaultBlackList.toLower(), FilterDisplayName(kBicubic),
                      E_FAIL},
        BlackListCase{"PartOfANameBlocksAllThatContainIt", "@device:sw:|every filter",
                      FilterDisplayName(kOther), E_FAIL},
        BlackListCase{"UnlistedFilter", kDefaultBlackList, FilterDisplayName(kOther), S_OK},
        BlackListCase{"EmptyList", QByteArray(), FilterDisplayName(kBicubic), S_OK},
        BlackListCase{"EntryWithoutBar", "{AA59CBFA-F731-49E9-BE78-08665F339EFC}",
                      FilterDisplayName(kBicubic), S_OK}),
    [](const auto& info) { return std::string(info.param.name); });

QList<CLSID> ClassesIn(const std::shared_ptr<IGraphBuilder>& graph) {
    QList<FilterPtr> filters;
    graph->EnumFilters(&filters);
    QList<CLSID> classes;
    for (const FilterPtr& filter : filters) {
        CLSID clsid;
        filter->GetClassID(&clsid);
        classes.append(clsid);
    }
    return classes;
}

// With the window's callback as the site of a real graph, rendering a file leaves out the filter
// the black list names; without the entry the same file takes that filter.
TEST_F(MainFormDsp, RenderSkipsTheBlackListedFilter) {
    const QString file = testmedia::MakeWav(testenv::NewFolder(), 0.3);
    ASSERT_FALSE(file.isEmpty());
    const CLSID parser = FactoryClsid(QStringLiteral("wavparse"));
    for (const bool listed : {false, true}) {
        LoadFilterBlackList(listed ? FilterDisplayName(parser).toUtf8() + "|WAV parser"
                                   : QByteArray());
        std::shared_ptr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
        ASSERT_EQ(QueryInterface<IObjectWithSite>(graph)->SetSite(window_->GraphBuilderCallBack()),
                  S_OK);
        const HRESULT hr = graph->RenderFile(file, QString());
        if (listed) {
            EXPECT_FALSE(ClassesIn(graph).contains(parser));
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(ClassesIn(graph).contains(parser));
        }
    }
}

// --- The DSP filter ---

bool WaitUntil(const std::function<bool()>& done) {
    for (int waited = 0; !done(); waited += 10) {
        if (waited > 20000) return false;
        QThread::msleep(10);
    }
    return true;
}

// The window hooks a DSP filter made by class id: the four switches are set, and a file played
// through the filter reaches the window's chain on the streaming thread (the plug-in sees the
// file's format and its buffers).
TEST_F(MainFormDsp, DspFilterCallsTheWindowsChain) {
    InstallGainPlugin();
    std::shared_ptr<IBaseFilter> dsp;
    ASSERT_EQ(CoCreateInstance(CLSID_QvDSPFilter, &dsp), S_OK);
    window_->SetDspFilterCallback(dsp);
    window_->SetDspFilterCallback(nullptr); // nothing for a missing filter
    const auto control = QueryInterface<IQvDSPFilterControl>(dsp);
    ASSERT_TRUE(control);
    struct Switch {
        HRESULT (IQvDSPFilterControl::*get)(LONG*);
        bool on;
    };
    for (const Switch& s : {Switch{&IQvDSPFilterControl::GetStreamSwitching, true},
                            Switch{&IQvDSPFilterControl::GetHideSingleStream, false},
                            Switch{&IQvDSPFilterControl::GetReconnectOutput, true},
                            Switch{&IQvDSPFilterControl::GetStopUnselectedSource, true}}) {
        LONG value = 7;
        (control.get()->*s.get)(&value);
        EXPECT_EQ(value != 0, s.on);
    }

    const QString file = testmedia::MakeWav(testenv::NewFolder(), 1.0);
    ASSERT_FALSE(file.isEmpty());
    std::shared_ptr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, &graph), S_OK);
    ASSERT_EQ(graph->AddFilter(dsp, TQvDSPFilter::FriendlyName()), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph->RenderFile(file, QString())));
    const auto media = QueryInterface<IMediaControl>(graph);
    ASSERT_TRUE(SUCCEEDED(media->Run()));
    EXPECT_TRUE(WaitUntil([&] {
        for (const QByteArray& line : PluginLog())
            if (line.startsWith("process 0 ")) return true;
        return false;
    }));
    media->Stop();
    EXPECT_TRUE(PluginLog().contains("format 0 1160 44100")) << PluginLog().join('|').data();
}

// --- Lifetimes ---

// The graph layer may hold the window's callbacks past the window: they then leave the buffer as it
// is and accept every filter.
TEST_F(MainFormDsp, CallbacksOutliveTheWindowHarmlessly) {
    window_->Amplify->SetEnabled(true);
    window_->Amplify->SetGain(0, 0);
    LoadFilterBlackList("@device|all");
    const auto pcm = window_->PCMCallBack();
    const auto builder = window_->GraphBuilderCallBack();
    window_.reset();

    std::int16_t samples[4] = {100, -100, 200, -200};
    const TDSPStreamFormatRecord format = Format(16, 2, false);
    LONG newLength = -1;
    EXPECT_EQ(pcm->ProcessBuffer(reinterpret_cast<BYTE*>(samples), 8, 8, &newLength, &format), 0);
    EXPECT_EQ(newLength, 8);
    EXPECT_EQ(samples[0], 100);
    EXPECT_EQ(pcm->FormatChanged(&format), 0);
    EXPECT_EQ(pcm->Flush(), 0);
    EXPECT_EQ(builder->SelectedFilter(FilterMoniker{kOther, {}, {}, FilterDisplayName(kOther)}),
              S_OK);
}

// The resampler is loaded with the window, usable through its context, freed and loaded again, and
// freed when the window closes.
TEST_F(MainFormDsp, ResamplerLoadsWithTheWindowAndFreesWhenItCloses) {
    ASSERT_NE(ResamplerHandle, 0u);
    ASSERT_NE(ResamplerMainContext, nullptr);
    EXPECT_EQ(ResamplerSetMapping(ResamplerMainContext, 10, 10, 8, 20, 20, 8, ResamplerBilinear,
                                  ResamplerBilinear, 0),
              0);
    window_->FreeResampler();
    EXPECT_EQ(ResamplerHandle, 0u);
    EXPECT_EQ(ResamplerMainContext, nullptr);
    window_->FreeResampler(); // not loaded: nothing
    EXPECT_EQ(ResamplerHandle, 0u);

    window_->LoadResampler();
    EXPECT_NE(ResamplerHandle, 0u);
    EXPECT_NE(ResamplerMainContext, nullptr);
    window_->close();
    EXPECT_EQ(ResamplerHandle, 0u);
    EXPECT_EQ(ResamplerMainContext, nullptr);
}

// --- Start-up ---

// In a fresh process: the DSP filter is unknown before the main window exists; after it, the DSP
// filter and the VMR-9 create by class id and the filters are published with their merits.
QOVRA_TEST_CHILD(graph_classes_after_start_up) {
    // A registry store of its own, which no window of the parent has filled.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(testenv::NewFolder(QStringLiteral("config"))));
    std::shared_ptr<IUnknown> object;
    if (CoCreateInstance(CLSID_QvDSPFilter, &object) != REGDB_E_CLASSNOTREG) return 2;
    if (FilterMerit(FactoryClsid(QStringLiteral("wavparse")))) return 3;
    TMainForm window;
    std::shared_ptr<IBaseFilter> vmr9, dsp;
    if (CoCreateInstance(CLSID_VideoMixingRenderer9, &vmr9) != S_OK) return 4;
    if (CoCreateInstance(CLSID_QvDSPFilter, &dsp) != S_OK) return 5;
    if (!FilterMerit(FactoryClsid(QStringLiteral("wavparse")))) return 6;
    return 0;
}

TEST(MainFormStartUp, GraphClassesAreRegisteredByWindowCreation) {
    EXPECT_EQ(testenv::RunChild(QStringLiteral("graph_classes_after_start_up"), {}), 0);
}

} // namespace
