// Events of description-tree objects: running them, subscriptions through the tree's notification server,
// and the hand-over to an event bridge.
#include "Support/ObjectTreeFixture.h"

#include "Platform/ThreadId.h"

#include <algorithm>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Each test starts with a "ui" object that owns the recording bridge on the current thread, so
// objects under ui find a bridge owner.
class CObjectEvents : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        ui = add(root, "core:object", "ui");
        // The bridge is registered with the test's own thread id. Senders on that thread call
        // their subscribers directly, and nothing is posted.
        ui->setEventBridge(&bridge, platform::currentThreadId());
    }

    CRecordingBridge bridge;
    CObject *ui = nullptr;
};

// Checks that runEvent calls the recorder class's handler of that name, with or without
// parameters.
TEST_F(CObjectEvents, RunEventCallsTheClassHandler) {
    CRecorder *r = static_cast<CRecorder *>(add(ui, "test:recorder", "r"));
    objectLog().clear();
    EXPECT_EQ(r->runEvent("ping"), nullptr);
    EXPECT_EQ(r->runEvent("echo"), nullptr);
    // With no parameters, the echo handler records an empty parameter text. With one parameter, it
    // records "k=v;".
    EXPECT_EQ(r->lastParams, "");
    CAttrMap params;
    params.findOrInsert("k")->value.setFromText("v");
    EXPECT_EQ(r->runEvent("echo", params), nullptr);
    EXPECT_EQ(r->lastParams, "k=v;");
    EXPECT_EQ(objectLog(), (Names{"r:ping", "r:echo", "r:echo"}));
}

// An unknown event gives two entries: the message, then the CObject location tagged with the
// object's full name "ui.r".
TEST_F(CObjectEvents, UnknownAndFailingEventsGiveErrors) {
    CObject *r = add(ui, "test:recorder", "r");
    std::vector<std::string> entries = errorEntries(r->runEvent("no-such-event"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Unknown event 'no-such-event'.");
    EXPECT_EQ(entries[1].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_NE(entries[1].find(" ) // ui.r"), std::string::npos);

    // A handler's own error is returned with four entries, and the recorder's location is entry 2.
    entries = errorEntries(r->runEvent("boom"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "Boom.");
    EXPECT_EQ(entries[2].rfind("tests/Core/CRecorder( ", 0), 0u);
    EXPECT_NE(entries[3].find("Sources/Core/CObject( "), std::string::npos);
}

// Each listener subscribes to a sender's full name and event with one of its handlers. The log is
// sorted, so the order of calls is not checked.
TEST_F(CObjectEvents, SubscribersOnTheSendersThreadAreCalledDirectly) {
    CObject *sender = add(ui, "core:object", "sender");
    CRecorder *first = static_cast<CRecorder *>(add(ui, "test:recorder", "first"));
    CRecorder *second = static_cast<CRecorder *>(add(ui, "test:recorder", "second"));
    first->listenObject("ui.sender", "changed", "echo");
    second->listenObject("ui.sender", "changed", "ping");
    objectLog().clear();
    EXPECT_EQ(sender->notify("changed"), nullptr);
    Names log = objectLog();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Names{"first:echo", "second:ping"}));
    // The call adds the parameters "event-name" and "sender" (the sender's full name).
    EXPECT_EQ(first->lastParams, "event-name=changed;sender=ui.sender;");
    // Listeners and sender share the bridge's thread, so nothing goes through the bridge.
    EXPECT_TRUE(bridge.posts.empty());

    // A second subscription to the same pair replaces the first.
    second->listenObject("ui.sender", "changed", "echo");
    objectLog().clear();
    EXPECT_EQ(sender->notify("changed"), nullptr);
    log = objectLog();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Names{"first:echo", "second:echo"}));

    // Withdrawn subscriptions and released listeners are reached no more.
    first->unlistenObject("ui.sender", "changed");
    // Withdrawing a pair that was never subscribed is accepted without effect.
    first->unlistenObject("ui.sender", "never-subscribed");
    releaseObject(second);
    objectLog().clear();
    EXPECT_EQ(sender->notify("changed"), nullptr);
    EXPECT_TRUE(objectLog().empty());
}

// A subscription by full name is made before any object has that name, and it still reaches the
// object added later.
TEST_F(CObjectEvents, SubscriptionsWaitForTheSendersFullName) {
    CRecorder *listener = static_cast<CRecorder *>(add(ui, "test:recorder", "listener"));
    listener->listenObject("ui.later", "ready", "ping");
    CObject *later = add(ui, "core:object", "later");
    objectLog().clear();
    EXPECT_EQ(later->notify("ready"), nullptr);
    EXPECT_EQ(objectLog(), (Names{"listener:ping"}));
}

// The listener's error is returned by notify, and its last entry is tagged with the sender's name.
TEST_F(CObjectEvents, HandlerErrorsComeBackThroughTheSender) {
    CObject *sender = add(ui, "core:object", "sender");
    CObject *listener = add(ui, "test:recorder", "listener");
    listener->listenObject("ui.sender", "go", "boom");
    std::vector<std::string> entries = errorEntries(sender->notify("go"));
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Boom.");
    EXPECT_NE(entries.back().find(" ) // ui.sender"), std::string::npos);
}

TEST_F(CObjectEvents, UnknownHandlersAreLoggedAndNotSubscribed) {
    CObject *sender = add(ui, "core:object", "sender");
    CObject *listener = add(ui, "test:recorder", "listener");
    logLines.clear();
    listener->listenObject("ui.sender", "go", "no-handler");
    // A handler name the class lacks is logged with the listener's full name, and nothing is
    // subscribed. The notify after it returns no error.
    EXPECT_EQ(logLines, (Names{"Event handler 'no-handler' not found in listenObject(). // ui.listener"}));
    EXPECT_EQ(sender->notify("go"), nullptr);
}

// Objects under the shared tree can subscribe and notify, but no handler is reached.
TEST_F(CObjectEvents, TheSharedTreeHasNoServer) {
    CObject *sender = add(shared, "core:object", "sender");
    CObject *listener = add(shared, "test:recorder", "listener");
    listener->listenObject("sender", "go", "ping");
    objectLog().clear();
    EXPECT_EQ(sender->notify("go"), nullptr);
    EXPECT_TRUE(objectLog().empty());
}

// A bridged run is not called directly. It is posted to the bridge of the nearest owner, here ui.
TEST_F(CObjectEvents, BridgedRunsPostThroughTheNearestBridge) {
    CObject *panel = add(ui, "core:object", "panel");
    CObject *r = add(panel, "test:recorder", "r");
    CAttrMap params;
    params.findOrInsert("x")->value.setInt(1);
    r->runEventBridged("someone", "echo", params);
    ASSERT_EQ(bridge.posts.size(), 1u);
    // The post is a text of "key=value;" pairs: the listener's full name and id, the handler, the
    // sender, and each parameter.
    EXPECT_EQ(bridge.posts[0], "listener=ui.panel.r;listener-id=" + std::to_string(r->getListenerId()) +
                                   ";listener-proc=echo;sender=someone;x=1;");

    // A post that fails is logged and dropped.
    bridge.failWith = addError(nullptr, "tests/Core/CObjectEventTest", 1, emptyString, "@x Post failed.");
    r->runEventBridged("someone", "echo", params);
    EXPECT_EQ(bridge.posts.size(), 1u);

    // Without a bridge owner nothing happens.
    CObject *outside = add(root, "test:recorder", "outside");
    CAttrMap other;
    outside->runEventBridged("someone", "echo", other);
    EXPECT_EQ(bridge.posts.size(), 1u);
    // The caller's map gains no keys when there is no bridge owner.
    EXPECT_TRUE(other.isEmpty());
}

// Checks that findBridgeOwner walks up from leaf through panel to ui and writes ui's thread id and
// bridge to its outputs.
TEST_F(CObjectEvents, FindBridgeOwnerWalksUpToTheOwner) {
    CObject *panel = add(ui, "core:object", "panel");
    CObject *leaf = add(panel, "core:object", "leaf");
    uint32_t thread = 12345;
    CObjectEventBridge *found = nullptr;
    EXPECT_EQ(CObject::findBridgeOwner(leaf, &thread, &found), ui);
    EXPECT_EQ(thread, platform::currentThreadId());
    EXPECT_EQ(found, &bridge);
    thread = 7;
    found = nullptr;
    EXPECT_EQ(CObject::findBridgeOwner(root, &thread, &found), nullptr);
    // With no owner, nullptr is returned and both outputs keep their earlier values.
    EXPECT_EQ(thread, 7u);
    EXPECT_EQ(found, nullptr);
    // Null pointers for the object and both outputs are accepted and give nullptr.
    EXPECT_EQ(CObject::findBridgeOwner(nullptr, nullptr, nullptr), nullptr);
}

} // namespace
} // namespace tarn::test
