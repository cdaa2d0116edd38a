#pragma once
// The install centre's actions on the checked components: Install (download, verify, run the
// installer, apply the default configuration, hand self-updates to the updater), Configure (choose
// and apply one of a component's signed configuration files) and Uninstall (run the registered
// uninstaller and wait for it), and the configuration chooser form.
//
// GUI thread only. Each action disables the main window's six action controls while it runs, lets
// pending events run between steps, and enables them again at the end. Messages are the fixed
// English texts below, shown through ShowMessageForm (answerable in tests).

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qovrahub {

class TMainForm;

// One entry of the configuration chooser.
struct TFilterConfig {
    QString description;
    QString path;
};

// The configuration chooser: caption "Configure"; a description box, a drop-down list of
// configuration names, OK and Cancel. Escape closes it.
class TConfigForm : public QDialog {
    Q_OBJECT

public:
    explicit TConfigForm(QWidget* parent = nullptr);

    QGroupBox* DescriptionGB = nullptr;
    QLabel* LabelPleaseRead = nullptr; // the chosen entry's description
    QLabel* SelectConfigLabel = nullptr;
    QComboBox* ConfigCB = nullptr; // item i belongs to Entries[i]
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::vector<std::unique_ptr<TFilterConfig>> Entries;

    // Disposes the entries and empties the list.
    void ClearEntries();
    void AddEntry(const QString& name, std::unique_ptr<TFilterConfig> entry);
    // Shows the selected entry's description (nothing when no valid entry is selected).
    void ConfigCBChange();
};

// How long Uninstall waits for a component's uninstall process to end; below 0 without limit.
int UninstallWaitLimitMs();
void SetUninstallWaitLimitMs(int limitMs);

// The button handlers of the main window.
void InstallButtonClick(TMainForm& main);
void ConfigButtonClick(TMainForm& main);
void UninstallButtonClick(TMainForm& main);

// Texts of the actions' messages.
inline const QString kNothingToInstallText = QStringLiteral("There is nothing selected to Install");
inline const QString kNothingToUninstallText =
    QStringLiteral("There is nothing selected to Uninstall");
inline const QString kVerifyFailedText =
    QStringLiteral("Verify Failed. Check your Internet connection and try again later.");
inline const QString kInstallFailedText =
    QStringLiteral("Install Failed. Make sure your login user has install authorization.");
inline const QString kDownloadFailedText =
    QStringLiteral("Download Failed. Check your Internet connection and try again later.");
inline const QString kConfigCorruptText =
    QStringLiteral("The configuration file is corrupt, try reinstalling.");
inline const QString kConfigWriteFailedText =
    QStringLiteral("The configuration could not be written to the registry.");
inline const QString kConfigSetText =
    QStringLiteral("The configuration file has been set successfully.");
inline const QString kConfigMissingText =
    QStringLiteral("Configuration files are missing, Connect to the internet and download?");
inline const QString kInstallCompleteText = QStringLiteral("Install Complete");
inline const QString kRestartText =
    QStringLiteral("Install Center needs to Restart (may take a few seconds).");
inline const QString kUninstallCompleteText = QStringLiteral("Uninstall Complete");
// Unknown installer kinds, failed uninstalls and a missing updater (followed by names or paths).
inline const QString kUnsupportedInstallText =
    QStringLiteral("Install Failed. This component cannot be installed by this Install Center: ");
inline const QString kUninstallFailedText =
    QStringLiteral("Uninstall Failed for the following components:");
inline const QString kUpdaterFailedText = QStringLiteral("The updater could not be started: ");

} // namespace qovrahub
