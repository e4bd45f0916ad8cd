#pragma once
// Names of the cases of parameterised tests: GoogleTest takes letters, digits and '_' only.
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

namespace tarn::test {

// The text with its letters and digits, "minus" for a '-' before a digit, and one '_' for every other run of
// characters (none at either end); "none" for a text with nothing left.
inline std::string caseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool minus = c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        if (!std::isalnum(c) && !minus) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        if (minus)
            name += "minus";
        else
            name += static_cast<char>(c);
    }
    return name.empty() ? "none" : name;
}

// A number as it reads in six digits: 2.5 gives "2_5", -0.4 "minus0_4".
inline std::string caseName(double value) {
    std::ostringstream text;
    text << value;
    return caseName(text.str());
}

} // namespace tarn::test
