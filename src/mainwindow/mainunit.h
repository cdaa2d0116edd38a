#pragma once
// The main window of the player. One class, declared here; its methods are defined in the folder
// of the subsystem that owns them (creation and settings in app/, the window shell here).
// Every method runs on the GUI thread.

#include "app/functiontables.h"
#include "app/qvfilelist.h"
#include "audio/QvDSPTypes.h"
#include "audio/dspAmplify.h"
#include "audio/dspEqualizer.h"
#include "audio/qvdsppluginrenderer.h"
#include "audio/resampler.h"
#include "platform/graph/interfaces.h"
#include "platform/ipc.h"
#include "platform/messages.h"

#include <QFont>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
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

    // --- audio DSP chain, graph-builder callback and resampler (playback/) ---
    // The PCM callback of the DSP filter. Streaming thread, no lock of the window: they touch only
    // the three DSP components below, which guard themselves. Each returns 0.
    // Runs the amplifier, then the equalizer, over length bytes at buffer in place, then the
    // plug-in list (room for capacity bytes), whose result becomes *newLength.
    HRESULT ProcessPCMBuffer(BYTE* buffer, LONG length, LONG capacity, LONG* newLength,
                             const TDSPStreamFormatRecord* format);
    // Hands the new format to the plug-ins.
    HRESULT PCMFormatChanged(const TDSPStreamFormatRecord* format);
    // Flushes the plug-ins (the equalizer is flushed when a graph closes).
    HRESULT PCMFlush();
    // The graph-builder callback (graph-building thread): E_FAIL for a filter whose moniker's
    // display name contains the part before "|" of an entry of FilterBlackList, letters compared
    // without case; S_OK otherwise. Every created filter is accepted.
    HRESULT SelectedFilter(const platform::graph::FilterMoniker& filter);
    HRESULT CreatedFilter(const platform::graph::FilterPtr& filter);
    // Makes the window the PCM callback of a DSP filter and sets its switches: stream switching
    // on, hide single stream off, reconnect output on, stop unselected source on. Nothing for a
    // null object or one that is no DSP filter.
    void SetDspFilterCallback(const std::shared_ptr<platform::graph::IUnknown>& dspFilter);
    // Starts the built-in resampler and makes its context (ResamplerHandle and ResamplerMainContext
    // non-zero); nothing when it runs already. FreeResampler undoes it; nothing when not loaded.
    void LoadResampler();
    void FreeResampler();
    // The window in its two service roles, as counted objects the graph layer holds (the DSP
    // filter's callback, the site of a graph). They forward to the methods above while the window
    // lives; afterwards they answer without touching it (0, S_OK). Made on first use.
    std::shared_ptr<IQvDSPFilterPCMCallBack> PCMCallBack();
    std::shared_ptr<platform::graph::IAMGraphBuilderCallback> GraphBuilderCallBack();

    // The DSP chain of the PCM callback, made by FormCreate.
    std::unique_ptr<TQvAmplify> Amplify;
    std::unique_ptr<TQvEqualizer> Equalizer;
    std::unique_ptr<TqvDSPPluginList> DSPPluginList;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    bool shown_ = false;
    bool closed_ = false;
    bool destroyed_ = false;
    struct TServiceCallBacks; // playback/mainunit_dsp.cpp; lets go of the window when destroyed
    std::shared_ptr<TServiceCallBacks> serviceCallBacks_;
};

// The one main window of the process; null before it is created and after it is destroyed.
extern TMainForm* MainForm;

// The built-in picture resampler while the main window has it loaded (GUI thread): the handle is
// non-zero and the context, when one was made, not null. The drawing code resamples through the
// context when it is not null; the icon resampler thread tests the handle.
extern std::uintptr_t ResamplerHandle;
extern ResamplerContext ResamplerMainContext;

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
