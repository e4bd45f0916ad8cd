#pragma once
// An "audio:process-bypass-state" of a container definition: a condition on one or two parameter values.
// While it holds, the container leaves the children and links that name its id out of its graph. Read-only
// after init; the container keeps a run-time state per definition (CAudioBypassState).
//
// Attributes: "id", "param" (required), "value" or "range", the optional second test "and-param" with
// "and-value" or "and-range", and the flags "is-inverted", "is-group0", "is-and-group0", "is-multiband".
#include "Core/CObject.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

// An interval of a range text such as "[0;1]", "(0.5;*;0.5)" or "[1;2;0,5]", with its bounds counted in
// steps: a value v passes when v / step, rounded half away from zero, lies inside.
struct CAudioBypassRange {
    uint8_t set = 0;
    int32_t lower = 0;
    uint8_t lowerUnbounded = 0;
    uint8_t lowerInclusive = 0;
    int32_t upper = 0;
    uint8_t upperUnbounded = 0;
    uint8_t upperInclusive = 0;
    double step = 0.01;

    // True when the value lies inside.
    bool contains(double value) const;
};

class CAudioProcessBypassStateDef : public CObject {
public:
    CAudioProcessBypassStateDef();
    ~CAudioProcessBypassStateDef() override;

    // Initialisation: reads and checks every attribute.
    CError *init() override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // Reads a range text: "[" or "(", lower bound, ";", upper bound, optionally ";" and the step, "]" or ")".
    // A bound may be "*" (unbounded); numbers are plain decimals with "." or ",". False, with the range
    // unset, for any other text, a step that is not above 0, an upper bound below the lower one or a bound
    // whose step count does not fit 32 bits.
    static bool parseRange(CAudioBypassRange &range, const CString &text);

    int32_t id = 0;
    CString param;
    double value = 0.0;
    CAudioBypassRange range;
    CString andParam;
    double andValue = 0.0;
    CAudioBypassRange andRange;
    uint8_t isMultiband = 0;
    uint8_t isInverted = 0;
    uint8_t isGroup0 = 0;
    uint8_t isAndGroup0 = 0;
};

} // namespace tarn
