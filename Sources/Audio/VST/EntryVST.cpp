// The plug-in library's exports: the VST 2 entry point, and on Linux the same under the name "main", which
// some Linux hosts look for instead. Only the plug-in binary links this unit.
#include "Audio/VST/CAudioWrapperVST.h"
#include "Platform/LibraryEntry.h"

#include <cstdint>

#if defined(_WIN32)
#define TARN_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define TARN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// No exception leaves the library through its entry point.
tarn::vst::EffectRecord *createEffect(tarn::vst::HostCallback host) {
    tarn::platform::includeLibraryEntry();
    try {
        return tarn::CAudioWrapperVST::create(host);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

TARN_PLUGIN_EXPORT tarn::vst::EffectRecord *VSTPluginMain(tarn::vst::HostCallback host) { return createEffect(host); }

#if !defined(_WIN32)
// Exported as "main" through its assembler name (a C++ function named main would be the program's). Run as a
// program, the library would receive an argument count here instead of a callback: a value that cannot be a
// code address is refused before anything calls it.
TARN_PLUGIN_EXPORT tarn::vst::EffectRecord *vstMainEntry(tarn::vst::HostCallback host) __asm__("main");
// No code lives in the lowest 64 KiB of an address space; an argument count always falls below.
constexpr std::uintptr_t kLowestCodeAddress = 0x10000;
tarn::vst::EffectRecord *vstMainEntry(tarn::vst::HostCallback host) {
    if (reinterpret_cast<std::uintptr_t>(host) < kLowestCodeAddress)
        return nullptr;
    return createEffect(host);
}
#endif
