/*
 * Maps platform virtual keys to the editor's private key codes by a linear scan of a
 * zero-terminated table, and turns Ctrl and Shift chords into edit commands before a key goes to
 * the focus view.
 */
#include "UI/KeyCodeTable.h"

#include "Platform/Input.h"

namespace tarn {

using namespace platform;

const KeyCodeRow keyCodeTable[] = {
    {virtualKeyInsert, kKeyCodeInsert}, {virtualKeyDelete, kKeyCodeDelete},
    {virtualKeyHome, kKeyCodeHome},     {virtualKeyEnd, kKeyCodeEnd},
    {virtualKeyPrior, kKeyCodePageUp},  {virtualKeyNext, kKeyCodePageDown},
    {virtualKeyLeft, kKeyCodeLeft},     {virtualKeyRight, kKeyCodeRight},
    {virtualKeyUp, kKeyCodeUp},         {virtualKeyDown, kKeyCodeDown},
    {virtualKeyMenu, kKeyCodeAlt},      {virtualKeyControl, kKeyCodeCtrl},
    {virtualKeyShift, kKeyCodeShift},   {0, 0},
};

int32_t findKeyCode(uint32_t virtualKey) {
    // The scan stops at the {0, 0} row, so virtual key 0 never matches and gives 0.
    for (const KeyCodeRow *row = keyCodeTable; row->virtualKey != 0; ++row)
        if (static_cast<uint32_t>(row->virtualKey) == virtualKey)
            return row->keyCode;
    return 0;
}

int32_t routeKeyCode(int32_t keyCode, bool ctrl, bool shift) {
    // Ctrl turns every code that has no chord here into 0, plain characters included.
    if (ctrl) {
        switch (keyCode) {
        case 'A':
        case 'a':
            keyCode = kKeyCodeSelectAll;
            break;
        case 'X':
        case 'x':
            keyCode = kKeyCodeCut;
            break;
        case 'C':
        case 'c':
            keyCode = kKeyCodeCopy;
            break;
        case 'V':
        case 'v':
            keyCode = kKeyCodePaste;
            break;
        case 'Z':
        case 'z':
            keyCode = kKeyCodeUndo;
            break;
        case 'Y':
        case 'y':
            keyCode = kKeyCodeRedo;
            break;
        case kKeyCodeInsert:
            keyCode = kKeyCodeCopy;
            break;
        default:
            keyCode = 0;
            break;
        }
    }
    // Shift is applied after Ctrl, so Ctrl+Shift+Z gives undo and then redo, and Shift+Insert
    // alone gives paste.
    if (shift) {
        if (keyCode == kKeyCodeInsert)
            keyCode = kKeyCodePaste;
        else if (keyCode == kKeyCodeUndo)
            keyCode = kKeyCodeRedo;
    }
    // The two codes between Down and Alt go nowhere.
    return keyCode == 0x7F0F || keyCode == 0x7F10 ? 0 : keyCode;
}

} // namespace tarn
