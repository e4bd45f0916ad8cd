#include "Platform/LibraryEntry.h"

namespace tarn::platform {

void includeLibraryEntry() {}

namespace {

// Last of the prioritised initialisers, which build every process-wide object that start-up uses.
__attribute__((constructor(65535))) void libraryLoaded() { onLibraryLoad(currentModule()); }

__attribute__((destructor)) void libraryUnloaded() { onLibraryUnload(); }

} // namespace

} // namespace tarn::platform
