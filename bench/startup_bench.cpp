// Start-up of the player: from process start until its main window is shown and its event loop
// answers, beside a bare Qt program that shows one window, in the same run.

#include "platform/ipc.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

// The bare program is shown once it has written its line.
void BM_BareQtWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        QProcess program;
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(QOVRA_BARE_SHOW), {});
        bool shown = program.waitForStarted(10000);
        while (shown && !program.canReadLine()) shown = program.waitForReadyRead(10000);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        program.kill();
        program.waitForFinished();
        if (!shown) state.SkipWithError("the bare program did not show its window");
    }
}

// The player is shown once its main window answers a message: the endpoint is served from the
// window's creation, and requests are handled only when the event loop runs after the first show.
void BM_QovraMainWindowShown(benchmark::State& state) {
    const QString windowClass = QStringLiteral("TMainForm");
    const QString name = QStringLiteral("Qovra Player");
    for (auto _ : state) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(QOVRA_PROGRAM_DIR "/qovra"), {});
        bool shown = false;
        while (!shown && timer.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
            // Message 0 is one the window does not know: it only proves the loop runs.
            shown = platform::IpcSendMessage(windowClass, name, {0, 0, 0, {}}, 20000).has_value();
            if (!shown) QThread::usleep(200);
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        program.terminate();
        program.waitForFinished(20000);
        if (!shown) state.SkipWithError("the player did not show its window");
    }
}

} // namespace

BENCHMARK(BM_BareQtWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QovraMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
