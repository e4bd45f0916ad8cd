#pragma once
// The editor's key codes: a key event's "keycode" is a UTF-16 character below 0x7F00, or one of the private
// codes of the named keys and edit commands from 0x7F01 up. Named keys without a character come from their
// virtual keys through keyCodeTable.
#include <cstdint>

namespace tarn {

inline constexpr int32_t kKeyCodeEscape = 0x7F01;
inline constexpr int32_t kKeyCodeInsert = 0x7F02;
inline constexpr int32_t kKeyCodeDelete = 0x7F03;
inline constexpr int32_t kKeyCodeBackspace = 0x7F04;
inline constexpr int32_t kKeyCodeTab = 0x7F05;
inline constexpr int32_t kKeyCodeEnter = 0x7F06;
inline constexpr int32_t kKeyCodeHome = 0x7F07;
inline constexpr int32_t kKeyCodeEnd = 0x7F08;
inline constexpr int32_t kKeyCodePageUp = 0x7F09;
inline constexpr int32_t kKeyCodePageDown = 0x7F0A;
inline constexpr int32_t kKeyCodeLeft = 0x7F0B;
inline constexpr int32_t kKeyCodeRight = 0x7F0C;
inline constexpr int32_t kKeyCodeUp = 0x7F0D;
inline constexpr int32_t kKeyCodeDown = 0x7F0E;
inline constexpr int32_t kKeyCodeAlt = 0x7F11;
inline constexpr int32_t kKeyCodeCtrl = 0x7F12;
inline constexpr int32_t kKeyCodeShift = 0x7F13;
// Edit commands, made by the renderer's key routing from the Ctrl and Shift chords.
inline constexpr int32_t kKeyCodeSelectAll = 0x7F14;
inline constexpr int32_t kKeyCodeCut = 0x7F15;
inline constexpr int32_t kKeyCodeCopy = 0x7F16;
inline constexpr int32_t kKeyCodePaste = 0x7F17;
inline constexpr int32_t kKeyCodeUndo = 0x7F18;
inline constexpr int32_t kKeyCodeRedo = 0x7F19;

struct KeyCodeRow {
    int32_t virtualKey;
    int32_t keyCode;
};

// The named keys without a character, in lookup order; a row with virtual key 0 ends it.
extern const KeyCodeRow keyCodeTable[];

// The private code of a virtual key from the table; 0 when it has no row.
int32_t findKeyCode(uint32_t virtualKey);

// The code a key event routes to the focus view: with Ctrl held, A, X, C, V, Z and Y (either case) become the
// edit commands, Insert becomes copy and every other code nothing; with Shift held after that, Insert becomes
// paste and undo becomes redo. 0 means the key is dropped (as are the unused codes 0x7F0F and 0x7F10).
int32_t routeKeyCode(int32_t keyCode, bool ctrl, bool shift);

} // namespace tarn
