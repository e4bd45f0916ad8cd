/*
 * Keeps per-bridge element readings and an active flag, each record created on first set, and
 * answers the expression reader from them.
 */
#include "UI/CStateReadings.h"

namespace tarn {

CStateReadings::CBridgeReadings *CStateReadings::bridge(const CString &name) {
    // setReading and setActive share one record per name, made here on first use of that name.
    auto *node = m_bridges.findOrInsert(name);
    if (node->value == nullptr)
        node->value = new CBridgeReadings();
    return node->value;
}

void CStateReadings::setReading(const CString &name, int32_t element, double value) {
    // A bridge has far fewer elements; a wild index must not size the table.
    if (element < 0 || element >= kMaxElements)
        return;
    CBridgeReadings *readings = bridge(name);
    // The table grows with zeros up to the element: setting element 3 on an empty bridge gives 0,
    // 0, 0, value.
    while (readings->elements.count() <= element)
        readings->elements.append(0.0);
    readings->elements[element] = value;
}

void CStateReadings::setActive(const CString &name, bool isActive) { bridge(name)->isActive = isActive; }

bool CStateReadings::read(const CString &name, int32_t elementOffset, double &value) {
    value = 0.0;
    const auto *node = m_bridges.find(name);
    if (node == nullptr)
        return false;
    const CBridgeReadings *readings = node->value;
    if (readings->isActive && elementOffset >= 0 && elementOffset < readings->elements.count())
        value = readings->elements[elementOffset];
    // A known name answers true even when it is inactive or the offset is out of range, with value
    // left at 0.
    return true;
}

} // namespace tarn
