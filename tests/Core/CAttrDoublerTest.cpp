/*
 * Checks CAttrDoubler: once loaded, setting its "value" copies that text into the attribute named
 * by "attr" on each object listed in "target". The targets are resolved once into object
 * references when the doubler is initialised. The fixture loads descriptions into the ObjectTree
 * root, where test:recorder objects log one "name:attr=value" line per handler call, and
 * handlerLines keeps only those lines. Failed resolution or a failing handler is returned as an
 * error chain whose entries include the doubler's source prefix and object path.
 */
#include "Core/CAttrDoubler.h"

#include "Support/SharedTreeLoader.h"

#include <algorithm>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

class AttrDoublerTest : public ObjectTree {
protected:
    // Loads a description into the instance root; returns the load's message ("" on success).
    std::string load(std::vector<TestElement> children) {
        // The given elements become the children of an otherwise empty description loaded into
        // root.
        TestElement description;
        description.children = std::move(children);
        return errorMessage(loader.load(root, description));
    }

    // Yields null when the path names nothing or names an object of another class.
    CAttrDoubler *doubler(const char *path) { return dynamic_cast<CAttrDoubler *>(root->findObject(path)); }

    // The lines of the recording objects that mention one of their attribute handlers.
    static Lines handlerLines() {
        // Only handler lines carry '=', so other log lines are dropped.
        Lines lines;
        for (const std::string &line : objectLog())
            if (line.find('=') != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    DescriptionLoader loader;
};

// The pattern of the descriptions: a text view holds a scroll bar whose child doubles the scroll bar's
// thickness into the text view.
TEST_F(AttrDoublerTest, TheScrollBarsThicknessReachesTheTextView) {
    // The value refers to the scroll bar's width, and the expectation shows "^^" from the doubler
    // reaching list.
    ASSERT_EQ(load({element("test:recorder", "list", {},
                            {element("core:object", "scroller-v", {{"scrolled-view", "^"}, {"width", "0"}},
                                     {element("core:attr-doubler", "attr-doubler",
                                              {{"value", "{*/^ width}"}, {"target", "^^"}, {"attr", "a"}})})})}),
              "");
    // Loading already copies the initial width once.
    EXPECT_EQ(handlerLines(), Lines{"list:a=0"});
    objectLog().clear();
    CObject *bar = root->findObject("list.scroller-v");
    ASSERT_EQ(errorMessage(bar->setAttr("width", "14", true)), "");
    EXPECT_EQ(handlerLines(), Lines{"list:a=14"});
    EXPECT_EQ(attr(root->findObject("list"), "a"), "14");
    // The same text again copies again.
    ASSERT_EQ(errorMessage(bar->setAttr("width", "14", true)), "");
    EXPECT_EQ(handlerLines(), (Lines{"list:a=14", "list:a=14"}));
}

// Repeated and trailing blanks produce no empty target paths, so "one  two " yields exactly two
// targets.
TEST_F(AttrDoublerTest, OnlyTheBlankSeparatesTargets) {
    ASSERT_EQ(load({element("test:recorder", "one"), element("test:recorder", "two"),
                    element("core:attr-doubler", "d", {{"target", "one  two "}, {"attr", "a"}})}),
              "");
    CAttrDoubler *d = doubler("d");
    ASSERT_EQ(d->getTargetCount(), 2);
    EXPECT_EQ(d->getTarget(0), root->findObject("one"));
    EXPECT_EQ(d->getTarget(1), root->findObject("two"));
    EXPECT_EQ(str(d->getAttributeName()), "a");
    objectLog().clear();
    ASSERT_EQ(errorMessage(d->setAttr("value", "v", true)), "");
    EXPECT_EQ(handlerLines(), (Lines{"one:a=v", "two:a=v"}));
}

TEST_F(AttrDoublerTest, TargetErrors) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> attrs;
        std::string message;
        int resolved;
    };
    // resolved counts the targets found before the failing path; "resolved" is 1 when "nowhere"
    // fails after "one".
    const Case cases[] = {
        {"missing", {{"attr", "a"}}, "No target objects specified.", 0},
        {"empty", {{"target", ""}, {"attr", "a"}}, "No target objects specified.", 0},
        {"blanks only", {{"target", "   "}, {"attr", "a"}}, "No target objects specified.", 0},
        {"tab inside a path", {{"target", "one\ttwo"}, {"attr", "a"}}, "Target object 'one\ttwo' not found.", 0},
        {"line break inside a path", {{"target", "one\ntwo"}, {"attr", "a"}}, "Target object 'one\ntwo' not found.", 0},
        {"second of three missing",
         {{"target", "one nowhere two"}, {"attr", "a"}},
         "Target object 'nowhere' not found.",
         1},
    };
    // The recorders persist across cases, while a fresh holder and doubler are built and released
    // for each case.
    add(root, "test:recorder", "one");
    add(root, "test:recorder", "two");
    for (const Case &c : cases) {
        CObject *holder = add(root, "core:object", "holder");
        auto *d = dynamic_cast<CAttrDoubler *>(add(holder, "core:attr-doubler", "d"));
        ASSERT_NE(d, nullptr);
        for (const auto &[name, value] : c.attrs)
            ASSERT_EQ(errorMessage(d->setAttr(name.c_str(), value.c_str(), false)), "");
        // Calling init directly surfaces the resolution error without a loader.
        std::vector<std::string> entries = errorEntries(d->init());
        ASSERT_GE(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[0], c.message) << c.what;
        // rfind at position 0 succeeds only when the entry starts with the source prefix.
        EXPECT_EQ(entries[1].rfind("Sources/Core/CAttrDoubler( ", 0), 0u) << c.what;
        EXPECT_NE(entries[1].find(" // holder.d"), std::string::npos) << c.what;
        // Targets found before the failure stay in the list.
        EXPECT_EQ(d->getTargetCount(), c.resolved) << c.what;
        releaseObject(holder);
    }
    // The failure makes the loading of a description fail.
    TestElement description;
    description.children = {element("core:attr-doubler", "d", {{"target", "nowhere"}})};
    EXPECT_EQ(errorMessage(loader.load(root, description)), "Target object 'nowhere' not found.");
}

// Duplicate paths are kept, so the one target receives the value twice.
TEST_F(AttrDoublerTest, ATargetListedTwiceIsSetTwice) {
    ASSERT_EQ(load({element("test:recorder", "one"),
                    element("core:attr-doubler", "d", {{"target", "one one"}, {"attr", "b"}, {"value", "x"}})}),
              "");
    EXPECT_EQ(handlerLines(), (Lines{"one:b=x", "one:b=x"}));
}

// Without "attr" the doubler copies nothing and reports no error.
TEST_F(AttrDoublerTest, AnEmptyAttributeNameCopiesNothing) {
    ASSERT_EQ(load({element("test:recorder", "one"), element("core:attr-doubler", "d", {{"target", "one"}})}), "");
    objectLog().clear();
    EXPECT_EQ(errorMessage(doubler("d")->setAttr("value", "v", true)), "");
    EXPECT_EQ(handlerLines(), Lines{});
}

// The recorder's "fail" attribute makes its handler fail, so "two" and "three" are never set and
// the error chain includes an entry for the doubler d.
TEST_F(AttrDoublerTest, AFailingTargetStopsTheCopy) {
    ASSERT_EQ(load({element("test:recorder", "one"), element("test:recorder", "two"), element("test:recorder", "three"),
                    element("core:attr-doubler", "d", {{"target", "one two three"}, {"attr", "fail"}})}),
              "");
    objectLog().clear();
    std::vector<std::string> entries = errorEntries(doubler("d")->setAttr("value", "v", true));
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Handler failed.");
    EXPECT_NE(std::find_if(entries.begin(), entries.end(),
                           [](const std::string &e) {
                               return e.rfind("Sources/Core/CAttrDoubler( ", 0) == 0 &&
                                      e.find(" // d") != std::string::npos;
                           }),
              entries.end());
    EXPECT_EQ(handlerLines(), Lines{"one:fail=v"});
}

// setAttrText stores the text as given, and the target receives exactly that text with no
// reference resolved.
TEST_F(AttrDoublerTest, ValueIsCopiedAsItStands) {
    ASSERT_EQ(load({element("test:recorder", "one", {{"c", "see"}}),
                    element("core:attr-doubler", "d", {{"target", "one"}, {"attr", "b"}})}),
              "");
    objectLog().clear();
    // A text that reads like a reference is not expanded in the target: it was the value's final text.
    ASSERT_EQ(errorMessage(doubler("d")->setAttrText("value", "{/one c}", true)), "");
    EXPECT_EQ(attr(root->findObject("one"), "b"), "{/one c}");
    EXPECT_EQ(handlerLines(), Lines{"one:b={/one c}"});
}

TEST_F(AttrDoublerTest, AReleasedTargetIsNotTouched) {
    ASSERT_EQ(load({element("test:recorder", "one"), element("test:recorder", "two"),
                    element("core:attr-doubler", "d", {{"target", "one two"}, {"attr", "a"}})}),
              "");
    // A released target is skipped without error, and the remaining target is still set.
    releaseObject(root->findObject("one"));
    objectLog().clear();
    EXPECT_EQ(errorMessage(doubler("d")->setAttr("value", "v", true)), "");
    EXPECT_EQ(handlerLines(), Lines{"two:a=v"});
}

// At init "item#" names the second of the two items; the doubler keeps that object even after a
// third "item" takes over the path.
TEST_F(AttrDoublerTest, TargetsAreHeldByReferenceNotByPath) {
    // "item#" names the last child called "item": the second one when the doubler resolves it.
    ASSERT_EQ(load({element("test:recorder", "item"), element("test:recorder", "item"),
                    element("core:attr-doubler", "d", {{"target", "item#"}, {"attr", "a"}})}),
              "");
    CObject *second = root->findObject("item#1");
    ASSERT_EQ(doubler("d")->getTarget(0), second);
    // A third "item" is now what the path names; the target stays the second.
    CObject *third = add(root, "test:recorder", "item");
    ASSERT_EQ(root->findObject("item#"), third);
    objectLog().clear();
    EXPECT_EQ(errorMessage(doubler("d")->setAttr("value", "w", true)), "");
    EXPECT_EQ(str(second->getAttrString("a")), "w");
    EXPECT_FALSE(third->hasAttr("a"));
}

} // namespace
} // namespace tarn::test
