/*
 * Loads libraries by UTF-16 path, finds their exported symbols and frees them; a failed load
 * returns null and stores the system's last error when an error pointer is given.
 */
#include "Platform/DynamicLibrary.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

LibraryHandle loadLibrary(const char16_t *path, SystemError *error) {
    HMODULE library = ::LoadLibraryW(wide(path));
    if (!library && error)
        *error = lastSystemError();
    return library;
}

void *findLibrarySymbol(LibraryHandle library, const char *name) {
    // Null when the library exports no such name.
    return reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void freeLibrary(LibraryHandle library) { ::FreeLibrary(static_cast<HMODULE>(library)); }

} // namespace tarn::platform
