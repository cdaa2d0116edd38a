/*
 * Fetches component files over HTTP into the cache folder and shows their progress. DownloadFile
 * streams one address into one file in chunks. After each chunk, and while it waits for data, it
 * updates an optional bar and label and runs pending events, so a Cancel click that sets the
 * shared abort flag is seen. DownloadFromMirrors builds the address from a randomly picked mirror
 * base and the file name, calls DownloadFile, and on failure drops that base and tries another.
 * TDownloadForm holds the bar, the labels and the Cancel button that writes the abort flag both
 * functions read.
 */
#include "installhub/downloadunit.h"

#include "platform/http.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace qovrahub {

namespace {

// Read at the start of each DownloadFile call, so a change through SetDownloadTimeouts affects
// only transfers started afterwards; it begins with the struct's defaults.
TDownloadTimeouts timeouts;

constexpr qint64 kChunkSize = 1025;

// Whole kilobytes by integer division: 3000 of 10240 bytes gives "2/10 KB"; a negative expected
// size gives just "2 KB".
QString SizeLabel(qint64 received, qint64 expected) {
    if (expected >= 0) return QStringLiteral("%1/%2 KB").arg(received / 1024).arg(expected / 1024);
    return QStringLiteral("%1 KB").arg(received / 1024);
}

// The progress bar takes an int, so counts past INT_MAX stay at INT_MAX and negative values become
// 0.
int ClampToInt(qint64 value) {
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

} // namespace

TDownloadTimeouts DownloadTimeouts() {
    return timeouts;
}

void SetDownloadTimeouts(const TDownloadTimeouts& value) {
    timeouts = value;
}

// Any "..", even inside a name such as "a..b", is refused, as is an empty name.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

int DownloadFile(const QByteArray& address, const QString& target, std::uint8_t& abortFlag,
                 QProgressBar* bar, QLabel* label, qint64 expectedSize, qint64* received) {
    qint64 count = 0;
    if (received) *received = 0;
    // Opened before the request, so a target that cannot be written returns kDownloadFileFailed
    // before any connection is made; truncation drops any earlier partial file.
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return kDownloadFileFailed;

    platform::HttpOptions options;
    options.forceReload = true;
    options.connectTimeoutMs = timeouts.connectMs;
    options.stallTimeoutMs = timeouts.stallMs;
    // Runs while the transfer waits for data too, so Cancel is seen during a stall.
    options.cancel = [&abortFlag] {
        QCoreApplication::processEvents();
        return abortFlag == 1;
    };

    int result = kDownloadComplete;
    platform::HttpRequest request;
    // A refused or cancelled open still leaves the newly created empty file, which the removal at
    // the end deletes.
    if (!request.Open(QString::fromUtf8(address), options)) {
        result = request.Result().error == platform::HttpError::Cancelled ? kDownloadAborted
                                                                          : kDownloadOpenFailed;
    } else if (request.Result().status < 200 || request.Result().status > 299) {
        result = kDownloadOpenFailed; // an answer that is not the file
    } else {
        char buffer[kChunkSize];
        for (;;) {
            // A negative count is a failure or cancel reported by the request; zero is the end of
            // the body.
            const qint64 got = request.Read(buffer, kChunkSize);
            if (got < 0) {
                result = request.Result().error == platform::HttpError::Cancelled
                             ? kDownloadAborted
                             : kDownloadOpenFailed;
                break;
            }
            if (got == 0) break;
            if (file.write(buffer, got) != got) {
                result = kDownloadFileFailed;
                break;
            }
            count += got;
            if (bar && bar->isEnabled()) bar->setValue(ClampToInt(count));
            if (label) label->setText(SizeLabel(count, expectedSize));
            QCoreApplication::processEvents();
            // Checked after each chunk as well as inside the cancel callback, so an abort between
            // chunks stops the loop without waiting for more data.
            if (abortFlag == 1) break;
        }
        request.Close();
    }
    // Overrides every other code, kDownloadComplete included: a Cancel that arrives after the last
    // chunk still counts as aborted, and the file is deleted.
    if (abortFlag == 1) result = kDownloadAborted;
    // Closed before any removal and before the count is reported; every result but
    // kDownloadComplete deletes the target, so only a complete download leaves a file.
    file.close();
    if (received) *received = count;
    if (result != kDownloadComplete) file.remove();
    return result;
}

int DownloadFromMirrors(const QList<QByteArray>& mirrors, const QString& fileName,
                        const QString& cacheFolder, qint64 expectedSize, std::uint8_t& abortFlag,
                        std::mt19937& random, QProgressBar* bar, QLabel* label,
                        QList<QByteArray>* tried) {
    // A refused name fetches nothing, so no path outside the cache folder is ever opened.
    if (!IsPlainFileName(fileName)) return kDownloadNoMirror;
    QList<QByteArray> remaining = mirrors;
    int result = kDownloadNoMirror;
    while (!remaining.isEmpty()) {
        // Rebuilt on each pass because the list shrinks; for [A, A, B] each index is equally
        // likely, so A is picked with chance 2/3.
        std::uniform_int_distribution<qsizetype> pick(0, remaining.size() - 1);
        const QByteArray base = remaining.at(pick(random));
        if (tried) *tried << base;
        qint64 received = 0;
        result = DownloadFile(base + fileName.toUtf8(), cacheFolder + fileName, abortFlag, bar,
                              label, expectedSize, &received);
        // Returned at once: no other mirror is tried after a cancel.
        if (result == kDownloadAborted) return result;
        // A complete transfer of the wrong size counts as this mirror's failure and its file stays
        // for the next mirror to truncate; with 2048 expected and 2047 received, the result is
        // kDownloadWrongSize and another base is tried.
        if (result == kDownloadComplete && received != expectedSize) result = kDownloadWrongSize;
        if (result == kDownloadComplete) return result;
        // A failing mirror is dropped for this file with every entry it has.
        remaining.removeAll(base);
    }
    // When every mirror fails, this is the last mirror's code; for an empty list it stays
    // kDownloadNoMirror.
    return result;
}

// ---- The form ----

TDownloadForm::TDownloadForm(std::uint8_t& abortFlag, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      abortFlag_(abortFlag) {
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("Download and Install"));
    setModal(false);
    setFixedSize(309, 76);

    DownloadLabel = new QLabel(this);
    DownloadLabel->setObjectName(QStringLiteral("DownloadLabel"));
    DownloadLabel->setGeometry(5, 4, 300, 16);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(4, 22, 300, 16);
    ProgressBar->setTextVisible(false);
    // Equal minimum and maximum of 0 make the bar a busy indicator until a caller sets a real
    // range.
    ProgressBar->setRange(0, 0);

    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(5, 48, 200, 16);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(229, 44, 75, 25);
    connect(CancelButton, &QPushButton::clicked, this, &TDownloadForm::CancelButtonClick);
}

void TDownloadForm::CancelButtonClick() {
    // Only sets the flag, and the form stays open. The running DownloadFile sees it in its cancel
    // callback or after its next chunk and returns kDownloadAborted.
    abortFlag_ = 1;
}

void TDownloadForm::DoneButtonClick() {
    // Not close(): a dialog's close runs reject, which here means Cancel.
    hide();
}

void TDownloadForm::ShowCentredOn(QWidget* window) {
    QRect area;
    if (window) {
        area = window->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // A window frame at (100,100) sized 800x600 has centre (499,399); with this 309x76 form, the
    // top-left goes to (345,361). With neither a window nor a screen, the form shows where it
    // already is.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    show();
}

void TDownloadForm::reject() {
    // Escape stops the transfer as Cancel does; the action closes the form when it ends.
    CancelButtonClick();
}

} // namespace qovrahub
