#include "Platform/LibraryEntry.h"

#include <cstdlib>

namespace tarn::platform {

void includeLibraryEntry() {}

namespace {

void libraryUnloaded() { onLibraryUnload(); }

// Last of the prioritised initialisers, which build every process-wide object that start-up uses. The
// unload hook is registered after them, as an exit handler of this shared object: it then runs before their
// destructors, both when the object is unloaded and when the process ends with the object still loaded
// (its destructor functions run only after every exit handler, too late to finalise first).
__attribute__((constructor(65535))) void libraryLoaded() {
    onLibraryLoad(currentModule());
    std::atexit(libraryUnloaded);
}

} // namespace

} // namespace tarn::platform
