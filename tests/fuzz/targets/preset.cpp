// Preset, bank and preset-list streams; the first byte chooses the reader.
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tarn::fuzz::readPresetStream(data, size);
    return 0;
}
