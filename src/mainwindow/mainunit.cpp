/*
 * Defines the window shell of the main form and the process-wide globals it owns. The constructor
 * registers the first window as MainForm and runs FormCreate. Qt's show, close and destruction
 * each reach a Form* step that a flag lets run only once. Commands handed over from another
 * process reach WMExternalCommand through ExternalMessage, which dispatches them through the fn
 * and ex tables or moves and sizes the window.
 */
#include "mainwindow/mainunit.h"

#include "app/programbody.h"

#include <QCloseEvent>
#include <QShowEvent>

TMainForm* MainForm = nullptr;
TQVFileClass* CurrentEntry = nullptr;

QFont OSDFont;
QFont NavFont;
QFont TagFont;
QFont TimeLinePosFont;
QFont PlayListFont;
DWORD OSDFontColor = 0xFFFFFF;
DWORD NavFontColor = 0xFFFFFF;
DWORD TagFontColor = 0xC0E0E0;
DWORD TimeLinePosFontColor = 0;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProductName));
    resize(640, 400);
    // Only the first window becomes MainForm; a second one leaves the global pointing at the
    // first.
    if (!MainForm) MainForm = this;
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    if (MainForm == this) MainForm = nullptr;
}

bool TMainForm::event(QEvent* event) {
    // The platform message dispatcher sees each event first; Qt's own handling runs only when the
    // dispatcher returns false.
    return DispatchMessageEvent(event) || QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows that come from the window system (spontaneous ones) are skipped; only shows the
    // program asks for reach FormShow.
    if (!event->spontaneous()) FormShow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

LRESULT TMainForm::WndProc(UINT, WPARAM, LPARAM, bool&) {
    return 0;
}

void TMainForm::FormShow() {
    if (shown_) return;
    shown_ = true;
    LoadExtraSettings();
    LoadSettings();
    CheckCleanShutdown();
}

void TMainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    SaveSettings();
    MarkCleanShutdown();
    FreeResampler();
}

void TMainForm::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    delete CurrentEntry;
    CurrentEntry = nullptr;
}

LRESULT TMainForm::ExternalMessage(const platform::IpcMessage& message) {
    if (message.msg != WM_EXTERNALCOMMAND) return 0;
    WMExternalCommand(static_cast<int>(message.lParam), message.text);
    return 0;
}

void TMainForm::WMExternalCommand(int code, const QString& text) {
    bool isNumber = false;
    // Parsed once for the four move and resize codes; for text that is no integer, number is 0 and
    // isNumber is false, so those codes do nothing.
    const int number = text.toInt(&isNumber);
    switch (code) {
    case 1200: {
        const int index = FindFnFunction(text);
        if (index >= 0 && FnMethods[index]) (this->*FnMethods[index])(nullptr);
        break;
    }
    case 1201: {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0) break;
        const int index = FindExFunction(QStringView(text).left(comma));
        bool valid = false;
        // Example: the text "name,30" looks up "name" and calls its handler with 30; a missing
        // comma, an unknown name or a value that is no integer does nothing.
        const int value = QStringView(text).mid(comma + 1).toInt(&valid);
        if (valid && index >= 0 && ExMethods[index]) (this->*ExMethods[index])(value);
        break;
    }
    case 1300:
        if (isNumber) move(number, y());
        break;
    case 1301:
        if (isNumber) move(x(), number);
        break;
    case 1302:
        if (isNumber) resize(number, height());
        break;
    case 1303:
        if (isNumber) resize(width(), number);
        break;
    case 6000:
        close();
        break;
    default:
        // Opening, queueing, drives, start position, sorting and the screen modes belong to the
        // playback, playlist and window-mode code.
        break;
    }
}
