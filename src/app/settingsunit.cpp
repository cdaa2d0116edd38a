/*
 * Moves the program's settings between global variables and one registry key by walking catalogues
 * of rows. Each row names a value, gives its kind, form, flags and rule, and points at the
 * variable it fills. Loading reads each value, converts it by kind, filters numbers through the
 * row's rule and then runs the row's Apply hook. Saving runs each row's Collect hook, turns the
 * variables into a list of TSettingWrite entries, and writes or deletes them inside a
 * RegistryBatch. TLoadState carries the open key and the layout-version match through one pass, so
 * rows that depend on earlier rows must come after them.
 */
#include "app/settingsunit.h"

#include "app/functiontables.h"
#include "app/qvvars.h"
#include "app/settingscatalogue.h"
#include "app/settingvars.h"
#include "mainwindow/mainunit.h"
#include "platform/registry.h"
#include "utilities/general_txt.h"
#include "utilities/parseunit.h"
#include "utilities/pathfuncs.h"
#include "utilities/programpaths.h"
#include "utilities/stringfuncs.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

static_assert(VisibleButtonCount == FnFunctionCount);

namespace {

using Stored = std::optional<QByteArray>;

// In stored lists, ESC ESC stands for one ESC and ESC followed by 's' stands for the separator, so
// an entry may contain either character.
constexpr QChar ListEscape(0x1B);

// ---- Registry access ----

Stored ReadValue(HKEY key, const QByteArray& name) {
    // Any status other than ERROR_SUCCESS gives nullopt, a missing value included. A present value
    // with zero bytes gives an empty array, and callers treat these two cases differently.
    platform::RegistryValue value;
    if (platform::RegReadValue(key, name, &value) != ERROR_SUCCESS) return std::nullopt;
    return value.data;
}

std::optional<std::int32_t> AsNumber(const Stored& data) {
    // Only data of exactly four bytes counts, copied raw in host byte order. A two- or eight-byte
    // value yields nullopt, so the row keeps its current value.
    if (!data || data->size() != 4) return std::nullopt;
    std::int32_t value;
    std::memcpy(&value, data->constData(), 4);
    return value;
}

// A stored text without its terminating NUL. Writers that leave the NUL out lose nothing.
QByteArray AsText(const QByteArray& data) {
    // Only one trailing NUL is removed: abc followed by NUL gives abc, and abc stays abc.
    return data.endsWith('\0') ? data.left(data.size() - 1) : data;
}

QByteArray NumberData(std::int32_t value) {
    return QByteArray(reinterpret_cast<const char*>(&value), 4);
}

QByteArray TextData(const QByteArray& text, bool emptyAsNothing) {
    // An empty text becomes zero bytes under emptyAsNothing and a lone NUL otherwise. Both read
    // back as empty, but ApplyText's sfKeptWhenEmpty test sees the raw data, so zero bytes keep
    // the variable while a lone NUL clears it.
    if (text.isEmpty() && emptyAsNothing) return {};
    QByteArray data = text;
    data.append('\0');
    return data;
}

// ---- Row helpers ----

template <class T> T& VariableOf(const TSettingRow& row) {
    // Casts the row's untyped pointer without any check. T must be the type the row's kind and
    // form imply, such as int for Number, bool for Flag and QByteArray for AnsiText.
    return *static_cast<T*>(row.Variable);
}

// The hook receives the stored data only when the loader used it, and nullopt otherwise. A row
// without hooks, or without an Apply hook, does nothing here.
void RunApply(const TSettingRow& row, const Stored& stored) {
    if (const TSettingHooks* hooks = SettingHooksOf(row); hooks && hooks->Apply)
        hooks->Apply(stored);
}

void RunCollect(const TSettingRow& row) {
    if (const TSettingHooks* hooks = SettingHooksOf(row); hooks && hooks->Collect) hooks->Collect();
}

// The enabled mouse-wheel modes; their flags are read before "OPMouseWheel".
int EnabledWheelModeCount() {
    // Counts the true flags among fourteen wheel modes. With three modes enabled the result is 3,
    // so a BelowWheelModeCount row accepts only values below 3.
    const bool modes[] = {OPMWZoom,    OPMWZoomWidth, OPMWZoomHeight, OPMWSkip,     OPMWJump,
                          OPMWSeek,    OPMWVolume,    OPMWFrameMove,  OPMWPlayRate, OPMWTrack,
                          OPMWChapter, OPMWVidVert,   OPMWVidHorz,    OPMWCustom};
    return int(std::count(std::begin(modes), std::end(modes), true));
}

// A number after its row's rule; nullopt when the rule refuses it.
std::optional<int> NumberAfterRule(const TSettingRow& row, int value) {
    // A nullopt result leaves the variable untouched, but LoadRow has already marked the value
    // applied, so the Apply hook still runs. For example, ZeroReadsAsOne turns 0 into 1, ZoomLimit
    // turns 20000 into 16383, StyleBits turns 6 into 2, and LowByte turns 0x1234 into 0x34.
    switch (row.Rule) {
    case TSettingRule::ZeroReadsAsOne:
        return value == 0 ? 1 : value;
    case TSettingRule::ZoomLimit:
        return std::clamp(value, -16383, 16383);
    case TSettingRule::BelowWheelModeCount:
        if (value < EnabledWheelModeCount()) return value;
        return std::nullopt;
    case TSettingRule::BelowRendererCount:
        if (value < AudioRendererList.Count()) return value;
        return std::nullopt;
    case TSettingRule::BelowSeven:
        if (value < 7) return value;
        return std::nullopt;
    case TSettingRule::StyleBits:
        return value & 3;
    case TSettingRule::LowByte:
        return value & 0xFF;
    default:
        return value;
    }
}

// "(x,y,width)" into a position; false (and nothing changed) when a number is not a number.
bool ParseControlBarPos(const QByteArray& text, TControlBarPos& pos) {
    // The numbers go into a local array first, so pos changes only when all three parse. The
    // first, second and third parameters from GetParamA are each trimmed before conversion.
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = GetParamA(i + 1, text, true).trimmed().toInt(&ok);
        if (!ok) return false;
    }
    pos = {numbers[0], numbers[1], numbers[2]};
    return true;
}

// Applies stored text data to a text row. False when the row keeps its value.
bool ApplyText(const TSettingRow& row, const QByteArray& data) {
    // The order of these tests matters. The sfKeptWhenEmpty test looks at the raw bytes before the
    // NUL is stripped, sfNonEmptyOnly looks at the stripped text, and only after both is an empty
    // text replaced by EmptyReadsAs. A stored lone NUL therefore passes the first test but fails
    // the second.
    if (data.isEmpty() && row.Has(sfKeptWhenEmpty)) return false;
    QByteArray text = AsText(data);
    if (text.isEmpty() && row.Has(sfNonEmptyOnly)) return false;
    if (text.isEmpty() && row.EmptyReadsAs) text = row.EmptyReadsAs;
    // TextRowData uses the same function and key when writing.
    if (row.Has(sfScrambled)) text = XorScrambleText(UTPasswordKey, text);
    switch (row.Form) {
    case TSettingForm::TextList:
        SplitSettingList(QString::fromUtf8(text), QChar::fromLatin1(row.Separator),
                         VariableOf<QStringList>(row));
        return true;
    case TSettingForm::ControlBarPos:
        return ParseControlBarPos(text, VariableOf<TControlBarPos>(row));
    default:
        break;
    }
    if (row.Kind == TSettingKind::AnsiText)
        VariableOf<QByteArray>(row) = text;
    else
        VariableOf<QString>(row) = QString::fromUtf8(text);
    return true;
}

// Reads the renderer pairs that follow "AudioDeviceCount" into AudioRendererList (not cleared).
void ReadAudioRenderers(HKEY key, int count) {
    // Caps the count at AudioDeviceLimit. A pair is skipped when its name is missing or empty, or
    // when its code is missing, empty or longer than AudioDeviceCodeLimit. Skipping does not shift
    // later indices, since each pair is named by its own padded suffix.
    count = std::min(count, AudioDeviceLimit);
    for (int i = 0; i < count; ++i) {
        const QByteArray suffix = PadLeftZeros(QByteArray::number(i), 4);
        const Stored name = ReadValue(key, "AudioDeviceName" + suffix);
        if (!name || name->isEmpty()) continue;
        const Stored code = ReadValue(key, "AudioDeviceCode" + suffix);
        if (!code || code->isEmpty() || code->size() > AudioDeviceCodeLimit) continue;
        AudioRendererList.Add(std::make_unique<TDeviceClass>(AsText(*name), *code));
    }
}

void ReadPositionPresets(HKEY key) {
    // Each of the PositionPresetCount slots has four text values. A missing value leaves its array
    // entry as it was.
    for (int i = 0; i < PositionPresetCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (Stored s = ReadValue(key, "Preset" + n)) Preset[i] = AsText(*s);
        if (Stored s = ReadValue(key, "PresetBlank" + n)) PresetBlank[i] = AsText(*s);
        if (Stored s = ReadValue(key, "PresetCustomAR" + n)) PresetCustomAR[i] = AsText(*s);
        if (Stored s = ReadValue(key, "PresetOverlayColor" + n)) PresetOverlayColor[i] = AsText(*s);
    }
}

// Shared by one loading pass. Key is the open settings key, and LayoutIs220 records whether the
// LayoutVersion row found SettingsLayoutVersion stored. sfVersionGated rows are read only when
// LayoutIs220 is true, so the version row must come before them.
struct TLoadState {
    HKEY Key = 0;
    bool LayoutIs220 = false;
};

// Reads one row into its variable, then runs its rule and apply hook.
void LoadRow(TLoadState& state, const TSettingRow& row) {
    // OPSaveWinState must already be loaded in this pass. In the window rows it precedes WinState,
    // WinWidth and WinHeight, which are otherwise skipped entirely, hooks included.
    if (row.Has(sfWinStateGated) && !OPSaveWinState) return;
    if (row.Has(sfVersionGated) && !state.LayoutIs220) return;

    if (row.Form == TSettingForm::PositionPresets) {
        ReadPositionPresets(state.Key);
        RunApply(row, std::nullopt);
        return;
    }

    // A missing value leaves the variable at its prior value and runs no hook unless the row has
    // sfApplyAlways.
    const Stored stored = ReadValue(state.Key, row.Name);
    bool applied = false;
    if (stored) {
        switch (row.Kind) {
        case TSettingKind::Number:
            if (const auto value = AsNumber(stored)) {
                applied = true;
                if (row.Form == TSettingForm::LayoutVersion)
                    state.LayoutIs220 = *value == SettingsLayoutVersion;
                else if (row.Form == TSettingForm::AudioRenderers)
                    ReadAudioRenderers(state.Key, *value);
                else if (const auto taken = NumberAfterRule(row, *value))
                    VariableOf<int>(row) = *taken;
            }
            break;
        case TSettingKind::Flag:
            if (AsNumber(stored)) {
                applied = true;
                // The value must be four bytes, but only its first byte is tested. A stored 2 sets
                // a plain flag true, sets a BoldClearsStyle flag false and clears OPOSDItalics,
                // and leaves an sfOnlyOn flag unchanged.
                const bool isOne = std::uint8_t(stored->at(0)) == 1;
                bool& flag = VariableOf<bool>(row);
                if (row.Rule == TSettingRule::BoldClearsStyle) {
                    flag = isOne;
                    if (!isOne) OPOSDItalics = false;
                } else if (row.Has(sfOnlyOn)) {
                    if (isOne) flag = true;
                } else {
                    flag = stored->at(0) != 0;
                }
            }
            break;
        case TSettingKind::NumberText:
            if (const auto value = AsNumber(stored)) {
                applied = true;
                // Kept as decimal text, so a stored 42 becomes "42". AppendRow turns the text back
                // into a number when writing.
                VariableOf<QByteArray>(row) = QByteArray::number(*value);
            }
            break;
        case TSettingKind::Text:
        case TSettingKind::AnsiText:
        case TSettingKind::AnsiTextWide:
            applied = ApplyText(row, *stored);
            break;
        case TSettingKind::Real:
            if (stored->size() == int(sizeof(double))) {
                applied = true;
                std::memcpy(row.Variable, stored->constData(), sizeof(double));
            }
            break;
        case TSettingKind::ByteBlock:
            // With Size 10, a 6-byte block sets the first six flags. A 12-byte block matches
            // neither branch, so nothing changes and no hook runs.
            if (row.Form == TSettingForm::ButtonSet && stored->size() <= row.Size) {
                // A shorter block sets the flags it holds; the others keep their values.
                applied = true;
                bool* flags = static_cast<bool*>(row.Variable);
                for (int i = 0; i < stored->size(); ++i) flags[i] = stored->at(i) != 0;
            } else if (stored->size() == row.Size) {
                applied = true;
                std::memcpy(row.Variable, stored->constData(), std::size_t(row.Size));
            }
            break;
        }
    }
    if (row.Rule == TSettingRule::NoSkinClearsTransparent && !OPOSDNoSkin) OPOSDTransparent = false;
    // An sfApplyAlways row that read nothing usable passes nullopt to its hook.
    if (applied || row.Has(sfApplyAlways)) RunApply(row, applied ? stored : std::nullopt);
}

void LoadRows(TLoadState& state, std::span<const TSettingRow> rows) {
    for (const TSettingRow& row : rows) {
        try {
            LoadRow(state, row);
        } catch (...) {
            // One value that fails (in a hook) must not stop the others.
        }
    }
}

// ---- Writing ----

void AppendRenderers(QList<TSettingWrite>& writes) {
    // The count is written first, then one name and code pair per device, indexed from 0. An empty
    // or oversized code is written as a delete request, so an older code under that name is
    // removed and the reader skips the pair.
    writes.append({"AudioDeviceCount", REG_DWORD, NumberData(AudioRendererList.Count())});
    int i = 0;
    for (const TDeviceClass* device : AudioRendererList) {
        const QByteArray suffix = PadLeftZeros(QByteArray::number(i++), 4);
        writes.append({"AudioDeviceName" + suffix, REG_SZ, TextData(device->FriendlyName, false)});
        const QByteArray codeName = "AudioDeviceCode" + suffix;
        if (device->Moniker.isEmpty() || device->Moniker.size() > AudioDeviceCodeLimit)
            writes.append({codeName, REG_NONE, {}, true});
        else
            writes.append({codeName, REG_BINARY, device->Moniker});
    }
}

void AppendPresets(QList<TSettingWrite>& writes) {
    for (int i = 0; i < PositionPresetCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        writes.append({"Preset" + n, REG_SZ, TextData(Preset[i], false)});
        writes.append({"PresetBlank" + n, REG_SZ, TextData(PresetBlank[i], false)});
        writes.append({"PresetCustomAR" + n, REG_SZ, TextData(PresetCustomAR[i], false)});
        writes.append({"PresetOverlayColor" + n, REG_SZ, TextData(PresetOverlayColor[i], false)});
    }
}

// The stored bytes of a text row; nullopt when the row is not written.
std::optional<QByteArray> TextRowData(const TSettingRow& row) {
    QByteArray text;
    switch (row.Form) {
    case TSettingForm::TextList:
        text = JoinSettingList(VariableOf<QStringList>(row), QChar::fromLatin1(row.Separator))
                   .toUtf8();
        break;
    case TSettingForm::ControlBarPos: {
        const TControlBarPos& pos = VariableOf<TControlBarPos>(row);
        // A width of zero or less writes nothing. Because the key is never cleared, the previously
        // stored position remains.
        if (pos.Width <= 0) return std::nullopt;
        text = "(" + QByteArray::number(pos.X) + "," + QByteArray::number(pos.Y) + "," +
               QByteArray::number(pos.Width) + ")";
        break;
    }
    default:
        if (row.Kind == TSettingKind::AnsiText)
            text = VariableOf<QByteArray>(row);
        else if (row.Rule == TSettingRule::NavSkinFolder)
            text = VariableOf<QString>(row).isEmpty()
                       ? QByteArray(DefaultNavSkinFolder)
                       : IncludeTrailingBackslash(VariableOf<QString>(row)).toUtf8();
        else
            text = VariableOf<QString>(row).toUtf8();
        break;
    }
    if (text.isEmpty() && row.Has(sfEmptyWrittenAsZero)) text = row.EmptyReadsAs;
    if (row.Has(sfScrambled)) text = XorScrambleText(UTPasswordKey, text);
    return TextData(text, row.Has(sfEmptyAsNothing));
}

void AppendRow(QList<TSettingWrite>& writes, const TSettingRow& row) {
    if (row.Has(sfNeverWritten) || row.Form == TSettingForm::LayoutVersion) return;
    // Collect runs before any variable is read below, so a hook can refresh its variable from live
    // state. It also runs for renderer and preset rows.
    RunCollect(row);
    switch (row.Form) {
    case TSettingForm::AudioRenderers:
        AppendRenderers(writes);
        return;
    case TSettingForm::PositionPresets:
        AppendPresets(writes);
        return;
    default:
        break;
    }
    const QByteArray name(row.Name);
    switch (row.Kind) {
    case TSettingKind::Number: {
        int value = VariableOf<int>(row);
        // A held preamp other than -1 takes precedence: with 80 held and a variable of 100, the
        // value written is 80.
        if (row.Rule == TSettingRule::PreAmpHeld && EQPreAmpHeld != -1) value = EQPreAmpHeld;
        writes.append({name, REG_DWORD, NumberData(value)});
        break;
    }
    case TSettingKind::Flag:
        writes.append({name, REG_DWORD, NumberData(VariableOf<bool>(row) ? 1 : 0)});
        break;
    case TSettingKind::NumberText: {
        // A text that is not a number is written as the row's default.
        bool ok = false;
        // For example, " 15 " writes 15, while "abc" writes DefaultText converted, which is 0 if
        // that text is not a number either.
        int value = VariableOf<QByteArray>(row).trimmed().toInt(&ok);
        if (!ok) value = QByteArray(row.DefaultText).toInt();
        writes.append({name, REG_DWORD, NumberData(value)});
        break;
    }
    case TSettingKind::Text:
    case TSettingKind::AnsiText:
    case TSettingKind::AnsiTextWide:
        if (const auto data = TextRowData(row)) writes.append({name, REG_SZ, *data});
        break;
    case TSettingKind::Real:
        writes.append(
            {name, REG_BINARY, QByteArray(static_cast<const char*>(row.Variable), sizeof(double))});
        break;
    case TSettingKind::ByteBlock:
        if (row.Form == TSettingForm::ButtonSet) {
            QByteArray data(row.Size, '\0');
            const bool* flags = static_cast<const bool*>(row.Variable);
            for (int i = 0; i < row.Size; ++i) data[i] = flags[i] ? 1 : 0;
            writes.append({name, REG_BINARY, data});
        } else {
            writes.append(
                {name, REG_BINARY, QByteArray(static_cast<const char*>(row.Variable), row.Size)});
        }
        break;
    }
}

void AppendRows(QList<TSettingWrite>& writes, std::span<const TSettingRow> rows) {
    for (const TSettingRow& row : rows) {
        try {
            AppendRow(writes, row);
        } catch (...) {
            // One value that fails (in a hook) must not stop the others.
        }
    }
}

// Sets OSDSuppressed for its lifetime.
class TSuppressOSD {
public:
    TSuppressOSD() { OSDSuppressed = true; }
    ~TSuppressOSD() { OSDSuppressed = false; }
    TSuppressOSD(const TSuppressOSD&) = delete;
    TSuppressOSD& operator=(const TSuppressOSD&) = delete;
};

// The settings key, opened or created; closed with the object.
class TSettingsKey {
public:
    explicit TSettingsKey(bool create) {
        const LONG result =
            create ? platform::RegCreateKeyEx(SettingsRoot, SettingsKey, KEY_ALL_ACCESS, &key_)
                   : platform::RegOpenKeyEx(SettingsRoot, SettingsKey, KEY_ALL_ACCESS, &key_);
        if (result != ERROR_SUCCESS) key_ = 0;
    }
    ~TSettingsKey() {
        if (key_) platform::RegCloseKey(key_);
    }
    TSettingsKey(const TSettingsKey&) = delete;
    TSettingsKey& operator=(const TSettingsKey&) = delete;
    HKEY Handle() const { return key_; }

private:
    HKEY key_ = 0;
};

} // namespace

// ---- List settings ----

QString JoinSettingList(const QStringList& list, QChar separator) {
    QStringList escaped;
    escaped.reserve(list.size());
    for (QString entry : list) {
        // Only entries holding ESC or the separator are rewritten. ESC is doubled before
        // separators become ESC 's'; in the other order, the ESC just inserted would be doubled
        // too. With separator '|', a|b is stored as a, ESC, s, b.
        if (entry.contains(ListEscape) || entry.contains(separator)) {
            entry.replace(ListEscape, QString(2, ListEscape));
            entry.replace(separator, QString(ListEscape) + u's');
        }
        escaped.append(entry);
    }
    return JoinStrings(escaped, separator);
}

void SplitSettingList(const QString& text, QChar separator, QStringList& list) {
    list.clear();
    QStringList pieces;
    SplitString(text, separator, pieces);
    for (const QString& piece : pieces) {
        if (!piece.contains(ListEscape)) {
            list.append(piece);
            continue;
        }
        QString entry;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            // A doubled ESC is consumed as one character before its neighbour is examined, so ESC
            // ESC s gives ESC followed by s, not the separator. An ESC at the end, or before any
            // other character, is kept literally.
            if (piece[i] == ListEscape && i + 1 < piece.size()) {
                if (piece[i + 1] == ListEscape) {
                    entry += ListEscape;
                    ++i;
                    continue;
                }
                if (piece[i + 1] == u's') {
                    entry += separator;
                    ++i;
                    continue;
                }
            }
            entry += piece[i];
        }
        list.append(entry);
    }
}

// ---- The store ----

void LoadSettingsFromKey() {
    platform::RegistryBatch batch;
    TSettingsKey key(false);
    if (!key.Handle()) {
        // When the key cannot be opened, only the OPMWReversed hook runs, with nullopt, so its
        // setup still happens when nothing is stored. Any failure in that hook is swallowed.
        if (const TSettingRow* wheel = FindSetting("OPMWReversed")) {
            try {
                RunApply(*wheel, std::nullopt);
            } catch (...) {
            }
        }
        return;
    }
    TLoadState state{key.Handle()};
    LoadRows(state, SettingsCatalogue());
}

QList<TSettingWrite> SettingWrites() {
    QList<TSettingWrite> writes;
    writes.reserve(800);
    // Write order is fixed: the two version numbers, the main catalogue, the stay-on-top row, and
    // then the extra rows.
    writes.append({"Version", REG_DWORD, NumberData(SettingsLayoutVersion)});
    writes.append({"QVVersion", REG_DWORD, NumberData(SettingsBuildNumber)});
    AppendRows(writes, SettingsCatalogue());
    AppendRows(writes, std::span(&StayOnTopSetting(), 1));
    AppendRows(writes, ExtraSettingsCatalogue());
    return writes;
}

void SaveSettingsToKey() {
    // The list is built before the key is opened, so Collect hooks run even when the key cannot be
    // created and nothing gets written.
    const QList<TSettingWrite> writes = SettingWrites();
    platform::RegistryBatch batch;
    TSettingsKey key(true);
    if (!key.Handle()) return;
    // Entries are applied in list order. Delete entries remove their value, and values not in the
    // list stay in the key untouched.
    for (const TSettingWrite& write : writes) {
        if (write.Delete)
            platform::RegDeleteValue(key.Handle(), write.Name);
        else
            platform::RegSetValueEx(key.Handle(), write.Name, write.Type,
                                    reinterpret_cast<const BYTE*>(write.Data.constData()),
                                    DWORD(write.Data.size()));
    }
    batch.Commit();
}

void LoadExtraSettingsFromKey() {
    TSettingsKey key(false);
    if (!key.Handle()) return;
    // A fresh TLoadState starts with LayoutIs220 false, so sfVersionGated rows among the extra
    // rows are skipped unless those rows include their own version row.
    TSuppressOSD suppress;
    TLoadState state{key.Handle()};
    LoadRows(state, ExtraSettingsCatalogue());
}

void RestoreStayOnTopFromKey() {
    TSettingsKey key(false);
    if (!key.Handle()) return;
    TSuppressOSD suppress;
    TLoadState state{key.Handle()};
    LoadRows(state, std::span(&StayOnTopSetting(), 1));
}

void MarkCleanShutdownInKey() {
    TSettingsKey key(true);
    if (!key.Handle()) return;
    // Writes QVClosedOK as 1, creating the key if needed. With OPDisableAutoPlay set, a stored
    // QVClosedAutoRun is moved into AutoRunHeld and then deleted. A value of the wrong size is
    // deleted without changing AutoRunHeld, and a missing one sets AutoRunHeld to -1.
    const QByteArray one = NumberData(1);
    platform::RegSetValueEx(key.Handle(), "QVClosedOK", REG_DWORD,
                            reinterpret_cast<const BYTE*>(one.constData()), 4);
    if (!OPDisableAutoPlay) return;
    const Stored autoRun = ReadValue(key.Handle(), "QVClosedAutoRun");
    if (autoRun) {
        if (const auto value = AsNumber(autoRun)) AutoRunHeld = *value;
        platform::RegDeleteValue(key.Handle(), "QVClosedAutoRun");
    } else {
        AutoRunHeld = -1;
    }
}

bool CheckCleanShutdownInKey() {
    TSettingsKey key(false);
    if (!key.Handle()) return false;
    // Any stored QVClosedOK counts, whatever its type or size. It is deleted so that each mark is
    // consumed once, and a missing key or value gives false.
    if (!ReadValue(key.Handle(), "QVClosedOK")) return false;
    platform::RegDeleteValue(key.Handle(), "QVClosedOK");
    return true;
}

// ---- The main window's methods ----

void TMainForm::LoadSettings() {
    LoadSettingsFromKey();
}
void TMainForm::SaveSettings() {
    SaveSettingsToKey();
}
void TMainForm::LoadExtraSettings() {
    LoadExtraSettingsFromKey();
}
void TMainForm::RestoreStayOnTop() {
    RestoreStayOnTopFromKey();
}
void TMainForm::MarkCleanShutdown() {
    MarkCleanShutdownInKey();
}
void TMainForm::CheckCleanShutdown() {
    CheckCleanShutdownInKey();
}
