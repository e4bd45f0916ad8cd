// The integer-setting row: button i stands for i + "value-incr"; the setting shows as the active button
// without being written; a click stores the button's number; a release that names no button stores nothing.
#include "UI/Controls/CSelectorSharedAttr.h"

#include "Support/SelectorTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

class SharedAttrSelector : public Selectors {
protected:
    static TestElement row(Attrs more = {{"value-incr", "-1"}}) {
        return element("ui:selector-shared-attr", "oversampling",
                       selectorAttrs(overrideAttrs({{"button-title-list", ".oversampling-titles"},
                                                    {"shared-attribute", "main.data.oversampling-level"},
                                                    {"value", "{*/main.data.oversampling-level oversampling-level}"}},
                                                   more)),
                       {titleList("oversampling-titles", {"1X", "2X", "4X"})});
    }
    CSelectorSharedAttr *levels() { return dynamic_cast<CSelectorSharedAttr *>(selector("main.oversampling")); }
};

TEST_F(SharedAttrSelector, EachButtonStoresItsNumber) {
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorSharedAttr *s = levels();
    // The default "1" shows "4X" and is not written.
    EXPECT_EQ(activeFlags(s), "001");
    EXPECT_EQ(globalItem("oversampling-level"), "<none>");
    struct Case {
        int32_t button;
        const char *stored;
    } cases[] = {{0, "-1"}, {1, "0"}, {2, "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(click(s, c.button), "");
        EXPECT_EQ(globalItem("oversampling-level"), c.stored);
        EXPECT_EQ(deliver(), "");
        EXPECT_EQ(attr(s, "value"), c.stored);
        EXPECT_EQ(s->activeButton(), c.button);
    }
}

TEST_F(SharedAttrSelector, TheValueShowsItsButtonAndIsNeverWritten) {
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorSharedAttr *s = levels();
    struct Case {
        const char *value;
        const char *flags;
    } cases[] = {{"1", "001"}, {"0", "010"}, {"-1", "100"}, {"5", "000"}, {"1.5", "010"}, {"word", "010"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(errorMessage(s->setAttr("value", c.value, true)), "");
        EXPECT_EQ(activeFlags(s), c.flags);
    }
    EXPECT_EQ(globalItem("oversampling-level"), "<none>");
}

// A release whose index names no button clears the row and stores nothing (not the number of a button
// that does not exist).
TEST_F(SharedAttrSelector, AnIndexThatNamesNoButtonStoresNothing) {
    ASSERT_EQ(loadRow({row()}), "");
    CSelectorSharedAttr *s = levels();
    ASSERT_EQ(click(s, 0), "");
    ASSERT_EQ(globalItem("oversampling-level"), "-1");
    for (const char *index : {"7", "-1", "x"}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(click(s, 0), "");
        CAttrMap params;
        params.findOrInsert("index")->value.setFromText(index);
        EXPECT_EQ(errorMessage(s->runEvent("button-released", params)), "");
        EXPECT_EQ(activeFlags(s), "000");
        EXPECT_EQ(globalItem("oversampling-level"), "-1");
    }
}

TEST_F(SharedAttrSelector, WithoutAnIncrementButtonIStandsForI) {
    ASSERT_EQ(loadRow({row({})}), "");
    CSelectorSharedAttr *s = levels();
    EXPECT_EQ(s->valueIncrement(), 0);
    EXPECT_EQ(activeFlags(s), "010");
    EXPECT_EQ(click(s, 2), "");
    EXPECT_EQ(globalItem("oversampling-level"), "2");
}

} // namespace
} // namespace tarn::test
