#include "Platform/DynamicLibrary.h"
#include "Platform/posix/Utf8Path.h"

#include <dlfcn.h>

#include <cerrno>

namespace tarn::platform {

LibraryHandle loadLibrary(const char16_t *path, SystemError *error) {
    // Each library keeps its own symbols, as separate plug-ins in one host must.
    void *library = ::dlopen(toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error)
        *error = ENOENT;
    return library;
}

void *findLibrarySymbol(LibraryHandle library, const char *name) { return ::dlsym(library, name); }

void freeLibrary(LibraryHandle library) { ::dlclose(library); }

} // namespace tarn::platform
