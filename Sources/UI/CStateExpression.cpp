/*
 * Parses the "if" text of a state into OR groups of AND conditions and evaluates them against
 * readings. Parsing splits on '|', then '&', then '=', takes '!' markers and a '[offset]' suffix
 * off the name, reads the space-separated integer values, and hands each finished condition to the
 * resolver before going on to the next. Evaluation walks the groups in order and stops at the
 * first group whose conditions all hold, testing each reading with conditionHolds.
 */
#include "UI/CStateExpression.h"

#include "Core/CStringList.h"
#include "Core/DebugLog.h"
#include "Core/Nearest.h"

#include <cmath>
#include <cstdint>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CStateExpression";

CError *parseError(const CString &context, int32_t line, const char *message, const CString &argument = emptyString) {
    return addError(nullptr, kUnit, line, context, message, argument);
}

// The integer syntax of values and offsets: an optional '-', then "0x", "0X", "#" or "$" and hex digits, or
// decimal digits. A number outside the signed 32-bit range is refused rather than wrapped: "4294967297" would
// otherwise compare as 1.
bool readInteger(const CString &text, int32_t &value) {
    // The returned value counts only when ok is set; the caller decides what a refused text means.
    bool ok = false;
    value = text.toIntInRange(0, &ok);
    return ok;
}

} // namespace

CError *CStateExpression::parse(const CString &text, const CString &defaultBridge, CResolver *resolver,
                                const CString &context) {
    CStringList groupTexts;
    text.split(groupTexts, '|', true);
    // An empty group list fails the parse before anything is appended.
    if (groupTexts.isEmpty())
        return parseError(context, __LINE__,
                          "@tarnstr_CStateSwitch_buildExpression_CondGroupsEmpty Condition group list cannot be "
                          "empty: '%1'",
                          text);
    for (const CString *groupText : groupTexts) {
        // The group is appended before its conditions are checked, so a later failure leaves a
        // partly filled group in m_groups.
        CGroup *group = m_groups.appendNew();
        CStringList conditionTexts;
        groupText->split(conditionTexts, '&', true);
        if (conditionTexts.isEmpty())
            return parseError(context, __LINE__,
                              "@tarnstr_CStateSwitch_buildExpression_CondsEmpty Condition list cannot be empty: '%1'",
                              *groupText);
        for (const CString *conditionText : conditionTexts) {
            // Appended before its name and values are known, so an error leaves the condition with
            // only the fields set so far.
            CCondition *condition = group->conditions.appendNew();
            CStringList sides;
            conditionText->split(sides, '=', true);
            CString name;
            CString valuesText;
            // One side is a bare value list such as '1 2' for the default bridge, and two sides
            // are name and values; 'a=b=c' gives three sides and fails.
            if (sides.count() == 1) {
                if (defaultBridge.isEmpty())
                    return parseError(context, __LINE__,
                                      "@tarnstr_CStateSwitch_buildExpression_NoDefBridge Default bridge name is not "
                                      "set.");
                name = defaultBridge;
                valuesText = sides[0]->trim();
            } else if (sides.count() == 2) {
                name = sides[0]->trim();
                valuesText = sides[1]->trim();
            } else {
                return parseError(context, __LINE__,
                                  "@tarnstr_CStateSwitch_buildExpression_BadSyntax Invalid 'if' attribute syntax.");
            }
            // 'name!=values' reads as: not one of the values.
            if (!name.isEmpty() && name.charAt(name.length() - 1) == '!') {
                condition->isNegated = 1;
                name = name.substring(0, name.length() - 1).trim();
            }
            // 'name[offset]' reads another element of the same bridge; a '[' without a later ']' stays in the name.
            const int32_t open = name.find('[');
            // For 'e.f[1]' open is 3 and close is 5, so the offset text is "1" and the name
            // becomes "e.f"; anything after ']' is dropped.
            const int32_t close = open >= 0 ? name.find(']', open + 1) : -1;
            if (close >= 0) {
                int32_t offset = 0;
                // An unreadable offset such as '[x]' falls back to 0 rather than failing the
                // parse.
                if (!readInteger(name.substring(open + 1, close - open - 1), offset))
                    offset = 0;
                condition->elementOffset = offset;
                name = name.substring(0, open).trim();
            }
            // 'name=!values' sets the same flag as 'name!=values', so writing both still negates
            // only once.
            if (!valuesText.isEmpty() && valuesText.charAt(0) == '!') {
                condition->isNegated = 1;
                valuesText = valuesText.substring(1).trim();
            }
            condition->name = name;
            CStringList valueTexts;
            valuesText.split(valueTexts, ' ', true);
            if (valueTexts.isEmpty())
                return parseError(context, __LINE__,
                                  "@tarnstr_CStateSwitch_buildExpression_ValuesEmpty Value list cannot be empty: '%1'",
                                  *conditionText);
            for (const CString *valueText : valueTexts) {
                // Only the leading '!' of the whole list was removed above, so '1 !2' is refused
                // here.
                if (valueText->charAt(0) == '!')
                    return parseError(context, __LINE__,
                                      "@tarnstr_CStateSwitch_buildExpression_NotNotAllowed The '!' sign is only "
                                      "allowed before the list of values: '%1'",
                                      valuesText);
                int32_t value = 0;
                if (!readInteger(*valueText, value))
                    return parseError(context, __LINE__,
                                      "@tarnstr_CStateSwitch_buildExpression_InvalidValue Invalid integer value '%1'",
                                      *valueText);
                condition->values.append(value);
            }
            // The resolver sees each condition complete; its error stops the parse, leaving later
            // conditions unparsed, and gets this file's location added.
            if (resolver != nullptr)
                if (CError *error = resolver->resolveCondition(*condition))
                    return withLocation(error, kUnit, __LINE__, context);
        }
    }
    return nullptr;
}

bool CStateExpression::conditionHolds(const CCondition &condition, double reading) {
    bool isListed = false;
    // A NaN reading leaves isListed false, so a negated condition holds for it and a plain one
    // fails.
    if (!std::isnan(reading)) {
        // Saturated, so that a huge or infinite reading compares as the nearest 32-bit value (nearest alone
        // would take an infinity for 0).
        const int32_t value = std::isinf(reading) ? (reading > 0.0 ? INT32_MAX : INT32_MIN) : nearest(reading);
        for (int32_t listed : condition.values)
            if (listed == value) {
                isListed = true;
                break;
            }
    }
    // The negation flips the answer: with values {1, 2}, a reading of 2.5 rounds to 3, is not
    // listed, and so holds only when negated.
    return isListed != (condition.isNegated != 0);
}

bool CStateExpression::holds(CReader &reader, const CString &context) const {
    for (const CGroup *group : m_groups) {
        bool groupHolds = true;
        for (const CCondition *condition : group->conditions) {
            double reading = 0.0;
            if (!reader.read(condition->name, condition->elementOffset, reading)) {
                // A bridge named other than by its full name has no UI parameter here: it never makes its group
                // fail, but every evaluation says so.
                CString line("No UIParam for ");
                line.append(condition->name);
                if (!context.isEmpty()) {
                    line.append(" // ");
                    line.append(context);
                }
                writeDebugLog(line);
                continue;
            }
            // The first failing condition ends this group, and the next group is tried.
            if (!conditionHolds(*condition, reading)) {
                groupHolds = false;
                break;
            }
        }
        if (groupHolds)
            return true;
    }
    // Also reached when there are no groups at all.
    return false;
}

} // namespace tarn
