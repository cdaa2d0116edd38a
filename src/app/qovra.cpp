// The player program.

#include "app/programbody.h"
#include "platform/session.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    platform::PrepareGuiEnvironment();
    QApplication app(argc, argv);
    // Termination signals end the event loop, so that the normal exit path (settings, portable
    // write-back) runs.
    platform::QuitOnTerminationSignals();
    return StartUpProgram();
}
