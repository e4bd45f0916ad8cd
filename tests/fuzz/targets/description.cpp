// Compiled descriptions, loaded by name into a new shared root as start-up loads the shared description.
#include "FuzzReaders.h"

#include "Audio/VST/LibraryComposition.h"
#include "Core/CClassRegistry.h"
#include "Core/CResourceReader.h"

#include <cstdio>
#include <cstdlib>

namespace {

tarn::test::ScratchStores *stores = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The class registry filled as the library fills it, so that every registered type is made; the objects
    // read settings from scratch folders only.
    tarn::composeLibrary();
    if (tarn::CError *error = tarn::CClassRegistry::global().fill()) {
        tarn::logAndRelease(error);
        std::fprintf(stderr, "the class registry does not fill\n");
        std::abort();
    }
    tarn::CResourceReader::buildIndex();
    stores = new tarn::test::ScratchStores();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tarn::fuzz::loadSharedDescription(stores->scratch() / "description.desc", data, size);
    return 0;
}
