/*
 * Bound parameters come from the pool, so new returns null instead of throwing. value() looks a
 * component up with fallbacks, and markChanged() sets bits in the mask the process watches.
 */
#include "Audio/CAudioProcessParam.h"

#include "Audio/CAudioParamChange.h"
#include "Core/PoolAlloc.h"

namespace tarn {

void *CAudioProcessParam::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessParam::operator delete(void *block) noexcept { poolFree(block); }

// An element size below 1 or an out-of-range component gives 0. A group-0 binding always reads
// group 0. A group outside the snapshot, or an element past that group's count, falls through to
// the defaults.
double CAudioProcessParam::value(int32_t group, int32_t element, int32_t component) const {
    const int32_t size = snapshot.getElementSize();
    if (size < 1 || component < 0 || component >= size || element < 0)
        return 0.0;
    if (group0 != 0)
        group = 0;
    if (group >= 0 && group < snapshot.getGroupCount() && element < snapshot.getElementCount(group))
        return snapshot.getValues(group)[element * size + component];
    const double *defaults = snapshot.getDefaultValues();
    if (element < snapshot.getDefaultElementCount())
        return defaults[element * size + component];
    // Beyond the default elements, the default at the component's index is used while it is in
    // range, else the first default. For example, component 3 with two defaults reads defaults[0].
    return snapshot.getDefaultCount() > 0 ? defaults[component < snapshot.getDefaultCount() ? component : 0] : 0.0;
}

// Without a bound mask nothing is recorded. Groups share bits modulo 32, so group 33 sets bit 1,
// the same bit as group 1.
void CAudioProcessParam::markChanged(int32_t group) {
    if (changedMask == nullptr)
        return;
    if (group == CAudioParamChange::kAllGroups)
        *changedMask = kAllGroups;
    else
        *changedMask |= static_cast<int32_t>(1u << (static_cast<uint32_t>(group) % 32u));
}

} // namespace tarn
