#pragma once
// A table of bridge readings for state conditions, standing in for the UI parameters of a switch where there
// is no engine (tools, checks): per bridge name the readings of its elements and whether its UI parameter is
// active. It reads as a UI parameter does: an inactive one reads 0 at every element, and so does an element
// outside the bridge's elements (an offset past its end, or before its start), which must not read beyond
// what the bridge holds.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "UI/CStateExpression.h"

#include <cstdint>

namespace tarn {

class CStateReadings : public CStateExpression::CReader {
public:
    static constexpr int32_t kMaxElements = 4096;

    // The reading of an element (0 to kMaxElements - 1, others are ignored); the elements before it that were
    // never set read 0.
    void setReading(const CString &name, int32_t element, double value);
    // A bridge with a UI parameter, active or not; a new name starts with no elements, active.
    void setActive(const CString &name, bool isActive);

    bool read(const CString &name, int32_t elementOffset, double &value) override;

private:
    struct CBridgeReadings {
        bool isActive = true;
        CArray<double> elements;
    };
    CBridgeReadings *bridge(const CString &name);

    CTreeMap<CString, CBridgeReadings *, true> m_bridges;
};

} // namespace tarn
