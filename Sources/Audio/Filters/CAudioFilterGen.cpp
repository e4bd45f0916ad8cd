/*
 * Helpers the generators share: name lookup of parameter values, appending an IIR section only
 * when every coefficient is finite, and rounding with halves away from zero.
 */
#include "Audio/Filters/CAudioFilterGen.h"

#include "Audio/Filters/CORVELFilterWorkspace.h"

#include <cmath>

namespace tarn {

bool CAudioFilterGen::findValue(const double *values, int32_t count, const CAudioFilterValueNames &names,
                                const char *name, double &value) {
    const auto *node = names.find(name);
    // A name mapped outside 0 .. count-1, or a null values pointer, reads as missing, so the
    // caller's make returns without appending.
    if (node == nullptr || node->value < 0 || node->value >= count || values == nullptr)
        return false;
    value = values[node->value];
    return true;
}

CAudioFilterCoeffSet *CAudioFilterGen::appendSection(CAudioFilterCoeffList &list, CORVELContext *context, int32_t key,
                                                     const double *numerator, int32_t numeratorCount,
                                                     const double *denominator, int32_t denominatorCount) {
    for (int32_t i = 0; i < numeratorCount; ++i)
        if (!std::isfinite(numerator[i]))
            return nullptr;
    for (int32_t i = 0; i < denominatorCount; ++i)
        if (!std::isfinite(denominator[i]))
            return nullptr;
    // Every coefficient is checked before this append, so a rejected section leaves the list
    // exactly as it was.
    CAudioFilterCoeffSet *set = list.appendSet();
    if (set == nullptr)
        return nullptr;
    if (context != nullptr)
        set->kernelSet = CORVELFilterWorkspace::standardKernelSet(context, key);
    for (int32_t i = 0; i < numeratorCount; ++i)
        set->numerator.append(numerator[i]);
    for (int32_t i = 0; i < denominatorCount; ++i)
        set->denominator.append(denominator[i]);
    return set;
}

double CAudioFilterGen::roundHalfAway(double value) {
    // Example: 2.5 gives floor(3.0) = 3, -2.5 gives -floor(3.0) = -3, and -2.4 gives -floor(2.9) =
    // -2.
    return value < 0.0 ? -std::floor(0.5 - value) : std::floor(value + 0.5);
}

void CAudioFilterGen::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

} // namespace tarn
