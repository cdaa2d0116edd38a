// The player program. Until its start-up lands, it opens its main window and exits cleanly when the
// window is closed or the process is asked to terminate.

#include "platform/session.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    platform::PrepareGuiEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qovra Player"));
    platform::QuitOnTerminationSignals();

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("Qovra Player"));
    window.resize(640, 400);
    window.show();
    return QApplication::exec();
}
