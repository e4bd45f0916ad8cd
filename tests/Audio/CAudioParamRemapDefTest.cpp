/*
 * Checks how a remap definition in an object tree turns its "orig"/"new" attributes and the
 * "value" attributes of its children into string pairs, and which error initChilds reports. Each
 * case builds a fresh definition under the fixture's root, sets only the non-empty attributes, and
 * adds the contents plus one decoy child. It then compares the first error entry and the collected
 * remaps, and releases the definition so the next case starts empty.
 */
#include "Audio/CAudioParamRemapDef.h"
#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class RemapDefs : public ObjectTree {};

// The pairs of a remap definition: "orig"/"new" first, then each "content" child's pieces in text order.
TEST_F(RemapDefs, PairsAndErrors) {
    // An empty orig or target means that attribute is never set; an empty error means initChilds
    // must report nothing.
    struct Case {
        const char *orig;
        const char *target;
        std::vector<const char *> contents;
        Pairs pairs;
        const char *error;
    };
    // A failing content string still keeps the pairs read before it: "a=b c=d=e" yields a=b and
    // then fails on the whole string. An orig without a new, or no pairs at all, gives "No
    // remappings defined.".
    const Case cases[] = {
        {"mode", "^oversampling", {}, {{"mode", "^oversampling"}}, ""},
        {"",
         "",
         {"modDedoz.mode=mode modDedoz.voltage=voltage modDedoz.current=current modEQ.gain=eq-gain-in "
          "modEmphOut.gain=em-gain-inv"},
         {{"modDedoz.mode", "mode"},
          {"modDedoz.voltage", "voltage"},
          {"modDedoz.current", "current"},
          {"modEQ.gain", "eq-gain-in"},
          {"modEmphOut.gain", "em-gain-inv"}},
         ""},
        {"host-mode",
         "^host-oversampling-mode",
         {"enable=^bypass-enable   group-solo=^io-params.channel-group-solo"},
         {{"host-mode", "^host-oversampling-mode"},
          {"enable", "^bypass-enable"},
          {"group-solo", "^io-params.channel-group-solo"}},
         ""},
        {"", "", {"a=b", "c=d"}, {{"a", "b"}, {"c", "d"}}, ""},
        {"", "", {"a==b"}, {{"a", "b"}}, ""},
        {"", "", {"", "x=y"}, {{"x", "y"}}, ""},
        {"", "", {"a=b c=d=e"}, {{"a", "b"}}, "Invalid remapping string 'a=b c=d=e' defined."},
        {"", "", {"=b"}, {}, "Invalid remapping string '=b' defined."},
        {"", "", {"a="}, {}, "Invalid remapping string 'a=' defined."},
        {"", "", {"ab"}, {}, "Invalid remapping string 'ab' defined."},
        {"mode", "", {}, {}, "No remappings defined."},
        {"", "^x", {}, {}, "No remappings defined."},
        {"", "", {}, {}, "No remappings defined."},
    };
    for (const Case &c : cases) {
        auto *def = static_cast<CAudioParamRemapDef *>(add(root, "audio:param-remap", "remap"));
        // The first character is tested, so an empty field skips setAttr entirely rather than
        // setting an empty value.
        if (*c.orig) {
            EXPECT_EQ(errorMessage(def->setAttr("orig", c.orig, false)), "");
        }
        if (*c.target) {
            EXPECT_EQ(errorMessage(def->setAttr("new", c.target, false)), "");
        }
        for (const char *value : c.contents) {
            CObject *content = add(def, "core:object", "content");
            EXPECT_EQ(errorMessage(content->setAttr("value", value, false)), "");
        }
        // A child of another name is not read.
        EXPECT_EQ(errorMessage(add(def, "core:object", "other")->setAttr("value", "p=q", false)), "");
        // When there is an error, entry 0 is its message and entry 1 names the source file that
        // raised it.
        std::vector<std::string> entries = errorEntries(def->initChilds());
        EXPECT_EQ(entries.empty() ? std::string() : entries[0], c.error) << c.orig << c.target;
        if (!entries.empty()) {
            EXPECT_NE(entries[1].find("Sources/Audio/CAudioParamRemapDef"), std::string::npos);
        }
        Pairs pairs;
        // remaps holds pointers to pairs owned by the definition, so they are copied to plain
        // strings before releaseObject.
        for (const CStringPair *pair : def->remaps)
            pairs.push_back({str(pair->first), str(pair->second)});
        EXPECT_EQ(pairs, c.pairs) << c.orig << c.target;
        releaseObject(def);
    }
}

// A child added with type "content" and an empty name is read like a child named "content".
TEST_F(RemapDefs, ContentTagCountsToo) {
    auto *def = static_cast<CAudioParamRemapDef *>(add(root, "audio:param-remap", "remap"));
    EXPECT_EQ(errorMessage(add(def, "content", "")->setAttr("value", "x=y", false)), "");
    EXPECT_EQ(def->initChilds(), nullptr);
    ASSERT_EQ(def->remaps.count(), 1);
    // addRemap appends a new pair with both sides empty, raising the count from 1 to 2.
    CStringPair *added = def->addRemap();
    EXPECT_TRUE(added->first.isEmpty() && added->second.isEmpty());
    EXPECT_EQ(def->remaps.count(), 2);
}

} // namespace
} // namespace tarn::test
