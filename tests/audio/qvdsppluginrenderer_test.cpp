// The DSP plug-in host against real plug-in libraries built beside the tests
// (plugins/testplugin.c): the folder scan and probe, activation, processing with the buffer's
// capacity, refused results and formats, flushing and unloading. Each library logs the calls it
// gets into a file.

#include "audio/qvdsppluginrenderer.h"

#include "testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The folder holding the built plug-in variants; Install appends "dsp_<variant>.so" to it
// directly, so the value must end in a separator.
const QString kBuilt = QStringLiteral(QOVRA_TEST_DSP_PLUGINS);

// One parsed log line "<name> <event> <index> <a> <b>". The meaning of a and b depends on the
// event: for "activate" they are the owner window and 1 when the library path ends in the
// plug-in's own file name; for "process" they are the length and the capacity; for "format" they
// are channels * 1000 + bits * 10 + isFloat and the rate.
struct LogLine {
    QByteArray plugin, event;
    int index = 0;
    long a = 0, b = 0;
};

// Each test gets a fresh log file and a fresh plug-in folder. Because the plug-ins reread the
// variable on every call, the tests see only the calls made while it points at this test's file.
class DspPluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        // NewFolder's result ends in a separator (the tests chop it off with chopped(1)), so the
        // file name is appended directly.
        logPath_ = testenv::NewFolder(QStringLiteral("log")) + QStringLiteral("calls.log");
        // This must be set before any library is loaded, because the load constructor already
        // logs. QFile::encodeName gives the local 8-bit path that fopen in the plug-in expects.
        qputenv("QVTEST_DSP_LOG", QFile::encodeName(logPath_));
        folder_ = testenv::NewFolder(QStringLiteral("Plugins"));
    }
    // With the variable unset, the plug-ins drop anything they would log after the test.
    void TearDown() override { qunsetenv("QVTEST_DSP_LOG"); }

    // Copies a built variant into the plug-in folder under the given file name.
    void Install(const QString& variant, const QString& fileName = QString()) {
        // The default name "dsp_<variant>.so" ends in the plug-in's QVTEST_NAME plus ".so".
        // Activate checks that suffix against the path the host writes into the header, so a
        // library installed under another name reports 0 there.
        const QString target =
            folder_ + (fileName.isEmpty() ? QStringLiteral("dsp_%1.so").arg(variant) : fileName);
        // QFile::copy does not overwrite an existing file. A failed ASSERT here returns only from
        // Install, so the test goes on and fails on its own checks.
        ASSERT_TRUE(QFile::copy(kBuilt + QStringLiteral("dsp_%1.so").arg(variant), target))
            << target.toStdString();
    }

    // The whole file is reread on every call, so each count reflects every call logged up to that
    // moment.
    std::vector<LogLine> Log() const {
        std::vector<LogLine> lines;
        for (const QByteArray& text : testenv::ReadFile(logPath_).split('\n')) {
            const QList<QByteArray> f = text.split(' ');
            // The newline after the last line leaves an empty element with one field, which this
            // skips along with any malformed line.
            if (f.size() != 5) continue;
            // Load, unload and header events carry index -1.
            lines.push_back({f[0], f[1], f[2].toInt(), f[3].toLong(), f[4].toLong()});
        }
        return lines;
    }

    // -2 means "any index", since -1 is already taken by the load, unload and header events.
    int CountEvents(const char* plugin, const char* event, int index = -2) const {
        int n = 0;
        for (const LogLine& l : Log())
            n += l.plugin == plugin && l.event == event && (index == -2 || l.index == index);
        return n;
    }

    // The indexes of the modules of plugin that got event, in call order.
    std::vector<int> Modules(const char* plugin, const char* event) const {
        std::vector<int> indexes;
        for (const LogLine& l : Log())
            if (l.plugin == plugin && l.event == event) indexes.push_back(l.index);
        return indexes;
    }

    // The plug-in opens the log in append mode, so its next call creates the file afresh.
    void ClearLog() const { QFile::remove(logPath_); }

    QString logPath_;
    QString folder_;
};

// 16-bit stereo frames of the given sample values, with room for extra frames.
std::vector<int16_t> Frames(std::initializer_list<int16_t> samples, int extraFrames) {
    std::vector<int16_t> buffer(samples);
    // Two samples per extra frame, because the frames are stereo. The 0x7777 filler marks room no
    // module wrote into.
    buffer.resize(buffer.size() + 2 * extraFrames, 0x7777);
    return buffer;
}

TEST_F(DspPluginHost, ScanKeepsOnlyLibrariesThatPassTheProbeAndLoadsThemAgain) {
    // The log name of each variant is expected to equal its variant name, which the counts below
    // rely on.
    for (const char* variant : {"gain", "newer", "nomodule", "noexport", "noheader", "liar"})
        Install(QString::fromLatin1(variant));
    // The same library under another name is never even loaded: gain's load count of 2 below
    // leaves no room for a third load, so the scan passes over other.so without opening it.
    Install(QStringLiteral("gain"), QStringLiteral("other.so"));
    // A file that cannot be loaded logs nothing and must simply be skipped.
    testenv::WriteFile(folder_ + QStringLiteral("dsp_broken.so"), "not a library");

    {
        TqvDSPPluginList list;
        // chopped(1) drops the trailing "/"; Directory() must give it back.
        list.SetDirectory(folder_.chopped(1)); // the "/" is appended
        EXPECT_EQ(list.Directory(), folder_);
        // Of the eight files, only gain and liar pass. The probe does not run any module, so
        // liar's misbehaving modules do not keep it out.
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetItem(0)->Filename(), folder_ + QStringLiteral("dsp_gain.so"));
        EXPECT_EQ(list.GetItem(0)->Count(), 2);
        EXPECT_EQ(list.GetItem(0)->GetPluginName(), QStringLiteral("Test plug-in gain"));
        EXPECT_EQ(list.GetItem(1)->Filename(), folder_ + QStringLiteral("dsp_liar.so"));
        EXPECT_EQ(list.GetItem(1)->Count(), 4);
        // An index past the end gives nullptr.
        EXPECT_EQ(list.GetItem(2), nullptr);

        // Refused libraries were loaded once for the probe and unloaded again.
        for (const char* refused : {"newer", "nomodule", "noheader", "noexport"}) {
            EXPECT_EQ(CountEvents(refused, "load"), 1) << refused;
            EXPECT_EQ(CountEvents(refused, "unload"), 1) << refused;
        }
        // gain is loaded once for the probe and unloaded again, then loaded once more to stay in
        // the list.
        EXPECT_EQ(CountEvents("gain", "load"), 2);
        EXPECT_EQ(CountEvents("gain", "unload"), 1);
        // Probe once, then the load calls the export twice.
        EXPECT_EQ(CountEvents("gain", "header"), 3);
    }
    // Destroying the list at the end of the scope unloads the kept libraries, which gives each its
    // second unload.
    EXPECT_EQ(CountEvents("gain", "unload"), 2);
    EXPECT_EQ(CountEvents("liar", "unload"), 2);
}

TEST_F(DspPluginHost, LoadingActivatesEveryModuleAfterWritingOwnerWindowAndLibraryPath) {
    Install(QStringLiteral("gain"));
    TqvDSPPluginList list;
    // The owner window is set before the folder, so it is already in the header when the modules
    // are activated.
    list.SetOwnerWindow(0x1234);
    list.SetDirectory(folder_);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Modules("gain", "activate"), (std::vector<int>{0, 1}));
    for (const LogLine& l : Log()) {
        if (l.event != "activate") continue;
        EXPECT_EQ(l.a, 0x1234);
        // Because gain was installed as "dsp_gain.so", the path ends in "gain.so".
        EXPECT_EQ(l.b, 1) << "the header names the library's own file";
    }
    EXPECT_TRUE(list.GetItem(0)->IsModuleActive(0));
    EXPECT_TRUE(list.GetItem(0)->IsModuleActive(1));
    EXPECT_EQ(list.GetItem(0)->OwnerWindow(), 0x1234u);
}

struct GainCase {
    const char* name;
    bool isFloat;
    int extraFrames; // room beyond the audio
    // Whether module 1 finds room for its appended frame.
    bool lengthened;
};

class DspPluginProcessing : public DspPluginHost, public ::testing::WithParamInterface<GainCase> {};

TEST_P(DspPluginProcessing, ModulesRunInOrderAndMayLengthenUpToTheCapacity) {
    const GainCase& c = GetParam();
    Install(QStringLiteral("gain"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    // The format is 48000 Hz stereo, either 32-bit float or 16-bit integer.
    ASSERT_TRUE(list.SetFormat(48000, c.isFloat ? 32 : 16, 2, c.isFloat));

    if (c.isFloat) {
        // Two stereo float frames make 16 bytes of audio.
        std::vector<float> buffer = {1.0f, -0.5f, 0.25f, 3.0f};
        buffer.resize(4 + 2 * c.extraFrames, 9.0f);
        const int capacity = int(buffer.size() * sizeof(float));
        const int length = list.Process(buffer.data(), 16, capacity);
        // A float stereo frame is 2 * 32 / 8 = 8 bytes. FloatWithRoom has a capacity of 6 * 4 = 24
        // and 16 + 8 fits, so the result is 24; FloatFull has a capacity of 16, so module 1
        // returns 16 unchanged.
        ASSERT_EQ(length, c.lengthened ? 24 : 16);
        EXPECT_EQ(std::vector<float>(buffer.begin(), buffer.begin() + 4),
                  (std::vector<float>{0.5f, -0.25f, 0.125f, 1.5f}));
        if (c.lengthened) {
            // Module 1 fills the appended frame with zero bytes (128 only for 8-bit), which is
            // 0.0f.
            EXPECT_EQ(buffer[4], 0.0f);
        }
        // Everything past the returned length still holds the 9.0f filler.
        for (size_t i = length / 4; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 9.0f) << i;
    } else {
        // Three stereo frames make 12 bytes. Int16WithRoom has a capacity of (6 + 6) * 2 = 24 and
        // room for one 4-byte frame, so 12 + 4 = 16; Int16Full has a capacity of 12 and stays at
        // 12.
        std::vector<int16_t> buffer = Frames({1000, -1000, 32767, -32768, 7, -7}, c.extraFrames);
        const int capacity = int(buffer.size() * sizeof(int16_t));
        const int length = list.Process(buffer.data(), 12, capacity);
        ASSERT_EQ(length, c.lengthened ? 16 : 12);
        // Integer division truncates toward zero: 32767 / 2 = 16383, -32768 / 2 = -16384, 7 / 2 =
        // 3 and -7 / 2 = -3.
        EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 6),
                  (std::vector<int16_t>{500, -500, 16383, -16384, 3, -3}));
        if (c.lengthened) {
            EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 6, buffer.begin() + 8),
                      (std::vector<int16_t>{0, 0}));
        }
        for (size_t i = length / 2; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x7777) << i;
    }
    // Module 0 halves the samples and module 1 appends a frame, and they must run in that order.
    EXPECT_EQ(Modules("gain", "process"), (std::vector<int>{0, 1}));
    // The module was told the capacity and the format.
    for (const LogLine& l : Log()) {
        if (l.event == "format") {
            // The format value is 2 * 1000 + 32 * 10 + 1 = 2321 for float and 2 * 1000 + 16 * 10 =
            // 2160 for 16-bit.
            EXPECT_EQ(l.a, 2000 + (c.isFloat ? 321 : 160));
            EXPECT_EQ(l.b, 48000);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DspPluginProcessing,
                         ::testing::Values(GainCase{"Int16WithRoom", false, 3, true},
                                           GainCase{"Int16Full", false, 0, false},
                                           GainCase{"FloatWithRoom", true, 1, true},
                                           GainCase{"FloatFull", true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DspPluginHost, ResultsOutsideTheCapacityOrFramesAreRefused) {
    Install(QStringLiteral("liar"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    ASSERT_TRUE(list.SetFormat(44100, 16, 2, false));
    // Two frames of audio with room for two more make 8 bytes of audio and a capacity of 16 bytes.
    std::vector<int16_t> buffer = Frames({1, 2, 3, 4}, 2);

    // Module 0 returns 16 + 4 = 20, past the capacity. Module 1 returns 8 - 1 = 7, which is not a
    // whole number of 4-byte frames. Module 2 returns -1. Each result is refused and the length
    // stays 8.
    EXPECT_EQ(list.Process(buffer.data(), 8, int(buffer.size() * 2)), 8);
    // Each module got the length the previous refused one had been given; module 3 declined
    // activation and is never called.
    EXPECT_EQ(Modules("liar", "process"), (std::vector<int>{0, 1, 2}));
    for (const LogLine& l : Log()) {
        if (l.event != "process") continue;
        EXPECT_EQ(l.a, 8);
        EXPECT_EQ(l.b, 16);
    }
    EXPECT_FALSE(list.GetItem(0)->IsModuleActive(3));

    // A length beyond the capacity never reaches a module.
    ClearLog();
    // A length of 20 with a capacity of 16 comes back unchanged.
    EXPECT_EQ(list.Process(buffer.data(), 20, 16), 20);
    EXPECT_EQ(CountEvents("liar", "process"), 0);
}

struct FormatCase {
    const char* name;
    int rate, bits, channels;
    bool isFloat;
};

class DspPluginRefusedFormat : public DspPluginHost,
                               public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DspPluginRefusedFormat, StopsProcessingUntilAGoodFormatArrives) {
    const FormatCase& c = GetParam();
    Install(QStringLiteral("gain"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    // A good format is set first, so the refused one must also clear it.
    ASSERT_TRUE(list.SetFormat(44100, 16, 2, false));

    EXPECT_FALSE(list.SetFormat(c.rate, c.bits, c.channels, c.isFloat));
    EXPECT_EQ(list.Format().nChannels, 0);
    EXPECT_EQ(list.Format().wBitsPerSample, 0);
    EXPECT_EQ(list.GetItem(0)->Format.wBitsPerSample, 0);
    std::vector<int16_t> buffer = Frames({100, 200}, 1);
    // Without a format, the length comes back untouched.
    EXPECT_EQ(list.Process(buffer.data(), 4, 8), 4);
    list.Flush();
    EXPECT_EQ(CountEvents("gain", "process"), 0);
    EXPECT_EQ(CountEvents("gain", "flush"), 0);
    EXPECT_EQ(buffer[0], 100);
}

// Each case is refused: no channels, no bits, 12 bits, float at 16 bits, and no rate.
INSTANTIATE_TEST_SUITE_P(Cases, DspPluginRefusedFormat,
                         ::testing::Values(FormatCase{"NoChannels", 44100, 16, 0, false},
                                           FormatCase{"NoBits", 44100, 0, 2, false},
                                           FormatCase{"OddBits", 44100, 12, 2, false},
                                           FormatCase{"Float16", 44100, 16, 2, true},
                                           FormatCase{"NoRate", 0, 16, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DspPluginHost, FormatRecordReachesItemsAddedLaterAndEveryItem) {
    Install(QStringLiteral("gain"));
    TqvDSPPluginList list;
    // The format is set before any item exists and must reach items the scan adds later.
    ASSERT_TRUE(list.SetFormat(96000, 24, 6, false));
    list.SetDirectory(folder_);
    ASSERT_EQ(list.Count(), 1);
    const auto& f = list.GetItem(0)->Format;
    // The tags are the WAVE format tags, 1 for integer PCM and 3 for IEEE float.
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 6);
    EXPECT_EQ(f.nSamplesPerSec, 96000u);
    EXPECT_EQ(f.wBitsPerSample, 24);
    // The block alignment is 6 channels * 24 bits / 8 = 18 bytes per frame.
    EXPECT_EQ(f.nBlockAlign, 18);

    ASSERT_TRUE(list.SetFormat(44100, 32, 2, true));
    EXPECT_EQ(list.GetItem(0)->Format.wFormatTag, 3);
    EXPECT_EQ(list.GetItem(0)->Format.nSamplesPerSec, 44100u);
}

TEST_F(DspPluginHost, WithoutAFormatNothingIsProcessed) {
    Install(QStringLiteral("gain"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    std::vector<int16_t> buffer = Frames({100, 200}, 1);
    EXPECT_EQ(list.Process(buffer.data(), 4, 8), 4);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_EQ(CountEvents("gain", "process"), 0);
}

TEST_F(DspPluginHost, FlushReachesEveryActiveModuleInOrder) {
    Install(QStringLiteral("gain"));
    Install(QStringLiteral("liar"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    ASSERT_TRUE(list.SetFormat(44100, 16, 2, false));
    list.Flush();
    EXPECT_EQ(Modules("gain", "flush"), (std::vector<int>{0, 1}));
    // liar's module 3 declined activation, so it gets no flush.
    EXPECT_EQ(Modules("liar", "flush"), (std::vector<int>{0, 1, 2}));
}

TEST_F(DspPluginHost, ChangingTheFolderDeactivatesAndUnloadsTheOldPlugins) {
    Install(QStringLiteral("liar"));
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    ASSERT_EQ(list.Count(), 1);

    // The same folder, with or without its "/", changes nothing.
    ClearLog();
    // Neither call may log anything, so neither reloads the folder.
    list.SetDirectory(folder_);
    list.SetDirectory(folder_.chopped(1));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(list.Count(), 1);

    // A missing folder leaves the list empty and releases the old plug-ins.
    list.SetDirectory(folder_ + QStringLiteral("missing"));
    EXPECT_EQ(list.Count(), 0);
    // Only the active modules are deactivated, all before the library goes.
    std::vector<LogLine> log;
    // getmodule lines are left out, so the check does not depend on whether the host fetches
    // modules again while deactivating.
    for (const LogLine& l : Log())
        if (l.event != "getmodule") log.push_back(l);
    // Three deactivations and one unload: module 3 was never active and so is not deactivated.
    ASSERT_EQ(log.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].event, "deactivate");
        EXPECT_EQ(log[i].index, i);
    }
    EXPECT_EQ(log[3].event, "unload");
}

TEST_F(DspPluginHost, AnEmptyListPassesTheBufferThrough) {
    TqvDSPPluginList list;
    list.SetDirectory(folder_);
    ASSERT_TRUE(list.SetFormat(44100, 16, 2, false));
    int16_t buffer[4] = {1, 2, 3, 4};
    // Nothing is installed, so the 8 bytes come back as they are and Flush has no module to reach.
    EXPECT_EQ(list.Process(buffer, 8, 8), 8);
    EXPECT_EQ(buffer[0], 1);
    list.Flush();
}

} // namespace
