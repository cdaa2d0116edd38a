// The component install centre. It reads no command line.

#include "installhub/mainunit.h"
#include "platform/session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    platform::PrepareGuiEnvironment();
    QApplication app(argc, argv);
    platform::QuitOnTerminationSignals();
    return qovrahub::StartInstallCenter();
}
