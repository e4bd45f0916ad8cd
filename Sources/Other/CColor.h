#pragma once
// A colour of the user interface: an opacity and a ramp of 256 shades, so that shaded images and
// anti-aliased strokes pick a shade per pixel. The ramp is 768 bytes in three planes, R[0..255], then
// G[0..255], then B[0..255]. The ramp in use is the owned copy when there is one, else the ramp inside a
// memory-backed resource, which lives as long as the library.
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CInputStream;
class COutputStream;

class CColor {
public:
    static constexpr int32_t kRampBytes = 768;

    CColor() = default;
    CColor(const CColor &other);
    CColor &operator=(const CColor &other);
    ~CColor();

    // The opacity read from the stream, then the ramp: referred to in place when the stream offers its bytes
    // and copy is false, else copied into an owned ramp.
    CError *read(CInputStream &stream, bool copy);
    CError *write(COutputStream &stream) const;

    // The ramp in use (768 bytes), or null for a colour without one.
    const uint8_t *ramp() const { return m_ownedRamp ? m_ownedRamp : m_resourceRamp; }
    uint8_t red(int32_t index) const { return ramp()[index]; }
    uint8_t green(int32_t index) const { return ramp()[256 + index]; }
    uint8_t blue(int32_t index) const { return ramp()[512 + index]; }

    // Gives the colour an owned ramp (allocated on first use) and returns it for filling.
    uint8_t *ownRamp();
    // Opacity 1.0 and an own ramp of even greys from black (0) to white (255): the stand-in where a palette
    // has no colour to give, so that what is drawn with it stays visible.
    void makeGrey();

    const uint8_t *resourceRamp() const { return m_resourceRamp; }
    const uint8_t *ownedRamp() const { return m_ownedRamp; }

    // An opacity, or a product of opacities, made fit for drawing: clamped to [0, 1], not-a-number as 0.
    // Palettes store opacities as they were authored, so every conversion goes through here first.
    static double clampedOpacity(double opacity);
    // The clamped opacity as a whole multiple of unit (unit for full opacity), rounded half away from zero:
    // the one conversion of opacities to integer weights, so no opacity pushes a byte out of its range.
    static int32_t fixedOpacity(double opacity, int32_t unit);

    double opacity = 1.0;

private:
    const uint8_t *m_resourceRamp = nullptr;
    uint8_t *m_ownedRamp = nullptr;
};

} // namespace tarn
