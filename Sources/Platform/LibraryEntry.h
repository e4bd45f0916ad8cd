#pragma once
// The hooks that the system runs when it loads the library into a process and when it unloads it: DllMain
// on Windows, the shared object's constructor function and the exit handler it registers on POSIX. They hand
// over to the two routines below, which the application defines.
//
// The hooks live in a unit of their own that a test program never links. A library binary links them:
// Windows pulls DllMain in by itself, after every static object of the library is built; a POSIX shared
// object calls includeLibraryEntry from its own code, and its constructor runs after the initialisers with a
// priority, before those without one: every process-wide object that start-up uses is therefore built at a
// priority of its own (or needs no construction at run time). The unload hook runs before the destructors of
// those objects, whether the system unloads the library or the process ends with it loaded.
#include "Platform/Window.h"

namespace tarn::platform {

// Process attach, on the loading thread; module is the library's own handle. False refuses the library
// (Windows then unloads it; a POSIX shared object cannot refuse and stays loaded, unusable).
bool onLibraryLoad(ModuleHandle module);
// Process detach, on the unloading thread, before the static objects are destroyed.
void onLibraryUnload();

// Does nothing; a reference to it takes the hooks into a POSIX shared object's link.
void includeLibraryEntry();

} // namespace tarn::platform
