// Compressed blocks (settings items, preset files, state blobs and resources are all one).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tarn::fuzz::readCompressedBlock(data, size);
    return 0;
}
