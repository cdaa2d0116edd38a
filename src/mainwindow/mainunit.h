#pragma once
// The main window of the player. One class, declared here; its methods are defined in the folder
// of the subsystem that owns them (creation and settings in app/, the window shell here).
// Every method runs on the GUI thread.

#include "app/functiontables.h"
#include "app/qvfilelist.h"
#include "platform/ipc.h"
#include "platform/messages.h"

#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>

class TMainForm : public QMainWindow, public platform::MessageTarget {
    Q_OBJECT
public:
    // Creates the window and runs FormCreate.
    explicit TMainForm(QWidget* parent = nullptr);
    // Runs FormDestroy; MainForm becomes null when it pointed here.
    ~TMainForm() override;

    // --- creation (app/) ---
    // Puts the process and the window into their start state: dispatch tables, lists, fonts,
    // built-in defaults, window placement. Runs once, from the constructor.
    void FormCreate();

    // --- settings (app/) ---
    void LoadSettings();
    void SaveSettings();
    void LoadExtraSettings();
    void RestoreStayOnTop();
    void MarkCleanShutdown();
    void CheckCleanShutdown();

    // --- window shell ---
    // First show: loads the settings. Later shows do nothing.
    void FormShow();
    // Close: saves the settings and marks the clean shut-down. Runs once.
    void FormClose();
    // Frees what FormCreate made.
    void FormDestroy();

    // A message from another process (the main window's endpoint, platform/ipc.h). Returns the
    // message's result; messages the window does not know give 0.
    LRESULT ExternalMessage(const platform::IpcMessage& message);
    // A switch handed over by a second start (WM_APP + 0x31): code as listed in
    // app/programbody.h HandOverItem, text its value.
    void WMExternalCommand(int code, const QString& text);

    // --- state made by FormCreate ---
    // The fn and ex dispatch tables: slot n holds the handler of function n (null until bound).
    std::array<TFnHandler, FnFunctionCount> FnMethods{};
    std::array<TExHandler, ExFunctionCount> ExMethods{};
    UINT QueryCancelAutoPlayMessage = 0; // number of the registered "QueryCancelAutoPlay"

    QStringList DroppedFiles;
    QStringList RandomOrderList;
    QStringList PlayCacheList;
    QStringList
        UnpackFolderList; // folders of unpacked archives, deleted with their contents at close
    QStringList AudioStreamMenuNames;
    QStringList AudioStreamMenuItems;
    TQVFileList StartUpFileList; // media named on the command line
    QStringList SkinLabelLines, SkinLayoutLines, SkinOSDLines, SkinPlayListLines, SkinEQLines;
    QStringList ControlBarCommandLines;
    QStringList SubtitleSearchFolders;
    QStringList SubtitleStreamList;
    QStringList FileNavEntryList;
    QStringList FileNavLocationList;
    TQVFileList FileNavFileList;
    QStringList ChapterList;       // kept sorted
    QStringList EditorDisplayList; // kept sorted
    QStringList ChapterNameHistory;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    bool shown_ = false;
    bool closed_ = false;
    bool destroyed_ = false;
};

// The one main window of the process; null before it is created and after it is destroyed.
extern TMainForm* MainForm;

// The entry of the media open now; made by FormCreate, freed by FormDestroy.
extern TQVFileClass* CurrentEntry;

// The fonts of the OSD, the navigation panels, the tag display, the time-line position text and the
// playlist; their defaults are set by FormCreate, the settings replace them.
extern QFont OSDFont;
extern QFont NavFont;
extern QFont TagFont;
extern QFont TimeLinePosFont;
extern QFont PlayListFont;
// Font colours (0x00BBGGRR) of the fonts above that carry one.
extern DWORD OSDFontColor;
extern DWORD NavFontColor;
extern DWORD TagFontColor;
extern DWORD TimeLinePosFontColor;
