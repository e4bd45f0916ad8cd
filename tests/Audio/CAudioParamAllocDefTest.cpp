/*
 * Checks how init reads the attributes of an "audio:param-alloc" object: the parameter name, the
 * index, and the two use-all flags. A missing or empty name fails with an error whose second entry
 * names the source file and the object. A successful init clears any definition and scope bound
 * earlier.
 */
#include "Audio/CAudioParamAllocDef.h"
#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

class ParamAllocDefs : public ObjectTree {};

TEST_F(ParamAllocDefs, AttributesAndErrors) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> attrs;
        const char *error;
        const char *name;
        int32_t index;
        bool allGroups;
        bool allElements;
    };
    // Unreadable values keep their defaults: index "abc" stays 0 and use-all-groups "yes" stays
    // false. Both "true" and "1" read as true. The last two cases fail and leave paramName empty.
    const Case cases[] = {
        {{{"param-name", "mu"}, {"index", "0"}}, "", "mu", 0, false, false},
        {{{"param-name", "current"}, {"index", "12"}}, "", "current", 12, false, false},
        {{{"param-name", "group-solo"}, {"index", "1"}, {"use-all-groups", "true"}}, "", "group-solo", 1, true, false},
        {{{"param-name", "gain"}, {"use-all-elements", "1"}}, "", "gain", 0, false, true},
        {{{"param-name", "x"}, {"index", "abc"}, {"use-all-groups", "yes"}}, "", "x", 0, false, false},
        {{{"index", "3"}}, "Invalid parameter name specified.", "", 0, false, false},
        {{{"param-name", ""}, {"index", "3"}}, "Invalid parameter name specified.", "", 0, false, false},
    };
    for (const Case &c : cases) {
        auto *def = static_cast<CAudioParamAllocDef *>(add(root, "audio:param-alloc", "alloc"));
        // Whatever was bound before, init clears it.
        def->boundDefinition = reinterpret_cast<CAudioParamDef *>(def);
        def->boundScope = reinterpret_cast<CAudioParamScopeDef *>(def);
        for (const auto &[name, value] : c.attrs)
            EXPECT_EQ(errorMessage(def->setAttr(name, value, false)), "");
        std::vector<std::string> entries = errorEntries(def->init());
        EXPECT_EQ(entries.empty() ? std::string() : entries[0], c.error);
        if (!entries.empty()) {
            // The first entry is the message. The second is the location: it starts with the
            // source path and carries the object's name.
            EXPECT_EQ(entries[1].rfind("Sources/Audio/CAudioParamAllocDef", 0), 0u) << entries[1];
            EXPECT_NE(entries[1].find("// alloc"), std::string::npos) << entries[1];
        } else {
            EXPECT_EQ(def->boundDefinition, nullptr);
            EXPECT_EQ(def->boundScope, nullptr);
        }
        EXPECT_EQ(str(def->paramName), c.name);
        EXPECT_EQ(def->index, c.index);
        EXPECT_EQ(def->useAllGroups, c.allGroups);
        EXPECT_EQ(def->useAllElements, c.allElements);
        // Releasing the object lets the next case add a fresh object under the same name.
        releaseObject(def);
    }
}

} // namespace
} // namespace tarn::test
