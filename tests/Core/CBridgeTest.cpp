#include "Core/CApplicationDataBridge.h"
#include "Core/CBridge.h"
#include "Core/CBridgeBase.h"
#include "Core/CBridgeRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace tarn;

namespace {

const void *subjectOf(int64_t key) { return reinterpret_cast<const void *>(static_cast<intptr_t>(key)); }

// Records what it hears. Leaves its source before its own part goes, as every subscriber class must.
class RecordingBridge : public CBridge {
public:
    ~RecordingBridge() override { disconnect(); }

    void onNotify(const CBridgeNotification *record) override {
        ++count;
        last = record;
        order = ++sequence;
    }

    void hold() { bridgeLock().enter(); }
    void release() { bridgeLock().leave(); }

    std::atomic<int> count{0};
    const CBridgeNotification *last = nullptr;
    int order = 0;
    static inline std::atomic<int> sequence{0};
};

struct Owner {
    int heard = 0;
};

class OwnerBridge : public CApplicationDataBridge<Owner> {
public:
    ~OwnerBridge() override { disconnect(); }
    void onNotify(const CBridgeNotification *) override { ++getOwner()->heard; }
};

// Waits, without a time limit of its own, until the registry sees the source in that state.
void awaitState(const CBridgeBase *source, CBridgeRegistry::SourceState state) {
    while (CBridgeRegistry::stateOf(source) != state)
        std::this_thread::yield();
}

} // namespace

TEST(CBridgeRegistry, StripeIsTheAddressHash) {
    struct Case {
        uint64_t address;
        int stripe;
    };
    const Case cases[] = {
        {0x0, 0},
        {0x10, 1},
        {0x3F0, 63},
        {0x400, 0},
        {0x1000, 1},         // bit 12 reaches bit 0 through a >> 12
        {0x1010, 0},         // ... and cancels the bit from a >> 4
        {0x100000, 1},       // a >> 20
        {0x10000000, 1},     // a >> 28
        {0x10101010, 0},     // 1 ^ 1 ^ 1 ^ 1 from the four shifts
        {0x7FFFFFF0ull, 56}, // 63 ^ 63 ^ 63 ^ 7: a >> 28 sees only 0x7
        {0xFFFFFFFFFFFFFFF0ull, 0},
        {0x8000000000000000ull, 0}, // the shifts are arithmetic: the sign fills from the top
        {0x00007F1234567890ull,
         ((0x7F1234567890ll >> 4) ^ (0x7F1234567890ll >> 12) ^ (0x7F1234567890ll >> 20) ^ (0x7F1234567890ll >> 28)) &
             63},
    };
    for (const Case &c : cases) {
        const void *address = reinterpret_cast<const void *>(static_cast<uintptr_t>(c.address));
        EXPECT_EQ(CBridgeRegistry::stripeOf(address), c.stripe) << std::hex << c.address;
    }
}

TEST(CBridgeRegistry, SourcesAreAliveFromConstructionToDestruction) {
    // Many sources cover many stripes, and several share one.
    std::vector<std::unique_ptr<CBridgeBase>> sources;
    std::vector<int> perStripe(CBridgeRegistry::kStripeCount, 0);
    for (int i = 0; i < 200; ++i) {
        sources.push_back(std::make_unique<CBridgeBase>());
        int stripe = CBridgeRegistry::stripeOf(sources.back().get());
        ASSERT_GE(stripe, 0);
        ASSERT_LT(stripe, CBridgeRegistry::kStripeCount);
        ++perStripe[stripe];
    }
    EXPECT_GT(*std::max_element(perStripe.begin(), perStripe.end()), 1);
    for (auto &source : sources)
        EXPECT_EQ(CBridgeRegistry::stateOf(source.get()), CBridgeRegistry::SourceState::alive);
    const CBridgeBase *gone = sources.front().get();
    sources.front().reset();
    EXPECT_EQ(CBridgeRegistry::stateOf(gone), CBridgeRegistry::SourceState::absent);
    EXPECT_EQ(CBridgeRegistry::stateOf(nullptr), CBridgeRegistry::SourceState::absent);
}

TEST(CBridge, NotifyReachesExactlyTheSubscribersOfTheKey) {
    CBridgeBase source;
    RecordingBridge a, b, other, zero;
    a.connect(&source, subjectOf(7));
    b.connect(&source, subjectOf(7));
    other.connect(&source, subjectOf(8));
    zero.connect(&source, nullptr);
    EXPECT_EQ(source.subscriberCount(7), 2);
    EXPECT_EQ(source.keyCount(), 3);

    CBridgeNotification record{&source, 7};
    source.notify(&record);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(zero.count, 0);
    EXPECT_EQ(a.last, &record); // the record is handed on unchanged
    // Delivery goes in ascending subscriber address.
    RecordingBridge *lower = &a < &b ? &a : &b, *higher = lower == &a ? &b : &a;
    EXPECT_LT(lower->order, higher->order);

    // A null record goes to key 0; a key without subscribers reaches nobody.
    source.notify(nullptr);
    EXPECT_EQ(zero.count, 1);
    EXPECT_EQ(zero.last, nullptr);
    CBridgeNotification nobody{nullptr, 99};
    source.notify(&nobody);
    EXPECT_EQ(a.count + b.count + other.count + zero.count, 3);
}

TEST(CBridge, ConnectingAgainLeavesTheFormerSubscription) {
    CBridgeBase first, second;
    RecordingBridge bridge;
    bridge.connect(&first, subjectOf(1));
    bridge.connect(&first, subjectOf(1)); // the same subject: still once
    EXPECT_EQ(first.subscriberCount(1), 1);
    bridge.connect(&first, subjectOf(2));
    EXPECT_EQ(first.subscriberCount(1), 0);
    EXPECT_EQ(first.keyCount(), 1);
    bridge.connect(&second, subjectOf(2));
    EXPECT_EQ(first.keyCount(), 0);
    EXPECT_EQ(second.subscriberCount(2), 1);
    EXPECT_EQ(bridge.getSource(), &second);
    EXPECT_EQ(bridge.getKey(), 2);

    // A null source only leaves; the last subscriber's key goes with it.
    bridge.connect(nullptr, subjectOf(2));
    EXPECT_EQ(second.keyCount(), 0);
    EXPECT_EQ(bridge.getSource(), nullptr);
    CBridgeNotification record{nullptr, 2};
    second.notify(&record);
    EXPECT_EQ(bridge.count, 0);
}

TEST(CBridge, SourceDestroyedFirstLetsGoOfItsBridges) {
    auto source = std::make_unique<CBridgeBase>();
    auto a = std::make_unique<RecordingBridge>();
    auto b = std::make_unique<RecordingBridge>();
    a->connect(source.get(), subjectOf(1));
    b->connect(source.get(), subjectOf(2));
    source.reset();
    EXPECT_EQ(a->getSource(), nullptr);
    EXPECT_EQ(b->getSource(), nullptr);
    // Connecting again and destroying touch nothing that is gone (checked by the sanitizer).
    a->connect(nullptr, nullptr);
    a.reset();
    b.reset();
}

TEST(CBridge, BridgesDestroyedFirstLeaveTheSourceEmpty) {
    CBridgeBase source;
    {
        RecordingBridge a, b;
        a.connect(&source, subjectOf(1));
        b.connect(&source, subjectOf(1));
        EXPECT_EQ(source.subscriberCount(1), 2);
    }
    EXPECT_EQ(source.keyCount(), 0);
}

TEST(CBridge, OwnedBridgeActsOnItsOwner) {
    Owner owner;
    CBridgeBase source;
    OwnerBridge bridge;
    bridge.setOwner(&owner);
    bridge.connect(&source, subjectOf(3));
    CBridgeNotification record{nullptr, 3};
    source.notify(&record);
    source.notify(&record);
    EXPECT_EQ(owner.heard, 2);
}

TEST(CBridge, ConnectToADyingSourceRecordsItWithoutJoining) {
    auto *source = new CBridgeBase;
    RecordingBridge subscribed, late;
    subscribed.connect(source, subjectOf(1));

    // The source's destructor stops at the subscriber whose lock this thread holds: it is dying then.
    subscribed.hold();
    std::thread destroyer([source] { delete source; });
    awaitState(source, CBridgeRegistry::SourceState::dying);

    // Joining it neither waits for its lock nor enters its sets.
    late.connect(source, subjectOf(1));
    EXPECT_EQ(late.getSource(), source);
    subscribed.release();
    destroyer.join();

    EXPECT_EQ(subscribed.getSource(), nullptr);
    EXPECT_EQ(late.getSource(), source); // never joined, so never let go of; it finds the source absent
    EXPECT_EQ(CBridgeRegistry::stateOf(source), CBridgeRegistry::SourceState::absent);
    late.disconnect();
    EXPECT_EQ(late.getSource(), nullptr);
}

TEST(CBridge, BridgeLeavingADyingSourceWaitsUntilItIsLetGo) {
    auto *source = new CBridgeBase;
    RecordingBridge blocker;
    auto *leaving = new RecordingBridge;
    blocker.connect(source, subjectOf(1));
    leaving->connect(source, subjectOf(2));

    blocker.hold();
    std::thread destroyer([source] { delete source; });
    awaitState(source, CBridgeRegistry::SourceState::dying);
    std::atomic<bool> gone{false};
    std::thread deleter([&] {
        delete leaving; // would free a bridge the dying source is about to lock, were it not to wait
        gone = true;
    });
    // While the destructor is stopped the leaving bridge cannot be let go of, unless it comes before the
    // blocker in the source's order; either way its deletion completes once the destructor goes on.
    blocker.release();
    destroyer.join();
    deleter.join();
    EXPECT_TRUE(gone);
    EXPECT_EQ(blocker.getSource(), nullptr);
}

TEST(CBridge, ConcurrentJoiningNotifyingAndDestroying) {
    constexpr int kRounds = 20;
    constexpr int kSubscriberThreads = 4;
    for (int round = 0; round < kRounds; ++round) {
        auto *source = new CBridgeBase;
        std::atomic<bool> stopNotifying{false};
        std::atomic<int> delivered{0};

        // Notifications run until shortly before the source goes (a source is never destroyed while
        // another thread notifies through it).
        std::thread notifier([&] {
            int64_t key = 0;
            do {
                CBridgeNotification record{nullptr, key};
                source->notify(&record);
                key = (key + 1) % 4;
                delivered++;
            } while (!stopNotifying);
        });

        std::vector<std::thread> subscribers;
        std::atomic<int> firstHalfDone{0};
        std::atomic<bool> sourceGoing{false};
        for (int t = 0; t < kSubscriberThreads; ++t) {
            subscribers.emplace_back([&, t] {
                std::minstd_rand random(static_cast<unsigned>(round * 31 + t));
                std::vector<std::unique_ptr<RecordingBridge>> live;
                for (int i = 0; i < 400; ++i) {
                    if (i == 200) {
                        // The second half runs while the source is being destroyed.
                        firstHalfDone++;
                        while (!sourceGoing)
                            std::this_thread::yield();
                    }
                    switch (random() % 4) {
                    case 0:
                    case 1:
                        live.push_back(std::make_unique<RecordingBridge>());
                        live.back()->connect(source, subjectOf(static_cast<int64_t>(random() % 4)));
                        break;
                    case 2:
                        if (!live.empty())
                            live[random() % live.size()]->connect(source,
                                                                  subjectOf(static_cast<int64_t>(random() % 4)));
                        break;
                    default:
                        if (!live.empty())
                            live.erase(live.begin() + static_cast<std::ptrdiff_t>(random() % live.size()));
                        break;
                    }
                }
            });
        }
        while (firstHalfDone < kSubscriberThreads)
            std::this_thread::yield();
        stopNotifying = true;
        notifier.join();
        std::thread destroyer([source] { delete source; });
        sourceGoing = true;
        for (auto &thread : subscribers)
            thread.join();
        destroyer.join();
        EXPECT_EQ(CBridgeRegistry::stateOf(source), CBridgeRegistry::SourceState::absent);
        EXPECT_GT(delivered, 0);
    }
}
