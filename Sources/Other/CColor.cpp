#include "Other/CColor.h"

#include <cstdlib>
#include <cstring>

namespace tarn {

CColor::CColor(const CColor &other) { *this = other; }

// A copy refers to the same resource ramp, or owns a copy of the other's own ramp.
CColor &CColor::operator=(const CColor &other) {
    if (this == &other) return *this;
    opacity = other.opacity;
    if (other.m_ownedRamp) {
        std::memcpy(ownRamp(), other.m_ownedRamp, kRampBytes);
    } else {
        std::free(m_ownedRamp);
        m_ownedRamp = nullptr;
        m_resourceRamp = other.m_resourceRamp;
    }
    return *this;
}

CColor::~CColor() { std::free(m_ownedRamp); }

uint8_t *CColor::ownRamp() {
    if (!m_ownedRamp) {
        m_ownedRamp = static_cast<uint8_t *>(std::calloc(kRampBytes, 1));
        if (!m_ownedRamp) std::abort();
    }
    m_resourceRamp = nullptr;
    return m_ownedRamp;
}

} // namespace tarn
