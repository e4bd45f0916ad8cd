// A number printed through a format from a description: one double conversion with literal text and "%%" is
// used, anything that would read another argument gives the plain number, and the text stays bounded.
#include "Core/FormatDouble.h"

#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::test {
namespace {

TEST(FormatDouble, UsesOnlyFormatsThatTakeOneDouble) {
    const std::pair<const char *, const char *> cases[] = {
        {"%1.0f", "-12"},
        {"%+08.2f", "-0012.00"},
        {"%.1e|", "-1.2e+01|"},
        {"%G%%", "-12%"},
        {"%lf", "-12.000000"},
        {"level", "level"},
        {"", ""},
        {"%s", "-12"},
        {"%d", "-12"},
        {"%n", "-12"},
        {"%*.1f", "-12"},
        {"%.*f", "-12"},
        {"%f%f", "-12"},
        {"%", "-12"},
        {"%1234f", "-12"},
        {"%.1234f", "-12"},
    };
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(str(formatDouble(CString(format), -12.0)), expected) << format;
}

TEST(FormatDouble, CutsLongTextAtTheLimit) {
    EXPECT_EQ(str(formatDouble(CString("%999.1f"), 1.0)), std::string(kMaxFormattedLength, ' '));
    std::string literal(300, 'x');
    literal.append("%.0f");
    EXPECT_EQ(str(formatDouble(CString(literal.c_str()), 1.0)), std::string(kMaxFormattedLength, 'x'));
    // 16-bit format text is read by its low bytes.
    CString wide("%.2f");
    wide.widen();
    EXPECT_EQ(str(formatDouble(wide, 0.5)), "0.50");
}

} // namespace
} // namespace tarn::test
