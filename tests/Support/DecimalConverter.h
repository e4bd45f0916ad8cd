#pragma once
// A converter of plain decimal numbers for the parameter definitions of tests: every text reads (through
// atof, the empty text as 0) and is taken as well formed; a value shows as Prefix, when there is one, then
// the number with Digits decimals.
#include "Audio/CAudioParamConverter.h"
#include "Support/ObjectTreeFixture.h"

#include <cstdlib>

namespace tarn::test {

template <int Digits, char Prefix = '\0'>
class CDecimalConverter : public CAudioParamConverter {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CDecimalConverter();
        object->setClassRecord(record);
        return object;
    }
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override {
        return parseDefinitionValue(info, component, text, ok);
    }
    double parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text, uint8_t *ok) const override {
        if (ok != nullptr)
            *ok = 1;
        return text.isEmpty() ? 0.0 : std::atof(str(text).c_str());
    }
    CString &formatValue(CString &out, const CAudioParamInfo &, int32_t, double value, const CAudioParamData *,
                         int32_t) const override {
        const char prefix[] = {Prefix, '\0'};
        out = prefix;
        out.append(CString::fromReal(value, Digits));
        return out;
    }
};

} // namespace tarn::test
