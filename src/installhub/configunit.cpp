/*
 * Implements the install centre's Install, Configure and Uninstall button handlers and the
 * configuration chooser dialog. Each handler takes its rows from TMainForm, drives the optional
 * download form through small helpers that do nothing when that form is absent, and reports
 * through ShowMessageForm. Install runs FetchInstaller, then VerifyAndInstall (which may apply the
 * default configuration) for each row, and may then start the updater and close the main window.
 * Configure fills TConfigForm from cached configuration files, downloading them once when any are
 * missing. Uninstall runs each registered uninstall command and may wait for a named process.
 * main.DownloadAborted is shared by all three: it is reset when an action starts and checked
 * between rows.
 */
#include "installhub/configunit.h"

#include "installhub/downloadunit.h"
#include "installhub/dsunit.h"
#include "installhub/enumStuff.h"
#include "installhub/mainunit.h"
#include "installhub/optionsunit.h"
#include "installhub/registryunit.h"
#include "installhub/txtunit.h"
#include "platform/files.h"
#include "platform/process.h"
#include "utilities/md5unit.h"
#include "utilities/msgdlgunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace qovrahub {

namespace {

// Module state read by UninstallButtonClick and changed only through SetUninstallWaitLimitMs; the
// default 10 * 60 * 1000 is 600000 ms, ten minutes.
int uninstallWaitLimitMs = 10 * 60 * 1000;

// record.uninstall is appended to this prefix, so its trailing backslash makes the result a subkey
// path read under HKEY_LOCAL_MACHINE.
const QByteArray kUninstallKey =
    QByteArrayLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// Without an options form, silent install counts as chosen; AutoConfigChosen below defaults the
// same way.
bool SilentInstallChosen(const TMainForm& main) {
    return !main.OptionsForm || main.OptionsForm->SilentInstall->isChecked();
}

bool AutoConfigChosen(const TMainForm& main) {
    return !main.OptionsForm || main.OptionsForm->AutoConfig->isChecked();
}

// The key handed to ApplyConfigurationFile, built from the main form's public exponent and
// modulus.
TSignatureKey PublicKey(const TMainForm& main) {
    return TSignatureKey{main.PublicExponent(), main.PublicModulus()};
}

// Splits record.config at '|' into configuration file names; record.configset refers to a name by
// its 1-based position in this list.
QStringList ConfigNames(const TFilterRecord& record) {
    QList<QByteArray> pieces;
    SplitAtChar(record.config, '|', pieces);
    QStringList names;
    for (const QByteArray& piece : pieces) names << QString::fromUtf8(piece);
    return names;
}

// The checked rows in order; with none checked, the selected row, which becomes checked. Shows
// nothingText when there is neither.
QList<int> ChosenRows(TMainForm& main, const QString& nothingText) {
    QList<int> rows;
    for (int row = 0; row < main.RowCount(); ++row)
        if (main.RowChecked(row)) rows << row;
    // Falls back only when nothing is checked and the selected row has a record; RecordAt returns
    // null for no row.
    if (rows.isEmpty() && main.RecordAt(main.SelectedRow())) {
        main.SetRowChecked(main.SelectedRow(), true);
        rows << main.SelectedRow();
    }
    if (rows.isEmpty()) ShowMessageForm(nothingText, mtInformation, mbOK, 0);
    return rows;
}

// The text is the intro, a blank line, then one component name per line; only an OK answer returns
// true.
bool ConfirmRows(TMainForm& main, const QList<int>& rows, const QString& intro) {
    QString text = intro + QStringLiteral("\n\n");
    for (const int row : rows) text += main.RecordAt(row)->name + QLatin1Char('\n');
    return ShowMessageForm(text, mtConfirmation, mbOK | mbCancel, 0) == mrOk;
}

// These helpers return null or do nothing when the main form has no download form, so the actions
// also run without a progress window.
QProgressBar* Bar(TMainForm& main) {
    return main.DownloadForm ? main.DownloadForm->ProgressBar : nullptr;
}

QLabel* ProgressText(TMainForm& main) {
    return main.DownloadForm ? main.DownloadForm->ProgressLabel : nullptr;
}

void SetAction(TMainForm& main, const QString& text) {
    if (main.DownloadForm) main.DownloadForm->DownloadLabel->setText(text);
}

void SetBarEnabled(TMainForm& main, bool enabled) {
    if (QProgressBar* bar = Bar(main)) bar->setEnabled(enabled);
}

void ShowProgressForm(TMainForm& main) {
    if (main.DownloadForm) main.DownloadForm->ShowCentredOn(&main);
    // Runs pending events so the progress form can paint before the blocking work that follows.
    TMainForm::ProcessMessages();
}

void CloseProgressForm(TMainForm& main) {
    if (main.DownloadForm) main.DownloadForm->DoneButtonClick();
}

// Reloads the list from the cache file and selects the same row again.
void ReloadList(TMainForm& main) {
    // The selection is saved before LoadComponentList and restored only if still in range, e.g.
    // row 7 is not restored when the reloaded list has 5 rows; FilterListClick runs either way.
    const int selected = main.SelectedRow();
    main.LoadComponentList();
    if (selected >= 0 && selected < main.RowCount()) main.SelectRow(selected);
    main.FilterListClick();
}

// Success is reported only when reportSuccess is set: Configure passes true, the post-install
// apply passes false. Corrupt and write failures are always shown.
void ReportConfigResult(TConfigResult result, bool reportSuccess) {
    switch (result) {
    case TConfigResult::Applied:
        if (reportSuccess) ShowMessageForm(kConfigSetText, mtInformation, mbOK, 0);
        break;
    case TConfigResult::Corrupt:
        ShowMessageForm(kConfigCorruptText, mtError, mbOK, 0);
        break;
    case TConfigResult::WriteFailed:
        ShowMessageForm(kConfigWriteFailedText, mtError, mbOK, 0);
        break;
    }
}

// For k = 2, n = 3 and name "X" this gives "Download Configuration #2/3 : X".
QString ConfigDownloadLabel(int k, int n, const QString& name) {
    return QStringLiteral("Download Configuration #%1/%2 : ").arg(k).arg(n) + name;
}

// Downloads the record's configuration files after a successful install and applies the default
// one (at once with automatic configuration, else when the user agrees).
void ApplyDefaultConfiguration(TMainForm& main, const TFilterRecord& record) {
    const QStringList names = ConfigNames(record);
    const QString cache = main.CacheFolder();
    SetBarEnabled(main, false);
    TMainForm::ProcessMessages();
    // Every listed configuration is downloaded, not just the default, so a later Configure finds
    // the whole set in the cache.
    for (int k = 0; k < names.size(); ++k) {
        SetAction(main, ConfigDownloadLabel(k + 1, int(names.size()), record.name));
        // Failed configuration downloads are silent: the default is then simply not applied.
        if (IsPlainFileName(names.at(k)))
            DownloadFile(main.Setup().mirrorBase1 + names.at(k).toUtf8(), cache + names.at(k),
                         main.DownloadAborted, Bar(main), ProgressText(main), -1);
    }
    // configset is 1-based: with names a and b, configset 2 picks b; 0 or anything above the count
    // applies nothing.
    if (record.configset > 0 && record.configset <= names.size()) {
        const QString name = names.at(record.configset - 1);
        const QString path = cache + name;
        if (IsPlainFileName(name) && QFile::exists(path)) {
            // Short-circuits: with automatic configuration the question is never asked.
            const bool apply = AutoConfigChosen(main) ||
                               ShowMessageForm(QStringLiteral("Apply default configuration to ") +
                                                   record.name + QStringLiteral(" (recommended) ?"),
                                               mtConfirmation, mbYes | mbNo, 0) == mrYes;
            if (apply) ReportConfigResult(ApplyConfigurationFile(path, PublicKey(main)), false);
        }
    }
    SetBarEnabled(main, true);
    TMainForm::ProcessMessages();
}

// Gets the installer into the cache folder: reused when the cached file already has the listed
// digest, else fetched from the mirrors. Returns a download result code.
int FetchInstaller(TMainForm& main, const TComponentVariant& variant) {
    const QString path = main.CacheFolder() + variant.file;
    // A name that is not a plain file name is reported as kDownloadNoMirror, which
    // InstallButtonClick treats as a failed download.
    if (!IsPlainFileName(variant.file)) return kDownloadNoMirror;
    // A missing file or empty digest falls through to a mirror download. The match is
    // case-insensitive, and a reused file is still verified again in VerifyAndInstall.
    const QByteArray cached = QFile::exists(path) ? MD5FileHex(path) : QByteArray();
    if (!cached.isEmpty() && cached.compare(variant.md5, Qt::CaseInsensitive) == 0)
        return kDownloadComplete;
    return DownloadFromMirrors(main.MirrorList, variant.file, main.CacheFolder(), variant.size,
                               main.DownloadAborted, main.Random, Bar(main), ProgressText(main));
}

// Writes a self-update hand-off file; true when it was written.
bool WriteHandOff(const QString& path, const QString& installerFile) {
    // Truncate replaces any earlier hand-off. The content is only the installer's file name in
    // UTF-8; success requires every byte written and the flush to succeed.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray content = installerFile.toUtf8();
    return file.write(content) == content.size() && file.flush();
}

// Restart means a hand-off file was written and the updater is started after all rows are done.
enum class InstallOutcome { Installed, Failed, Restart };

// Verifies and runs one downloaded installer. The installer is copied into a folder only this user
// can write, and it is that copy which is checked and run, so nobody can swap the file in between.
InstallOutcome VerifyAndInstall(TMainForm& main, const TFilterRecord& record,
                                const TComponentVariant& variant) {
    if (QProgressBar* bar = Bar(main)) bar->setValue(0);
    SetAction(main, QStringLiteral("Verify : ") + record.name);
    // The temporary folder and the copy are removed when privateFolder goes out of scope, so
    // everything that uses the copy happens before each return.
    QTemporaryDir privateFolder;
    const QString copy = privateFolder.filePath(variant.file);
    // A failed folder or copy leaves the digest empty, which is reported as a verification failure
    // rather than a copy error.
    const bool copied = privateFolder.isValid() &&
                        platform::CopyFile(main.CacheFolder() + variant.file, copy, true);
    const QByteArray digest = copied ? MD5FileHex(copy) : QByteArray();
    if (digest.isEmpty() || digest.compare(variant.md5, Qt::CaseInsensitive) != 0) {
        ShowMessageForm(kVerifyFailedText, mtError, mbOK, 0);
        return InstallOutcome::Failed;
    }
    SetAction(main, QStringLiteral("Install : ") + record.name);
    // exetype below 1 runs the verified copy; 1 and 2 hand the installer to the updater; any other
    // value is reported as unsupported.
    if (record.exetype < 1) {
        const bool silent = SilentInstallChosen(main);
        // Silent install passes record.param, split into arguments, with a hidden window;
        // otherwise there are no arguments and the window is shown.
        const QStringList arguments =
            silent ? platform::SplitCommandLine(record.param) : QStringList();
        // The copy gets owner read, write and execute permission before it is run.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const int exitCode = RunProgramWithArguments(
            copy, arguments, silent ? platform::kShowHidden : platform::kShowNormal, true);
        // Any nonzero result counts as a failed install.
        if (exitCode != 0) {
            ShowMessageForm(kInstallFailedText, mtError, mbOK, 0);
            return InstallOutcome::Failed;
        }
        // The default configuration is applied only after a successful run, and only when the
        // record lists configuration files.
        if (!record.config.isEmpty()) ApplyDefaultConfiguration(main, record);
        return InstallOutcome::Installed;
    }
    if (record.exetype == 1 || record.exetype == 2) {
        // For these kinds only the cached copy is checked: the hand-off names variant.file in the
        // cache folder, not the private copy, which is deleted on return.
        const QString handOff =
            record.exetype == 1 ? QStringLiteral("qv.update") : QStringLiteral("qovrahub.update");
        if (WriteHandOff(main.CacheFolder() + handOff, variant.file))
            return InstallOutcome::Restart;
        return InstallOutcome::Failed;
    }
    ShowMessageForm(kUnsupportedInstallText + record.name, mtError, mbOK, 0);
    return InstallOutcome::Failed;
}

// Declared here because its definition follows InstallButtonClick in a second anonymous namespace,
// and it calls itself once after downloading.
void ConfigButtonClickOnce(TMainForm& main, bool mayDownload);

} // namespace

// ---- The configuration chooser ----

TConfigForm::TConfigForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(QStringLiteral("Configure"));
    setFixedSize(325, 168);

    DescriptionGB = new QGroupBox(QStringLiteral(" Configuration Description : "), this);
    DescriptionGB->setObjectName(QStringLiteral("DescriptionGB"));
    DescriptionGB->setGeometry(6, 4, 313, 88);
    LabelPleaseRead = new QLabel(DescriptionGB);
    LabelPleaseRead->setObjectName(QStringLiteral("LabelPleaseRead"));
    LabelPleaseRead->setWordWrap(true);
    LabelPleaseRead->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelPleaseRead->setGeometry(8, 18, 297, 64);

    SelectConfigLabel = new QLabel(QStringLiteral("Select Configuration:"), this);
    SelectConfigLabel->setObjectName(QStringLiteral("SelectConfigLabel"));
    SelectConfigLabel->setGeometry(8, 100, 150, 16);
    ConfigCB = new QComboBox(this);
    ConfigCB->setObjectName(QStringLiteral("ConfigCB"));
    ConfigCB->setGeometry(6, 118, 313, 21);
    connect(ConfigCB, &QComboBox::currentIndexChanged, this, &TConfigForm::ConfigCBChange);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(84, 142, 75, 23);
    OKButton->setDefault(true);
    // OK accepts and Cancel rejects; ConfigButtonClickOnce acts only on an accepted result.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(166, 142, 75, 23);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TConfigForm::ClearEntries() {
    // Blocks currentIndexChanged while the combo box and Entries are being emptied, so
    // ConfigCBChange does not run midway.
    const QSignalBlocker block(ConfigCB);
    ConfigCB->clear();
    Entries.clear();
    LabelPleaseRead->clear();
}

// The entry is stored before its item is added so combo index i always matches Entries[i]. The
// index is reset to -1 after each add, leaving the caller to choose the selection.
void TConfigForm::AddEntry(const QString& name, std::unique_ptr<TFilterConfig> entry) {
    const QSignalBlocker block(ConfigCB);
    Entries.push_back(std::move(entry));
    ConfigCB->addItem(name);
    ConfigCB->setCurrentIndex(-1);
}

// With index -1 or out of range the label keeps its previous text.
void TConfigForm::ConfigCBChange() {
    const int index = ConfigCB->currentIndex();
    if (index >= 0 && index < int(Entries.size()))
        LabelPleaseRead->setText(Entries[size_t(index)]->description);
}

// ---- The actions ----

int UninstallWaitLimitMs() {
    return uninstallWaitLimitMs;
}

void SetUninstallWaitLimitMs(int limitMs) {
    uninstallWaitLimitMs = limitMs;
}

// Rows are installed in list order. One row's failure does not stop the others unless the user
// answers Cancel to a download failure or the download is aborted.
void InstallButtonClick(TMainForm& main) {
    const QList<int> rows = ChosenRows(main, kNothingToInstallText);
    if (rows.isEmpty()) return;
    if (!ConfirmRows(
            main, rows,
            QStringLiteral(
                "Install Center is about to Download and Install the following components:")))
        return;

    main.SetActionControlsEnabled(false);
    // Reset before the loop; a Cancel during a download or in a failure message sets it, and each
    // row checks it first.
    main.DownloadAborted = 0;
    if (QLabel* label = ProgressText(main)) label->clear();
    ShowProgressForm(main);
    bool restart = false;
    bool everyInstalled = true;

    for (const int row : rows) {
        if (main.DownloadAborted) {
            everyInstalled = false;
            break;
        }
        const TFilterRecord& record = *main.RecordAt(row);
        SetAction(main, QStringLiteral("Download : ") + record.name);
        // The cache folder is created again for every row before anything is downloaded into it.
        platform::ForceDirectories(main.CacheFolder());
        const TComponentVariant variant =
            ChooseVariant(record, main.OnNTPlatform, main.Is64BitWindows);
        if (QProgressBar* bar = Bar(main)) {
            // QProgressBar ranges are int, so the size is clamped: 3221225472 bytes becomes
            // 2147483647, and a negative size becomes 0.
            bar->setRange(0, int(std::clamp<qint64>(variant.size, 0, INT_MAX)));
            bar->setValue(0);
        }
        TMainForm::ProcessMessages();

        const int fetched = FetchInstaller(main, variant);
        if (fetched == kDownloadComplete) {
            const InstallOutcome outcome = VerifyAndInstall(main, record, variant);
            if (outcome == InstallOutcome::Restart) restart = true;
            if (outcome == InstallOutcome::Failed) everyInstalled = false;
        } else {
            everyInstalled = false;
            // A download stopped by Cancel needs no message: the abort flag skips the rest.
            if (fetched != kDownloadAborted &&
                ShowMessageForm(kDownloadFailedText, mtError, mbOK | mbCancel, 0) == mrCancel)
                main.DownloadAborted = 1;
        }
        TMainForm::ProcessMessages();
    }

    // The progress form is closed before any closing message, and a restart message takes
    // precedence over "complete".
    CloseProgressForm(main);
    // After a failure, its own message has said so: no closing "complete".
    if (restart)
        ShowMessageForm(kRestartText, mtInformation, mbOK, 0);
    else if (everyInstalled)
        ShowMessageForm(kInstallCompleteText, mtInformation, mbOK, 0);
    // Reloaded and re-enabled before the updater starts, so the controls are usable again if the
    // updater cannot be started.
    ReloadList(main);
    main.SetActionControlsEnabled(true);

    if (restart) {
        const QString updater = main.ProgramFolder + QStringLiteral("qvupdate.exe");
        // The updater gets the single argument "2" and is not waited for; a negative result means
        // it could not start, and the main window then stays open.
        if (RunProgramWithArguments(updater, {QStringLiteral("2")}, platform::kShowNormal, false) <
            0) {
            ShowMessageForm(kUpdaterFailedText + updater, mtError, mbOK, 0);
            return;
        }
        main.close();
    }
}

namespace {

// Reads each cached configuration file; one with at least four lines gives an entry whose third
// line is the name and fourth the description. mayDownload is false on the retry after
// downloading, so that call never offers another download.
void ConfigButtonClickOnce(TMainForm& main, bool mayDownload) {
    const TFilterRecord* record = main.RecordAt(main.SelectedRow());
    TConfigForm* form = main.ConfigForm;
    // Does nothing without a selected record, a configuration list or a chooser form.
    if (!record || record->config.isEmpty() || !form) return;
    form->ClearEntries();
    const QStringList names = ConfigNames(*record);
    const QString cache = main.CacheFolder();
    for (const QString& name : names) {
        if (!IsPlainFileName(name)) continue;
        QFile file(cache + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> lines = SplitTextLines(file.readAll());
        if (lines.size() > 3)
            form->AddEntry(QString::fromUtf8(lines.at(2)),
                           std::make_unique<TFilterConfig>(
                               TFilterConfig{QString::fromUtf8(lines.at(3)), cache + name}));
    }

    // The chooser opens only when every listed name produced an entry. configset 1 preselects
    // index 0, and configset 0 gives -1, leaving nothing selected.
    if (form->Entries.size() == size_t(names.size())) {
        form->ConfigCB->setCurrentIndex(record->configset - 1);
        // Called directly so the description follows the preselection whether or not the index
        // change was signalled.
        form->ConfigCBChange();
        if (form->exec() != QDialog::Accepted) return;
        const int index = form->ConfigCB->currentIndex();
        // Accepting with nothing selected applies nothing.
        if (index < 0 || index >= int(form->Entries.size())) return;
        ReportConfigResult(
            ApplyConfigurationFile(form->Entries[size_t(index)]->path, PublicKey(main)), true);
        return;
    }
    if (!mayDownload ||
        ShowMessageForm(kConfigMissingText, mtConfirmation, mbYes | mbNo, 0) != mrYes)
        return;

    main.SetActionControlsEnabled(false);
    main.DownloadAborted = 0;
    SetBarEnabled(main, false);
    ShowProgressForm(main);
    platform::ForceDirectories(cache);
    const QString rowName = record->name;
    // Counts completed downloads. Only a full set triggers the retry; with a partial set the
    // function ends without a message.
    int arrived = 0;
    for (int k = 0; k < names.size(); ++k) {
        SetAction(main, ConfigDownloadLabel(k + 1, int(names.size()), rowName));
        TMainForm::ProcessMessages();
        if (IsPlainFileName(names.at(k)) &&
            DownloadFile(main.Setup().mirrorBase1 + names.at(k).toUtf8(), cache + names.at(k),
                         main.DownloadAborted, Bar(main), ProgressText(main),
                         -1) == kDownloadComplete)
            ++arrived;
    }
    SetBarEnabled(main, true);
    CloseProgressForm(main);
    main.SetActionControlsEnabled(true);
    if (arrived == names.size()) ConfigButtonClickOnce(main, false);
}

} // namespace

void ConfigButtonClick(TMainForm& main) {
    ConfigButtonClickOnce(main, true);
}

// Runs each row's registered uninstall command in turn and collects every row that could not be
// removed into one final failure message.
void UninstallButtonClick(TMainForm& main) {
    const QList<int> rows = ChosenRows(main, kNothingToUninstallText);
    if (rows.isEmpty()) return;
    if (!ConfirmRows(
            main, rows,
            QStringLiteral("Install Center is about to Uninstall the following components:")))
        return;

    main.SetActionControlsEnabled(false);
    main.DownloadAborted = 0;
    const QString cache = main.CacheFolder();
    QStringList failed;
    for (const int row : rows) {
        const TFilterRecord& record = *main.RecordAt(row);
        // Once the abort flag is set, every remaining row is listed as failed without being
        // touched.
        if (main.DownloadAborted) {
            failed << record.name;
            continue;
        }
        // The row's cached configuration files are deleted before the uninstaller runs, even if it
        // then fails.
        for (const QString& name : ConfigNames(record))
            if (IsPlainFileName(name) && QFile::exists(cache + name)) DeleteLocalFile(cache + name);

        // An empty record.uninstall skips the registry read. Otherwise the command is the
        // UninstallString value of the subkey built from kUninstallKey.
        const QByteArray command =
            record.uninstall.isEmpty()
                ? QByteArray()
                : ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey + record.uninstall,
                                     "UninstallString");
        if (command.isEmpty()) {
            failed << record.name; // nothing registered that could remove it
            continue;
        }
        QString commandLine = QString::fromUtf8(command);
        // With silent install, record.param, the same parameter string the installer gets, is
        // appended after a space.
        if (SilentInstallChosen(main)) commandLine += QLatin1Char(' ') + record.param;
        const int exitCode = RunProgram(commandLine, platform::kShowNormal, true, false);
        TMainForm::ProcessMessages();
        if (exitCode != 0) {
            failed << record.name;
            continue;
        }
        // Without uninstallexe a zero exit ends the row as removed. Otherwise it is removed only
        // when WaitWhileProcessRuns reports Ended within the limit; the predicate lets it stop
        // early once the abort flag is 1.
        if (record.uninstallexe.isEmpty()) continue;
        if (main.DownloadForm) {
            SetAction(main, QStringLiteral("Uninstall : ") + record.name);
            if (QLabel* label = ProgressText(main)) label->clear();
            SetBarEnabled(main, false);
            ShowProgressForm(main);
        }
        const TProcessWait waited =
            WaitWhileProcessRuns(record.uninstallexe, uninstallWaitLimitMs,
                                 [&main] { return main.DownloadAborted == 1; });
        if (main.DownloadForm) {
            SetBarEnabled(main, true);
            CloseProgressForm(main);
        }
        if (waited != TProcessWait::Ended) failed << record.name;
    }

    // A single summary: "complete" only when no row failed, else the failure text followed by one
    // name per line.
    if (failed.isEmpty())
        ShowMessageForm(kUninstallCompleteText, mtInformation, mbOK, 0);
    else
        ShowMessageForm(kUninstallFailedText + QStringLiteral("\n\n") +
                            failed.join(QLatin1Char('\n')),
                        mtError, mbOK, 0);
    ReloadList(main);
    main.SetActionControlsEnabled(true);
}

} // namespace qovrahub
