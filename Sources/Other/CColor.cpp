#include "Other/CColor.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarn {

namespace {
const char *const kUnit = "Sources/Other/CColor";
// Fixed locations of the steps below: stored error texts carry them.
constexpr int32_t kReadOpacityLine = 90;
constexpr int32_t kConsumeRampLine = 104;
constexpr int32_t kReadRampLine = 115;
constexpr int32_t kWriteOpacityLine = 125;
constexpr int32_t kWriteRampLine = 126;
} // namespace

CColor::CColor(const CColor &other) { *this = other; }

// A copy refers to the same resource ramp, or owns a copy of the other's own ramp.
CColor &CColor::operator=(const CColor &other) {
    if (this == &other)
        return *this;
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
        if (!m_ownedRamp)
            std::abort();
    }
    m_resourceRamp = nullptr;
    return m_ownedRamp;
}

void CColor::makeGrey() {
    opacity = 1.0;
    uint8_t *shades = ownRamp();
    for (int32_t plane = 0; plane < 3; ++plane)
        for (int32_t shade = 0; shade < 256; ++shade)
            shades[plane * 256 + shade] = static_cast<uint8_t>(shade);
}

CError *CColor::read(CInputStream &stream, bool copy) {
    if (CError *error = stream.readDouble(opacity))
        return withLocation(error, kUnit, kReadOpacityLine);
    const uint8_t *inPlace = stream.getData();
    if (inPlace == nullptr || copy) {
        if (CError *error = stream.read(ownRamp(), kRampBytes))
            return withLocation(error, kUnit, kReadRampLine);
        return nullptr;
    }
    std::free(m_ownedRamp);
    m_ownedRamp = nullptr;
    // Pointed at only once the stream has vouched for all 768 bytes, so a short resource leaves no ramp
    // that reaches past its end.
    m_resourceRamp = nullptr;
    if (CError *error = stream.consume(kRampBytes))
        return withLocation(error, kUnit, kConsumeRampLine);
    m_resourceRamp = inPlace;
    return nullptr;
}

CError *CColor::write(COutputStream &stream) const {
    if (CError *error = stream.writeDouble(opacity))
        return withLocation(error, kUnit, kWriteOpacityLine);
    // A colour without a ramp writes black shades, so the record keeps its fixed length.
    static const uint8_t kNoRamp[kRampBytes] = {};
    const uint8_t *shades = ramp() ? ramp() : kNoRamp;
    if (CError *error = stream.write(shades, kRampBytes))
        return withLocation(error, kUnit, kWriteRampLine);
    return nullptr;
}

double CColor::clampedOpacity(double opacity) {
    // Written so that not-a-number fails both tests and ends as 0.
    if (opacity >= 1.0)
        return 1.0;
    if (opacity > 0.0)
        return opacity;
    return 0.0;
}

int32_t CColor::fixedOpacity(double opacity, int32_t unit) {
    return static_cast<int32_t>(roundHalfAway(clampedOpacity(opacity) * unit));
}

} // namespace tarn
