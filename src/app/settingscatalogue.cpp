/*
 * Builds the settings catalogue once, from its ten parts in a fixed order, beside two sets of rows
 * kept outside it: the extra rows and the stay-on-top row. A lowercased name index spans all
 * three, and the apply and collect hooks live in a map keyed by row address, so they attach only
 * to the rows FindSetting returns. ResetSettingToDefault writes a row's default through its
 * untyped Variable, chosen first by Form and then by Kind.
 */
#include "app/settingscatalogue.h"

#include "app/qvvars.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace settingrow;

namespace {

constexpr TSettingRow ExtraRows[] = {
    // apply: the tray icon takes its picture from the file when it exists
    AnsiText(SETTING(APPIconTray), "", sfKeptWhenEmpty),
    Text(SETTING(OPMenuFile), ""),
    AnsiText(SETTING(OPPasswordMD5), ""),
    Text(SETTING(OPLangBase), ""),
    // apply: the full-screen function's bounds from the keyword-line parameters 1 to 4
    AnsiText(SETTING(APPFullScreen), "", sfKeptWhenEmpty | sfNeverWritten),
    Number(SETTING(OPLocationMenu), 0), // apply: ApplyTrayIconMode
    Number(SETTING(OPContextMenu), 1),
};

// apply: tick stay-on-top (maximised) or TMainForm.OPStayonTopClick; collect: the menu's check mark
constexpr TSettingRow StayOnTopRow = Flag(SETTING(OPStayOnTop), false, sfOnlyOn);

const std::vector<TSettingRow>& Catalogue() {
    // The lambda runs on the first call only; the vector never changes afterwards, so the row
    // addresses handed out stay valid for the rest of the run.
    static const std::vector<TSettingRow> rows = [] {
        std::vector<TSettingRow> all;
        for (auto part : {WindowSettings(), PlaybackSettings(), BehaviourSettings(),
                          DVDKeySettings(), OSDSettings(), GraphSettings(), PanelSettings(),
                          BlockSettings(), TextSettings(), LastWindowSettings()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return rows;
}

std::unordered_map<const TSettingRow*, TSettingHooks>& Hooks() {
    static std::unordered_map<const TSettingRow*, TSettingHooks> hooks;
    return hooks;
}

} // namespace

std::span<const TSettingRow> SettingsCatalogue() {
    return Catalogue();
}

std::span<const TSettingRow> ExtraSettingsCatalogue() {
    return ExtraRows;
}

const TSettingRow& StayOnTopSetting() {
    return StayOnTopRow;
}

const TSettingRow* FindSetting(const QByteArray& name) {
    // Value names are ASCII; the registry compares them without case.
    static const std::unordered_map<std::string, const TSettingRow*> byName = [] {
        std::unordered_map<std::string, const TSettingRow*> map;
        auto add = [&map](const TSettingRow& row) {
            // emplace keeps the first row stored under a name, so a catalogue row shadows an extra
            // row or the stay-on-top row with the same lowercased name.
            map.emplace(QByteArray(row.Name).toLower().toStdString(), &row);
        };
        for (const TSettingRow& row : Catalogue()) add(row);
        for (const TSettingRow& row : ExtraRows) add(row);
        add(StayOnTopRow);
        return map;
    }();
    // Example: "OPStayOnTop" and "opstayontop" lower to the same key and find the same row; an
    // unknown name gives null.
    auto found = byName.find(name.toLower().toStdString());
    return found == byName.end() ? nullptr : found->second;
}

void ResetSettingToDefault(const TSettingRow& row) {
    void* v = row.Variable;
    // Special forms reset their own storage and return; only Plain rows fall through to the switch
    // on Kind.
    switch (row.Form) {
    case TSettingForm::LayoutVersion:
        return;
    case TSettingForm::AudioRenderers:
        AudioRendererList.Clear();
        return;
    case TSettingForm::PositionPresets:
        // Each of the four preset tables is cleared at every index below PositionPresetCount.
        for (int i = 0; i < PositionPresetCount; ++i) {
            Preset[i].clear();
            PresetBlank[i].clear();
            PresetCustomAR[i].clear();
            PresetOverlayColor[i].clear();
        }
        return;
    case TSettingForm::TextList:
        static_cast<QStringList*>(v)->clear();
        return;
    case TSettingForm::ButtonSet:
        std::fill_n(static_cast<bool*>(v), VisibleButtonCount, false);
        return;
    case TSettingForm::ControlBarPos:
        *static_cast<TControlBarPos*>(v) = {};
        return;
    case TSettingForm::Plain:
        break;
    }
    switch (row.Kind) {
    case TSettingKind::Number:
        *static_cast<int*>(v) = row.DefaultNumber;
        break;
    case TSettingKind::Flag:
        *static_cast<bool*>(v) = row.DefaultNumber != 0;
        break;
    case TSettingKind::Text:
    case TSettingKind::AnsiTextWide:
        *static_cast<QString*>(v) = QString::fromUtf8(row.DefaultText);
        break;
    case TSettingKind::AnsiText:
    case TSettingKind::NumberText:
        *static_cast<QByteArray*>(v) = QByteArray(row.DefaultText);
        break;
    case TSettingKind::Real:
        *static_cast<double*>(v) = row.DefaultReal;
        break;
    case TSettingKind::ByteBlock:
        std::fill_n(static_cast<char*>(v), row.Size, 0);
        break;
    }
}

bool SetSettingHooks(const QByteArray& name, TSettingApply apply, TSettingCollect collect) {
    const TSettingRow* row = FindSetting(name);
    if (!row) return false;
    // Passing neither hook removes the row's entry; passing either one replaces both stored hooks,
    // so a missing one is stored empty.
    if (!apply && !collect)
        Hooks().erase(row);
    else
        Hooks()[row] = {std::move(apply), std::move(collect)};
    return true;
}

const TSettingHooks* SettingHooksOf(const TSettingRow& row) {
    // The returned pointer refers into the map and lasts until SetSettingHooks removes that row's
    // hooks; replacing them keeps the pointer valid but changes what it sees.
    auto found = Hooks().find(&row);
    return found == Hooks().end() ? nullptr : &found->second;
}
