/*
 * Evaluates one bypass-state condition against the snapshots of its one or two bound parameters.
 * readValue chooses the snapshot, the group (0 when the definition reads group 0) and the element
 * (0 unless multiband). When that slot holds no value, it falls back to the snapshot's defaults.
 * test compares the value, or both values, with the definition's ranges or exact values and
 * applies the inversion. concerns filters change masks so the owner re-tests only when a relevant
 * group changed, and instances come from the pool allocator.
 */
#include "Audio/CAudioBypassState.h"

#include "Audio/CAudioProcessBypassStateDef.h"
#include "Core/PoolAlloc.h"

#include <cmath>

namespace tarn {

namespace {

// Values within this distance of the definition's value count as equal.
constexpr double kValueTolerance = 0.1;

// Example: with the 0.1 tolerance, 2.95 matches a wanted 3.0 but 2.85 does not.
bool nearValue(double value, double wanted) { return std::fabs(value - wanted) <= kValueTolerance; }

} // namespace

void *CAudioBypassState::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioBypassState::operator delete(void *block) noexcept { poolFree(block); }

CAudioBypassState::CAudioBypassState(int32_t group, const CAudioProcessBypassStateDef *definition)
    : group(group), definition(definition) {}

bool CAudioBypassState::hasAndParam() const { return !definition->andParam.isEmpty(); }

bool CAudioBypassState::concerns(int32_t changedGroups) const {
    // Example: group 35 sets bit 3 (35 mod 32). A definition that reads group 0 for either
    // parameter also sets bit 0, so a mask of 1 then concerns it too.
    uint32_t bits = 1u << (static_cast<uint32_t>(group) % 32u);
    if (definition->isGroup0 || definition->isAndGroup0)
        bits |= 1u;
    return (static_cast<uint32_t>(changedGroups) & bits) != 0;
}

double CAudioBypassState::readValue(int32_t which, int32_t element) const {
    const CAudioProcessParam *binding = which == kAndParam ? andParam : param;
    if (binding == nullptr || !binding->snapshot.isInitialised())
        return 0.0;
    const CAudioParamStorage &snapshot = binding->snapshot;
    const int32_t e = definition->isMultiband ? element : 0;
    const bool readsGroup0 = which == kAndParam ? definition->isAndGroup0 : definition->isGroup0;
    const int32_t g = readsGroup0 ? 0 : group;
    const int32_t size = snapshot.getElementSize();
    // The group's own values come first, with element e at index e times the element size; with
    // size 2, element 3 reads index 6. A group or element outside the snapshot falls through to
    // the defaults.
    if (e >= 0 && g >= 0 && g < snapshot.getGroupCount() && e < snapshot.getElementCount(g))
        return snapshot.getValues(g)[e * size];
    // Defaults are indexed by element alone. An element past them takes the first default, and a
    // snapshot with no defaults reads 0.
    const int32_t defaults = snapshot.getDefaultCount();
    if (defaults == 0)
        return 0.0;
    if (e >= 0 && e < defaults)
        return snapshot.getDefaultValues()[e];
    return snapshot.getDefaultValues()[0];
}

int32_t CAudioBypassState::test(int32_t element) const {
    const double v = readValue(kParam, element);
    bool holds;
    if (!hasAndParam()) {
        holds = definition->range.set ? definition->range.contains(v) : nearValue(v, definition->value);
    } else {
        const double w = readValue(kAndParam, element);
        // Ranges are used only when both parameters define one. Otherwise both values are compared
        // by tolerance with the exact values, even when one of the two ranges is set.
        if (definition->range.set && definition->andRange.set)
            holds = definition->range.contains(v) && definition->andRange.contains(w);
        else
            holds = nearValue(v, definition->value) && nearValue(w, definition->andValue);
    }
    // Inversion flips the outcome: a condition that holds with isInverted set returns 0.
    return holds != (definition->isInverted != 0) ? 1 : 0;
}

} // namespace tarn
