#include "Other/CPalette.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"
#include "Core/DebugLog.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/Other/CPalette";
// Fixed locations of the steps below: stored error texts carry them.
constexpr int32_t kReadVersionLine = 23;
constexpr int32_t kReadColorCountLine = 28;
constexpr int32_t kReadColorNameLine = 36;
constexpr int32_t kReadColorLine = 37;
constexpr int32_t kReadGradientCountLine = 46;
constexpr int32_t kReadGradientNameLine = 53;
constexpr int32_t kReadGradientStepsLine = 54;
constexpr int32_t kWriteVersionLine = 67;
constexpr int32_t kWriteColorCountLine = 68;
constexpr int32_t kWriteColorNameLine = 74;
constexpr int32_t kWriteColorLine = 75;
constexpr int32_t kWriteGradientCountLine = 78;
constexpr int32_t kWriteGradientNameLine = 84;
constexpr int32_t kWriteGradientStepsLine = 85;

} // namespace

CPalette::~CPalette() { delete m_defaultColor; }

CError *CPalette::read(CInputStream &stream) {
    m_colors.clear();
    m_gradients.clear();

    uint32_t version = 0;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, kReadVersionLine);
    if (version != 1)
        return nullptr;

    // Records are stored one by one as they arrive, so a count larger than the data fails with the stream's
    // end-of-data error and never sizes anything.
    uint32_t colorCount = 0;
    if (CError *error = stream.readUInt32(colorCount))
        return withLocation(error, kUnit, kReadColorCountLine);
    CColor record;
    record.ownRamp();
    CString name;
    for (uint32_t i = 0; i < colorCount; ++i) {
        if (CError *error = stream.readString(name))
            return withLocation(error, kUnit, kReadColorNameLine);
        if (CError *error = record.read(stream, false))
            return withLocation(error, kUnit, kReadColorLine);
        auto *entry = m_colors.findOrInsert(name);
        delete entry->value;
        entry->value = new CColor(record);
    }

    // The default colour starts as the grey stand-in, which the look-up of "Default" answers itself when the
    // palette has no such colour (after its not-found line).
    delete m_defaultColor;
    m_defaultColor = new CColor();
    m_defaultColor->makeGrey();
    const CColor *named = getColor("Default", 0.0);
    if (named != m_defaultColor)
        *m_defaultColor = *named;

    uint32_t gradientCount = 0;
    if (CError *error = stream.readUInt32(gradientCount))
        return withLocation(error, kUnit, kReadGradientCountLine);
    for (uint32_t i = 0; i < gradientCount; ++i) {
        if (CError *error = stream.readString(name))
            return withLocation(error, kUnit, kReadGradientNameLine);
        uint32_t steps = 0;
        if (CError *error = stream.readUInt32(steps))
            return withLocation(error, kUnit, kReadGradientStepsLine);
        m_gradients.findOrInsert(name)->value = static_cast<int32_t>(steps);
    }
    return nullptr;
}

CError *CPalette::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(1))
        return withLocation(error, kUnit, kWriteVersionLine);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(m_colors.count())))
        return withLocation(error, kUnit, kWriteColorCountLine);
    for (const auto &entry : m_colors) {
        if (CError *error = stream.writeString(entry.key))
            return withLocation(error, kUnit, kWriteColorNameLine);
        if (CError *error = entry.value->write(stream))
            return withLocation(error, kUnit, kWriteColorLine);
    }
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(m_gradients.count())))
        return withLocation(error, kUnit, kWriteGradientCountLine);
    for (const auto &entry : m_gradients) {
        if (CError *error = stream.writeString(entry.key))
            return withLocation(error, kUnit, kWriteGradientNameLine);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(entry.value)))
            return withLocation(error, kUnit, kWriteGradientStepsLine);
    }
    return nullptr;
}

const CColor *CPalette::getColor(const CString &name, double position) const {
    if (const auto *entry = m_colors.find(name))
        return entry->value;
    if (const auto *entry = m_gradients.find(name))
        return getGradientColor(name, entry->value, position);
    return notFound(name);
}

const CColor *CPalette::getGradientColor(const CString &name, int32_t steps, double position) const {
    // In doubles throughout: neither N - 1 nor the step may overflow an integer. A position outside 0 to 1 is
    // not clamped; its step simply names no colour.
    const double step = roundHalfAway(position * (static_cast<double>(steps) - 1.0));
    if (!(step >= -2147483648.0 && step <= 2147483647.0)) {
        // Not a 32-bit step (huge, infinite or not a number): no colour has such a name.
        return notFound(name);
    }
    CString stepName(name);
    stepName.append("|");
    stepName.append(CString::fromInt(static_cast<int32_t>(step)));
    return getColor(stepName, 0.0);
}

const CColor *CPalette::notFound(const CString &name) const {
    CString narrowed(name);
    if (narrowed.isWide())
        narrowed.narrow();
    debugLog(emptyString, "Color not found: '%s'", narrowed.text8());
    return m_defaultColor;
}

} // namespace tarn
