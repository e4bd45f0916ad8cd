#pragma once
// Descriptions with one component of a given plain range, for the tests of the converters.
#include "Audio/CAudioParamInfo.h"
#include "Core/CString.h"

#include <string>

namespace tarn::test {

// A one-component description with the plain bounds min and max (in that order).
struct OneComponent {
    OneComponent(double min, double max) {
        info.elementSize = 1;
        info.minValues.append(min);
        info.maxValues.append(max);
    }
    CAudioParamInfo info;
};

inline std::string text8(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i));
    return out;
}

// The same characters in 16-bit storage.
inline CString wideText(const char *text) {
    CString wide(text);
    wide.widen();
    return wide;
}

} // namespace tarn::test
