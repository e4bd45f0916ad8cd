// The release notes list: one heading per "whatsnew*" object of the shared root, a rule line before every
// release that is not the root's first child, one bullet line per note.
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"

#include "UI/CDynListWhatsNew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Each test loads release objects into the shared root first, then a "notes" list into its own
// root.
class DynListWhatsNew : public ObjectTree {
protected:
    // Calls fillList directly with "stale" already in the texts. The expected results have no
    // "stale" line, so the notes replace what was there, and they leave no marks in the cache.
    std::vector<std::string> lines(int32_t listId) {
        auto *list = dynamic_cast<CDynListWhatsNew *>(root->findObject("notes"));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return {};
        CStringList texts;
        texts.add("stale");
        list->fillList(listId, texts);
        std::vector<std::string> out;
        for (const CString *text : texts)
            out.push_back(str(*text));
        EXPECT_TRUE(list->itemCache().isEmpty()) << "the notes mark nothing";
        return out;
    }
    // One note: a "p" object whose "content" child holds the text in its value.
    static TestElement note(const char *text) {
        return element("core:object", "p", {}, {element("core:object", "content", {{"value", text}})});
    }

    DescriptionLoader loader;
};

TEST_F(DynListWhatsNew, ReleasesGetHeadingsRulesAndBulletsInDescriptionOrder) {
    TestElement sharedDescription;
    // "pal" is not a release and gives no lines. "whatsnew-1.1" has no date, so its heading ends
    // in ", ", and it gives no bullets: its "p" has no content and "empty" is not a "p".
    sharedDescription.children = {
        element("core:object", "whatsnew", {{"version", "1.2.0"}, {"date", "2026-11-30"}},
                {note("Preset banks in the quick list"), note("Faster [B]meters[/B]")}),
        element("core:object", "pal", {}, {note("not a release")}),
        element("core:object", "whatsnew-1.1", {{"version", "1.1.0"}},
                {element("core:object", "p"), element("core:object", "empty")}),
    };
    ASSERT_EQ(errorMessage(loader.load(shared, sharedDescription)), "");
    TestElement description;
    description.children = {element("ui:dynlist-whats-new", "notes")};
    ASSERT_EQ(errorMessage(loader.load(root, description)), "");

    const std::vector<std::string> expected = {
        "[B]Version 1.2.0, 2026-11-30[/B]",
        "[IMG=is.button#DynListCircle:ListItemMarker] Preset banks in the quick list",
        "[IMG=is.button#DynListCircle:ListItemMarker] Faster [B]meters[/B]",
        "[IMG=is.button#HR:Action]",
        "[B]Version 1.1.0, [/B]",
    };
    EXPECT_EQ(lines(0), expected);
    // The list id does not choose anything; id 7 gives the same lines as id 0.
    EXPECT_EQ(lines(7), expected) << "every list id gives the same notes";
}

TEST_F(DynListWhatsNew, WithoutReleasesTheListIsEmpty) {
    TestElement sharedDescription;
    // "pal" is not a "whatsnew*" object, so there is no release to list.
    sharedDescription.children = {element("core:object", "pal")};
    ASSERT_EQ(errorMessage(loader.load(shared, sharedDescription)), "");
    TestElement description;
    description.children = {element("ui:dynlist-whats-new", "notes")};
    ASSERT_EQ(errorMessage(loader.load(root, description)), "");
    EXPECT_TRUE(lines(0).empty());
}

} // namespace
} // namespace tarn::test
