#pragma once
// A brush set: round brushes whose coverage is pre-rendered as stamps, in file order. Curves of the editor
// are stroked with them.
#include "Core/CArray.h"
#include "Core/CDataSet.h"
#include "Other/CBrush.h"

#include <cstdint>

namespace tarn {

class CBrushSet : public CDataSet {
public:
    static constexpr uint32_t kTypeTag = 0x68737262; // "brsh" in memory order

    CBrushSet() = default;
    ~CBrushSet() override = default;
    CBrushSet(const CBrushSet &) = delete;
    CBrushSet &operator=(const CBrushSet &) = delete;

    uint32_t getTypeTag() const override { return kTypeTag; }
    // Brushes of a failing read up to the failing one stay in the set.
    CError *read(CInputStream &stream) override;
    CError *write(COutputStream &stream) const override;

    int32_t getBrushCount() const { return m_brushes.count(); }
    // The brush at index, or null outside 0 to count - 1.
    const CBrush *getBrush(int32_t index) const {
        return index >= 0 && index < m_brushes.count() ? m_brushes[index] : nullptr;
    }
    // Appends a brush that the set owns from now on; for authoring tools and tests.
    void appendBrush(CBrush *brush) { m_brushes.append(brush); }

private:
    CArray<CBrush *, 32, true> m_brushes;
};

} // namespace tarn
