// The component install centre. Until its start-up lands, it opens its window and exits cleanly
// when the window is closed or the process is asked to terminate.

#include "platform/session.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    platform::PrepareGuiEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qovra Hub"));
    platform::QuitOnTerminationSignals();

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("Qovra Hub"));
    window.resize(560, 420);
    window.show();
    return QApplication::exec();
}
