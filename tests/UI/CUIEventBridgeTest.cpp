// The event bridge into the user-interface thread: posting from any thread, delivery in posting order
// through the bridge's hidden window, and the cases where a delivery must not run.
#include "Support/ObjectTreeFixture.h"
#include "Support/WindowTestSupport.h"

#include "Core/CClassRegistry.h"
#include "Platform/ThreadId.h"
#include "UI/CStdEventBridge.h"
#include "UI/CUIEventBridge.h"

#include <algorithm>
#include <thread>

namespace tarn::test {
namespace {

// Records every "deliver" it runs (its "seq" parameter and the thread) and, for "repost", posts one more
// event to its own bridge from inside the handler.
class CBridgeListener : public CObject {
public:
    // Appends the "seq" parameter, or -1 when the map has none, together with the calling thread's
    // id, so a test can check both the delivery order and the thread it ran on. Returning nullptr
    // reports no error.
    virtual CError *onDeliver(CAttrMap &params) {
        auto *seq = params.find("seq");
        received.push_back(seq != nullptr ? seq->value.getInt() : -1);
        threads.push_back(platform::currentThreadId());
        return nullptr;
    }
    // Sets the flag before posting, so a test can wait on it separately from the delivery. It then
    // posts a "deliver" with seq 99 through runEventBridged, passing its own full name as the
    // first argument, while it is already running on the bridge's thread.
    virtual CError *onRepost(CAttrMap &) {
        reposted = true;
        CAttrMap params;
        params.findOrInsert("seq")->value.setInt(99);
        runEventBridged(getFullName(), "deliver", params);
        return nullptr;
    }

    // Registered below as the creator for "test:bridge-listener". The class record has to be set
    // so the events added in buildAttrTable can be found by name.
    static CObject *create(CObjectClass *record) {
        auto *object = new CBridgeListener();
        object->setClassRecord(record);
        return object;
    }
    // The base table is built first so inherited entries stay. The two event names added here are
    // the values a posted map's "listener-proc" selects.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("deliver", TARN_PARAM_EVENT_WRAPPER(CBridgeListener, onDeliver, "tests/UI/CBridgeListener"));
        record->addEvent("repost", TARN_PARAM_EVENT_WRAPPER(CBridgeListener, onRepost, "tests/UI/CBridgeListener"));
    }

    // One entry per delivery, in the order the deliveries ran. The threads vector stays
    // index-aligned with it.
    std::vector<int32_t> received;
    std::vector<uint32_t> threads;
    bool reposted = false;
};

class CUIEventBridgeTest : public ObjectTree {
protected:
    // The class registry is global and outlives each test, so the listener class is registered
    // only on the first SetUp. A nullptr from registerCreator means success.
    void SetUp() override {
        ensureWindowClasses();
        ObjectTree::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        if (registry.findCreator("test:bridge-listener") == nullptr) {
            auto *record = new CObjectClass(); // lives for the rest of the process, like the compiled-in ones
            CBridgeListener::buildAttrTable(record);
            EXPECT_EQ(registry.registerCreator("test:bridge-listener", CBridgeListener::create, record), nullptr);
        }
        // The listener is created under the bridge object, so a bridge lookup starting from the
        // listener walks up to it. dynamic_cast yields null if the created object is of another
        // class.
        ui = dynamic_cast<CStdEventBridge *>(add(root, "ui:ui-event-bridge", "ui"));
        ASSERT_NE(ui, nullptr);
        listener = dynamic_cast<CBridgeListener *>(add(ui, "test:bridge-listener", "panel"));
        ASSERT_NE(listener, nullptr);
    }

    // The parameter map of a bridged event for the object, as the notification server builds it.
    static CAttrMap eventFor(const CObject *object, const char *procedure, int32_t seq) {
        // Builds the whole map a bridged event carries. The map holds the object's listener id as
        // well as its name; a later test expects a different object remade under the same name not
        // to receive an event posted for the earlier one.
        CAttrMap params;
        params.findOrInsert("sender")->value.setFromText("timer");
        params.findOrInsert("listener")->value.setFromText(object->getFullName());
        params.findOrInsert("listener-id")->value.setInt(object->getListenerId());
        params.findOrInsert("listener-proc")->value.setFromText(procedure);
        params.findOrInsert("seq")->value.setInt(seq);
        return params;
    }

    // Posts straight to the bridge instead of going through runEventBridged. The returned CError
    // is checked with errorMessage against "".
    CError *post(const CObject *object, const char *procedure, int32_t seq) {
        return ui->getBridge()->post(eventFor(object, procedure, seq));
    }

    CStdEventBridge *ui = nullptr;
    CBridgeListener *listener = nullptr;
};

// The bridge owner is found from the listener, one level below it. Because the fixture created
// "ui" on the test thread, the owner thread id equals the current one.
TEST_F(CUIEventBridgeTest, TheBridgeObjectOwnsABridgeOnItsCreatingThread) {
    uint32_t threadId = 0;
    CObjectEventBridge *bridge = nullptr;
    EXPECT_EQ(CObject::findBridgeOwner(listener, &threadId, &bridge), ui);
    EXPECT_EQ(bridge, ui->getBridge());
    EXPECT_EQ(threadId, platform::currentThreadId());
    EXPECT_TRUE(ui->ownsEventBridge());
    EXPECT_NE(ui->getBridge()->getWindow(), nullptr);
}

// After join, nothing has been received, so posting only queues. Delivery happens while pumping on
// this thread, checked index by index for all 300 events, and afterwards the queue is empty.
TEST_F(CUIEventBridgeTest, EventsPostedFromAWorkerArriveInPostingOrderOnTheOwningThread) {
    constexpr int32_t kEvents = 300;
    std::thread worker([&] {
        for (int32_t i = 0; i < kEvents; ++i)
            EXPECT_EQ(errorMessage(post(listener, "deliver", i)), "");
    });
    worker.join();
    EXPECT_TRUE(listener->received.empty()); // nothing runs inside post
    ASSERT_TRUE(pumpUntil([&] { return listener->received.size() >= kEvents; }));
    ASSERT_EQ(listener->received.size(), static_cast<size_t>(kEvents));
    for (int32_t i = 0; i < kEvents; ++i)
        EXPECT_EQ(listener->received[i], i);
    EXPECT_TRUE(std::all_of(listener->threads.begin(), listener->threads.end(),
                            [](uint32_t id) { return id == platform::currentThreadId(); }));
    EXPECT_EQ(ui->getBridge()->queuedCount(), 0);
}

// drain(1) runs the second posted event, seq 11, on its own, so ids follow posting order from 0
// (seq 10 has id 0, seq 11 has id 1). A second drain(1) finds nothing. Pumping then delivers only
// seq 10, giving {11, 10}, and the extra pump shows that 11 does not run again.
TEST_F(CUIEventBridgeTest, IdsCountFromZeroAndADrainedIdRunsOnce) {
    ASSERT_EQ(errorMessage(post(listener, "deliver", 10)), "");
    ASSERT_EQ(errorMessage(post(listener, "deliver", 11)), "");
    EXPECT_EQ(ui->getBridge()->queuedCount(), 2);
    EXPECT_EQ(errorMessage(ui->getBridge()->drain(1)), "");
    EXPECT_EQ(listener->received, std::vector<int32_t>({11}));
    EXPECT_EQ(errorMessage(ui->getBridge()->drain(1)), ""); // no longer queued: nothing
    ASSERT_TRUE(pumpUntil([&] { return listener->received.size() >= 2; }));
    platform::pumpMessages();
    EXPECT_EQ(listener->received, std::vector<int32_t>({11, 10}));
}

// Changing seq and the procedure after post alters neither field of the queued event: only seq 1
// is delivered.
TEST_F(CUIEventBridgeTest, ThePostersMapIsCopied) {
    CAttrMap params = eventFor(listener, "deliver", 1);
    ASSERT_EQ(errorMessage(ui->getBridge()->post(params)), "");
    params.findOrInsert("seq")->value.setInt(2);
    params.findOrInsert("listener-proc")->value.setFromText("nothing");
    ASSERT_TRUE(pumpUntil([&] { return !listener->received.empty(); }));
    EXPECT_EQ(listener->received, std::vector<int32_t>({1}));
}

// The repost happens inside a delivery on the owning thread, and its seq 99 arrives only on a
// later pump.
TEST_F(CUIEventBridgeTest, AnEventPostedOnTheOwningThreadRunsOnALaterTurnAndMayPostAgain) {
    ASSERT_EQ(errorMessage(post(listener, "repost", 0)), "");
    ASSERT_TRUE(pumpUntil([&] { return listener->reposted; }));
    ASSERT_TRUE(pumpUntil([&] { return !listener->received.empty(); }));
    EXPECT_EQ(listener->received, std::vector<int32_t>({99}));
}

// Once the listener is released, the queue still drains to zero without logging anything.
TEST_F(CUIEventBridgeTest, AListenerReleasedBeforeDeliveryGetsNothingAndNothingIsReported) {
    ASSERT_EQ(errorMessage(post(listener, "deliver", 1)), "");
    releaseObject(listener);
    listener = nullptr;
    logLines.clear();
    platform::pumpMessages();
    EXPECT_TRUE(pumpUntil([&] { return ui->getBridge()->queuedCount() == 0; }));
    EXPECT_TRUE(logLines.empty());
}

// The remade listener has the same path, "ui.panel", but it is a new object. The queue drains and
// it receives nothing, and nothing is logged.
TEST_F(CUIEventBridgeTest, AnObjectMadeAgainUnderTheSameNameDoesNotGetTheEarlierEvent) {
    ASSERT_EQ(errorMessage(post(listener, "deliver", 1)), "");
    releaseObject(listener);
    listener = dynamic_cast<CBridgeListener *>(add(ui, "test:bridge-listener", "panel"));
    ASSERT_NE(listener, nullptr);
    logLines.clear();
    EXPECT_TRUE(pumpUntil([&] { return ui->getBridge()->queuedCount() == 0; }));
    platform::pumpMessages();
    EXPECT_TRUE(listener->received.empty());
    EXPECT_TRUE(logLines.empty());
}

// The unknown procedure logs its message exactly once, followed by trace lines. The first two
// trace lines end with the object names: " // ui.panel" is 12 characters and " // ui" is 6, which
// is why the suffixes are taken at those sizes. The final line comes from the UI bridge source.
TEST_F(CUIEventBridgeTest, AnUnknownHandlerIsLoggedOnce) {
    ASSERT_EQ(errorMessage(post(listener, "no-such-event", 1)), "");
    logLines.clear();
    EXPECT_TRUE(pumpUntil([&] { return !logLines.empty(); }));
    platform::pumpMessages();
    ASSERT_GE(logLines.size(), 3u);
    EXPECT_EQ(logLines[0], "Unknown event 'no-such-event'.");
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Unknown event 'no-such-event'."), 1);
    EXPECT_EQ(logLines[1].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_EQ(logLines[1].substr(logLines[1].size() - 12), " // ui.panel");
    EXPECT_EQ(logLines[2].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_EQ(logLines[2].substr(logLines[2].size() - 6), " // ui");
    EXPECT_EQ(logLines.back().rfind("Sources/UI/CUIEventBridge( ", 0), 0u);
    EXPECT_TRUE(listener->received.empty());
}

// Releasing "ui" also releases the listener, so both pointers are cleared. Three rounds of waiting
// and pumping run no queued event and log nothing.
TEST_F(CUIEventBridgeTest, EventsStillQueuedWhenTheBridgeGoesAreNeverRun) {
    ASSERT_EQ(errorMessage(post(listener, "deliver", 1)), "");
    releaseObject(ui); // the listener goes with it
    ui = nullptr;
    listener = nullptr;
    logLines.clear();
    for (int i = 0; i < 3; ++i) {
        platform::waitForMessages(5);
        platform::pumpMessages();
    }
    EXPECT_TRUE(logLines.empty());
}

// Called on the listener itself with "sender" as the first argument. It queues the event instead
// of running it, so received stays empty until a later pump.
TEST_F(CUIEventBridgeTest, RunEventBridgedReachesTheListenerOnALaterTurn) {
    CAttrMap params;
    params.findOrInsert("seq")->value.setInt(5);
    listener->runEventBridged("sender", "deliver", params);
    EXPECT_TRUE(listener->received.empty());
    ASSERT_TRUE(pumpUntil([&] { return !listener->received.empty(); }));
    EXPECT_EQ(listener->received, std::vector<int32_t>({5}));
}

} // namespace
} // namespace tarn::test
