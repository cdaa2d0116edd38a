#pragma once
// The install centre's main window: its shared state, the component check list and its records,
// the details pane, and the list routines (download and verification of the signed component list,
// its grammar, installed-state detection).
//
// Threads: everything here belongs to the GUI thread. Long operations (the list download, the
// install pipelines) run on the GUI thread and let pending events run between steps, so handlers
// can be re-entered; the pipelines disable the six action controls while they run.

#include "installhub/registryunit.h"
#include "utilities/BigInt.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qovrahub {

class TLicenseForm;
class TDownloadForm;
class TConfigForm;
class TPleaseWaitForm;
class TOptionsForm;

// ---- Constants of the component list ----

// The list version; the player holds the same number. Entries with a higher "reqver" are hidden.
inline constexpr int kListVersion = 800;
// The server file: mirror base + "800" + "filters.xml".
inline constexpr const char* kServerFileName = "filters.xml";
// What the first line of a signed list or configuration file deciphers to.
inline constexpr const char* kListMarker = "QOVRAHUB100";
// The cache files inside the cache folder: the deciphered list and the digest the player compares.
inline constexpr const char* kListFileName = "filters.data";
inline constexpr const char* kDigestFileName = "filters.data.md5";
// The registry key whose subkeys are the installed DirectShow filters, under HKEY_CLASSES_ROOT.
inline constexpr const char* kFilterInstanceKey =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";

// The message shown for each mirror whose address cannot be fetched, and once more when no mirror
// delivered a list that verifies.
inline const QString kListDownloadFailedText =
    QStringLiteral("The updated filter list did not download properly.  Try again later.");

// ---- What the program is built with ----

// The compiled-in facts of a build: the public key that signs the component list and the
// configuration files, and the two fixed mirror bases. The program uses DefaultHubSetup(); tests
// construct the main window with their own key, a server on 127.0.0.1 and a seeded generator.
struct THubSetup {
    QByteArray modulusText;  // public modulus in the 64-character text alphabet (Text64ToBytes)
    QByteArray exponentText; // public exponent, same alphabet
    // The fixed mirror bases, absolute HTTP addresses ending in "/": the list comes from the first
    // that verifies; configuration files always come from the first.
    QByteArray mirrorBase1;
    QByteArray mirrorBase2;
    // The program folder with a trailing "/"; empty means the running executable's folder.
    QString programFolder;
    // Seed of the mirror choice; none seeds from the clock.
    std::optional<std::uint32_t> randomSeed;
};

// The build's key and mirror bases (set when the program is configured) and the clock seed.
THubSetup DefaultHubSetup();

// ---- Component records ----

// Four version parts (major, minor, build, revision). All -1 means "not given".
using TComponentVersion = std::array<std::int32_t, 4>;
inline constexpr TComponentVersion kNoVersion{-1, -1, -1, -1};

// True when listed is newer than installed: the pairs (part 1, part 2) and then (part 3, part 4)
// compared in order, each pair as part × 65536 + part in 64-bit arithmetic (so parts of 32768 and
// more compare correctly).
bool IsVersionNewer(const TComponentVersion& listed, const TComponentVersion& installed);

// One "filter" line of the component list. Defaults apply when a key is missing or its value does
// not convert. Owned by its row of the check list (see TMainForm::RecordAt).
struct TFilterRecord {
    QString name;                   // the row text
    QString file, file_95, file_64; // installer file names relative to a mirror base / the cache
    QByteArray md5, md5_95, md5_64; // expected MD5 digests in hexadecimal, at most 32 characters
    QString param;                  // arguments of the installer and uninstaller in silent mode
    QString desc;                   // the details memo text
    QByteArray clsid;               // braced class identifier of a DirectShow filter
    QByteArray config;              // configuration file names separated by "|"
    std::int32_t configset = 0;     // 1-based index into config applied after install; 0 none
    QByteArray uninstall;           // the product's key under the system's uninstall key
    QByteArray uninstallexe;        // process file name to wait for after the uninstaller
    // Program file of an application component; LoadComponentList makes it absolute (the folder
    // named by exereg, else the program folder).
    QString exename;
    QByteArray exereg;         // root name "\" key path "|" value name: holds the program's folder
    std::int32_t exetype = 0;  // 0 installer, 1 player update, 2 install-centre update
    std::int64_t exesize = -1; // expected size of the installed program file; -1 not given
    std::int32_t reqver = 0;   // the list version the entry needs
    TComponentVersion version = kNoVersion, version_95 = kNoVersion, version_64 = kNoVersion;
    std::int64_t size = 0, size_95 = 0, size_64 = 0; // expected download sizes in bytes (64-bit)
    std::int32_t license = 0;                        // n of "license_" n ".txt"; 0 none
    bool nt_only = false, only_64 = false, only_95 = false;
    bool no_nt = false, no_64 = false, no_95 = false;
    bool update = true;      // offered for installing: drawn bold and pre-checked
    bool installed = false;  // the installed test of LoadComponentList found the component
    bool onlyupdate = false; // shown only when installed with an update, or not installed

    // What the installed test found, shown by the details pane: the installed version as four
    // numbers joined by ".", or "Unknown" when it cannot be read; "----" when not installed.
    QString installedVersionText = QStringLiteral("----");
};

// The installer variant a system downloads: file_95/size_95/md5_95 when not on an NT-family system
// and file_95 is not empty; else file_64/size_64/md5_64 on 64-bit systems when file_64 is not
// empty; else file/size/md5. The install pipeline and the selection-size label both use it.
struct TComponentVariant {
    QString file;
    std::int64_t size = 0;
    QByteArray md5;
};
TComponentVariant ChooseVariant(const TFilterRecord& record, bool onNTPlatform,
                                bool is64BitWindows);

// The version the installed-state rules compare against: version_64 on 64-bit systems, version on
// other NT-family systems, version_95 otherwise.
const TComponentVersion& RelevantVersion(const TFilterRecord& record, bool onNTPlatform,
                                         bool is64BitWindows);

// ---- The main window ----

// TMainForm of the install centre (not the player's class of the same name). Public members are
// the state and controls that the install, configure and download units use. FilterListClick
// keeps the enabled state of ConfigButton (an installed record with configuration files) and
// LicenseButton (a licence number above 0).
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Builds the window and runs FormCreate. The other forms are not made here: the program body
    // creates them after the main window and sets the pointers below.
    explicit TMainForm(const THubSetup& setup = DefaultHubSetup(), QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- State, living from creation to exit ----
    const THubSetup& Setup() const { return setup_; }
    QString ProgramFolder;       // trailing "/"
    QString DataFolder;          // "Qovra Player/" under the common data folder, else ProgramFolder
    QString CacheFolder() const; // DataFolder + "Cache/"
    bool Is64BitWindows = false; // IsWow64() at creation; tests may set it before a list load
    bool OnNTPlatform = true;    // always an NT-family system here; tests may clear it
    // Mirror base addresses, each repeated once per unit of its priority (LoadComponentList
    // appends; never emptied, so a reload keeps the weights).
    QList<QByteArray> MirrorList;
    bool ComponentListLoaded = false;
    // 1 when the user asked to stop a download; cleared by the install and configure actions.
    std::uint8_t DownloadAborted = 0;
    // The generator of the weighted mirror choice (seeded at creation).
    std::mt19937 Random;

    // The public key of the list and of configuration files, decoded from the setup's texts.
    TBigInt PublicModulus() const;
    TBigInt PublicExponent() const;
    TSignatureKey SignatureKey() const;

    // Creates the licence, download, configuration, please-wait and options forms (in that order,
    // owned by this window) and connects the Install, Uninstall, Configure and Show License
    // buttons to the install unit's actions. The program body calls it right after construction.
    void CreateForms();

    // ---- The other forms (made by CreateForms; null in tests that do not make them) ----
    TLicenseForm* LicenseForm = nullptr;
    TDownloadForm* DownloadForm = nullptr;
    TConfigForm* ConfigForm = nullptr;
    TPleaseWaitForm* PleaseWaitForm = nullptr;
    TOptionsForm* OptionsForm = nullptr;

    // ---- Controls (children of the window) ----
    QLabel* SelectCompLabel = nullptr;
    QListWidget* FilterList = nullptr; // check list; row i owns RecordAt(i)
    QFrame* DetailsShape = nullptr;
    QLabel* PleaseReadLabel = nullptr;
    QPlainTextEdit* LabelPleaseRead = nullptr; // the details memo
    QLabel* InstalledLabel = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* UpdateLabel = nullptr;
    QLabel* InstallText = nullptr;
    QLabel* VersionText = nullptr;
    QLabel* UpdateText = nullptr;
    QPushButton* ConfigButton = nullptr;
    QPushButton* LicenseButton = nullptr;
    QLabel* dlSizeLabel = nullptr;
    QFrame* InstallShape = nullptr;
    QPushButton* InstallButton = nullptr;
    QPushButton* UninstallButton = nullptr;
    QPushButton* OptionsButton = nullptr;

    // ---- The check list ----
    int RowCount() const;
    // The record of a row; null for an invalid row.
    TFilterRecord* RecordAt(int row) const;
    bool RowChecked(int row) const;
    void SetRowChecked(int row, bool checked);
    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row); // -1 clears the selection

    // Enables or disables FilterList, ConfigButton, LicenseButton, InstallButton, UninstallButton
    // and OptionsButton together (the six controls of an action).
    void SetActionControlsEnabled(bool enabled);

    // Lets pending events run (repaints, the Cancel button) during a long operation.
    static void ProcessMessages();

    // ---- Window events ----
    void FormCreate();
    // Please-wait form, DownloadComponentList, LoadComponentList, CheckUpdatableComponents, then
    // ComponentListLoaded. Runs once, after the window is first shown; tests may call it directly.
    void FormShow();
    // Releases the rows, their records and the mirror list. A close request while an action runs
    // (the action controls disabled) is refused and sets DownloadAborted instead, since the action
    // still holds rows and records.
    void FormClose();
    void OptionsButtonClick();
    // Fills the details pane for the selected row; also called after an install or uninstall.
    void FilterListClick();
    // Recomputes the memo's scroll bar after its text changed.
    void LabelPleaseReadChange();

    // ---- List upkeep ----
    void UpdateSelectionSize();
    void CheckUpdatableComponents();
    void ClearComponentList();

    // ---- The component list ----
    // Fetches the signed list from the fixed mirrors (first, then second; stops at the first that
    // verifies), checks that the first line deciphers to the marker and every other line to
    // printable text, and writes the list file and its digest file into the cache folder. A list
    // counts as verified only when both cache files were written. kListDownloadFailedText is shown
    // for a mirror whose address fails (no connection, an error status, a broken transfer) and
    // once more when no mirror verified; a list that does not verify shows nothing of its own.
    // Returns whether a list was verified.
    bool DownloadComponentList();
    // Empties the check list and fills it from the cached list file, deciding for each "filter"
    // line whether it is shown, installed and offered as an update. A missing list file leaves the
    // list empty, without a message.
    void LoadComponentList();
    // The installed test used by the list and by the details pane alike. Sets record.installed,
    // record.update, record.installedVersionText and makes record.exename absolute. A filter
    // (clsid) is installed when its instance key exists under kFilterInstanceKey; its version is
    // that of its InprocServer32 file. A program (exename) is installed when its file exists; its
    // version is the text value "Version" (four numbers joined by ".") that its installer records
    // in the exereg key beside the folder value, since program files here carry no version.
    void DetectInstalledState(TFilterRecord& record) const;
    // Whether the record is shown on this system (platform flags, reqver, onlyupdate); call after
    // DetectInstalledState.
    bool IsShownOnThisSystem(const TFilterRecord& record) const;

protected:
    void showEvent(class QShowEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    bool eventFilter(QObject* watched, class QEvent* event) override;

private:
    void BuildControls();
    void AddRow(std::unique_ptr<TFilterRecord> record);
    void ShowDetailLabels(bool shown);

    THubSetup setup_;
    std::vector<std::unique_ptr<TFilterRecord>> records_; // parallel to FilterList's rows
    bool shownOnce_ = false;
};

// The program body after the application object exists: takes the single-instance lock "QOVRAHUB"
// (a second start returns 0 at once, silently), names the application, creates the main window and
// its forms, shows it and runs the event loop. Returns the loop's exit code.
int StartInstallCenter(const THubSetup& setup = DefaultHubSetup());

// Reads one "filter" line into a record (defaults for missing keys and values that do not convert;
// the platform-dependent parts are left to DetectInstalledState).
TFilterRecord ParseFilterLine(const QByteArray& line);

} // namespace qovrahub
