#include "Core/Application.h"

#include "Core/CApplication.h"
#include "Core/CAttrValue.h"
#include "Core/CLocalData.h"
#include "Core/CSystem.h"
#include "Core/CTimer.h"
#include "Platform/CFloatControlGuard.h"

#include <cmath>
#include <cstdint>

namespace tarn {

platform::ModuleHandle moduleHandle = nullptr;
double uiScale = 1.0;

namespace {

const char *const kUnit = "Sources/Core/Application";

// The window classes are named after the maker and the product.
const char *const kClassPrefix = "Tarnwell Emberline ";
const char *const kPluginClassPrefix = "Tarnwell Emberline vst ";

// Exists from process attach to process detach; its byte tells whether start-up failed. Deleting it
// finalises the application under the standard floating-point control word.
struct CStartupGuard {
    uint8_t failed = 0;

    ~CStartupGuard() {
        platform::CFloatControlGuard floatGuard;
        if (application != nullptr) {
            CApplication::finalize(application);
            application = nullptr;
        }
    }

    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
};

CStartupGuard *startupGuard = nullptr;

// Set before any initialiser runs: the composition root may hand the steps over from the load hook.
constinit CStartupSteps startupSteps;

} // namespace

void setStartupSteps(const CStartupSteps &steps) { startupSteps = steps; }

bool processAttach(platform::ModuleHandle module) {
    moduleHandle = module;
    startupGuard = new CStartupGuard();
    if (startupGuard == nullptr)
        return false;
    if (CError *error = AppInit()) {
        CSystem::showFatalError(error);
        startupGuard->failed = 1;
    }
    return startupGuard->failed == 0;
}

void processDetach() {
    delete startupGuard;
    startupGuard = nullptr;
    moduleHandle = nullptr;
}

CError *checkProcessor(bool hasSSE2) {
    if (hasSSE2)
        return nullptr;
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_AppInit_NoSSE2 SSE2 instruction set is required, but is not available on this "
                    "computer.");
}

CError *AppInit() {
    if (CError *error = checkProcessor(platform::processorHasSSE2()))
        return error;
    platform::CFloatControlGuard floatGuard;
    CSystem::getModulePath();
    if (startupSteps.selectCodePaths != nullptr)
        startupSteps.selectCodePaths();
    readUIScale(uiScale);

    if (CError *error = timerClass.init(kPluginClassPrefix))
        return withLocation(error, kUnit, __LINE__);
    if (startupSteps.registerWindowClasses != nullptr) {
        if (CError *error = startupSteps.registerWindowClasses(kClassPrefix, kPluginClassPrefix))
            return withLocation(error, kUnit, __LINE__);
    }

    application = new CApplication();
    if (application == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_AppInit_NoMemory Out of memory for the application object.");
    if (CError *error = application->init()) {
        CApplication::finalize(application);
        application = nullptr;
        return error;
    }
    return nullptr;
}

void readUIScale(double &value) {
    CString text("1.0");
    if (CLocalData *store = CLocalData::get())
        text = store->readString("ui-scale", text);
    value = parseUIScale(text);
}

double parseUIScale(const CString &text) {
    // The attribute values read numbers in exactly this syntax; a value of another form keeps no real.
    CAttrValue value;
    value.setFromText(text);
    double scale = value.getReal();
    bool readsAsNumber = (value.flags() & CAttrValue::cachedReal) != 0;
    if (!readsAsNumber || !std::isfinite(scale) || scale <= 0)
        return 1.0;
    return scale;
}

} // namespace tarn
