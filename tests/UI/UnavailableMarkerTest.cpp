// The unavailable marker: one process-wide text, put in front of a text once and taken off again.
#include "UI/UnavailableMarker.h"

#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

TEST(UnavailableMarker, IsOneTextAddedOnceAndRemovedFromTheFront) {
    EXPECT_EQ(str(unavailableMarker()), "[N/A]");
    EXPECT_EQ(&unavailableMarker(), &unavailableMarker());
    struct Case {
        const char *text;
        bool remove;
        const char *expected;
    };
    const Case cases[] = {
        {"Group 2", false, "[N/A]Group 2"},
        {"[N/A]Group 2", false, "[N/A]Group 2"},
        {"[N/A]Group 2", true, "Group 2"},
        {"Group [N/A]", true, "Group [N/A]"},
        {"", false, "[N/A]"},
        {"[N/A", true, "[N/A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(stripUnavailableMarker(CString(c.text), c.remove)), c.expected) << c.text << " " << c.remove;
    EXPECT_TRUE(hasUnavailableMarker(CString(u"[N/A]wide")));
    EXPECT_FALSE(hasUnavailableMarker(CString("[n/a]x")));
}

} // namespace
} // namespace tarn::test
