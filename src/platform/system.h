#pragma once
// The operating system about itself: its version as the player's version tests see it, whether the
// process runs elevated, the display modes of the screens, and the error mode for critical-error
// boxes.

#include "platform/wintypes.h"

#include <QString>

namespace platform {

// ---- Version ----

// Platform numbers of the version record.
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
    DWORD platformId = 0;
    QString servicePack; // "Service Pack n", or empty
};

// The version the player's code is told it runs on: the newest system its version tests know, the
// NT family 6.1 (build 7601, no service-pack text), so that every version-dependent path takes its
// modern branch. Always succeeds. Any thread.
bool GetVersionEx(OsVersionInfo* info);

// ---- Elevation ----

// True when the process runs with the administrator's rights: here, as the superuser (effective
// user id 0). Any thread.
bool IsProcessElevated();

// ---- Display modes ----

struct DisplayMode {
    int width = 0;  // pixels
    int height = 0; // pixels
    int bitsPerPixel = 0;
    int refreshRate = 0; // whole hertz
};

// Results of a display-mode change (Windows numbers).
inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;

// Number of screens; displays are numbered from 1 in the desktop's screen order, the primary
// screen first. 0 without a GUI application. GUI thread.
int DisplayCount();

// The current mode of display number (1 ... DisplayCount()). False, leaving mode untouched, for a
// number without a screen or without a GUI application. GUI thread.
bool GetCurrentDisplayMode(int number, DisplayMode* mode);

// Changing display modes is not offered on this platform (the desktop's compositor owns them):
// always answers as a refused change does, DISP_CHANGE_FAILED, and changes nothing.
LONG ChangeDisplayMode(int number, const DisplayMode& mode, bool interlaced, bool keep);

// ---- Critical-error boxes ----

// Error-mode flags (Windows numbers).
inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;

// Sets the process error mode and returns the previous one. The system shows no critical-error
// boxes on this platform whatever the mode, so the mode is only kept for the callers that restore
// it. Any thread.
UINT SetErrorMode(UINT mode);

} // namespace platform
