/*
 * Reads and checks the attributes of a bypass-state definition. init requires "param", and for
 * each of the two tests it reads either a plain real value or a range text. parseRange turns a
 * range text into integer bounds counted in steps. contains rounds a value into the same step
 * units before comparing. Failures come back as errors carrying the definition's name.
 */
#include "Audio/CAudioProcessBypassStateDef.h"

#include "Core/CError.h"
#include "Core/CStringList.h"

#include <cmath>
#include <cstdint>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcessBypassStateDef";

// Values are counted in steps by multiplying with the step's reciprocal, so that with the usual step of 0.01 a
// value counts as written in hundredths (2.005 gives 200.5 and rounds to 201; a division would give
// 200.49999999999997).
double stepsOf(double value, double step) { return roundHalfAway(value * (1.0 / step)); }

// A bound in steps; false when it is no decimal or its step count does not fit 32 bits.
bool boundInSteps(const CString &text, double step, int32_t &bound) {
    double number = 0.0;
    if (!parseDecimal(text, number, false))
        return false;
    const double steps = stepsOf(number, step);
    // Written as a negated test so that a NaN step count also fails. For example, a bound of
    // 30000000 with step 0.01 gives 3e9 steps, which is above INT32_MAX and is refused.
    if (!(steps >= INT32_MIN && steps <= INT32_MAX))
        return false;
    bound = static_cast<int32_t>(steps);
    return true;
}

} // namespace

// The value is rounded to steps just as the bounds were. With "[0;1]" and step 0.01 the bounds are
// 0 and 100: 1.004 gives 100 and passes, while 1.006 gives 101 and fails.
bool CAudioBypassRange::contains(double value) const {
    const double k = stepsOf(value, step);
    const bool lowerPasses = lowerUnbounded || (lowerInclusive ? k >= lower : k > lower);
    const bool upperPasses = upperUnbounded || (upperInclusive ? k <= upper : k < upper);
    return lowerPasses && upperPasses;
}

CAudioProcessBypassStateDef::CAudioProcessBypassStateDef() = default;

CAudioProcessBypassStateDef::~CAudioProcessBypassStateDef() = default;

CObject *CAudioProcessBypassStateDef::create(CObjectClass *record) {
    auto *object = new CAudioProcessBypassStateDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

bool CAudioProcessBypassStateDef::parseRange(CAudioBypassRange &range, const CString &text) {
    // The range is reset first, so every failure below leaves it unset. The shortest valid text,
    // such as "[0;1]", has five characters.
    range = CAudioBypassRange();
    const int32_t length = text.length();
    if (length < 5)
        return false;
    CAudioBypassRange parsed;
    const uint32_t first = text.charAt(0);
    const uint32_t last = text.charAt(length - 1);
    if (first != '[' && first != '(')
        return false;
    if (last != ']' && last != ')')
        return false;
    parsed.lowerInclusive = first == '[';
    parsed.upperInclusive = last == ']';
    CStringList pieces;
    text.substring(1, length - 2).split(pieces, ';', true);
    // The step is read before the bounds because they are counted in it. Without a third piece the
    // default of 0.01 holds.
    if (pieces.count() == 3) {
        if (!parseDecimal(pieces[2]->trim(), parsed.step, false))
            return false;
        // A step of 0 or below counts no steps.
        if (!(parsed.step > 0.0))
            return false;
    } else if (pieces.count() != 2) {
        return false;
    }
    const CString lower = pieces[0]->trim();
    if (lower.equals("*"))
        parsed.lowerUnbounded = 1;
    else if (!boundInSteps(lower, parsed.step, parsed.lower))
        return false;
    const CString upper = pieces[1]->trim();
    if (upper.equals("*")) {
        parsed.upperUnbounded = 1;
    } else {
        if (!boundInSteps(upper, parsed.step, parsed.upper))
            return false;
        // Only checked when both bounds are finite. Equal bounds are allowed, so "[1;1]" holds a
        // single step.
        if (!parsed.lowerUnbounded && parsed.upper < parsed.lower)
            return false;
    }
    // parsed is copied out only on success.
    parsed.set = 1;
    range = parsed;
    return true;
}

CError *CAudioProcessBypassStateDef::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    id = getAttrInt("id");
    param = getAttrString("param");
    if (param.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessBypassStateDef_init_InvalidParam Invalid parameter name specified.");
    // A range takes precedence: "value" is read only when "range" is empty, so a definition with a
    // range keeps value at 0. The same holds for "and-value" and "and-range".
    const CString &rangeText = getAttrString("range");
    if (rangeText.isEmpty())
        value = getAttrReal("value");
    else if (!parseRange(range, rangeText))
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessBypassStateDef_init_InvalidRange Invalid 'range' attribute value "
                        "'%1' specified.",
                        rangeText);
    const CString &andRangeText = getAttrString("and-range");
    if (andRangeText.isEmpty())
        andValue = getAttrReal("and-value");
    else if (!parseRange(andRange, andRangeText))
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessBypassStateDef_init_InvalidAndRange Invalid 'and-range' attribute "
                        "value '%1' specified.",
                        andRangeText);
    // "and-param" is not checked and may be empty.
    andParam = getAttrString("and-param");
    isMultiband = getAttrBool("is-multiband");
    isInverted = getAttrBool("is-inverted");
    isGroup0 = getAttrBool("is-group0");
    isAndGroup0 = getAttrBool("is-and-group0");
    return nullptr;
}

void CAudioProcessBypassStateDef::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("and-param", CAttrType::text);
    record->declareAttr("and-range", CAttrType::text);
    record->declareAttr("and-value", CAttrType::real);
    record->declareAttr("id", CAttrType::integer);
    record->declareAttr("is-and-group0", CAttrType::boolean);
    record->declareAttr("is-group0", CAttrType::boolean);
    record->declareAttr("is-inverted", CAttrType::boolean);
    record->declareAttr("is-multiband", CAttrType::boolean);
    record->declareAttr("param", CAttrType::text);
    record->declareAttr("range", CAttrType::text);
    record->declareAttr("value", CAttrType::real);
}

} // namespace tarn
