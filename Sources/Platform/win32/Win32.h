#pragma once
// The Windows headers as the backend uses them: wide-character calls named explicitly, no min/max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "Platform/SystemError.h"

namespace tarn::platform {

// GetLastError, never 0 after a failed call.
inline SystemError lastSystemError() {
    DWORD e = ::GetLastError();
    return e ? static_cast<SystemError>(e) : static_cast<SystemError>(ERROR_GEN_FAILURE);
}

inline const wchar_t *wide(const char16_t *text) { return reinterpret_cast<const wchar_t *>(text); }

// The module (executable or library) that holds this code.
inline HMODULE thisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&lastSystemError), &module);
    return module;
}

// The cursor clip held while the program moves the cursor during a captured drag (Cursor.cpp); lifted when the
// capture is released or lost.
void holdCursorClip();
void releaseCursorClip();

} // namespace tarn::platform
