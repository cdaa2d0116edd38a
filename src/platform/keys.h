#pragma once
// Windows virtual-key codes, which the player's key maps and settings store, and the Qt keys that
// key events carry. One table holds both directions. Keys of the numeric keypad are Qt keys with
// Qt::KeypadModifier. Keys that carry a character are those of a US layout. Any thread.

#include <QKeyCombination>
#include <Qt>

namespace platform {

// The Qt key of a virtual-key code, with Qt::KeypadModifier for the numeric keypad's keys;
// Qt::Key_unknown (no modifier) for a code the table does not know.
QKeyCombination QtKeyFromVirtualKey(int virtualKey);

// The virtual-key code of a Qt key; modifiers other than Qt::KeypadModifier are ignored. A keypad
// key without a keypad row of its own (Insert, End... with Num Lock off) gives the code of the
// key it stands for; shifted characters give the code of their key (Qt::Key_Exclam gives '1').
// 0 for a key the table does not know.
int VirtualKeyFromQtKey(QKeyCombination key);

} // namespace platform
