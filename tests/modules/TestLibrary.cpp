// A library built like the plug-in: the framework with its load and unload hooks, and one export through
// which the tests read what start-up left behind.
#include "Core/Application.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CObject.h"
#include "Platform/LibraryEntry.h"
#include "Platform/Window.h"

#if defined(_WIN32)
#define TARN_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define TARN_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

bool classExists(const char *name) {
    tarn::CString wide(name);
    wide.widen();
    return tarn::platform::windowClassExists(wide.text16(), tarn::moduleHandle);
}

} // namespace

// Bits: 1 the application object, 2 the shared root, 4 the registry's types, 8 the four window classes, 16
// the module handle of this library.
TARN_TEST_EXPORT int tarnTestLibraryState() {
    tarn::platform::includeLibraryEntry();
    int state = 0;
    if (tarn::application != nullptr)
        state |= 1;
    if (tarn::CObject::getSharedRoot() != nullptr)
        state |= 2;
    if (tarn::CClassRegistry::global().findCreator("core:timer") != nullptr &&
        tarn::CClassRegistry::global().findCreator("ui:ui-event-bridge") != nullptr)
        state |= 4;
    if (classExists("Tarnwell Emberline vst Timer") && classExists("Tarnwell Emberline UIWindow") &&
        classExists("Tarnwell Emberline Bridge") && classExists("Tarnwell Emberline vst FileDialog"))
        state |= 8;
    if (tarn::moduleHandle != nullptr && tarn::moduleHandle == tarn::platform::currentModule())
        state |= 16;
    return state;
}
