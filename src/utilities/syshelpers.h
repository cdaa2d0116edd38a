#pragma once
// Small system and window routines: the filter black list, key names, byte clamping and byte
// order, closing the program's own windows, black covers over the secondary monitors during full
// screen, the elevation test of the start-up, the list-control theme and the monitor hit test.
// GUI thread only, except ClampByte and SwapByteOrder, which may run on any thread.

#include "platform/colour.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

// The filters that automatic graph building must not use, one entry per filter: its moniker's
// display name, "|", and free text (the friendly name).
extern QList<QByteArray> FilterBlackList;

// Clears FilterBlackList and fills it from setting (the value of OPFilterBlackList, passed in by
// the caller) split at ",": inner empty entries stay, a trailing empty one is dropped.
void LoadFilterBlackList(const QByteArray& setting);

// The name of the key of a Windows virtual-key code as the desktop shows it ("F1", "Page Up",
// "Num+5"); empty for a code without a key.
QString GetVirtualKeyName(int virtualKey);

// The value limited to 0..255.
BYTE ClampByte(int value);

// Reverses the bytes of a 2-byte or 4-byte integer in place; any other size leaves it as it is.
void SwapByteOrder(void* value, int size);

// Asks every visible top-level window of the program except mainWindow to close; the requests
// run later, from the event loop, as if each window's close button had been pressed. The caller
// sets the program-closing flag afterwards.
void CloseOwnProcessWindows(const QWidget* mainWindow);

// With two or more monitors, covers every monitor but mainWindow's with a borderless window in
// background (no mouse cursor; keys pressed there go to mainWindow), then brings mainWindow to
// the front. Covers from an earlier call are closed first. The covers are child windows of
// mainWindow and never outlive it.
void BlankSecondaryMonitors(QWidget* mainWindow, TColor background);

// Closes and frees the covers of BlankSecondaryMonitors; nothing happens when there are none.
// Safe to call from a key handler that a cover passed on (the covers are freed from the event
// loop).
void UnblankSecondaryMonitors();

// True when the program runs without administrator rights that it could be given.
bool IsProcessUnelevated();

// List and tree controls already have the desktop's look here: does nothing.
void ApplyExplorerTheme(QWidget* window);

// True when the screen point lies on one of the monitors (left <= x < left + width and
// top <= y < top + height).
bool IsPointOnMonitor(int x, int y);
