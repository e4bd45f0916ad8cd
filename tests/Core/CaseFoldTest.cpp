/*
 * Checks that equalsIgnoringCase treats only the ASCII letters as case pairs, across 8-bit and
 * 16-bit strings. The punctuation next to the letter ranges, letters beyond ASCII and any
 * difference in length must all keep strings apart.
 */
#include "Core/CaseFold.h"

#include <gtest/gtest.h>

#include <iterator>

namespace tarn {
namespace {

TEST(CaseFold, OnlyAsciiLettersMeetTheirOtherCase) {
    struct Case {
        CString a, b;
        bool equal;
    };
    const Case cases[] = {
        {CString("Lvl.dep"), CString("LVL.DEP"), true},
        {CString("4x"), CString("4X"), true},
        {CString("12AX7"), CString(u"12ax7"), true},
        {CString(""), emptyString, true},
        {CString("On"), CString("On "), false},
        {CString("On"), CString("Of"), false},
        {CString("@"), CString("`"), false}, // the neighbours of the letters stay apart
        {CString("["), CString("{"), false},
        {CString(u"\u0394x"), CString(u"\u0394X"), true},
        {CString(u"\u0394"), CString(u"\u03B4"), false}, // letters beyond ASCII compare exactly
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(equalsIgnoringCase(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
        // Each case is also tried with its arguments swapped, so the comparison must not depend on
        // argument order.
        EXPECT_EQ(equalsIgnoringCase(cases[i].b, cases[i].a), cases[i].equal) << "case " << i;
    }
}

} // namespace
} // namespace tarn
