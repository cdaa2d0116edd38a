/*
 * Translates between virtual-key codes and Qt keys through one table, searched linearly in both
 * directions. QtKeyFromVirtualKey returns the first row with the code and adds Qt::KeypadModifier
 * for keypad rows. VirtualKeyFromQtKey prefers a row whose keypad flag matches the key's
 * KeypadModifier and otherwise falls back to a non-keypad row only for keypad input. A code not in
 * the table gives Qt::Key_unknown, and a key not in the table gives 0.
 */
#include "platform/keys.h"

namespace platform {

namespace {

struct KeyRow {
    int virtualKey;
    Qt::Key key;
    // Set on rows of number-pad keys: the forward lookup adds Qt::KeypadModifier for them, and the
    // reverse lookup matches the flag against that modifier.
    bool keypad;
};

// The first row of a virtual-key code gives its Qt key; the first row of a Qt key (keypad rows
// first for keypad keys) gives its code. Later rows of a code or key only map one way.
constexpr KeyRow KeyTable[] = {
    {0x03, Qt::Key_Cancel, false},
    {0x08, Qt::Key_Backspace, false},
    {0x09, Qt::Key_Tab, false},
    {0x0C, Qt::Key_Clear, false},
    {0x0D, Qt::Key_Return, false},
    {0x10, Qt::Key_Shift, false},
    {0x11, Qt::Key_Control, false},
    {0x12, Qt::Key_Alt, false},
    {0x13, Qt::Key_Pause, false},
    {0x14, Qt::Key_CapsLock, false},
    {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},
    {0x21, Qt::Key_PageUp, false},
    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},
    {0x24, Qt::Key_Home, false},
    {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},
    {0x27, Qt::Key_Right, false},
    {0x28, Qt::Key_Down, false},
    {0x29, Qt::Key_Select, false},
    {0x2A, Qt::Key_Printer, false},
    {0x2B, Qt::Key_Execute, false},
    {0x2C, Qt::Key_Print, false},
    {0x2D, Qt::Key_Insert, false},
    {0x2E, Qt::Key_Delete, false},
    {0x2F, Qt::Key_Help, false},
    {0x30, Qt::Key_0, false},
    {0x31, Qt::Key_1, false},
    {0x32, Qt::Key_2, false},
    {0x33, Qt::Key_3, false},
    {0x34, Qt::Key_4, false},
    {0x35, Qt::Key_5, false},
    {0x36, Qt::Key_6, false},
    {0x37, Qt::Key_7, false},
    {0x38, Qt::Key_8, false},
    {0x39, Qt::Key_9, false},
    {0x41, Qt::Key_A, false},
    {0x42, Qt::Key_B, false},
    {0x43, Qt::Key_C, false},
    {0x44, Qt::Key_D, false},
    {0x45, Qt::Key_E, false},
    {0x46, Qt::Key_F, false},
    {0x47, Qt::Key_G, false},
    {0x48, Qt::Key_H, false},
    {0x49, Qt::Key_I, false},
    {0x4A, Qt::Key_J, false},
    {0x4B, Qt::Key_K, false},
    {0x4C, Qt::Key_L, false},
    {0x4D, Qt::Key_M, false},
    {0x4E, Qt::Key_N, false},
    {0x4F, Qt::Key_O, false},
    {0x50, Qt::Key_P, false},
    {0x51, Qt::Key_Q, false},
    {0x52, Qt::Key_R, false},
    {0x53, Qt::Key_S, false},
    {0x54, Qt::Key_T, false},
    {0x55, Qt::Key_U, false},
    {0x56, Qt::Key_V, false},
    {0x57, Qt::Key_W, false},
    {0x58, Qt::Key_X, false},
    {0x59, Qt::Key_Y, false},
    {0x5A, Qt::Key_Z, false},
    {0x5B, Qt::Key_Super_L, false},
    {0x5C, Qt::Key_Super_R, false},
    {0x5D, Qt::Key_Menu, false},
    {0x5F, Qt::Key_Sleep, false},
    {0x60, Qt::Key_0, true},
    {0x61, Qt::Key_1, true},
    {0x62, Qt::Key_2, true},
    {0x63, Qt::Key_3, true},
    {0x64, Qt::Key_4, true},
    {0x65, Qt::Key_5, true},
    {0x66, Qt::Key_6, true},
    {0x67, Qt::Key_7, true},
    {0x68, Qt::Key_8, true},
    {0x69, Qt::Key_9, true},
    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},
    {0x6C, Qt::Key_Comma, true},
    {0x6D, Qt::Key_Minus, true},
    {0x6E, Qt::Key_Period, true},
    {0x6F, Qt::Key_Slash, true},
    {0x70, Qt::Key_F1, false},
    {0x71, Qt::Key_F2, false},
    {0x72, Qt::Key_F3, false},
    {0x73, Qt::Key_F4, false},
    {0x74, Qt::Key_F5, false},
    {0x75, Qt::Key_F6, false},
    {0x76, Qt::Key_F7, false},
    {0x77, Qt::Key_F8, false},
    {0x78, Qt::Key_F9, false},
    {0x79, Qt::Key_F10, false},
    {0x7A, Qt::Key_F11, false},
    {0x7B, Qt::Key_F12, false},
    {0x7C, Qt::Key_F13, false},
    {0x7D, Qt::Key_F14, false},
    {0x7E, Qt::Key_F15, false},
    {0x7F, Qt::Key_F16, false},
    {0x80, Qt::Key_F17, false},
    {0x81, Qt::Key_F18, false},
    {0x82, Qt::Key_F19, false},
    {0x83, Qt::Key_F20, false},
    {0x84, Qt::Key_F21, false},
    {0x85, Qt::Key_F22, false},
    {0x86, Qt::Key_F23, false},
    {0x87, Qt::Key_F24, false},
    {0x90, Qt::Key_NumLock, false},
    {0x91, Qt::Key_ScrollLock, false},
    {0xA0, Qt::Key_Shift, false}, // left and right Shift, Ctrl and Alt are one Qt key each
    {0xA1, Qt::Key_Shift, false},
    {0xA2, Qt::Key_Control, false},
    {0xA3, Qt::Key_Control, false},
    {0xA4, Qt::Key_Alt, false},
    {0xA5, Qt::Key_Alt, false},
    {0xA6, Qt::Key_Back, false},
    {0xA7, Qt::Key_Forward, false},
    {0xA8, Qt::Key_Refresh, false},
    {0xA9, Qt::Key_Stop, false},
    {0xAA, Qt::Key_Search, false},
    {0xAB, Qt::Key_Favorites, false},
    {0xAC, Qt::Key_HomePage, false},
    {0xAD, Qt::Key_VolumeMute, false},
    {0xAE, Qt::Key_VolumeDown, false},
    {0xAF, Qt::Key_VolumeUp, false},
    {0xB0, Qt::Key_MediaNext, false},
    {0xB1, Qt::Key_MediaPrevious, false},
    {0xB2, Qt::Key_MediaStop, false},
    {0xB3, Qt::Key_MediaTogglePlayPause, false},
    {0xB4, Qt::Key_LaunchMail, false},
    {0xB5, Qt::Key_LaunchMedia, false},
    {0xB6, Qt::Key_Launch0, false},
    {0xB7, Qt::Key_Launch1, false},
    {0xBA, Qt::Key_Semicolon, false},
    {0xBB, Qt::Key_Equal, false},
    {0xBC, Qt::Key_Comma, false},
    {0xBD, Qt::Key_Minus, false},
    {0xBE, Qt::Key_Period, false},
    {0xBF, Qt::Key_Slash, false},
    {0xC0, Qt::Key_QuoteLeft, false},
    {0xDB, Qt::Key_BracketLeft, false},
    {0xDC, Qt::Key_Backslash, false},
    {0xDD, Qt::Key_BracketRight, false},
    {0xDE, Qt::Key_Apostrophe, false},
    {0xFA, Qt::Key_Play, false},
    {0xFB, Qt::Key_Zoom, false},

    // Qt keys that only map to a code: other names of a key, and the shifted characters of a US
    // layout, which Qt reports in place of the key that was pressed.
    {0x09, Qt::Key_Backtab, false},
    {0x0D, Qt::Key_Enter, false},
    {0x12, Qt::Key_AltGr, false},
    {0x5B, Qt::Key_Meta, false},
    {0xB3, Qt::Key_MediaPlay, false},
    {0xB3, Qt::Key_MediaPause, false},
    {0x31, Qt::Key_Exclam, false},
    {0x32, Qt::Key_At, false},
    {0x33, Qt::Key_NumberSign, false},
    {0x34, Qt::Key_Dollar, false},
    {0x35, Qt::Key_Percent, false},
    {0x36, Qt::Key_AsciiCircum, false},
    {0x37, Qt::Key_Ampersand, false},
    {0x38, Qt::Key_Asterisk, false},
    {0x39, Qt::Key_ParenLeft, false},
    {0x30, Qt::Key_ParenRight, false},
    {0xBA, Qt::Key_Colon, false},
    {0xBB, Qt::Key_Plus, false},
    {0xBC, Qt::Key_Less, false},
    {0xBD, Qt::Key_Underscore, false},
    {0xBE, Qt::Key_Greater, false},
    {0xBF, Qt::Key_Question, false},
    {0xC0, Qt::Key_AsciiTilde, false},
    {0xDB, Qt::Key_BraceLeft, false},
    {0xDC, Qt::Key_Bar, false},
    {0xDD, Qt::Key_BraceRight, false},
    {0xDE, Qt::Key_QuoteDbl, false},
};

} // namespace

// First match wins, so the later rows of a code are never returned here: 0x09 gives Qt::Key_Tab,
// never Qt::Key_Backtab. Both 0x10 and 0xA0 give Qt::Key_Shift. 0x60 gives Qt::Key_0 with
// Qt::KeypadModifier, while 0x30 gives a plain Qt::Key_0.
QKeyCombination QtKeyFromVirtualKey(int virtualKey) {
    for (const KeyRow& row : KeyTable)
        if (row.virtualKey == virtualKey)
            return row.keypad ? QKeyCombination(Qt::KeypadModifier, row.key)
                              : QKeyCombination(row.key);
    // Codes missing from the table, such as gaps between the listed ranges.
    return QKeyCombination(Qt::Key_unknown);
}

int VirtualKeyFromQtKey(QKeyCombination key) {
    // Only the keypad modifier affects the lookup; any other modifiers carried by key are ignored.
    const bool keypad = key.keyboardModifiers().testFlag(Qt::KeypadModifier);
    // Trace for Qt::Key_0 with the keypad modifier: the row 0x30 does not match the keypad flag
    // and is remembered here, then 0x60 matches and is returned. Without the modifier, 0x30 is
    // returned at once. Qt::Key_Return on the keypad has no keypad row, so the remembered 0x0D is
    // returned.
    const KeyRow* other = nullptr;
    for (const KeyRow& row : KeyTable) {
        if (row.key != key.key()) continue;
        // For Qt::Key_Asterisk without the modifier, the keypad row 0x6A is skipped and the later
        // row 0x38 is returned; with the modifier, 0x6A is returned.
        if (row.keypad == keypad) return row.virtualKey;
        // Only the first row with the other keypad flag is kept, so the table order decides the
        // fallback.
        if (other == nullptr) other = &row;
    }
    // A keypad key the table has only off the keypad (Num Lock off); never a keypad row for a
    // key that was not on the keypad.
    return other != nullptr && keypad ? other->virtualKey : 0;
}

} // namespace platform
