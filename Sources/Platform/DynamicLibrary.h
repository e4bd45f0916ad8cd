#pragma once
// Loading a library into the running process, as a host loads a plug-in: its load hooks run inside
// loadLibrary and its unload hooks inside freeLibrary (when no other load of it remains).
#include "Platform/SystemError.h"

namespace tarn::platform {

using LibraryHandle = void *;

// Null on failure, with the system's error number in *error.
LibraryHandle loadLibrary(const char16_t *path, SystemError *error);
// The address of an exported symbol, or null.
void *findLibrarySymbol(LibraryHandle library, const char *name);
void freeLibrary(LibraryHandle library);

} // namespace tarn::platform
