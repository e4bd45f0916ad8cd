#include "Core/CDataSet.h"

#include "Core/Application.h"
#include "Core/CResourceReader.h"

#include <cmath>

namespace tarn {

namespace {
const char *const kUnit = "Sources/Core/CDataSet";
// Fixed locations of the steps below: stored error texts carry them.
constexpr int32_t kOpenLine = 14;
constexpr int32_t kReadLine = 16;
} // namespace

CError *CDataSet::load(const CString &name) {
    CResourceReader reader;
    if (CError *error = reader.open(name))
        return withLocation(error, kUnit, kOpenLine);
    if (CError *error = read(reader))
        return withLocation(error, kUnit, kReadLine);
    return nullptr;
}

int32_t chooseScaleVariant(const double *scales, int32_t m) {
    double best = 99999.0;
    int32_t index = -1;
    for (int32_t i = 0; i < m; ++i) {
        const double distance = std::fabs(scales[i] - uiScale);
        // Strictly nearer only: equal distances keep the earlier variant, and a NaN never compares nearer.
        if (best > distance) {
            index = i;
            best = distance;
        }
    }
    return index;
}

} // namespace tarn
