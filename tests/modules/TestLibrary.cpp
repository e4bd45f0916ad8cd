// A library built like the plug-in: the framework with its load and unload hooks, and one export through
// which the tests read what start-up left behind. Its debug log goes to a file beside it ("<library>.log"),
// so that a test can read what the library wrote after it is gone.
#include "Core/Application.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/DebugLog.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/Folders.h"
#include "Platform/LibraryEntry.h"
#include "Platform/Window.h"

#include <set>
#include <string>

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

int32_t compiledRecordCount() {
    int32_t count = 0;
    for (const tarn::CRegistryRecord *const *table = tarn::CClassRegistry::compiledTables(); *table != nullptr; ++table)
        for (const tarn::CRegistryRecord *record = *table; record->creator != nullptr; ++record)
            ++count;
    return count;
}

int32_t embeddedNameCount() {
    std::set<std::string> names;
    for (const tarn::CEmbeddedResource *record = tarn::tarnEmbeddedResources; record->blob != nullptr; ++record)
        names.insert(record->name);
    return static_cast<int32_t>(names.size());
}

// Built after every process-wide object of the framework and before the load hook runs, destroyed before
// them: points the debug log at the file beside the library, notes the floating-point word under which
// start-up writes its first line, and marks in the log the moment the static teardown begins.
struct CLibraryWitness {
    uint32_t startUpWord = 0;

    CLibraryWitness() {
        std::u16string path;
        if (tarn::platform::modulePath(path)) {
            std::string narrow(path.begin(), path.end()); // the build trees' paths are plain ASCII
            tarn::setDebugLogPath((narrow + ".log").c_str());
        }
        tarn::setDebugLogHook(&noteLine, this);
    }
    ~CLibraryWitness() {
        tarn::setDebugLogHook(nullptr, nullptr);
        tarn::writeDebugLog("Static teardown begins.");
    }

    static void noteLine(void *context, const tarn::CString &line) {
        tarn::CString narrow(line);
        if (narrow.isWide())
            narrow.narrow();
        if (std::string(narrow.text8(), static_cast<std::size_t>(narrow.length())) == "Initializing application...")
            static_cast<CLibraryWitness *>(context)->startUpWord = tarn::platform::floatControlWord();
    }
};
__attribute__((init_priority(108))) CLibraryWitness witness;

} // namespace

// Bits: 1 the application object, 2 the shared root, 4 the registry's types, 8 the four window classes, 16
// the module handle of this library, 32 a class record for every compiled-in type, 64 the resource index
// of every embedded name, 128 the shared description loaded (its "project" object), 256 start-up ran under
// the standard floating-point word.
TARN_TEST_EXPORT int tarnTestLibraryState() {
    tarn::platform::includeLibraryEntry();
    int state = 0;
    if (tarn::application != nullptr)
        state |= 1;
    tarn::CObject *shared = tarn::CObject::getSharedRoot();
    if (shared != nullptr)
        state |= 2;
    tarn::CClassRegistry &registry = tarn::CClassRegistry::global();
    if (registry.findCreator("core:timer") != nullptr && registry.findCreator("ui:ui-event-bridge") != nullptr)
        state |= 4;
    if (classExists("Tarnwell Emberline vst Timer") && classExists("Tarnwell Emberline UIWindow") &&
        classExists("Tarnwell Emberline Bridge") && classExists("Tarnwell Emberline vst FileDialog"))
        state |= 8;
    if (tarn::moduleHandle != nullptr && tarn::moduleHandle == tarn::platform::currentModule())
        state |= 16;
    if (registry.classCount() == compiledRecordCount())
        state |= 32;
    if (tarn::CResourceReader::indexCount() == embeddedNameCount())
        state |= 64;
    if (shared != nullptr && shared->findObject("project") != nullptr)
        state |= 128;
    if ((witness.startUpWord & tarn::platform::floatStandardMask) == tarn::platform::floatStandardWord)
        state |= 256;
    return state;
}
