/*
 * Builds the application's object trees. init fills the class registry, indexes the resources and
 * loads the shared tree from SharedData.xml; a failure there is only logged, and start-up goes on.
 * Only one shared root may exist, and it must exist before initRootObject makes any other root.
 * Every other root gets its own notify server, while the shared one gets none. An empty name runs
 * the root's init, attribute and child steps without reading a description. A static object
 * releases the shared tree when the library unloads.
 */
#include "Core/CApplication.h"

#include "Core/CClassRegistry.h"
#include "Core/CNotifyServer.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/DebugLog.h"

namespace tarn {

CApplication *application = nullptr;

namespace {

const char *const kUnit = "Sources/Core/CApplication";

// Runs the lifecycle of a root that reads no description.
CError *initEmptyRoot(CObject *root) {
    if (CError *error = root->init())
        return error;
    if (CError *error = root->initAttrs())
        return error;
    return root->initChilds();
}

// Releases the shared tree at unload, after the class records and the creator registry are gone (built
// before them, so destroyed after them): releasing it must use neither.
struct CSharedRootTeardown {
    ~CSharedRootTeardown() {
        CObject *root = CObject::getSharedRoot();
        if (root == nullptr)
            return;
        CObject::setSharedRoot(nullptr);
        releaseObject(root);
    }
};
__attribute__((init_priority(104))) CSharedRootTeardown sharedRootTeardown;

} // namespace

CError *CApplication::init() {
    writeDebugLog("Initializing application...");
    if (CError *error = CClassRegistry::global().fill())
        return error;
    CResourceReader::buildIndex();
    // init returns null whatever this call yields, so a missing or broken shared description never
    // stops start-up.
    logAndRelease(initSharedObject("SharedData.xml"));
    return nullptr;
}

void CApplication::finalize(CApplication *app) {
    writeDebugLog("Finalizing application...");
    delete app;
}

CError *CApplication::initSharedObject(const CString &name) {
    if (CObject::getSharedRoot() != nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CApplication_initSharedObject Shared object already exists.");
    CObject *root = new CObject();
    if (root == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CApplication_initSharedObject_NoMemory Out of memory for the shared object.");
    // The shared root is registered before its description loads and stays registered when loading
    // fails, so a second call then reports that it already exists.
    CObject::setSharedRoot(root);
    root->initRoot();
    root->setNotifyServer(nullptr);
    CError *error = name.isEmpty() ? initEmptyRoot(root) : root->loadDescription(name, true);
    if (error != nullptr)
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CApplication::initRootObject(CObject **root, const CString &name) {
    if (CObject::getSharedRoot() == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CApplication_initRootObject No shared object created.");
    CObject *made = new CObject();
    if (made == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CApplication_initRootObject_NoMemory Out of memory for a root object.");
    made->initRoot();
    auto *server = new CNotifyServer();
    if (server == nullptr) {
        releaseObject(made);
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CApplication_initRootObject_NoMemory Out of memory for a root object.");
    }
    made->setNotifyServer(server);
    CError *error = name.isEmpty() ? initEmptyRoot(made) : made->loadDescription(name, true);
    // On failure the partly built root is released and *root is left untouched; the caller's
    // pointer is written only on success.
    if (error != nullptr) {
        releaseObject(made);
        return withLocation(error, kUnit, __LINE__);
    }
    *root = made;
    return nullptr;
}

} // namespace tarn
