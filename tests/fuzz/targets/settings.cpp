// Settings items, read from their files through the process-wide stores; the first byte chooses the item.
#include "FuzzReaders.h"

#include "Core/CResourceReader.h"

namespace {

tarn::test::ScratchStores *stores = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The embedded defaults that the stores fall back to.
    tarn::CResourceReader::buildIndex();
    stores = new tarn::test::ScratchStores();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tarn::fuzz::readSettingsItem(*stores, data, size);
    return 0;
}
