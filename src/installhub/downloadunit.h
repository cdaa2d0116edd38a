#pragma once
// Component file downloads: one address streamed into one file with progress and cancel, the
// weighted random choice among the mirrors with failover, and the progress form.
//
// GUI thread only. A transfer runs on the calling thread and lets pending events run after every
// chunk and while it waits for data, so the Cancel button works even while a mirror stalls;
// handlers may be re-entered meanwhile (the callers disable their controls).

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <random>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qovrahub {

// Result codes of DownloadFile and DownloadFromMirrors.
inline constexpr int kDownloadComplete = 0;   // the whole body arrived
inline constexpr int kDownloadFileFailed = 1; // the target file could not be created or written
inline constexpr int kDownloadOpenFailed = 3; // the address did not open, or answered an error
                                              // status, or stalled, or broke off
inline constexpr int kDownloadWrongSize = 4;  // the received byte count differs from the expected
inline constexpr int kDownloadNoMirror = 5;   // no mirror to try, or the file name was refused
inline constexpr int kDownloadAborted = 255;  // the abort flag was set

// How long a transfer waits for a connection and for data before the mirror counts as failed.
struct TDownloadTimeouts {
    int connectMs = 30000;
    int stallMs = 60000;
};
TDownloadTimeouts DownloadTimeouts();
void SetDownloadTimeouts(const TDownloadTimeouts& timeouts);

// True for a name that may be joined to the cache folder and a mirror base: not empty, and free of
// "/", "\" and "..", so nothing lands outside the cache folder.
bool IsPlainFileName(const QString& name);

// Streams address into target (created or overwritten). After every chunk: the bar's position
// (when the bar is given and enabled) is set to the received count, the label (when given) to
// "<received div 1024>/<expected div 1024> KB" (expected >= 0) or "<received div 1024> KB", and
// pending events run. Stops at the end of the body, on a failure, or when abortFlag is 1 (checked
// also while waiting for data). Returns a result code; on every code but kDownloadComplete the
// target file is deleted. *received (when given) gets the bytes written.
int DownloadFile(const QByteArray& address, const QString& target, std::uint8_t& abortFlag,
                 QProgressBar* bar, QLabel* label, qint64 expectedSize, qint64* received = nullptr);

// Downloads fileName from the mirrors into cacheFolder + fileName: picks a mirror uniformly at
// random among the entries of mirrors (an address listed k times is k times as likely), fetches
// base + fileName, and accepts it only when exactly expectedSize bytes arrived. A mirror that
// fails is dropped for this file with all its entries, and another is picked while any remain.
// Stops at once when the abort flag is set (kDownloadAborted, no further mirror). Returns
// kDownloadComplete, kDownloadAborted, kDownloadNoMirror (empty list, or fileName not a plain
// name: nothing is fetched), or the code of the last mirror tried. A file of the wrong size is left
// in place for the next attempt to overwrite. tried (when given) gets the bases in the order used.
int DownloadFromMirrors(const QList<QByteArray>& mirrors, const QString& fileName,
                        const QString& cacheFolder, qint64 expectedSize, std::uint8_t& abortFlag,
                        std::mt19937& random, QProgressBar* bar, QLabel* label,
                        QList<QByteArray>* tried = nullptr);

// The download progress form: caption "Download and Install", shown without being modal.
class TDownloadForm : public QDialog {
    Q_OBJECT

public:
    // abortFlag is the flag CancelButtonClick sets; it must outlive the form.
    explicit TDownloadForm(std::uint8_t& abortFlag, QWidget* parent = nullptr);

    QLabel* DownloadLabel = nullptr; // what is being done
    QProgressBar* ProgressBar = nullptr;
    QLabel* ProgressLabel = nullptr; // the transferred amount
    QPushButton* CancelButton = nullptr;

    // Sets the abort flag to 1.
    void CancelButtonClick();
    // Hides the form.
    void DoneButtonClick();

    // Centres the form on the given window (on the screen when null) and shows it.
    void ShowCentredOn(QWidget* window);

protected:
    void reject() override; // Escape presses Cancel; the action closes the form when it ends

private:
    std::uint8_t& abortFlag_;
};

} // namespace qovrahub
