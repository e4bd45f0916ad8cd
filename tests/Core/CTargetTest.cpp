// Typed object links: resolution at every request, change announcements, report lines for missing targets and
// the subscriptions that follow the link.
#include "Support/NotifyProbe.h"

#include "Core/CTarget.h"
#include "Platform/ThreadId.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Each test gets a fresh tree: a root carrying a notify server, "ui" under it with the fixture's
// bridge on the test thread, and the probes "ui.owner", "ui.a" and "ui.b" that the links bind from
// and to.
class TargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProbeTypes();
        // All probes share the journal, so it is emptied before the tree is built and each test
        // starts from no recorded calls.
        journal().clear();
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        ui = add(root, "core:object", "ui");
        ui->setEventBridge(&bridge, platform::currentThreadId());
        owner = probe(ui, "owner");
        a = probe(ui, "a");
        b = probe(ui, "b");
    }

    void TearDown() override { releaseObject(root); }

    CObject *add(CObject *parent, const char *tag, const char *name) {
        CObject *child = nullptr;
        // takeEntries turns the returned error into its entry texts, so a failed add shows
        // readable messages; the child pointer then stays null.
        EXPECT_EQ(takeEntries(parent->addChild(&child, tag, name, false)), Names{});
        return child;
    }

    CProbe *probe(CObject *parent, const char *name, const char *tag = "test:probe") {
        return static_cast<CProbe *>(add(parent, tag, name));
    }

    void setAttr(CObject *object, const char *name, const char *text) {
        EXPECT_EQ(takeEntries(object->setAttr(name, text, true)), Names{});
    }

    // Journal entries as "<probe>:<event>".
    static Names events() {
        Names out;
        // call.probe is the probe's full name, so entries read like "ui.owner:changed".
        for (const ProbeCall &call : journal().calls())
            out.push_back(call.probe + ":" + call.event);
        return out;
    }

    // Lets target send event and returns what ran because of it.
    static Names sendFrom(CObject *target, const char *event) {
        // Clearing before the notify keeps earlier calls out of the answer, and clearing after
        // keeps the answer out of the test's next events() check.
        journal().clear();
        EXPECT_EQ(takeEntries(target->notify(event)), Names{});
        Names out = events();
        journal().clear();
        return out;
    }

    CQueueBridge bridge;
    CObject *root = nullptr;
    CObject *ui = nullptr;
    CProbe *owner = nullptr;
    CProbe *a = nullptr;
    CProbe *b = nullptr;
};

// find stays silent on a missing target unless reporting is on, while get always logs the null
// use; an unbound link has no owner, so no "Owner:" line appears and the path shows as empty.
TEST_F(TargetTest, AnUnboundLinkYieldsNullAndReportsOnlyWhenAsked) {
    CTarget<CObject *> link;
    {
        DebugLogCapture log;
        EXPECT_EQ(link.find(), nullptr);
        EXPECT_EQ(log.lines(), Names{});
    }
    {
        DebugLogCapture log;
        EXPECT_EQ(link.get(), nullptr);
        EXPECT_EQ(log.lines(), (Names{"NULL pointer usage detected!", "ObjectName: "}));
    }
    // From here find adds the not-found line, and get logs that same line before its own null-use
    // lines, so get goes through the same lookup first.
    link.setReportMissing(true);
    {
        DebugLogCapture log;
        EXPECT_EQ(link.find(), nullptr);
        EXPECT_EQ(log.lines(), (Names{"Target object not found:  (attr: )"}));
    }
    {
        DebugLogCapture log;
        EXPECT_EQ(link.get(), nullptr);
        EXPECT_EQ(log.lines(),
                  (Names{"Target object not found:  (attr: )", "NULL pointer usage detected!", "ObjectName: "}));
    }
}

// With an owner, each report line is followed by "Owner: ui.owner". Trace of the "lost-ref" case:
// the attribute holds "ui.nothing", which wins over the fixed "ui.a", so the report reads "Target
// object not found: ui.nothing (attr: lost-ref)".
TEST_F(TargetTest, MissingTargetsAreNullWithTheirReportLines) {
    setAttr(owner, "empty-ref", "");
    setAttr(owner, "lost-ref", "ui.nothing");
    struct Case {
        const char *fixedPath;
        const char *attrName;
        const char *shownPath;
    };
    // An attribute that is absent or empty gives the empty path; the fixed path is not consulted then.
    const Case cases[] = {
        {"ui.nothing", "", "ui.nothing"},
        {"ui.a", "absent-ref", ""},
        {"ui.a", "empty-ref", ""},
        {"ui.a", "lost-ref", "ui.nothing"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixedPath) + " / " + c.attrName);
        CTarget<CObject *> link;
        // Arguments in order: owner, fixed path, change event, listener, attribute name; no change
        // event is given here.
        link.bind(owner, c.fixedPath, "", nullptr, c.attrName);
        {
            DebugLogCapture log;
            EXPECT_EQ(link.find(), nullptr);
            EXPECT_EQ(link.get(), nullptr);
            EXPECT_EQ(log.lines(), (Names{"NULL pointer usage detected!", "Owner: ui.owner",
                                          std::string("ObjectName: ") + c.shownPath}));
        }
        link.setReportMissing(true);
        std::string notFound = std::string("Target object not found: ") + c.shownPath + " (attr: " + c.attrName + ")";
        {
            DebugLogCapture log;
            EXPECT_EQ(link.find(), nullptr);
            EXPECT_EQ(log.lines(), (Names{notFound, "Owner: ui.owner"}));
        }
        {
            DebugLogCapture log;
            EXPECT_EQ(link.get(), nullptr);
            // get repeats the not-found pair from its lookup and then adds its null-use lines,
            // five lines in all with the owner named twice.
            EXPECT_EQ(log.lines(), (Names{notFound, "Owner: ui.owner", "NULL pointer usage detected!",
                                          "Owner: ui.owner", std::string("ObjectName: ") + c.shownPath}));
        }
    }
}

// A typed link yields null when the object at the path is not of its type: "ui.plain" is a bare
// core:object, "ui.a" a plain CProbe, and only "ui.face" is a CFaceProbe and an IProbeFace.
TEST_F(TargetTest, TheClassTestAcceptsDerivedClassesAndInterfaces) {
    CProbe *face = probe(ui, "face", "test:face-probe");
    CObject *plain = add(ui, "core:object", "plain");

    CTarget<CProbe *> probeLink;
    probeLink.bind(owner, "ui.face", "", nullptr, "");
    EXPECT_EQ(probeLink.get(), face);
    probeLink.bind(owner, "ui.plain", "", nullptr, "");
    EXPECT_EQ(probeLink.find(), nullptr);

    CTarget<CFaceProbe *> faceLink;
    faceLink.bind(owner, "ui.a", "", nullptr, "");
    EXPECT_EQ(faceLink.find(), nullptr);
    faceLink.bind(owner, "ui.face", "", nullptr, "");
    EXPECT_EQ(faceLink.find(), face);

    // An interface link hands out the interface part of the object found.
    CTarget<IProbeFace *> interfaceLink;
    interfaceLink.bind(owner, "ui.face", "", nullptr, "");
    IProbeFace *part = interfaceLink.get();
    ASSERT_NE(part, nullptr);
    // The expected pointer is built by upcasting through CFaceProbe, so a match shows the link
    // adjusted the address to that base rather than reusing the object pointer.
    EXPECT_EQ(part, static_cast<IProbeFace *>(static_cast<CFaceProbe *>(face)));
    EXPECT_EQ(part->faceValue(), 7);
    interfaceLink.bind(owner, "ui.a", "", nullptr, "");
    EXPECT_EQ(interfaceLink.find(), nullptr);

    // A CObject link takes every object.
    CTarget<CObject *> anyLink;
    anyLink.bind(owner, "ui.plain", "", nullptr, "");
    EXPECT_EQ(anyLink.get(), plain);
}

TEST_F(TargetTest, EveryRequestResolvesAndEachChangeRunsTheChangeEventOnce) {
    CTarget<CProbe *> link;
    link.bind(owner, "", "changed", nullptr, "target");
    EXPECT_EQ(events(), Names{"ui.owner:changed"}) << "bind always announces";
    journal().clear();

    // The owner has no "target" yet, so the lookup yields null again, the same as the remembered
    // result, and no change runs.
    EXPECT_EQ(link.find(), nullptr);
    EXPECT_EQ(events(), Names{}) << "still nothing: no change";

    setAttr(owner, "target", "ui.a");
    EXPECT_EQ(link.find(), a);
    EXPECT_EQ(link.get(), a);
    EXPECT_EQ(link.find(), a);
    // Three requests after the attribute change give one announcement: the first finds a where
    // null was remembered, and the next two find a again.
    EXPECT_EQ(events(), Names{"ui.owner:changed"});
    journal().clear();

    // The owner's attribute names another object: the next request follows it.
    setAttr(owner, "target", "ui.b");
    EXPECT_EQ(link.get(), b);
    EXPECT_EQ(events(), Names{"ui.owner:changed"});
    journal().clear();

    // The target goes: null and a change; an object that later takes the name: found and a change.
    releaseObject(b);
    EXPECT_EQ(link.find(), nullptr);
    EXPECT_EQ(link.find(), nullptr);
    // Only the first null after the release differs from the remembered b, so the second find adds
    // no event.
    EXPECT_EQ(events(), Names{"ui.owner:changed"});
    journal().clear();
    CProbe *newB = probe(ui, "b");
    // The lookup goes by name, so the new object under "ui.b" is found and counts as a change from
    // null.
    EXPECT_EQ(link.find(), newB);
    EXPECT_EQ(events(), Names{"ui.owner:changed"});
}

TEST_F(TargetTest, RebindingToAPathThroughTheParentFindsTheObjectThere) {
    CTarget<CProbe *> link;
    link.bind(owner, "ui.a", "changed", nullptr, "");
    EXPECT_EQ(link.find(), a);
    journal().clear();
    // A path that steps through a parent: the same link now yields whatever carries the name.
    link.bind(owner, "^.b", "changed", nullptr, "");
    EXPECT_EQ(link.find(), b);
    // The first entry is the bind's announcement. The second comes from find, because rebinding
    // emptied the remembered a and b then differs from it; "^.b" climbs from owner to ui.
    EXPECT_EQ(events(), (Names{"ui.owner:changed", "ui.owner:changed"}));
}

TEST_F(TargetTest, TheChangeEventRunsOnTheListenerWhenOneIsGiven) {
    CProbe *watcher = probe(ui, "watcher");
    // The parent's attribute names the target; the link's own holder listens (the scroll bar's arrangement).
    setAttr(ui, "scrolled-view", "ui.a");
    CTarget<CProbe *> link;
    link.bind(ui, "", "changed", watcher, "scrolled-view");
    EXPECT_EQ(link.find(), a);
    // Both announcements, the bind's and the one for null becoming a, run on watcher, while
    // getOwner still reports ui, the object whose attribute is read.
    EXPECT_EQ(events(), (Names{"ui.watcher:changed", "ui.watcher:changed"}));
    EXPECT_EQ(link.getOwner(), ui);
    EXPECT_EQ(link.getListener(), watcher);
}

TEST_F(TargetTest, AChangeHandlerThatAsksTheLinkAgainAnnouncesANestedChange) {
    CTarget<CProbe *> link;
    int depth = 0;
    // The handler runs on the owner for every event it gets; depth lets only the first "changed"
    // ask the link again, so the nested find's own announcement does not recurse.
    owner->action = [&](CProbe *, const std::string &event, CAttrMap *) -> CError * {
        if (event == "changed" && depth++ == 0) {
            EXPECT_EQ(link.find(), a);
        }
        return nullptr;
    };
    link.bind(owner, "ui.a", "changed", nullptr, "");
    // The bind's announcement, then the nested find's announcement for a replacing the emptied
    // result.
    EXPECT_EQ(events(), (Names{"ui.owner:changed", "ui.owner:changed"}));
    journal().clear();
    EXPECT_EQ(link.find(), a);
    EXPECT_EQ(events(), Names{}) << "the nested request already stored the answer";
}

TEST_F(TargetTest, FailingChangeEventsAreLoggedAndTheRequestGoesOn) {
    CTarget<CProbe *> link;
    DebugLogCapture log;
    link.bind(owner, "ui.a", "no-such-event", nullptr, "");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "Unknown event 'no-such-event'.");
    EXPECT_EQ(log.lines()[1].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_EQ(link.find(), a);
    // find's announcement of a fails the same way and adds the same two lines, yet a is still
    // returned.
    EXPECT_EQ(log.lines().size(), 4u);
}

// listenEvent with "view-area-update" sets a flag, and each time a lookup yields a new non-null
// target the link sends "request-view-area-updates" to that target right after the owner's change
// event.
TEST_F(TargetTest, ViewAreaUpdateSubscriptionsAskEachNewTargetToAnnounce) {
    CTarget<CProbe *> link;
    link.listenEvent("view-area-update", "moved");
    EXPECT_TRUE(link.requestsViewAreaUpdates());
    link.bind(owner, "", "changed", nullptr, "ruled-view");
    EXPECT_EQ(events(), Names{"ui.owner:changed"}) << "no target yet, so no request";
    journal().clear();

    setAttr(owner, "ruled-view", "ui.a");
    EXPECT_EQ(link.find(), a);
    EXPECT_EQ(events(), (Names{"ui.owner:changed", "ui.a:request-view-area-updates"}));
    journal().clear();

    // A lost target gets no request.
    setAttr(owner, "ruled-view", "ui.none");
    // The announcement still runs for the change to null, but there is no object to ask.
    EXPECT_EQ(link.find(), nullptr);
    EXPECT_EQ(events(), Names{"ui.owner:changed"});
    journal().clear();

    setAttr(owner, "ruled-view", "ui.b");
    EXPECT_EQ(link.find(), b);
    EXPECT_EQ(events(), (Names{"ui.owner:changed", "ui.b:request-view-area-updates"}));

    // Only the exact name sets the flag; only unbind clears it.
    CTarget<CProbe *> other;
    other.listenEvent("View-Area-Update", "moved");
    EXPECT_FALSE(other.requestsViewAreaUpdates());
    CString wide("view-area-update");
    wide.widen();
    // After widen() the same characters still match, while the mixed-case spelling above did not.
    other.listenEvent(wide, "moved");
    EXPECT_TRUE(other.requestsViewAreaUpdates());
    other.bind(owner, "ui.a", "", nullptr, "");
    EXPECT_TRUE(other.requestsViewAreaUpdates());
    other.unbind();
    EXPECT_FALSE(other.requestsViewAreaUpdates());
}

TEST_F(TargetTest, AnInterfaceTargetIsAskedThroughItsObject) {
    CProbe *face = probe(ui, "face", "test:face-probe");
    CTarget<IProbeFace *> link;
    link.listenEvent("view-area-update", "moved");
    link.bind(owner, "ui.face", "", nullptr, "");
    journal().clear();
    EXPECT_NE(link.find(), nullptr);
    // The request is journaled under "ui.face", the object that the interface part belongs to.
    EXPECT_EQ(events(), Names{"ui.face:request-view-area-updates"});
    (void)face;
}

// listenEvent before bind only stores the subscription. bind makes it at the target and moves it
// on each rebind, and unbind withdraws it and empties the list.
TEST_F(TargetTest, SubscriptionsFollowTheLinkFromBindToBind) {
    CTarget<CProbe *> link;
    link.listenEvent("tick", "hit");
    EXPECT_EQ(sendFrom(a, "tick"), Names{}) << "nothing is subscribed before the link is bound";

    link.bind(owner, "ui.a", "", nullptr, "");
    EXPECT_EQ(sendFrom(a, "tick"), Names{"ui.owner:hit"});

    link.bind(owner, "ui.b", "", nullptr, "");
    EXPECT_EQ(sendFrom(a, "tick"), Names{});
    EXPECT_EQ(sendFrom(b, "tick"), Names{"ui.owner:hit"});

    // Made by full name, the subscription reaches a replacement under the same name without a new bind.
    releaseObject(b);
    CProbe *newB = probe(ui, "b");
    EXPECT_EQ(sendFrom(newB, "tick"), Names{"ui.owner:hit"});

    link.unbind();
    EXPECT_EQ(sendFrom(newB, "tick"), Names{});
    EXPECT_FALSE(link.isBound());
    EXPECT_TRUE(link.getSubscriptions().isEmpty());
}

TEST_F(TargetTest, ListeningAgainToAnEventReplacesTheHandler) {
    CTarget<CProbe *> link;
    link.bind(owner, "ui.a", "", nullptr, "");
    // Listening after the bind subscribes at once, as the next send shows.
    link.listenEvent("tick", "hit");
    link.listenEvent("tick", "moved");
    EXPECT_EQ(sendFrom(a, "tick"), Names{"ui.owner:moved"});
    ASSERT_EQ(link.getSubscriptions().count(), 1);
    EXPECT_EQ(narrowText(link.getSubscriptions().first()->value), "moved");
}

// The missing handler is reported at listenEvent, yet the subscription stays in the list, so the
// next bind tries it again and reports once more.
TEST_F(TargetTest, AHandlerTheOwnerLacksIsReportedAndOfferedAgainAtTheNextBind) {
    CTarget<CProbe *> link;
    link.bind(owner, "ui.a", "", nullptr, "");
    {
        DebugLogCapture log;
        link.listenEvent("tick", "no-handler");
        EXPECT_EQ(log.lines(), Names{"Event handler 'no-handler' not found in listenObject(). // ui.owner"});
    }
    ASSERT_EQ(link.getSubscriptions().count(), 1);
    DebugLogCapture log;
    link.bind(owner, "ui.b", "", nullptr, "");
    EXPECT_EQ(log.lines(), Names{"Event handler 'no-handler' not found in listenObject(). // ui.owner"});
}

// find follows the owner's attribute on every request, but bind alone places subscriptions, at the
// target of that moment.
TEST_F(TargetTest, AnAttributeChangeMovesSubscriptionsOnlyAtTheNextBind) {
    setAttr(owner, "source", "ui.a");
    CTarget<CProbe *> link;
    link.bind(owner, "", "", nullptr, "source");
    link.listenEvent("tick", "hit");
    EXPECT_EQ(sendFrom(a, "tick"), Names{"ui.owner:hit"});

    setAttr(owner, "source", "ui.b");
    EXPECT_EQ(link.find(), b);
    EXPECT_EQ(sendFrom(a, "tick"), Names{"ui.owner:hit"}) << "the subscription stays where it was made";
    EXPECT_EQ(sendFrom(b, "tick"), Names{});

    // Binding again takes it away from the object it was made at, although the attribute has moved on.
    link.bind(owner, "", "", nullptr, "source");
    // The rebind withdraws from a, where the subscription was made, and places it at b, the
    // attribute's current target.
    EXPECT_EQ(sendFrom(a, "tick"), Names{});
    EXPECT_EQ(sendFrom(b, "tick"), Names{"ui.owner:hit"});
}

TEST_F(TargetTest, AnEmptyPathSubscribesNowhere) {
    CTarget<CProbe *> link;
    link.listenEvent("tick", "hit");
    // The owner has no "unset" attribute and the fixed path is empty, so the link's path is empty.
    link.bind(owner, "", "", nullptr, "unset");
    // The root's full name is empty, but an empty path names nothing and so must not reach the root's events.
    EXPECT_EQ(sendFrom(root, "tick"), Names{});
}

// Destroying the link withdraws its "tick" subscription from a and runs no change event, since the
// journal stays empty.
TEST_F(TargetTest, ALinkThatGoesWithdrawsItsSubscriptionsAndRunsNoEvent) {
    {
        CTarget<CProbe *> link;
        link.bind(owner, "ui.a", "changed", nullptr, "");
        link.listenEvent("tick", "hit");
        EXPECT_EQ(link.find(), a);
        journal().clear();
    }
    EXPECT_EQ(events(), Names{});
    EXPECT_EQ(sendFrom(a, "tick"), Names{});
}

// bind resets reportMissing to false and empties the remembered target, so the next find counts a,
// found again, as a change.
TEST_F(TargetTest, BindClearsReportMissingAndTheRememberedTarget) {
    CTarget<CProbe *> link;
    link.bind(owner, "ui.a", "changed", nullptr, "");
    link.setReportMissing(true);
    EXPECT_EQ(link.find(), a);
    journal().clear();
    link.bind(owner, "ui.a", "changed", nullptr, "");
    EXPECT_FALSE(link.isReportMissing());
    EXPECT_EQ(link.find(), a);
    // Once for the bind, once because the remembered target was emptied.
    EXPECT_EQ(events(), (Names{"ui.owner:changed", "ui.owner:changed"}));
}

} // namespace
} // namespace tarn::test
