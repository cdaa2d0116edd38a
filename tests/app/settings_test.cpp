// The settings store and its catalogue against a real registry store in the test's own folder.

#include "app/qvvars.h"
#include "app/settingscatalogue.h"
#include "app/settingsunit.h"
#include "app/settingvars.h"
#include "platform/registry.h"
#include "utilities/general_txt.h"
#include "utilities/programpaths.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

using namespace platform;

namespace {

// Every row the store knows: the catalogue, the extra values and "OPStayOnTop".
std::vector<const TSettingRow*> AllRows() {
    // Catalogue rows come first, then the extra rows, then the single stay-on-top row, so every
    // loop over AllRows touches that row last.
    std::vector<const TSettingRow*> rows;
    for (const TSettingRow& row : SettingsCatalogue()) rows.push_back(&row);
    for (const TSettingRow& row : ExtraSettingsCatalogue()) rows.push_back(&row);
    rows.push_back(&StayOnTopSetting());
    return rows;
}

void ResetAll() {
    for (const TSettingRow* row : AllRows()) ResetSettingToDefault(*row);
    // These three values are not catalogue rows, so resetting the rows leaves them alone. The
    // tests treat -1 as "nothing held": EQPreAmpHeld set to 120 is written in place of EQPreAmp,
    // and AutoRunHeld must read -1 again after a close that finds no stored value.
    EQPreAmpHeld = -1;
    AutoRunHeld = -1;
    OSDSuppressed = false;
}

// The stored form of every variable, keyed by value name.
std::map<QByteArray, QByteArray> Snapshot() {
    // The snapshot is built from SettingWrites, the list a save would produce, so comparing two
    // snapshots compares stored forms rather than the variables. Each value becomes its type, a
    // colon and its bytes, so equal bytes under a different type still differ. A deletion becomes
    // "<deleted>", so it cannot match an empty value.
    std::map<QByteArray, QByteArray> values;
    for (const TSettingWrite& write : SettingWrites())
        values[write.Name] = write.Delete ? QByteArrayLiteral("<deleted>")
                                          : QByteArray::number(write.Type) + ":" + write.Data;
    return values;
}

// Sets the row's variable to a value other than its default that survives the row's rules.
void SetNonDefault(const TSettingRow& row) {
    void* v = row.Variable;
    const QByteArray name(row.Name);
    // Rows with a compound form are filled here and return. Only Plain rows fall through to the
    // switch on Kind below.
    switch (row.Form) {
    case TSettingForm::LayoutVersion:
        // The layout version is left alone; the save test expects a fixed value in that row.
        return;
    case TSettingForm::AudioRenderers:
        // One code holds a zero byte and one is 2048 bytes long, so the round trip shows that
        // codes are stored as binary and not cut at a terminator. The 2048 bytes must stay within
        // AudioDeviceCodeLimit, since the renderer test shows that longer codes are dropped on
        // load.
        AudioRendererList.Clear();
        AudioRendererList.Add(
            std::make_unique<TDeviceClass>("Speakers", QByteArray("\x01\x00\xFF", 3)));
        AudioRendererList.Add(std::make_unique<TDeviceClass>("Headset ü", QByteArray(2048, 'm')));
        return;
    case TSettingForm::PositionPresets:
        // Each index gets text that contains its own number in all four arrays, so a value loaded
        // into the wrong slot fails the comparison.
        for (int i = 0; i < PositionPresetCount; ++i) {
            Preset[i] = QByteArray::number(i) + ": XOfs[1] YOfs[2] Width[3] Height[4]";
            PresetBlank[i] = " Top[" + QByteArray::number(i) + "] Bottom[0] Left[0] Right[0]";
            PresetCustomAR[i] = "Width[16] Height[" + QByteArray::number(i) + "]";
            PresetOverlayColor[i] =
                "Brt[" + QByteArray::number(i) + "] Cnt[0] Gam[1,5] Hue[0] Sat[0]";
        }
        return;
    case TSettingForm::TextList:
        *static_cast<QStringList*>(v) = {QStringLiteral("/media/a|b"), QStringLiteral("c>d"),
                                         QStringLiteral("é\x1Bz"), QString(),
                                         QString::fromUtf8(name)};
        return;
    case TSettingForm::ButtonSet:
        // Only i % 3 == 0 is true (buttons 0, 3, 6, ...), so the block is neither all on nor all
        // off.
        for (int i = 0; i < VisibleButtonCount; ++i) static_cast<bool*>(v)[i] = i % 3 == 0;
        return;
    case TSettingForm::ControlBarPos:
        *static_cast<TControlBarPos*>(v) = {-3, 40, 500};
        return;
    case TSettingForm::Plain:
        break;
    }
    // Each number rule gets a value that its load rule keeps, so the round trip returns the same
    // number and not a clamped or masked one.
    switch (row.Kind) {
    case TSettingKind::Number: {
        int& n = *static_cast<int*>(v);
        switch (row.Rule) {
        case TSettingRule::BelowWheelModeCount:
        case TSettingRule::BelowRendererCount:
            n = -5; // negative indexes are always taken
            break;
        case TSettingRule::BelowSeven:
            // 6 is the largest value below seven.
            n = 6;
            break;
        case TSettingRule::StyleBits:
            // Bit 1 is flipped and the result is kept within the low two bits, the range the
            // reading test shows for style values (7 reads as 3). A default of 0 gives 2; a
            // default of 3 gives 1.
            n = (row.DefaultNumber ^ 2) & 3;
            break;
        case TSettingRule::LowByte:
            // Adding 77 and masking to one byte keeps the value in 0..255. Any default in that
            // range changes: a default of 200 gives 277 & 255 = 21.
            n = (row.DefaultNumber + 77) & 0xFF;
            break;
        case TSettingRule::ZoomLimit:
            // -1234 lies inside the ±16383 range that the reading cases show for zoom values.
            n = -1234;
            break;
        default:
            // XOR with a non-zero mask always changes the value. A default of 0 becomes 341.
            n = row.DefaultNumber ^ 0x155;
        }
        break;
    }
    case TSettingKind::Flag:
        *static_cast<bool*>(v) = row.DefaultNumber == 0;
        break;
    case TSettingKind::NumberText:
        *static_cast<QByteArray*>(v) = QByteArray::number(QByteArray(row.DefaultText).toInt() + 11);
        break;
    case TSettingKind::Text:
    case TSettingKind::AnsiTextWide:
        *static_cast<QString*>(v) =
            QStringLiteral("/home/ü/日本/") + QString::fromUtf8(name) + u'/';
        break;
    case TSettingKind::AnsiText:
        *static_cast<QByteArray*>(v) = "ansi \xC3\xA4 " + name;
        break;
    case TSettingKind::Real:
        *static_cast<double*>(v) = row.DefaultReal + 0.625;
        break;
    case TSettingKind::ByteBlock:
        // The bytes follow the pattern 1, 38, 75, ... and wrap through char, so each block is
        // filled with a non-constant pattern.
        for (int i = 0; i < row.Size; ++i) static_cast<char*>(v)[i] = char(i * 37 + 1);
        break;
    }
}

class SettingsStore : public ::testing::Test {
protected:
    // Each test opens a new registry file in its own folder. It then resets all globals, because
    // the variables are shared across tests.
    void SetUp() override {
        ASSERT_TRUE(OpenRegistryFile(testenv::NewFolder(QStringLiteral("settings")) +
                                     QStringLiteral("registry.db")));
        ResetAll();
    }
    void TearDown() override {
        // Removing every hook this test installed keeps it from firing in later tests, before the
        // variables are reset and the store is closed.
        for (const QByteArray& name : hooked_) SetSettingHooks(name, {}, {});
        ResetAll();
        CloseRegistry();
    }

    void Hook(const QByteArray& name, TSettingApply apply, TSettingCollect collect = {}) {
        // Registration must succeed. The name is recorded only after that, so TearDown clears only
        // hooks that were really set.
        ASSERT_TRUE(SetSettingHooks(name, std::move(apply), std::move(collect)))
            << name.constData();
        hooked_.push_back(name);
    }

    HKEY Key() {
        // The key is created on first use only. A test that never calls Key() or saves has no
        // settings key, and the missing-key test relies on that.
        if (!key_) {
            EXPECT_EQ(RegCreateKeyEx(SettingsRoot, SettingsKey, KEY_ALL_ACCESS, &key_),
                      ERROR_SUCCESS);
        }
        return key_;
    }
    void Put(const QByteArray& name, DWORD type, const QByteArray& data) {
        ASSERT_EQ(RegWriteValue(Key(), name, type, data), ERROR_SUCCESS);
    }
    void PutNumber(const QByteArray& name, std::int32_t value) {
        // The raw four bytes of the int in host order, the same layout as Dword below.
        Put(name, REG_DWORD, QByteArray(reinterpret_cast<const char*>(&value), 4));
    }
    // A terminator is added to match the stored form that saving produces for text.
    void PutText(const QByteArray& name, const QByteArray& text) { Put(name, REG_SZ, text + '\0'); }
    std::optional<RegistryValue> Get(const QByteArray& name) {
        RegistryValue value;
        // Any read failure gives nullopt, and the tests use that to assert a value was deleted.
        if (RegReadValue(Key(), name, &value) != ERROR_SUCCESS) return std::nullopt;
        return value;
    }

    std::vector<QByteArray> hooked_;
    HKEY key_ = 0;
};

} // namespace

TEST(SettingsCatalogue, VariablesStartAtTheirDeclaredDefaults) {
    // No registry is needed here, since Snapshot only builds the write list. The values in place
    // before the reset must equal the catalogue defaults. Fixture tests reset in TearDown, so run
    // order does not matter.
    const auto initial = Snapshot();
    ResetAll();
    EXPECT_EQ(Snapshot(), initial);
}

TEST(SettingsCatalogue, RowCountsPerKindMatchTheCatalogue) {
    std::map<TSettingKind, int> kinds;
    int named = 0, written = 0, blocks = 0;
    std::set<QByteArray> names;
    for (const TSettingRow& row : SettingsCatalogue()) {
        // Preset rows expand to numbered names and are not counted here.
        if (row.Form == TSettingForm::PositionPresets) continue;
        ++named;
        ++kinds[row.Kind];
        if (!row.Has(sfNeverWritten)) ++written;
        // Inserting the lowercased names means two names that differ only in case are counted as
        // duplicates.
        EXPECT_TRUE(names.insert(QByteArray(row.Name).toLower()).second) << row.Name;
        // Looking up the uppercased name must return this same row, so FindSetting ignores case.
        EXPECT_EQ(FindSetting(QByteArray(row.Name).toUpper()), &row) << row.Name;
    }
    EXPECT_EQ(named, 681);   // "Version" included
    EXPECT_EQ(written, 676); // all but the five read-only values
    EXPECT_EQ(kinds[TSettingKind::Number], 248);
    EXPECT_EQ(kinds[TSettingKind::Flag], 303);
    EXPECT_EQ(kinds[TSettingKind::NumberText], 3);
    EXPECT_EQ(kinds[TSettingKind::Real], 33);
    EXPECT_EQ(kinds[TSettingKind::ByteBlock], 4);
    EXPECT_EQ(kinds[TSettingKind::AnsiText], 44);
    EXPECT_EQ(kinds[TSettingKind::Text], 45);
    EXPECT_EQ(kinds[TSettingKind::AnsiTextWide], 1);
    for (const TSettingRow& row : SettingsCatalogue())
        blocks += row.Kind == TSettingKind::ByteBlock ? row.Size : 0;
    // The four byte blocks must sum to these sizes.
    EXPECT_EQ(blocks, 10 + 16 + 225 + 225);
    EXPECT_EQ(SettingsCatalogue().front().Name, std::string_view("Version"));
    EXPECT_EQ(SettingsCatalogue().back().Name, std::string_view("WinHeight"));
    EXPECT_EQ(ExtraSettingsCatalogue().size(), 7u);
}

TEST_F(SettingsStore, SaveWritesVersionThenBuildNumberFirst) {
    const QList<TSettingWrite> writes = SettingWrites();
    ASSERT_GE(writes.size(), 2);
    EXPECT_EQ(writes[0].Name, "Version");
    EXPECT_EQ(writes[0].Data, QByteArray("\xDC\x00\x00\x00", 4)); // 220
    EXPECT_EQ(writes[1].Name, "QVVersion");
    EXPECT_EQ(writes[1].Data, QByteArray("\x20\x03\x00\x00", 4)); // 800
}

TEST_F(SettingsStore, SaveWritesTheCataloguedNamesOnce) {
    CBarWinPos.Width = 10; // control-bar positions are written only with a width
    CBarFSPos.Width = 10;
    std::set<QByteArray> names;
    // Each write is lowercased, so a name written twice in different cases fails here too.
    for (const TSettingWrite& write : SettingWrites()) {
        EXPECT_TRUE(names.insert(write.Name.toLower()).second) << write.Name.constData();
    }
    EXPECT_EQ(names.size(), 684u + 40); // the fixed names and the forty preset texts
    EXPECT_TRUE(names.count("opstayontop"));
    // These three names must not appear among the writes.
    EXPECT_FALSE(names.count("appfullscreen"));
    EXPECT_FALSE(names.count("hibernatedelay"));
    EXPECT_FALSE(names.count("autoasscext"));
}

// Every written row: change it, save, reset to the defaults, load, and find the changed value.
TEST_F(SettingsStore, EveryValueRoundTripsThroughTheKey) {
    // The order is: change, snapshot, save, reset, then load the extras, the stay-on-top value and
    // the main catalogue.
    for (const TSettingRow* row : AllRows()) SetNonDefault(*row);
    const auto changed = Snapshot();
    SaveSettingsToKey();
    ResetAll();
    LoadExtraSettingsFromKey();
    RestoreStayOnTopFromKey();
    LoadSettingsFromKey();
    const auto loaded = Snapshot();
    // Only the names captured before saving are checked. Each must be present after loading with
    // the same type and bytes; extra names in the loaded snapshot are ignored.
    for (const auto& [name, value] : changed) {
        auto found = loaded.find(name);
        ASSERT_NE(found, loaded.end()) << name.constData();
        EXPECT_EQ(found->second, value) << name.constData();
    }
    // The lists are also checked directly, because the snapshot compares only the stored form.
    EXPECT_EQ(AudioRendererList.Count(), 2);
    EXPECT_EQ(OPTAGScriptEx.size(), 5);
    EXPECT_EQ(OPTAGScriptEx[0], QStringLiteral("/media/a|b"));
}

// The stored type and bytes of each kind, read back from the store itself.
TEST_F(SettingsStore, EachKindIsStoredInItsOwnForm) {
    for (const TSettingRow* row : AllRows()) SetNonDefault(*row);
    SaveSettingsToKey();
    for (const TSettingRow* row : AllRows()) {
        // Read-only and compound rows are skipped here. The renderer and control-bar forms are
        // checked after the loop.
        if (row->Has(sfNeverWritten) || row->Form != TSettingForm::Plain) continue;
        SCOPED_TRACE(row->Name);
        const auto stored = Get(row->Name);
        ASSERT_TRUE(stored);
        switch (row->Kind) {
        case TSettingKind::Number:
        case TSettingKind::Flag:
        // These three kinds are all stored as a 4-byte REG_DWORD. A flag is stored as 1 or 0, and
        // number text as its parsed number.
        case TSettingKind::NumberText: {
            ASSERT_EQ(stored->type, REG_DWORD);
            ASSERT_EQ(stored->data.size(), 4);
            std::int32_t n;
            std::memcpy(&n, stored->data.constData(), 4);
            if (row->Kind == TSettingKind::Flag) {
                EXPECT_EQ(n, *static_cast<bool*>(row->Variable) ? 1 : 0);
            } else if (row->Kind == TSettingKind::NumberText) {
                EXPECT_EQ(QByteArray::number(n), *static_cast<QByteArray*>(row->Variable));
            } else if (row->Rule != TSettingRule::PreAmpHeld) {
                EXPECT_EQ(n, *static_cast<int*>(row->Variable));
            }
            break;
        }
        case TSettingKind::Text:
        case TSettingKind::AnsiTextWide:
            EXPECT_EQ(stored->type, REG_SZ);
            // Wide text is stored as UTF-8 followed by one NUL.
            EXPECT_EQ(stored->data, static_cast<QString*>(row->Variable)->toUtf8() + '\0');
            break;
        case TSettingKind::AnsiText:
            EXPECT_EQ(stored->type, REG_SZ);
            // Scrambled rows are stored as XorScrambleText under UTPasswordKey, plus a terminator.
            if (row->Has(sfScrambled)) {
                EXPECT_EQ(stored->data,
                          XorScrambleText(UTPasswordKey, *static_cast<QByteArray*>(row->Variable)) +
                              '\0');
            } else {
                EXPECT_EQ(stored->data, *static_cast<QByteArray*>(row->Variable) + '\0');
            }
            break;
        case TSettingKind::Real:
            EXPECT_EQ(stored->type, REG_BINARY);
            // Reals are stored as the eight raw bytes of the double.
            EXPECT_EQ(stored->data, QByteArray(static_cast<const char*>(row->Variable), 8));
            break;
        case TSettingKind::ByteBlock:
            EXPECT_EQ(stored->type, REG_BINARY);
            // Only the length is checked; the content was covered by the round-trip test.
            EXPECT_EQ(stored->data.size(), row->Size);
            break;
        }
    }
    // Renderer pairs are named by a four-digit index: the name is text and the code is binary.
    // Control-bar positions are stored as "(x,y,width)".
    EXPECT_EQ(Get("AudioDeviceName0001")->data, QByteArray("Headset ü") + '\0');
    EXPECT_EQ(Get("AudioDeviceCode0000")->type, REG_BINARY);
    EXPECT_EQ(Get("CBarWinPos")->data, QByteArray("(-3,40,500)") + '\0');
}

TEST_F(SettingsStore, MissingKeyLeavesEveryVariableAndBuildsTheWheelMenus) {
    int wheelMenus = 0;
    // The wheel-menu hook must run exactly once even when no key exists.
    Hook("OPMWReversed", [&](const std::optional<QByteArray>&) { ++wheelMenus; });
    for (const TSettingRow* row : AllRows()) SetNonDefault(*row);
    const auto before = Snapshot();
    LoadSettingsFromKey();
    LoadExtraSettingsFromKey();
    RestoreStayOnTopFromKey();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(wheelMenus, 1);
    HKEY key = 0;
    // Loading must not create the key.
    EXPECT_EQ(RegOpenKeyEx(SettingsRoot, SettingsKey, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStore, EmptyKeyLeavesDefaults) {
    // This creates an empty key, so loading finds the key but no values in it.
    Key();
    const auto defaults = Snapshot();
    LoadSettingsFromKey();
    EXPECT_EQ(Snapshot(), defaults);
    EXPECT_EQ(OPTCPPort, 4769);
    EXPECT_EQ(OPWebPort, 4768);
    EXPECT_EQ(OPSecondSkip, "5");
    EXPECT_EQ(OPSecondSeek, "120");
    EXPECT_EQ(OptionsWinLeft, 2147483647);
    EXPECT_EQ(OPFastRate, "8.0");
}

// Single values stored by hand, and what each reads as.
struct TStoredCase {
    const char* name;
    DWORD type;
    QByteArray data;
    std::function<bool()> check;
};

QByteArray Dword(std::int32_t n) {
    return QByteArray(reinterpret_cast<const char*>(&n), 4);
}

// The test parameter is an index into StoredCases.
class SettingsReading : public SettingsStore, public ::testing::WithParamInterface<int> {};

const std::vector<TStoredCase>& StoredCases() {
    // Worked cases: flags read true only from 1, so 256 and 2 read false. A DWORD of the wrong
    // size keeps the default. ZoomWidth is clamped to ±16383. Style values are masked (7 → 3), and
    // a font char keeps its low byte (0x1CC → 0xCC). A number stored for number text becomes its
    // text (-7 → "-7"). Texts of size 0 and texts holding only a NUL read differently for some
    // rows.
    static const std::vector<TStoredCase> cases = {
        {"OPAutoPlay", REG_DWORD, Dword(256), [] { return !OPAutoPlay; }},
        {"OPTCPEnable", REG_DWORD, Dword(1), [] { return OPTCPEnable; }},
        {"EQVis", REG_DWORD, Dword(2), [] { return !EQVis; }},
        {"OPTCPPort", REG_BINARY, Dword(8000), [] { return OPTCPPort == 8000; }}, // type unchecked
        {"OPTCPPort", REG_DWORD, QByteArray(8, '\x01'), [] { return OPTCPPort == 4769; }},
        {"OPShrinkSize", REG_DWORD, Dword(0), [] { return OPShrinkSize == 1; }},
        {"OPShrinkSize", REG_DWORD, Dword(4), [] { return OPShrinkSize == 4; }},
        {"CustDVDNavFilter", REG_DWORD, Dword(7), [] { return CustDVDNavFilter == 0; }},
        {"CustDVDNavFilter", REG_DWORD, Dword(6), [] { return CustDVDNavFilter == 6; }},
        {"ZoomWidth", REG_DWORD, Dword(20000), [] { return ZoomWidth == 16383; }},
        {"ZoomWidth", REG_DWORD, Dword(-20000), [] { return ZoomWidth == -16383; }},
        {"ZoomHeight", REG_DWORD, Dword(-300), [] { return ZoomHeight == -300; }},
        {"OPPLFontStyle", REG_DWORD, Dword(7), [] { return OPPLFontStyle == 3; }},
        {"OSDDisplayPanelFontChar", REG_DWORD, Dword(0x1CC),
         [] { return OSDDisplayPanelFontChar == 0xCC; }},
        {"OPSecondJump", REG_DWORD, Dword(-7), [] { return OPSecondJump == "-7"; }},
        {"OPFastRate", REG_SZ, QByteArray(1, '\0'), [] { return OPFastRate == "0"; }},
        {"OPFastRate", REG_SZ, QByteArray(), [] { return OPFastRate == "0"; }},
        {"ManualFilterFile", REG_SZ, QByteArray(1, '\0'),
         [] { return ManualFilterFile == "qovra"; }},
        {"OSDDisplayPanelFontName", REG_SZ, QByteArray(1, '\0'),
         [] { return OSDDisplayPanelFontName == "Arial"; }},
        {"HistFormStr", REG_SZ, QByteArray(),
         [] { return HistFormStr == "0,0,600,400,249,64,72,72,110"; }},
        {"HistFormStr", REG_SZ, QByteArray(1, '\0'), [] { return HistFormStr.isEmpty(); }},
        {"OPDVDPath", REG_SZ, QByteArray("/mnt/dvd/"),
         [] { return OPDVDPath == "/mnt/dvd/"; }}, // no NUL
        {"OPDVDPath", REG_SZ, QByteArray("/mnt/d\xC3\xBC/\0", 10),
         [] { return OPDVDPath == QStringLiteral("/mnt/dü/"); }},
        {"OPOSDLock", REG_BINARY, QByteArray(12, '\x05'), [] { return OPOSDLock.Left == 0; }},
        {"OPPlayRateMAX", REG_BINARY, QByteArray(4, '\x05'), [] { return OPPlayRateMAX == 4.0; }},
        {"OPUTPassEx", REG_SZ, XorScrambleText(UTPasswordKey, "s3cret") + '\0',
         [] { return OPUTPassEx == "s3cret"; }},
        {"CBarWinPos", REG_SZ, QByteArray("(5, -6, 300)") + '\0',
         [] { return CBarWinPos.X == 5 && CBarWinPos.Y == -6 && CBarWinPos.Width == 300; }},
        {"CBarWinPos", REG_SZ, QByteArray("(5,x,300)") + '\0',
         [] { return CBarWinPos.Width == 0; }},
        {"OPFileNavPathEx", REG_SZ, QByteArray(),
         [] { return OPFileNavPathEx == QStringList{"kept"}; }},
        {"OPNavFileNetPathList", REG_SZ, QByteArray("a|b||c|") + '\0',
         [] {
             // The empty middle entry is kept, and the trailing separator adds no entry.
             return OPNavFileNetPathList == QStringList({"a", "b", "", "c"});
         }},
        {"OPTAGScriptEx", REG_SZ, QByteArray(1, '\0'), [] { return OPTAGScriptEx.isEmpty(); }},
        {"WinState", REG_DWORD, Dword(1), [] { return !WinState; }}, // OPSaveWinState is off
    };
    // The function-local static is built once, before the instantiation below takes its size.
    return cases;
}

TEST_P(SettingsReading, StoredValueReadsAsTheCatalogueSays) {
    const TStoredCase& c = StoredCases()[std::size_t(GetParam())];
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(GetParam()));
    // Both lists start non-empty. This shows a size-0 value keeping the list ("kept") while a lone
    // NUL clears OPTAGScriptEx.
    OPFileNavPathEx = QStringList{"kept"};
    OPTAGScriptEx = QStringList{"line"};
    Put(c.name, c.type, c.data);
    LoadSettingsFromKey();
    EXPECT_TRUE(c.check());
}

// The range creates one test per stored case.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsReading, ::testing::Range(0, int(StoredCases().size())));

TEST_F(SettingsStore, TextsLongerThan1023BytesLoadWhole) {
    QStringList script;
    // 300 lines and a 5000-byte text both far exceed 1023 bytes.
    for (int i = 0; i < 300; ++i) script.append(QStringLiteral("line %1 ü").arg(i));
    OPTAGScriptEx = script;
    OPFilterBlackList = QByteArray(5000, 'x');
    SaveSettingsToKey();
    ResetAll();
    LoadSettingsFromKey();
    EXPECT_EQ(OPTAGScriptEx, script);
    EXPECT_EQ(OPFilterBlackList, QByteArray(5000, 'x'));
}

TEST_F(SettingsStore, ListEntriesHoldingTheSeparatorSurvive) {
    OPNavFileNetPathList = {QStringLiteral("smb://host/a|b"), QStringLiteral("plain")};
    OPFileNavPathEx = {QStringLiteral("/media/x>y/"), QStringLiteral("/home/")};
    OPTAGScriptEx = {QStringLiteral("Title: %title%"), QStringLiteral("Artist")};
    SaveSettingsToKey();
    // Lists without the separator keep the plain stored form.
    EXPECT_EQ(Get("OPTAGScriptEx")->data, QByteArray("Title: %title%|Artist") + '\0');
    ResetAll();
    LoadSettingsFromKey();
    EXPECT_EQ(OPNavFileNetPathList, QStringList({"smb://host/a|b", "plain"}));
    EXPECT_EQ(OPFileNavPathEx, QStringList({"/media/x>y/", "/home/"}));
    EXPECT_EQ(OPTAGScriptEx, QStringList({"Title: %title%", "Artist"}));
}

TEST_F(SettingsStore, NonNumericNumberTextSavesItsDefaultAndTheRestGoesOn) {
    // "five" is not numeric, so the test expects the default "5" to be stored, while the values
    // after it are still saved.
    OPSecondSkip = "five";
    OPSecondJump = "33";
    OPMediaRates = 9;
    SaveSettingsToKey();
    ResetAll();
    LoadSettingsFromKey();
    EXPECT_EQ(OPSecondSkip, "5");
    EXPECT_EQ(OPSecondJump, "33");
    EXPECT_EQ(OPMediaRates, 9);
}

TEST_F(SettingsStore, BadControlBarPositionKeepsTheDefaultAndTheRestLoads) {
    // The bad middle field keeps the width at its default of 0, and LCDWindow, read later, still
    // loads.
    PutText("CBarWinPos", "(1,two,3)");
    PutText("LCDWindow", "Other");
    LoadSettingsFromKey();
    EXPECT_EQ(CBarWinPos.Width, 0);
    EXPECT_EQ(LCDWindow, "Other");
}

TEST_F(SettingsStore, ControlBarPositionWithoutWidthKeepsTheStoredText) {
    PutText("CBarWinPos", "(1,2,3)");
    // A zero width means the save leaves the stored text as it was instead of writing this
    // position.
    CBarWinPos = {9, 9, 0};
    SaveSettingsToKey();
    EXPECT_EQ(Get("CBarWinPos")->data, QByteArray("(1,2,3)") + '\0');
}

TEST_F(SettingsStore, HookThatThrowsDoesNotStopLoadingOrSaving) {
    // Both hooks throw. The test expects the stored value to be applied anyway and the values
    // after it to be loaded and saved.
    Hook(
        "EQPreAmp", [](const std::optional<QByteArray>&) { throw std::runtime_error("apply"); },
        [] { throw std::runtime_error("collect"); });
    PutNumber("EQPreAmp", 50);
    PutNumber("nVolume", 20);
    LoadSettingsFromKey();
    EXPECT_EQ(EQPreAmp, 50);
    EXPECT_EQ(nVolume, 20);
    nVolume = 30;
    SaveSettingsToKey();
    EXPECT_EQ(Get("nVolume")->data, Dword(30));
}

TEST_F(SettingsStore, FailedMonikerRemovesItsStaleCode) {
    AudioRendererList.Add(std::make_unique<TDeviceClass>("One", QByteArray("code-1")));
    AudioRendererList.Add(std::make_unique<TDeviceClass>("Two", QByteArray("code-2")));
    SaveSettingsToKey();
    AudioRendererList.Clear();
    AudioRendererList.Add(std::make_unique<TDeviceClass>("One", QByteArray("code-1")));
    AudioRendererList.Add(std::make_unique<TDeviceClass>("Other", QByteArray()));
    // The second save writes "Other" without a code and deletes the code left by the first save.
    // Loading then skips a pair with no code, so only "One" remains.
    SaveSettingsToKey();
    EXPECT_FALSE(Get("AudioDeviceCode0001"));
    EXPECT_EQ(Get("AudioDeviceName0001")->data, QByteArray("Other") + '\0');
    AudioRendererList.Clear();
    LoadSettingsFromKey();
    ASSERT_EQ(AudioRendererList.Count(), 1);
    EXPECT_EQ(AudioRendererList[0]->FriendlyName, "One");
    EXPECT_EQ(AudioRendererList[0]->Moniker, "code-1");
}

TEST_F(SettingsStore, RendererPairsAreCappedSkippedAndLimitTheIndexes) {
    // The count is capped: index 0999 is loaded and index 1000 is not. The size-0 name and the
    // over-limit code are skipped, which leaves "First" and "Last".
    PutNumber("AudioDeviceCount", 5000);
    PutText("AudioDeviceName0000", "First");
    Put("AudioDeviceCode0000", REG_BINARY, "m0");
    Put("AudioDeviceName0001", REG_SZ, QByteArray()); // size 0: skipped
    Put("AudioDeviceCode0001", REG_BINARY, "m1");
    PutText("AudioDeviceName0002", "Too long code");
    Put("AudioDeviceCode0002", REG_BINARY, QByteArray(AudioDeviceCodeLimit + 1, 'c'));
    PutText("AudioDeviceName0999", "Last");
    Put("AudioDeviceCode0999", REG_BINARY, "m999");
    PutText("AudioDeviceName1000", "Beyond the cap");
    Put("AudioDeviceCode1000", REG_BINARY, "m1000");
    // With two renderers loaded, an index of 2 is out of range and reads -1, while 1 is kept.
    PutNumber("OPWMAudRender", 2);      // not below the two entries
    PutNumber("CustDVDAudRender", 1);   // below
    PutNumber("OPCMDefAudioIndex", -4); // negative: always taken
    LoadSettingsFromKey();
    ASSERT_EQ(AudioRendererList.Count(), 2);
    EXPECT_EQ(AudioRendererList[0]->FriendlyName, "First");
    EXPECT_EQ(AudioRendererList[1]->FriendlyName, "Last");
    EXPECT_EQ(AudioRendererList[1]->Moniker, "m999");
    EXPECT_EQ(OPWMAudRender, -1);
    EXPECT_EQ(CustDVDAudRender, 1);
    EXPECT_EQ(OPCMDefAudioIndex, -4);
}

TEST_F(SettingsStore, NegativeRendererCountReadsNone) {
    // A negative count reads no pairs even when pair values exist.
    PutNumber("AudioDeviceCount", -1);
    PutText("AudioDeviceName0000", "First");
    Put("AudioDeviceCode0000", REG_BINARY, "m0");
    LoadSettingsFromKey();
    EXPECT_EQ(AudioRendererList.Count(), 0);
}

TEST_F(SettingsStore, PresetsAreReadThenTheirMenusUpdated) {
    int menuUpdates = 0;
    QByteArray seenAtUpdate;
    // The preset hook runs once, after every preset has been read, so it already sees Preset3's
    // stored text.
    Hook("Preset", [&](const std::optional<QByteArray>&) {
        ++menuUpdates;
        seenAtUpdate = Preset[3];
    });
    PutText("Preset3", "3: XOfs[0] YOfs[0] Width[100] Height[100]");
    PutText("PresetOverlayColor9", "Brt[10] Cnt[0] Gam[1,5] Hue[0] Sat[0]");
    // A size-0 preset text clears the preset instead of keeping "old".
    Put("PresetBlank0", REG_SZ, QByteArray());
    PresetBlank[0] = "old";
    LoadSettingsFromKey();
    EXPECT_EQ(menuUpdates, 1);
    EXPECT_EQ(seenAtUpdate, "3: XOfs[0] YOfs[0] Width[100] Height[100]");
    EXPECT_EQ(PresetOverlayColor[9], "Brt[10] Cnt[0] Gam[1,5] Hue[0] Sat[0]");
    EXPECT_TRUE(PresetBlank[0].isEmpty());
    EXPECT_TRUE(Preset[0].isEmpty());
}

TEST_F(SettingsStore, VisibleButtonsNeedLayoutVersion220) {
    VisibleMediaButtons[0] = true;
    Put("VisibleMediaButtons", REG_BINARY, QByteArray(VisibleButtonCount, '\0'));
    Put("VisibleDVDButtons", REG_BINARY, QByteArray(3, '\x01'));
    // With a layout version of 219, both button blocks are ignored.
    PutNumber("Version", 219);
    LoadSettingsFromKey();
    EXPECT_TRUE(VisibleMediaButtons[0]);
    EXPECT_FALSE(VisibleDVDButtons[0]);
    // At 220 the blocks are read: the 3-byte block sets only buttons 0 to 2.
    PutNumber("Version", 220);
    VisibleDVDButtons[100] = true;
    LoadSettingsFromKey();
    EXPECT_FALSE(VisibleMediaButtons[0]);
    EXPECT_TRUE(VisibleDVDButtons[0] && VisibleDVDButtons[2]);
    EXPECT_TRUE(VisibleDVDButtons[100]); // beyond a shorter block: unchanged
}

TEST_F(SettingsStore, WindowStateIsReadOnlyWithSaveWinState) {
    PutNumber("WinState", 1);
    PutNumber("WinWidth", 800);
    // OPSaveWinState enables the window-state rows. WinHeight has no stored value and keeps its
    // default.
    PutNumber("OPSaveWinState", 1);
    LoadSettingsFromKey();
    EXPECT_TRUE(WinState);
    EXPECT_EQ(WinWidth, 800);
    EXPECT_EQ(WinHeight, 2147483647);
}

TEST_F(SettingsStore, OSDStyleAndTransparencyRules) {
    // Transparency is kept only when OPOSDNoSkin is on. A stored bold value of 0 also clears
    // italics that were set before the load.
    PutNumber("OPOSDTransparent", 1);
    PutNumber("OPOSDNoSkin", 0);
    PutNumber("OPOSDBold", 0);
    OPOSDItalics = true;
    LoadSettingsFromKey();
    EXPECT_FALSE(OPOSDTransparent);
    EXPECT_FALSE(OPOSDBold);
    EXPECT_FALSE(OPOSDItalics); // the bold value cleared the whole style
    PutNumber("OPOSDNoSkin", 1);
    PutNumber("OPOSDItalics", 1);
    LoadSettingsFromKey();
    EXPECT_TRUE(OPOSDTransparent);
    EXPECT_TRUE(OPOSDItalics);
}

TEST_F(SettingsStore, HeldPreAmpIsWrittenInsteadOfThePreAmp) {
    EQPreAmp = 80;
    EQPreAmpHeld = 120;
    SaveSettingsToKey();
    // The held value is written, and the preamp variable itself is left at 80.
    EXPECT_EQ(Get("EQPreAmp")->data, Dword(120));
    EXPECT_EQ(EQPreAmp, 80);
}

TEST_F(SettingsStore, EmptyTextsAreWrittenAsTheirRowsSay) {
    OPDVDPath.clear();
    OPDiscDrive.clear();
    OPARStretchP.clear();
    NavDataPathEx.clear();
    SaveSettingsToKey();
    // Empty texts are written according to each row: a lone NUL, no bytes, the fallback "0", or
    // the folder "Panes/". A non-empty folder gets a trailing slash.
    EXPECT_EQ(Get("OPDVDPath")->data, QByteArray(1, '\0'));
    EXPECT_EQ(Get("OPDiscDrive")->data, QByteArray());
    EXPECT_EQ(Get("OPARStretchP")->data, QByteArray("0") + '\0');
    EXPECT_EQ(Get("NavDataPathEx")->data, QByteArray("Panes/") + '\0');
    NavDataPathEx = QStringLiteral("Blue");
    SaveSettingsToKey();
    EXPECT_EQ(Get("NavDataPathEx")->data, QByteArray("Blue/") + '\0');
}

TEST_F(SettingsStore, HooksApplyAndCollectObjectValues) {
    std::vector<int> applied;
    Hook(
        "ZoomWidth",
        [&](const std::optional<QByteArray>& stored) {
            ASSERT_TRUE(stored);
            applied.push_back(ZoomWidth);
        },
        [] { ZoomWidth = 640; });
    int wheelTicks = -99;
    // The hook receives the raw stored 30, while the variable falls back to 0 because 30 is not
    // below 13.
    Hook("OPMouseWheel", [&](const std::optional<QByteArray>& stored) {
        std::int32_t n;
        std::memcpy(&n, stored->constData(), 4);
        wheelTicks = n;
    });
    PutNumber("ZoomWidth", 99999);
    PutNumber("OPMouseWheel", 30); // not below the 13 enabled modes
    LoadSettingsFromKey();
    EXPECT_EQ(applied, std::vector<int>{16383});
    EXPECT_EQ(OPMouseWheel, 0);
    EXPECT_EQ(wheelTicks, 30);
    SaveSettingsToKey();
    EXPECT_EQ(Get("ZoomWidth")->data, Dword(640));
}

TEST_F(SettingsStore, ExtraSettingsAndStayOnTopRunWithTheOSDSuppressed) {
    std::vector<bool> suppressed;
    // Each hook records whether the OSD was suppressed when it ran.
    auto record = [&](const std::optional<QByteArray>&) { suppressed.push_back(OSDSuppressed); };
    Hook("OPLocationMenu", record);
    Hook("OPStayOnTop", record);
    Hook("APPFullScreen", record);
    PutNumber("OPLocationMenu", 2);
    PutText("OPLangBase", "Deutsch ü");
    // The size-0 value is not applied, so only two hook calls are recorded.
    Put("APPFullScreen", REG_SZ, QByteArray()); // size 0: not applied
    PutNumber("OPStayOnTop", 1);
    LoadExtraSettingsFromKey();
    RestoreStayOnTopFromKey();
    EXPECT_EQ(suppressed, (std::vector<bool>{true, true}));
    // Suppression is lifted again once loading ends.
    EXPECT_FALSE(OSDSuppressed);
    EXPECT_EQ(OPLocationMenu, 2);
    EXPECT_EQ(OPLangBase, QStringLiteral("Deutsch ü"));
    EXPECT_TRUE(OPStayOnTop);
    EXPECT_EQ(OPContextMenu, 1);
}

TEST_F(SettingsStore, CleanShutdownMarkerExistsOnlyBetweenCloseAndStart) {
    // Checking reads the marker and deletes it, so a second check finds nothing.
    EXPECT_FALSE(CheckCleanShutdownInKey());
    MarkCleanShutdownInKey();
    EXPECT_EQ(Get("QVClosedOK")->data, Dword(1));
    EXPECT_TRUE(CheckCleanShutdownInKey());
    EXPECT_FALSE(Get("QVClosedOK"));
    EXPECT_FALSE(CheckCleanShutdownInKey());
}

TEST_F(SettingsStore, CloseMovesTheAutoRunValueIntoAutoRunHeld) {
    // The auto-run value is moved only while OPDisableAutoPlay is on.
    ASSERT_TRUE(OPDisableAutoPlay);
    PutNumber("QVClosedAutoRun", 0x91);
    MarkCleanShutdownInKey();
    EXPECT_EQ(AutoRunHeld, 0x91);
    EXPECT_FALSE(Get("QVClosedAutoRun"));
    // A second close with no stored auto-run value sets AutoRunHeld back to -1.
    MarkCleanShutdownInKey();
    EXPECT_EQ(AutoRunHeld, -1);
    OPDisableAutoPlay = false;
    PutNumber("QVClosedAutoRun", 7);
    // With auto-play not disabled, the stored value stays in place.
    MarkCleanShutdownInKey();
    EXPECT_TRUE(Get("QVClosedAutoRun"));
}
