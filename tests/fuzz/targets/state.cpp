// The plug-in's state blob, handed to a real instance through the VST 2 set-chunk call, then a processed
// block that must be finite. The program takes the library's load hooks as the plug-in binary does, so the
// library starts before the fuzzer as it starts when a host loads it, and the instance comes from the create
// call behind the exported entry point (whose "main" alias the program cannot link beside libFuzzer's).
#include "FuzzReaders.h"

#include "Audio/VST/CAudioWrapperVST.h"
#include "Platform/LibraryEntry.h"

#include <cstdio>
#include <cstdlib>

namespace {

tarn::test::ScratchStores *stores = nullptr;
tarn::vst::EffectRecord *effect = nullptr;

// The instance is closed as a host closes it before unloading the library (whose unload hook runs after
// this handler), so that what is left at exit is a leak of the library's.
void closeInstance() {
    if (effect != nullptr)
        effect->dispatcher(effect, tarn::vst::kEffClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
    delete stores;
    stores = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The instance reads its settings from scratch folders only.
    tarn::platform::includeLibraryEntry();
    stores = new tarn::test::ScratchStores();
    effect = tarn::CAudioWrapperVST::create(tarn::fuzz::quietHost);
    if (effect == nullptr) {
        std::fprintf(stderr, "the plug-in gives no instance\n");
        std::abort();
    }
    tarn::fuzz::startInstance(effect);
    std::atexit(closeInstance);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!tarn::fuzz::applyStateBlob(effect, data, size)) {
        std::fprintf(stderr, "the block after the state blob is not finite\n");
        std::abort();
    }
    return 0;
}
