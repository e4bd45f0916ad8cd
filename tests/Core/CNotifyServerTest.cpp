// The notification server: who is reached, in which order, directly or through the event bridge, and how a
// dispatch ends.
#include "Support/NotifyProbe.h"

#include "Core/DebugLog.h"
#include "Platform/ThreadId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// True when text ends with tail; the size check keeps compare from starting before the beginning
// of text.
bool endsWith(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test gets a root with its own CNotifyServer, a child ui bound to bridge on this thread, and
// ui.sender below it, so probes under ui share the sending thread unless a test sends from another
// one.
class NotifyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProbeTypes();
        // The journal is cleared so each test sees only its own handler calls.
        journal().clear();
        root = new CObject();
        root->initRoot();
        root->setNotifyServer(new CNotifyServer());
        ui = add(root, "core:object", "ui");
        // ui owns the event bridge and names the current thread as its bridge thread; listeners
        // below ui are called directly from this thread and reached through bridge from any other
        // thread.
        ui->setEventBridge(&bridge, platform::currentThreadId());
        sender = add(ui, "core:object", "sender");
    }

    void TearDown() override { releaseObject(root); }

    CObject *add(CObject *parent, const char *tag, const char *name) {
        CObject *child = nullptr;
        // An empty entry list means addChild returned no error.
        EXPECT_EQ(takeEntries(parent->addChild(&child, tag, name, false)), Names{});
        return child;
    }

    CProbe *probe(CObject *parent, const std::string &name) {
        // The cast relies on the "test:probe" tag making the child a CProbe.
        return static_cast<CProbe *>(add(parent, "test:probe", name.c_str()));
    }

    // n probes below parent, each subscribed to "ping" of ui.sender with handler, returned in ascending
    // address order.
    std::vector<CProbe *> listeners(CObject *parent, int n, const char *handler = "hit") {
        std::vector<CProbe *> made;
        for (int i = 0; i < n; ++i)
            made.push_back(probe(parent, "p" + std::to_string(i)));
        // Subscribe in reverse creation order, so that neither order of making nor of subscribing can pass for
        // the order of addresses.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            (*it)->listenObject("ui.sender", "ping", handler);
        // Sorting by address gives the order in which the server calls them, which the tests
        // compare against.
        std::sort(made.begin(), made.end(), std::less<CProbe *>());
        return made;
    }

    // Full names in the probes' order, for comparing with journal().names().
    static Names fullNames(const std::vector<CProbe *> &probes) {
        Names names;
        for (CProbe *p : probes)
            names.push_back(narrowText(p->getFullName()));
        return names;
    }

    // A second bridge owner whose bridge thread is some other thread than this one.
    CObject *foreignOwner(CQueueBridge &foreignBridge) {
        CObject *owner = add(root, "core:object", "away");
        owner->setEventBridge(&foreignBridge, platform::currentThreadId() + 1);
        return owner;
    }

    CNotifyServer *server() { return root->getNotifyServer(); }

    CQueueBridge bridge;
    CObject *root = nullptr;
    CObject *ui = nullptr;
    CObject *sender = nullptr;
};

TEST_F(NotifyServerTest, ServersAndListenersGetIdsInOrder) {
    CNotifyServer *first = new CNotifyServer();
    CNotifyServer *second = new CNotifyServer();
    // Server ids follow creation order one apart, and listener ids count from 0 for each server.
    EXPECT_EQ(second->getId(), first->getId() + 1);
    EXPECT_EQ(first->drawListenerId(), 0);
    EXPECT_EQ(first->drawListenerId(), 1);
    EXPECT_EQ(first->drawListenerId(), 2);
    delete first;
    delete second;

    // The root drew 0 when the server was attached; the children follow in the order they were linked.
    EXPECT_EQ(root->getListenerId(), 0);
    EXPECT_EQ(ui->getListenerId(), 1);
    EXPECT_EQ(sender->getListenerId(), 2);
    EXPECT_EQ(probe(ui, "x")->getListenerId(), 3);
}

TEST_F(NotifyServerTest, ListenerIdsAreUniqueAcrossThreads) {
    CNotifyServer local;
    std::vector<std::vector<int32_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto &ids : drawn)
        threads.emplace_back([&local, &ids] {
            for (int i = 0; i < 500; ++i)
                ids.push_back(local.drawListenerId());
        });
    for (std::thread &t : threads)
        t.join();
    std::set<int32_t> all;
    for (auto &ids : drawn)
        all.insert(ids.begin(), ids.end());
    // 4 threads drawing 500 ids each must get 2000 distinct ids that fill 0..1999 with no gap or
    // repeat.
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_EQ(*all.begin(), 0);
    EXPECT_EQ(*all.rbegin(), 1999);
}

TEST_F(NotifyServerTest, ListenersOfTheSendersThreadAreCalledDirectlyInAddressOrder) {
    std::vector<CProbe *> probes = listeners(ui, 6);
    CAttrMap params;
    params.findOrInsert("extra")->value.setFromText("1");
    // sender and the probes all lie under ui, and the call comes from ui's bridge thread, so every
    // handler runs directly, nothing is queued, and the journal follows address order.
    EXPECT_EQ(takeEntries(sender->notifyWithParams("ping", params)), Names{});

    EXPECT_EQ(journal().names(), fullNames(probes));
    for (const ProbeCall &call : journal().calls())
        EXPECT_EQ(call.thread, platform::currentThreadId());
    EXPECT_EQ(bridge.queuedCount(), 0u);
    // The dispatch names sender and event in the caller's map and leaves the rest alone.
    EXPECT_EQ(paramText(params), "event-name=ping;extra=1;sender=ui.sender;");
}

TEST_F(NotifyServerTest, HandlersThatTakeParametersGetTheSendersMap) {
    CProbe *p = probe(ui, "p");
    p->listenObject("ui.sender", "ping", "hit-params");
    // The "hit-params" handler receives the map the dispatch filled, with the event name and the
    // sender's full name.
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    ASSERT_EQ(journal().calls().size(), 1u);
    EXPECT_EQ(journal().calls()[0].params, "event-name=ping;sender=ui.sender;");
}

TEST_F(NotifyServerTest, ANotificationFromAnotherThreadReachesListenersOnlyThroughTheBridge) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    for (CProbe *p : probes)
        p->action = [](CProbe *self, const std::string &, CAttrMap *) -> CError * { return nullptr; };

    const uint32_t mainThread = platform::currentThreadId();
    Names errors;
    // The send comes from a new thread while ui's bridge thread is this one, so the server may
    // only queue copies.
    std::thread other([&] { errors = takeEntries(sender->notify("ping")); });
    other.join();

    EXPECT_EQ(errors, Names{});
    EXPECT_TRUE(journal().calls().empty()) << "no handler may run on the sending thread";

    Names expected;
    // Each queued copy is the sender's map plus listener, listener-id and listener-proc, naming
    // the probe, its id and its handler.
    for (CProbe *p : probes)
        expected.push_back("event-name=ping;listener=" + narrowText(p->getFullName()) + ";listener-id=" +
                           std::to_string(p->getListenerId()) + ";listener-proc=hit;sender=ui.sender;");
    EXPECT_EQ(bridge.queued(), expected);

    // On the owning thread the bridge runs each handler with its copy.
    EXPECT_EQ(bridge.pump(ui), Names{});
    EXPECT_EQ(journal().names(), fullNames(probes));
    for (const ProbeCall &call : journal().calls())
        EXPECT_EQ(call.thread, mainThread);
}

TEST_F(NotifyServerTest, PostedCopiesCarryTheListenerKeysToParameterHandlers) {
    CProbe *p = probe(ui, "p");
    p->listenObject("ui.sender", "ping", "hit-params");
    std::thread other([&] { EXPECT_EQ(takeEntries(sender->notify("ping")), Names{}); });
    other.join();
    // Pumping on this thread delivers the copy, and the parameter handler sees the listener keys
    // as well.
    EXPECT_EQ(bridge.pump(ui), Names{});
    ASSERT_EQ(journal().calls().size(), 1u);
    EXPECT_EQ(journal().calls()[0].params,
              "event-name=ping;listener=ui.p;listener-id=" + std::to_string(p->getListenerId()) +
                  ";listener-proc=hit-params;sender=ui.sender;");
}

TEST_F(NotifyServerTest, AListenerReleasedBeforeDeliveryIsNotRun) {
    CProbe *p = probe(ui, "p");
    p->listenObject("ui.sender", "ping", "hit");
    std::thread other([&] { EXPECT_EQ(takeEntries(sender->notify("ping")), Names{}); });
    other.join();
    // Releasing p leaves its copy in the queue, so pump must find that the listener is gone.
    releaseObject(p);
    // A new object under the same full name draws another listener id, so the stale copy does not reach it.
    CProbe *successor = probe(ui, "p");
    EXPECT_EQ(narrowText(successor->getFullName()), "ui.p");
    EXPECT_EQ(bridge.pump(ui), Names{});
    EXPECT_TRUE(journal().calls().empty());
}

TEST_F(NotifyServerTest, PostsGoOutBeforeTheFirstDirectCall) {
    CQueueBridge awayBridge;
    CObject *away = foreignOwner(awayBridge);
    CProbe *local = probe(ui, "local");
    CProbe *remote = probe(away, "remote");
    local->listenObject("ui.sender", "ping", "hit-params");
    remote->listenObject("ui.sender", "ping", "hit");

    // 99 shows that the local handler never ran; when it runs it stores how many posts awayBridge
    // holds at that moment.
    size_t queuedAtDirectCall = 99;
    local->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        queuedAtDirectCall = awayBridge.queuedCount();
        return nullptr;
    };
    // remote's owner has another bridge thread, so remote gets a post; local is called directly,
    // and the post is already queued when it runs.
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_EQ(queuedAtDirectCall, 1u);
    EXPECT_EQ(journal().names(), Names{"ui.local"});
    EXPECT_EQ(awayBridge.queued(),
              Names{"event-name=ping;listener=away.remote;listener-id=" + std::to_string(remote->getListenerId()) +
                    ";listener-proc=hit;sender=ui.sender;"});
    // The direct handler runs after the post and so sees the listener keys of that post.
    EXPECT_NE(journal().calls()[0].params.find("listener=away.remote;"), std::string::npos);
    EXPECT_EQ(bridge.queuedCount(), 0u);
}

TEST_F(NotifyServerTest, ThePostFlagPostsEvenOnTheOwnersThread) {
    std::vector<CProbe *> probes = listeners(ui, 2);
    CAttrMap params;
    // The last argument true makes the server post although the caller is on ui's bridge thread,
    // so two copies are queued and no handler runs.
    EXPECT_EQ(takeEntries(server()->notify("ui.sender", "ping", params, true)), Names{});
    EXPECT_TRUE(journal().calls().empty());
    EXPECT_EQ(bridge.queuedCount(), 2u);

    CAttrMap byId;
    // notifyById finds the server through the root's notify id and posts as well, raising the
    // queue to 4; pumping then runs all 4.
    EXPECT_EQ(takeEntries(CNotifyServer::notifyById(root->getNotifyId(), "ui.sender", "ping", byId)), Names{});
    EXPECT_TRUE(journal().calls().empty());
    EXPECT_EQ(bridge.queuedCount(), 4u);
    EXPECT_EQ(bridge.pump(ui), Names{});
    EXPECT_EQ(journal().calls().size(), 4u);
}

TEST_F(NotifyServerTest, NotifyByIdFindsNothingOnceTheServerIsGone) {
    CObject *other = new CObject();
    other->initRoot();
    other->setNotifyServer(new CNotifyServer());
    int32_t id = other->getNotifyId();
    // Notify ids follow creation order, so other's id is the root's plus one.
    EXPECT_EQ(id, root->getNotifyId() + 1);
    releaseObject(other);

    CAttrMap params;
    // Once its root is released, the server's id finds nothing, and neither does -5; both calls
    // return no error and leave the map empty.
    EXPECT_EQ(CNotifyServer::notifyById(id, "x", "ping", params), nullptr);
    EXPECT_EQ(CNotifyServer::notifyById(-5, "x", "ping", params), nullptr);
    EXPECT_TRUE(params.isEmpty());
}

TEST_F(NotifyServerTest, AListenerWithoutABridgeOwnerIsNeverReached) {
    // orphan lies under root, which has no event bridge, so neither a direct call nor a post
    // reaches it.
    CProbe *orphan = probe(root, "orphan");
    orphan->listenObject("ui.sender", "ping", "hit");
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    std::thread other([&] { EXPECT_EQ(takeEntries(sender->notify("ping")), Names{}); });
    other.join();
    EXPECT_TRUE(journal().calls().empty());
    EXPECT_EQ(bridge.queuedCount(), 0u);
}

TEST_F(NotifyServerTest, UnknownEventsLeaveTheMapAloneAndSendersWithoutListenersOnlyGetNamed) {
    CAttrMap params;
    // An event that nobody ever registered for returns before touching the map.
    EXPECT_EQ(server()->notify("ui.sender", "never-registered", params, false), nullptr);
    EXPECT_TRUE(params.isEmpty());

    probe(ui, "p")->listenObject("ui.elsewhere", "ping", "hit");
    // ping has a listener, but for ui.elsewhere; the map still gets event-name and sender, and no
    // handler runs.
    EXPECT_EQ(server()->notify("ui.sender", "ping", params, false), nullptr);
    EXPECT_EQ(paramText(params), "event-name=ping;sender=ui.sender;");
    EXPECT_TRUE(journal().calls().empty());
}

TEST_F(NotifyServerTest, TheFirstFailingHandlerEndsTheDispatch) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    // The second probe in address order fails, so the third is never called.
    probes[1]->action = [](CProbe *self, const std::string &, CAttrMap *) -> CError * {
        return addError(nullptr, "tests/Core/Handler", 5, self->getFullName(), "@test_fail Probe failed.");
    };
    Names entries = takeEntries(sender->notify("ping"));
    EXPECT_EQ(journal().names(), fullNames({probes[0], probes[1]}));

    // The message, the handler's own locations, then the server's, then the sending object's.
    ASSERT_EQ(entries.size(), 5u);
    // The "@test_fail" tag given to addError does not appear in the message entry.
    EXPECT_EQ(entries[0], "Probe failed.");
    EXPECT_EQ(entries[1], "tests/Core/Handler( 5 ) // " + narrowText(probes[1]->getFullName()));
    EXPECT_EQ(entries[2].rfind("tests/Core/CProbe( ", 0), 0u);
    EXPECT_EQ(entries[3].rfind("Sources/Core/CNotifyServer( ", 0), 0u);
    EXPECT_TRUE(endsWith(entries[3], " )"));
    EXPECT_EQ(entries[4].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_TRUE(endsWith(entries[4], " ) // ui.sender"));

    // Nothing of the failed dispatch stays behind: withdrawing and dispatching again work as usual.
    probes[1]->action = nullptr;
    // With probes[0] withdrawn and probes[1] succeeding again, a new dispatch reaches probes[1]
    // and probes[2].
    probes[0]->unlistenObject("ui.sender", "ping");
    journal().clear();
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), fullNames({probes[1], probes[2]}));
}

TEST_F(NotifyServerTest, AFailedPostEndsTheDispatchAndKeepsEarlierPosts) {
    CQueueBridge awayBridge;
    CObject *away = foreignOwner(awayBridge);
    // Three remote probes are posted to awayBridge, while local is called directly, which would
    // happen after the posts.
    std::vector<CProbe *> remote = listeners(away, 3);
    CProbe *local = probe(ui, "local");
    local->listenObject("ui.sender", "ping", "hit");

    // With failFrom(2) only the first post is accepted, so one copy stays queued and the dispatch
    // ends with the post error.
    awayBridge.failFrom(2);
    Names entries = takeEntries(sender->notify("ping"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], "Post message error 1400.");
    EXPECT_EQ(entries[2].rfind("Sources/Core/CNotifyServer( ", 0), 0u);
    EXPECT_EQ(entries[3].rfind("Sources/Core/CObject( ", 0), 0u);

    ASSERT_EQ(awayBridge.queuedCount(), 1u);
    EXPECT_NE(awayBridge.queued()[0].find("listener=" + narrowText(remote[0]->getFullName()) + ";"), std::string::npos);
    EXPECT_TRUE(journal().calls().empty()) << "direct calls come after the posts and are not made";
}

TEST_F(NotifyServerTest, AWithdrawnListenerIsNotCalledLaterInTheSameDispatch) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    // The first handler withdraws probes[2] during the dispatch, so only probes[0] and probes[1]
    // are called.
    probes[0]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        probes[2]->unlistenObject("ui.sender", "ping");
        return nullptr;
    };
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), fullNames({probes[0], probes[1]}));
}

TEST_F(NotifyServerTest, AListenerReleasedByAHandlerIsNotCalledLater) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    std::string lastName = narrowText(probes[2]->getFullName());
    probes[0]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        // Releasing probes[2] inside the first handler must keep the dispatch from calling the
        // released object.
        releaseObject(probes[2]);
        return nullptr;
    };
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), fullNames({probes[0], probes[1]}));
}

TEST_F(NotifyServerTest, AListenerRegisteredByAHandlerWaitsForTheNextDispatch) {
    std::vector<CProbe *> probes = listeners(ui, 1);
    CProbe *late = probe(ui, "late");
    // late subscribes while the dispatch runs; it is not called in that dispatch, but it is in the
    // next.
    probes[0]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        late->listenObject("ui.sender", "ping", "hit");
        return nullptr;
    };
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), Names{"ui.p0"});
    journal().clear();
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    Names names = journal().names();
    // The order in the second dispatch depends on the addresses of late and p0, so the names are
    // sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"ui.late", "ui.p0"}));
}

TEST_F(NotifyServerTest, ANestedDispatchReachesEveryoneAndTheOuterOneContinues) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    bool nested = false;
    probes[0]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        // The flag lets only the outer call start a nested dispatch, which would otherwise recurse
        // without end.
        if (nested)
            return nullptr;
        nested = true;
        return sender->notify("ping");
    };
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    Names all = fullNames(probes);
    // First the outer call to probes[0], then the nested dispatch reaches all three (probes[0]
    // returns at once), then the outer dispatch goes on to probes[1] and probes[2].
    EXPECT_EQ(journal().names(), (Names{all[0], all[0], all[1], all[2], all[1], all[2]}));
}

TEST_F(NotifyServerTest, AWithdrawalInsideANestedDispatchReachesTheOuterOne) {
    std::vector<CProbe *> probes = listeners(ui, 3);
    bool nested = false;
    probes[0]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        if (nested)
            return nullptr;
        nested = true;
        return sender->notify("ping");
    };
    probes[1]->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        // Inside the nested dispatch probes[1] withdraws probes[2], so neither dispatch calls it,
        // and the order becomes outer 0, nested 0 and 1, outer 1.
        probes[2]->unlistenObject("ui.sender", "ping");
        return nullptr;
    };
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    Names all = fullNames(probes);
    EXPECT_EQ(journal().names(), (Names{all[0], all[0], all[1], all[1]}));
}

TEST_F(NotifyServerTest, AWithdrawalForOneSenderKeepsThePendingCallOfAnother) {
    CObject *second = add(ui, "core:object", "second");
    std::vector<CProbe *> probes = {probe(ui, "a"), probe(ui, "b")};
    // Sorting makes first run before both when ui.second sends.
    std::sort(probes.begin(), probes.end(), std::less<CProbe *>());
    CProbe *first = probes[0];
    CProbe *both = probes[1];
    first->listenObject("ui.second", "ping", "hit");
    both->listenObject("ui.sender", "ping", "hit");
    both->listenObject("ui.second", "ping", "hit");
    // During a dispatch from ui.second, first withdraws both from ui.sender only, so both still
    // gets its call for ui.second.
    first->action = [&](CProbe *, const std::string &, CAttrMap *) -> CError * {
        both->unlistenObject("ui.sender", "ping");
        return nullptr;
    };
    EXPECT_EQ(takeEntries(second->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), fullNames({first, both}));

    // The withdrawal itself took effect.
    journal().clear();
    EXPECT_EQ(takeEntries(sender->notify("ping")), Names{});
    EXPECT_TRUE(journal().calls().empty());
}

TEST_F(NotifyServerTest, RegisteringAgainReplacesTheHandler) {
    CProbe *p = probe(ui, "p");
    const CEventEntry *hit = p->getClassRecord()->findEvent("hit");
    const CEventEntry *tick = p->getClassRecord()->findEvent("tick");
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(tick, nullptr);
    // Registering p twice for the same sender and event, first with hit and then with tick, leaves
    // one listener that uses tick.
    server()->addListener(p, *hit, "hit", "ui.sender", "ping");
    server()->addListener(p, *tick, "tick", "ui.sender", "ping");
    CAttrMap params;
    EXPECT_EQ(server()->notify("ui.sender", "ping", params, false), nullptr);
    ASSERT_EQ(journal().calls().size(), 1u);
    EXPECT_EQ(journal().calls()[0].event, "tick");

    // The posted copy names the later handler too.
    EXPECT_EQ(server()->notify("ui.sender", "ping", params, true), nullptr);
    ASSERT_EQ(bridge.queuedCount(), 1u);
    EXPECT_NE(bridge.queued()[0].find("listener-proc=tick;"), std::string::npos);

    // The repeated removal and the removals for an unknown sender or event have nothing to remove;
    // after them ping reaches no one.
    server()->removeListener(p, "ui.sender", "ping");
    server()->removeListener(p, "ui.sender", "ping");
    server()->removeListener(p, "ui.nobody", "ping");
    server()->removeListener(p, "ui.sender", "no-record");
    journal().clear();
    EXPECT_EQ(server()->notify("ui.sender", "ping", params, false), nullptr);
    EXPECT_TRUE(journal().calls().empty());
}

TEST_F(NotifyServerTest, SubscriptionsWaitForTheirSenderByFullName) {
    CProbe *p = probe(ui, "p");
    // The subscription names ui.later before that object exists, and adding the object later is
    // enough for its notify to reach p.
    p->listenObject("ui.later", "ping", "hit");
    CObject *later = add(ui, "core:object", "later");
    EXPECT_EQ(takeEntries(later->notify("ping")), Names{});
    EXPECT_EQ(journal().names(), Names{"ui.p"});
}

TEST_F(NotifyServerTest, ConcurrentSendersAndRegistrationsKeepEveryPost) {
    CQueueBridge awayBridge;
    CObject *away = foreignOwner(awayBridge);
    std::vector<CProbe *> fixed = listeners(away, 3);
    CProbe *coming = probe(away, "coming");

    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // go holds the senders until all have started, so their sends overlap the registration loop.
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                CAttrMap params;
                EXPECT_EQ(server()->notify("ui.sender", "ping", params, false), nullptr);
            }
        });
    go = true;
    // The main thread keeps adding and removing coming as a listener while the senders post.
    for (int i = 0; i < 300; ++i) {
        coming->listenObject("ui.sender", "ping", "hit");
        coming->unlistenObject("ui.sender", "ping");
    }
    for (std::thread &t : senders)
        t.join();

    std::vector<std::string> copies = awayBridge.queued();
    // Each fixed probe must get one copy per send, 4 * 200 = 800, however the registrations of
    // coming interleave; coming's own copies vary and are not counted.
    for (CProbe *p : fixed) {
        std::string key = "listener=" + narrowText(p->getFullName()) + ";";
        auto count = std::count_if(copies.begin(), copies.end(),
                                   [&](const std::string &c) { return c.find(key) != std::string::npos; });
        EXPECT_EQ(count, kThreads * kRounds);
    }
}

} // namespace
} // namespace tarn::test
