/*
 * Looks a parameter up by name in the event's attribute map and converts its value, falling back
 * when the name is absent.
 */
#include "Core/EventParams.h"

#include <cmath>

namespace tarn {

bool readParamBool(const CAttrMap &params, const char *name) {
    const CAttrMap::Node *node = params.find(name);
    return node != nullptr && node->value.getBool();
}

double readParamReal(const CAttrMap &params, const char *name) {
    const CAttrMap::Node *node = params.find(name);
    const double value = node != nullptr ? node->value.getReal() : 0.0;
    return std::isfinite(value) ? value : 0.0;
}

int32_t readParamInt(const CAttrMap &params, const char *name) {
    const CAttrMap::Node *node = params.find(name);
    // The integer is returned as getInt gives it, with no range check applied here.
    return node != nullptr ? node->value.getInt() : 0;
}

} // namespace tarn
