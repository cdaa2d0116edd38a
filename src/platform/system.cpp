/*
 * Answers the player's system queries from fixed values, the effective user id and Qt's screen
 * list, and keeps the error mode in one atomic.
 */
#include "platform/system.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>

#include <unistd.h>

namespace platform {

bool GetVersionEx(OsVersionInfo* info) {
    if (!info) return false;
    info->majorVersion = 6;
    info->minorVersion = 1;
    info->buildNumber = 7601;
    info->platformId = VER_PLATFORM_WIN32_NT;
    info->servicePack.clear();
    return true;
}

bool IsProcessElevated() {
    return ::geteuid() == 0;
}

int DisplayCount() {
    // qobject_cast yields null both when no application exists and when it is a plain
    // QCoreApplication, so both cases give 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    return static_cast<int>(QGuiApplication::screens().size());
}

bool GetCurrentDisplayMode(int number, DisplayMode* mode) {
    if (!mode || number < 1 || number > DisplayCount()) return false;
    const QScreen* screen = QGuiApplication::screens().at(number - 1);
    // Modes are in device pixels, as the display itself counts them.
    const QSize size = screen->size() * screen->devicePixelRatio();
    mode->width = size.width();
    mode->height = size.height();
    mode->bitsPerPixel = screen->depth();
    mode->refreshRate = qRound(screen->refreshRate());
    return true;
}

LONG ChangeDisplayMode(int, const DisplayMode&, bool, bool) {
    return DISP_CHANGE_FAILED;
}

namespace {
// Starts at 0, so the first SetErrorMode call returns 0.
std::atomic<UINT> errorMode{0};
} // namespace

UINT SetErrorMode(UINT mode) {
    return errorMode.exchange(mode);
}

} // namespace platform
