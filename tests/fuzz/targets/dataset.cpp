// The graphic data sets; the first byte chooses the kind.
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    tarn::fuzz::readDataSet(data, size);
    return 0;
}
