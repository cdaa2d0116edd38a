#pragma once
// Process-wide set-up of a GUI program of ours.

namespace platform {

// Chooses the offscreen Qt platform when no display is reachable (no DISPLAY and no
// WAYLAND_DISPLAY) and QT_QPA_PLATFORM is not set. Call before the QApplication is made.
void PrepareGuiEnvironment();

// SIGTERM, SIGINT and SIGHUP end the Qt event loop (QCoreApplication::quit) instead of killing the
// process, so that the program's normal exit path runs. Call on the GUI thread after the
// QCoreApplication exists; later calls do nothing.
void QuitOnTerminationSignals();

} // namespace platform
