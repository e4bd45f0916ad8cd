#pragma once
// The application object: made by start-up once the window classes exist, it fills the class registry,
// indexes the embedded resources and loads the shared description into the shared root; plug-in instances
// and editors make their per-instance roots through it.
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

namespace tarn {

class CObject;

class CApplication {
public:
    // Fills the class registry (a type registered twice ends start-up), indexes the embedded resources and
    // loads "SharedData.xml" into a new shared root. A shared description that fails to load is only
    // logged: start-up goes on with the shared root as far as it was built.
    CError *init();
    // Writes "Finalizing application..." to the debug log and frees the object. No tree is released and no
    // registry emptied: that is left to the static teardown at unload.
    static void finalize(CApplication *app);

    // Creates the shared root, without notification server, and loads the named description into it (an
    // empty name runs the root's init, initAttrs and initChilds only). Fails when a shared root exists; a
    // failed load leaves the root as far as it was built.
    static CError *initSharedObject(const CString &name);
    // Creates a per-instance root with a notification server of its own and loads the named description
    // into it (or, with an empty name, initialises it). On success root receives it; on failure the root is
    // released and root is left alone. Needs the shared root.
    CError *initRootObject(CObject **root, const CString &name);

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

// The application object: null before start-up, after a failed start-up and after finalisation.
extern CApplication *application;

} // namespace tarn
