/*
 * Reads and writes a brush set as a u32 version, a u32 brush count, then that many brush records
 * in order. Reading accepts only version 1; any other version returns success with the set left
 * empty.
 */
#include "Other/CBrushSet.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/Other/CBrushSet";
}

CError *CBrushSet::read(CInputStream &stream) {
    // Cleared first, so brushes from an earlier read never mix with this one's.
    m_brushes.clear();
    uint32_t version = 0;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, __LINE__);
    if (version != 1)
        return nullptr;
    // Brushes are appended as they are read: a count larger than the data fails at its end, unallocated.
    uint32_t count = 0;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    for (uint32_t i = 0; i < count; ++i) {
        auto *brush = new CBrush();
        // The failing brush is deleted here because the set does not own it yet; brushes read
        // before it stay appended.
        if (CError *error = brush->read(stream)) {
            delete brush;
            return withLocation(error, kUnit, __LINE__);
        }
        m_brushes.append(brush);
    }
    return nullptr;
}

CError *CBrushSet::write(COutputStream &stream) const {
    // Always writes version 1, the only version read accepts.
    if (CError *error = stream.writeUInt32(1))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(m_brushes.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const CBrush *brush : m_brushes)
        if (CError *error = brush->write(stream))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
