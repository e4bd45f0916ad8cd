// Identity, children, naming, paths, lifecycle and release of description-tree objects.
#include "Support/ObjectTreeFixture.h"

#include "Core/PoolAlloc.h"
#include "Platform/ThreadId.h"

#include <typeinfo>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Lists the children's names in the order getChildren gives them. Those names include any "#n"
// suffix they were given.
Names namesOf(const CObject *parent) {
    Names names;
    for (CObject *child : parent->getChildren())
        names.push_back(str(child->getName()));
    return names;
}

class CObjectTree : public ObjectTree {};

// The rows fix the naming rules. A repeat of a name takes the next free "#n", as "p", "p#1", "p#2"
// show. A non-numeric suffix such as "#abc" is dropped. Ids given explicitly shape what later
// repeats get: after "x#5", the second plain "x" becomes "x#6", while after "a" and "a#2" the next
// "a" becomes "a#1".
TEST_F(CObjectTree, ChildrenSharingANameGetOrderIds) {
    struct Case {
        Names requested;
        Names expected;
    };
    const Case cases[] = {
        {{"p", "p", "p"}, {"p", "p#1", "p#2"}},
        {{"x#5", "x", "x"}, {"x#5", "x", "x#6"}},
        {{"x", "x#1", "x"}, {"x", "x#1", "x#2"}},
        {{"x#abc", "x#abc"}, {"x", "x#1"}},
        {{"a", "b", "a#2", "a"}, {"a", "b", "a#2", "a#1"}},
    };
    for (const Case &c : cases) {
        // Each case gets its own parent, released afterwards, so that no names or order ids leak
        // between cases.
        CObject *parent = add(root, "core:object", "parent");
        for (const std::string &name : c.requested)
            add(parent, "core:object", name.c_str());
        EXPECT_EQ(namesOf(parent), c.expected);
        releaseObject(parent);
    }
}

// A full name joins the names from below the root with dots, suffixes included, so "q" under "p#1"
// is "whatsnew.p#1.q". The root's own full name is empty, which is why it never appears as a
// prefix. The "full-name" and "name" attributes read back the same texts.
TEST_F(CObjectTree, FullNamesFollowTheParents) {
    CObject *whatsnew = add(root, "core:object", "whatsnew");
    CObject *p0 = add(whatsnew, "core:object", "p");
    CObject *p1 = add(whatsnew, "core:object", "p");
    CObject *deep = add(p1, "core:object", "q");
    EXPECT_EQ(str(whatsnew->getFullName()), "whatsnew");
    EXPECT_EQ(attr(whatsnew, "full-name"), "whatsnew");
    EXPECT_EQ(str(p0->getFullName()), "whatsnew.p");
    EXPECT_EQ(str(p1->getFullName()), "whatsnew.p#1");
    EXPECT_EQ(attr(deep, "full-name"), "whatsnew.p#1.q");
    EXPECT_EQ(attr(deep, "name"), "q");
    EXPECT_EQ(deep->getRoot(), root);
    EXPECT_EQ(deep->getParent(), p1);
    EXPECT_EQ(str(root->getFullName()), "");
}

// Objects linked under the root number on from the root's 0 in the order they are added. Objects
// under the shared root, and that root itself, all get -1.
TEST_F(CObjectTree, ListenerIdsFollowTheLinkingOrder) {
    EXPECT_EQ(root->getListenerId(), 0);
    CObject *a = add(root, "core:object", "a");
    CObject *b = add(a, "core:object", "b");
    EXPECT_EQ(a->getListenerId(), 1);
    EXPECT_EQ(b->getListenerId(), 2);
    CObject *s = add(shared, "core:object", "s");
    EXPECT_EQ(shared->getListenerId(), -1);
    EXPECT_EQ(s->getListenerId(), -1);
}

// A tag no registry type knows still yields a plain CObject whose event table holds exactly
// "release-child-bridged". The log is cleared after the panel is created. The expected log then
// holds lines for "k1" and "m" only: "template" and "content" produce none. The top-level line has
// no "// parent" part.
TEST_F(CObjectTree, UnregisteredTagsArePlainObjectsLoggedOnce) {
    CObject *parent = add(root, "core:object", "panel");
    logLines.clear();
    CObject *plain = add(parent, "knobby", "k1");
    CObject *tmpl = add(parent, "template", "t");
    CObject *content = add(parent, "content", "c");
    CObject *top = add(root, "mystery", "m");
    for (CObject *object : {plain, tmpl, content, top}) {
        EXPECT_EQ(typeid(*object), typeid(CObject));
        ASSERT_NE(object->getEventTable(), nullptr);
        EXPECT_EQ(object->getEventTable()->count(), 1);
        EXPECT_NE(object->getEventTable()->find("release-child-bridged"), nullptr);
    }
    EXPECT_EQ(str(plain->getTag()), "knobby");
    EXPECT_EQ(logLines,
              (Names{"Creating CObject \"k1\" (tag \"knobby\") // panel", "Creating CObject \"m\" (tag \"mystery\")"}));
}

// When the registry type has no class, addChild fails and reports the type and the requested name.
// The output stays null and the parent gets no child.
TEST_F(CObjectTree, RegistryTypesWithoutAClassDoNotLoad) {
    const WithoutClass missing("ui:preset-manager");
    CObject *child = nullptr;
    CError *error = root->addChild(&child, "ui:preset-manager", "gain", false);
    std::vector<std::string> entries = errorEntries(error);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Registry type 'ui:preset-manager' of object 'gain' has no class.");
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(root->getChildCount(), 0);
}

// Refuses blocks of an object's size only: the texts of the error still find memory.
bool refuseObjectSizedRequests(uint64_t size) { return size != sizeof(CObject); }

// An object the pool cannot hold is an error of the parent, which stays as it was.
TEST_F(CObjectTree, AChildWithoutMemoryIsAnErrorAndNothingIsAdded) {
    // A registered type and an unregistered tag must both fail the same way. The hook is removed
    // right after addChild, so the error's texts and the rest of the test allocate normally.
    for (const char *tag : {"core:object", "some-plain-tag"}) {
        CObject *child = nullptr;
        setPoolAllocHook(&refuseObjectSizedRequests);
        CError *error = root->addChild(&child, tag, "gain", false);
        setPoolAllocHook(nullptr);
        std::vector<std::string> entries = errorEntries(error);
        ASSERT_FALSE(entries.empty()) << tag;
        EXPECT_EQ(entries[0], "No memory for object 'gain'.") << tag;
        EXPECT_EQ(child, nullptr) << tag;
        EXPECT_EQ(root->getChildCount(), 0) << tag;
    }
}

// Several registry types map to the plain CObject class, yet each object created from a different
// type has a distinct class record. The record for "ui:textview-p" carries one event handler and
// no attribute handlers.
TEST_F(CObjectTree, PlainTypesShareTheClassButNotTheRecord) {
    CObject *a = add(root, "core:object", "a");
    CObject *b = add(root, "ui:param-data", "b");
    CObject *c = add(root, "ui:state-data", "c");
    CObject *d = add(root, "ui:textview-p", "d");
    EXPECT_EQ(typeid(*b), typeid(CObject));
    EXPECT_NE(a->getClassRecord(), b->getClassRecord());
    EXPECT_NE(c->getClassRecord(), d->getClassRecord());
    EXPECT_EQ(d->getClassRecord()->eventHandlers.count(), 1);
    EXPECT_EQ(d->getClassRecord()->attrHandlers.count(), 0);
}

// initChilds run while no shared root is set leaves the object read-only, even after the shared
// root is restored. Running it again with the shared root in place makes the object writable
// again, as the last two checks show.
TEST_F(CObjectTree, ReadOnlyObjectsRefuseChildren) {
    CObject::setSharedRoot(nullptr);
    CObject *parent = add(root, "core:object", "p");
    EXPECT_EQ(parent->initChilds(), nullptr);
    CObject::setSharedRoot(shared);
    EXPECT_TRUE(parent->isReadOnly());
    CObject *child = nullptr;
    std::vector<std::string> entries = errorEntries(parent->addChild(&child, "core:object", "c", false));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Error adding child to read-only object.");
    // Only the location's prefix and the owner suffix are checked, so that the line number inside
    // CObject is not pinned.
    EXPECT_EQ(entries[1].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_NE(entries[1].find(" ) // p"), std::string::npos);
    EXPECT_EQ(parent->getChildCount(), 0);
    // While read-only, setAttr still returns no error, but the value is not stored.
    EXPECT_EQ(parent->setAttr("x", "1", true), nullptr);
    EXPECT_FALSE(parent->hasAttr("x"));
    EXPECT_EQ(parent->initChilds(), nullptr);
    EXPECT_FALSE(parent->isReadOnly());
}

// Selectors work as the rows show. A bare name or "#+0" picks the first child, and "#+n" the nth
// from the front. "#-n" counts from the back, so "#-0" and a bare "#" both pick the last. "#n"
// matches an order id, "0x2" is read as 2, and a non-number such as "zz" falls back to the first
// child. Out-of-range indexes and unknown names give null.
TEST_F(CObjectTree, ChildSelectorsPickByOrderId) {
    CObject *p = add(root, "core:object", "P");
    CObject *x0 = add(p, "core:object", "x");
    CObject *x1 = add(p, "core:object", "x");
    CObject *x2 = add(p, "core:object", "x");
    struct Case {
        const char *segment;
        CObject *expected;
    };
    const Case cases[] = {
        {"x", x0},        {"x#+0", x0}, {"x#+1", x1},  {"x#-0", x2}, {"x#", x2},   {"x#-2", x0},   {"x#+3", nullptr},
        {"x#7", nullptr}, {"x#1", x1},  {"x#0x2", x2}, {"x#zz", x0}, {"x#-1", x1}, {"y", nullptr}, {"x#+-1", x0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(p->findChild(c.segment), c.expected) << c.segment;
}

// The rows fix the path rules. "." is the starting object and each "^" climbs one parent. A
// leading "." is relative, while any other plain path starts at the root. "shared::" starts at the
// shared root. A trailing "." or an empty path fails, and "^" from the root fails. Only the text
// after a "/" counts, even when the part before it would fail. An empty segment, as in
// "ui..panel", is skipped.
TEST_F(CObjectTree, PathsResolveFromTheObjectTheRootAndTheSharedRoot) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *swatch = add(ui, "core:object", "color-swatch");
    CObject *panel = add(ui, "core:object", "panel");
    CObject *knob = add(panel, "core:object", "knob");
    CObject *font = add(shared, "core:object", "font");
    CObject *base = add(font, "core:object", "base");
    struct Case {
        const CObject *from;
        const char *path;
        const CObject *expected;
    };
    const Case cases[] = {
        {knob, ".", knob},
        {knob, "^", panel},
        {knob, "^^", ui},
        {knob, "^.knob", knob},
        {knob, "^knob", knob},
        {panel, ".knob", knob},
        {knob, "ui.panel.knob", knob},
        {knob, "ui.panel.knob.", nullptr},
        {knob, "shared::font.base", base},
        {knob, "shared::", nullptr},
        {knob, "", nullptr},
        {root, "^", nullptr},
        {knob, "whatever/ui.color-swatch", swatch},
        {knob, "ui.panel.knob./ui.color-swatch", swatch},
        {knob, "ui..panel", panel},
        {knob, "ui.nothing", nullptr},
        {base, "^^", shared},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.from->findObject(c.path), c.expected) << c.path;
}

// resolveFullName builds the full name without needing the objects to exist. "q.r" is taken from
// the root, and ".later.deeper" from panel. "^^" from ui reaches the root, whose name is empty.
// "shared::" is stripped, leaving the name relative to the shared root. "ui." gives "", yet
// "ui.panel.x." is returned unchanged.
TEST_F(CObjectTree, ResolveFullNameNamesObjectsThatDoNotExistYet) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *panel = add(ui, "core:object", "panel");
    CObject *font = add(shared, "core:object", "font");
    struct Case {
        const CObject *from;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {panel, "ui.q", "ui.q"},
        {panel, "q.r", "q.r"},
        {panel, "ui.panel", "ui.panel"},
        {ui, "^^", ""},
        {panel, "^", "ui"},
        {panel, ".", "ui.panel"},
        {panel, ".later.deeper", "ui.panel.later.deeper"},
        {panel, "", ""},
        {panel, "ui.", ""},
        {panel, "ui.panel.x.", "ui.panel.x."},
        {panel, "shared::font.bold", "font.bold"},
        {font, "shared::font", "font"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(c.from->resolveFullName(c.path)), c.expected) << c.path;

    // With no shared root, "shared::" paths resolve to an empty name. The shared root is restored
    // at once for the rest of the fixture.
    CObject::setSharedRoot(nullptr);
    EXPECT_EQ(str(panel->resolveFullName("shared::font")), "");
    CObject::setSharedRoot(shared);
}

// Insideness is tested on full names at dot boundaries. "a.bc" is not inside "a.b", and "a.b"
// itself counts only for isSameOrInside. An empty name contains every object.
TEST_F(CObjectTree, InsideTestsCompareFullNames) {
    CObject *a = add(root, "core:object", "a");
    CObject *ab = add(a, "core:object", "b");
    CObject *abc = add(ab, "core:object", "c");
    CObject *abcd = add(abc, "core:object", "d");
    CObject *abc2 = add(a, "core:object", "bc");
    struct Case {
        const CObject *object;
        bool inside;
        bool sameOrInside;
    };
    const Case cases[] = {
        {abc, true, true}, {abcd, true, true}, {ab, false, true}, {abc2, false, false}, {a, false, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.object->isInside("a.b"), c.inside) << str(c.object->getFullName());
        EXPECT_EQ(c.object->isSameOrInside("a.b"), c.sameOrInside) << str(c.object->getFullName());
        EXPECT_TRUE(c.object->isInside(""));
        EXPECT_TRUE(c.object->isSameOrInside(""));
    }
}

// setAttr with false queues the recorder's handler instead of running it. "plain" has no handler
// and logs nothing. Each attribute runs once with its latest value and keeps the place of its
// first queuing. The run goes from the last queued to the first, so b, queued after a, runs first
// with "x", and a runs last with "3". A second initAttrs finds the queue empty.
TEST_F(CObjectTree, DeferredHandlersRunOnceNewestFirst) {
    CObject *object = add(root, "test:recorder", "r");
    objectLog().clear();
    EXPECT_EQ(object->setAttr("a", "1", false), nullptr);
    EXPECT_EQ(object->setAttr("a", "2", false), nullptr);
    EXPECT_EQ(object->setAttr("b", "x", false), nullptr);
    EXPECT_EQ(object->setAttr("a", "3", false), nullptr);
    EXPECT_EQ(object->setAttr("plain", "p", false), nullptr);
    EXPECT_TRUE(objectLog().empty());
    EXPECT_EQ(object->initAttrs(), nullptr);
    EXPECT_EQ(objectLog(), (Names{"r:initAttrs", "r:b=x", "r:a=3"}));
    EXPECT_EQ(object->getState(), CObject::kAttrsApplied);
    objectLog().clear();
    EXPECT_EQ(object->initAttrs(), nullptr);
    EXPECT_EQ(objectLog(), (Names{"r:initAttrs"}));
}

// Queued a, fail, b run as b, then fail. The failure stops the run, so a stays queued and runs
// alone on the next initAttrs.
TEST_F(CObjectTree, AFailingDeferredHandlerStopsTheRestWhichStayQueued) {
    CObject *object = add(root, "test:recorder", "r");
    objectLog().clear();
    EXPECT_EQ(object->setAttr("a", "1", false), nullptr);
    EXPECT_EQ(object->setAttr("fail", "now", false), nullptr);
    EXPECT_EQ(object->setAttr("b", "2", false), nullptr);
    std::vector<std::string> entries = errorEntries(object->initAttrs());
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Handler failed.");
    EXPECT_EQ(objectLog(), (Names{"r:initAttrs", "r:b=2", "r:fail=now"}));
    objectLog().clear();
    EXPECT_EQ(object->initAttrs(), nullptr);
    EXPECT_EQ(objectLog(), (Names{"r:initAttrs", "r:a=1"}));
}

// The parent's deinit comes first. Then each child, from last to first, is fully torn down
// (deinit, its own children, delete) before the next. The parent's delete comes last, and it is
// then unlinked from the root.
TEST_F(CObjectTree, ReleaseRunsDeinitFirstAndChildrenLastToFirst) {
    CObject *parent = add(root, "test:recorder", "p");
    CObject *c1 = add(parent, "test:recorder", "c1");
    add(parent, "test:recorder", "c2");
    add(parent, "test:recorder", "c3");
    add(c1, "test:recorder", "g");
    objectLog().clear();
    releaseObject(parent);
    EXPECT_EQ(objectLog(), (Names{"p:deinit", "c3:deinit", "c3:delete", "c2:deinit", "c2:delete", "c1:deinit",
                                  "g:deinit", "g:delete", "c1:delete", "p:delete"}));
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_EQ(root->findObject("p"), nullptr);
}

// Releasing "x#1" frees that id but not the counter. The next repeat becomes "x#3", and the freed
// "x#1" can still be taken by asking for it explicitly.
TEST_F(CObjectTree, RemovingAChildFreesItsOrderId) {
    CObject *p = add(root, "core:object", "p");
    add(p, "core:object", "x");
    CObject *x1 = add(p, "core:object", "x");
    add(p, "core:object", "x");
    releaseObject(x1);
    EXPECT_EQ(p->findChild("x#1"), nullptr);
    EXPECT_EQ(namesOf(p), (Names{"x", "x#2"}));
    // The counter stays where it was: the next child counts on from it.
    add(p, "core:object", "x");
    EXPECT_EQ(namesOf(p), (Names{"x", "x#2", "x#3"}));
    CObject *named = add(p, "core:object", "x#1");
    EXPECT_EQ(p->findChild("x#1"), named);
}

// releaseBridged releases nothing itself. It posts to the nearest ancestor that has a bridge, here
// ui, skipping panel. The post names the object's parent as listener, with that parent's listener
// id and its "release-child-bridged" handler, and names the object's full name as sender.
TEST_F(CObjectTree, ReleaseBridgedPostsToTheNearestBridge) {
    CRecordingBridge bridge;
    CObject *owner = add(root, "core:object", "ui");
    owner->setEventBridge(&bridge, platform::currentThreadId());
    CObject *panel = add(owner, "core:object", "panel");
    CObject *button = add(panel, "core:object", "button");
    button->releaseBridged();
    ASSERT_EQ(bridge.posts.size(), 1u);
    EXPECT_EQ(bridge.posts[0], "listener=ui.panel;listener-id=" + std::to_string(panel->getListenerId()) +
                                   ";listener-proc=release-child-bridged;sender=ui.panel.button;");
    EXPECT_EQ(panel->getChildCount(), 1);

    // The bridge's side: the parent's "release-child-bridged" releases the object the sender names.
    CAttrMap params;
    // The sender is given as a full name, as in the post above.
    params.findOrInsert("sender")->value.setFromText("ui.panel.button");
    EXPECT_EQ(panel->runEvent("release-child-bridged", params), nullptr);
    EXPECT_EQ(panel->getChildCount(), 0);

    // Without a bridge owner nothing happens.
    CObject *lonely = add(root, "core:object", "lonely");
    CObject *leaf = add(lonely, "core:object", "leaf");
    leaf->releaseBridged();
    EXPECT_EQ(bridge.posts.size(), 1u);
    EXPECT_EQ(lonely->getChildCount(), 1);
}

// A missing sender and a sender that names nothing both return no error and release nothing. The
// sender is resolved as a path from panel: "other" resolves from the root and is released even
// though it is not panel's child.
TEST_F(CObjectTree, ReleaseChildBridgedIgnoresNamesOfNothing) {
    CObject *panel = add(root, "core:object", "panel");
    CAttrMap params;
    EXPECT_EQ(panel->runEvent("release-child-bridged", params), nullptr);
    params.findOrInsert("sender")->value.setFromText("no.such");
    EXPECT_EQ(panel->runEvent("release-child-bridged", params), nullptr);
    // Any object of the tree, not only a child.
    add(root, "core:object", "other");
    params.findOrInsert("sender")->value.setFromText("other");
    EXPECT_EQ(panel->runEvent("release-child-bridged", params), nullptr);
    EXPECT_EQ(root->findObject("other"), nullptr);
}

} // namespace
} // namespace tarn::test
