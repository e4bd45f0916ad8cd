#pragma once
// A palette: colours by name, and gradients, each a family of N colours named after the gradient with "|"
// and the step 0 to N-1, picked by a position between 0 and 1. All colours of the user interface are looked
// up here by name and position.
#include "Core/CDataSet.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Other/CColor.h"

#include <cstdint>

namespace tarn {

class CPalette : public CDataSet {
public:
    static constexpr uint32_t kTypeTag = 0x65746C70; // "plte" in memory order

    CPalette() = default;
    ~CPalette() override;
    CPalette(const CPalette &) = delete;
    CPalette &operator=(const CPalette &) = delete;

    uint32_t getTypeTag() const override { return kTypeTag; }
    // Colours from a memory-backed stream refer to their ramps in place; from any other stream they own them.
    CError *read(CInputStream &stream) override;
    // Colours and gradients in ascending name order; the default colour is derived again on reading.
    CError *write(COutputStream &stream) const override;

    // The colour of that name; else, for a gradient name, the colour of the step the position picks; else the
    // default colour after a debug-log line. Null only before a palette with contents has been read.
    const CColor *getColor(const CString &name, double position) const;

    // A copy of the colour named "Default"; null until a palette with contents has been read.
    const CColor *getDefaultColor() const { return m_defaultColor; }
    const CTreeMap<CString, CColor *, true> &getColors() const { return m_colors; }
    const CTreeMap<CString, int32_t> &getGradients() const { return m_gradients; }

private:
    // The colour of the gradient's step at position, or the default colour when the step names none.
    const CColor *getGradientColor(const CString &name, int32_t steps, double position) const;
    const CColor *notFound(const CString &name) const;

    CTreeMap<CString, CColor *, true> m_colors;
    CTreeMap<CString, int32_t> m_gradients;
    CColor *m_defaultColor = nullptr;
};

} // namespace tarn
