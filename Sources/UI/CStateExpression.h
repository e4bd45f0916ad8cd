#pragma once
// The "if" text of a state switch's state: an OR of groups, each an AND of conditions that test whether the
// rounded reading of a parameter bridge, at an element offset, is (or is not) one of a list of integers.
// 'a.b=1 2 & c.d!=0 | e.f[1]=#10' holds when a.b reads 1 or 2 and c.d does not read 0, or when element 1 of
// e.f reads 16. The switch supplies the readings through a reader and binds each condition as it is parsed.
#include "Core/CArray.h"
#include "Core/CError.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CStateExpression {
public:
    struct CCondition {
        CString name;              // full name of the parameter bridge
        int32_t elementOffset = 0; // added to the UI parameter's own element
        uint8_t isNegated = 0;
        CArray<int32_t> values; // never empty after a successful parse
    };
    struct CGroup {
        CArray<CCondition *, 32, true> conditions;
    };

    // Answers the reading of a bridge at an element offset; false when no UI parameter is known for the name.
    class CReader {
    public:
        virtual bool read(const CString &name, int32_t elementOffset, double &value) = 0;

    protected:
        ~CReader() = default;
    };

    // Binds a condition right after it is parsed (the switch creates the UI parameter of its bridge).
    class CResolver {
    public:
        virtual CError *resolveCondition(const CCondition &condition) = 0;

    protected:
        ~CResolver() = default;
    };

    // Appends the groups of the text. A condition without '=' reads the default bridge. The resolver may be
    // null. An error carries the context (the switch's full name); what was appended before it stays.
    CError *parse(const CString &text, const CString &defaultBridge, CResolver *resolver, const CString &context);

    // True when one group holds, a group holding when all its conditions hold. A condition whose name the
    // reader does not know holds, and the debug log says so (with the context).
    bool holds(CReader &reader, const CString &context) const;

    // Whether a condition holds for a reading: the reading rounded half away from zero, saturated to 32 bits,
    // listed or not; a reading that is not a number is listed nowhere.
    static bool conditionHolds(const CCondition &condition, double reading);

    const CArray<CGroup *, 32, true> &groups() const { return m_groups; }

private:
    CArray<CGroup *, 32, true> m_groups;
};

} // namespace tarn
