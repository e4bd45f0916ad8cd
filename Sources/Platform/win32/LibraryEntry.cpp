/*
 * Supplies the library's Windows entry point and forwards process load and unload to onLibraryLoad
 * and onLibraryUnload.
 */
#include "Platform/LibraryEntry.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

void includeLibraryEntry() {}

} // namespace tarn::platform

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // A false result from onLibraryLoad makes the library fail to load.
        return tarn::platform::onLibraryLoad(module) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        tarn::platform::onLibraryUnload();
        return TRUE;
    default:
        return TRUE;
    }
}
