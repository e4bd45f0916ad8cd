/*
 * Checks the process-wide CAudioVizSlotManager. Instances join to get the one manager and a
 * distinct key, then claim numbered slots, queue visualisation records per name in time order,
 * expire stale ones, request and withdraw listens, and name slots. Each slot's queues map names to
 * doubly linked item lists. Its pending listen map is shared with other threads under the slot's
 * listen lock and taken over whole by the holder. Slot names carry the owning key, and
 * namesVersion rises once per call that changes any name.
 */
#include "Audio/CAudioVizSlotManager.h"

#include "Audio/CAudioVizData.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

// A record that counts its destructions, so the tests see which queued records went.
std::atomic<int> destroyedRecords{0};

// A meter whose destructor counts itself in destroyedRecords, with its time set to its queue time
// so queued items can be told apart.
class CCountedRecord : public CAudioVizDataMeter {
public:
    explicit CCountedRecord(double t) { time = t; }
    ~CCountedRecord() override { ++destroyedRecords; }
};

class VizSlotManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from a process without a manager.
        CAudioVizSlotManager::shutdown();
        // The count is reset after shutdown because shutdown itself destroys any counted records
        // still queued.
        destroyedRecords = 0;
        // join fills key; after a shutdown the first key handed out is 1.
        manager = CAudioVizSlotManager::join(key);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { CAudioVizSlotManager::shutdown(); }

    // Queues records at the given times on a slot held by this test's key.
    CAudioVizSlot *heldSlotWith(int32_t number, const char *name, std::initializer_list<double> times) {
        // claimSlot returns null for a slot held by another key or out of range, so the check
        // catches an unusable slot before anything is queued.
        CAudioVizSlot *slot = manager->claimSlot(number, key);
        EXPECT_NE(slot, nullptr);
        for (double t : times)
            EXPECT_TRUE(slot->queueRecord(name, t, new CCountedRecord(t), 1));
        return slot;
    }

    static std::vector<double> queuedTimes(CAudioVizSlot *slot, const char *name) {
        std::vector<double> times;
        // A slot that never queued anything has no map at all.
        if (slot->queues == nullptr)
            return times;
        auto *node = slot->queues->find(name);
        if (node == nullptr)
            return times;
        for (CAudioVizQueueItem *item = node->value.head; item != nullptr; item = item->next)
            times.push_back(item->time);
        // The backward links agree with the forward ones.
        std::vector<double> backwards;
        // Walking from the tail by previous links and inserting at the front must rebuild the
        // forward order, so any broken link shows up as a mismatch.
        for (CAudioVizQueueItem *item = node->value.tail; item != nullptr; item = item->previous)
            backwards.insert(backwards.begin(), item->time);
        EXPECT_EQ(backwards, times);
        return times;
    }

    static std::string pending(CAudioVizSlot *slot) {
        std::string out;
        // Renders the net request per name as "name=count;" in the map's iteration order.
        if (slot->pendingListens != nullptr)
            for (const auto &entry : *slot->pendingListens)
                out += text(entry.key) + "=" + std::to_string(entry.value) + ";";
        return out;
    }

    CAudioVizSlotManager *manager = nullptr;
    int32_t key = 0;
};

TEST_F(VizSlotManager, JoiningCreatesOneManagerAndHandsOutKeysThatAreNeverReused) {
    // Keys start at 1 here because SetUp joined right after a shutdown, and each further join
    // takes the next number.
    EXPECT_EQ(key, 1);
    EXPECT_EQ(CAudioVizSlotManager::get(), manager);
    EXPECT_EQ(manager->namesVersion, 0);
    // A new manager has every slot unnamed, unowned (-1), free and without queues.
    for (int32_t j = 0; j < CAudioVizSlotManager::kSlotCount; ++j) {
        EXPECT_TRUE(manager->slotNames[j].isEmpty());
        EXPECT_EQ(manager->nameOwners[j], -1);
        EXPECT_EQ(manager->slots[j].isFree, 1);
        EXPECT_EQ(manager->slots[j].owner, -1);
        EXPECT_EQ(manager->slots[j].queues, nullptr);
    }
    int32_t second = 0;
    EXPECT_EQ(CAudioVizSlotManager::join(second), manager);
    EXPECT_EQ(second, 2);
    int32_t third = 0;
    CAudioVizSlotManager::join(third);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(manager->instanceCount, 3);

    // At unload the manager goes with every queued record.
    heldSlotWith(5, "x", {1.0, 2.0});
    // shutdown deletes the manager together with the two records queued on slot 5.
    CAudioVizSlotManager::shutdown();
    EXPECT_EQ(CAudioVizSlotManager::get(), nullptr);
    EXPECT_EQ(destroyedRecords, 2);
}

TEST_F(VizSlotManager, ExpiryDropsOnlyTheStaleHeadOfEachQueue) {
    const double now = 10.0;
    // With now at 10, items 1.0 and 2.0 old are dropped and items 0.75 and 0.5 old stay, so the
    // cut-off lies between 0.75 and 1.0 before now.
    CAudioVizSlot *slot = heldSlotWith(0, "a", {now - 1.0, now - 0.75, now - 0.5});
    slot->queueRecord("b", now - 2.0, new CCountedRecord(now - 2.0), 1);
    slot->queueRecord("c", now, new CCountedRecord(now), 1);
    slot->expire(now);
    EXPECT_EQ(queuedTimes(slot, "a"), (std::vector<double>{now - 0.75, now - 0.5}));
    EXPECT_TRUE(queuedTimes(slot, "b").empty());
    EXPECT_NE(slot->queues->find("b"), nullptr) << "an emptied queue stays in the map";
    EXPECT_EQ(slot->queues->find("b")->value.tail, nullptr);
    EXPECT_EQ(queuedTimes(slot, "c"), std::vector<double>{now});
    // The two destroyed records are the one at 9.0 on "a" and the one at 8.0 on "b".
    EXPECT_EQ(destroyedRecords, 2);

    // The walk stops at the first item that stays, even with a stale one behind it; a time that is not a
    // number counts as stale.
    CAudioVizQueue &queue = slot->queues->find("c")->value;
    // Items are linked by hand to put a NaN time in front and a stale 0.0 behind the kept item.
    // Both links of each neighbour are set so queuedTimes finds a consistent list.
    auto *nan = new CAudioVizQueueItem();
    nan->time = std::nan("");
    nan->record = new CCountedRecord(0);
    nan->next = queue.head;
    queue.head->previous = nan;
    queue.head = nan;
    auto *stale = new CAudioVizQueueItem();
    stale->time = 0.0;
    stale->record = new CCountedRecord(0);
    stale->previous = queue.tail;
    queue.tail->next = stale;
    queue.tail = stale;
    // Only the NaN head goes (count 3): the walk stops at the item at now and leaves the 0.0
    // behind it.
    slot->expire(now);
    EXPECT_EQ(queuedTimes(slot, "c"), (std::vector<double>{now, 0.0}));
    EXPECT_EQ(destroyedRecords, 3);

    CAudioVizSlot &unused = manager->slots[1];
    // Expiring a slot that has no queues leaves it without a map.
    unused.expire(now);
    EXPECT_EQ(unused.queues, nullptr);
}

TEST_F(VizSlotManager, ClaimReleaseAndQueueingFollowTheHolder) {
    CAudioVizSlot *slot = manager->claimSlot(7, key);
    ASSERT_EQ(slot, &manager->slots[7]);
    EXPECT_EQ(slot->isFree, 0);
    EXPECT_EQ(slot->owner, key);
    EXPECT_EQ(manager->claimSlot(7, 2), nullptr) << "a held slot stays with its holder";
    EXPECT_EQ(slot->owner, key);

    // Records arrive out of order and are kept in time order; equal times keep their arrival order.
    for (double t : {3.0, 1.0, 2.0, 2.0, 0.5})
        EXPECT_TRUE(slot->queueRecord("v", t, new CCountedRecord(t), 0));
    // Insertion keeps ascending time, and an equal time goes after the one already queued.
    EXPECT_EQ(queuedTimes(slot, "v"), (std::vector<double>{0.5, 1.0, 2.0, 2.0, 3.0}));
    // The head was queued asking for 0 deliveries yet holds 1, so a request of 0 is stored as 1.
    EXPECT_EQ(slot->queues->find("v")->value.head->requiredDeliveries, 1);
    slot->queueRecord("w", 1.0, new CCountedRecord(1.0), 2);
    manager->addListen(7, "v");
    // Listens are set directly on the slot to show that release keeps them.
    slot->listens = new CAudioVizCountMap();
    slot->listens->findOrInsert("v")->value = 3;

    // release frees the slot and drops every queue. That destroys the five "v" records and the one
    // "w" record (6), but both listen maps stay.
    slot->release();
    EXPECT_EQ(slot->isFree, 1);
    EXPECT_EQ(slot->owner, -1);
    EXPECT_EQ(slot->queues, nullptr);
    EXPECT_EQ(destroyedRecords, 6);
    EXPECT_EQ(pending(slot), "v=1;") << "listen requests carry over to the next holder";
    ASSERT_NE(slot->listens, nullptr);
    EXPECT_EQ(slot->listens->find("v")->value, 3);

    // A free slot takes no records; the record is not leaked.
    EXPECT_FALSE(slot->queueRecord("v", 1.0, new CCountedRecord(1.0), 1));
    EXPECT_EQ(destroyedRecords, 7);
    slot->release();
    // Releasing an already free slot changes nothing, and another key can then claim it.
    EXPECT_EQ(manager->claimSlot(7, 2), slot);
    EXPECT_EQ(slot->owner, 2);
}

TEST_F(VizSlotManager, ListenRequestsNetOutPerName) {
    struct Case {
        const char *what;
        std::vector<int> deltas;
        const char *left;
    };
    // Each listen adds 1 and each unlisten subtracts 1 for the name. A net of zero leaves no
    // entry, while a negative net is kept. Each case uses its own slot so the counts do not mix.
    const Case cases[] = {
        {"listen then unlisten", {1, -1}, ""},
        {"two unlistens, one listen", {-1, -1, 1}, "n=-1;"},
        {"three listens", {1, 1, 1}, "n=3;"},
        {"unlisten then listen", {-1, 1}, ""},
    };
    int32_t number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CAudioVizSlot &slot = manager->slots[number];
        for (int d : c.deltas) {
            if (d > 0)
                manager->addListen(number, "n");
            else
                manager->addUnlisten(number, "n");
        }
        EXPECT_EQ(pending(&slot), c.left);
        ++number;
    }
}

TEST_F(VizSlotManager, SlotNumbersOutsideTheRangeNameNoSlot) {
    CAudioVizSlotManager::NameMap names;
    // Keys 48 and -3 lie outside the slot range, and a map holding any such key is refused as a
    // whole.
    names.findOrInsert(48)->value.assign("too far");
    names.findOrInsert(-3)->value.assign("before");
    // 48 is already past the last slot, and INT_MIN and INT_MAX name no slot either.
    for (int32_t number : {-1, 48, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(manager->getSlot(number), nullptr);
        EXPECT_EQ(manager->claimSlot(number, key), nullptr);
        // Listen requests for such numbers are dropped, which leaves every slot's pending map
        // null, as checked below.
        manager->addListen(number, "n");
        manager->addUnlisten(number, "n");
        manager->addUnlisten(number, "n");
        EXPECT_FALSE(manager->setSlotName(number, "x", key));
    }
    EXPECT_FALSE(manager->setOwnerSlotNames(names, key));
    EXPECT_EQ(manager->namesVersion, 0);
    for (const CAudioVizSlot &slot : manager->slots) {
        EXPECT_EQ(slot.pendingListens, nullptr);
        EXPECT_EQ(slot.isFree, 1);
    }
}

TEST_F(VizSlotManager, NamesChangeOnlyWhenTheirTextDoes) {
    // setSlotName returns true only when the text changes, and only then increments namesVersion.
    EXPECT_TRUE(manager->setSlotName(4, "5: Bus (Main)", 1));
    EXPECT_EQ(manager->namesVersion, 1);
    EXPECT_FALSE(manager->setSlotName(4, "5: Bus (Main)", 2)) << "same text";
    EXPECT_EQ(manager->namesVersion, 1);
    EXPECT_EQ(manager->nameOwners[4], 2) << "the owner is recorded all the same";

    // The same characters in 16-bit storage are the same name.
    CString wide("5: Bus (Main)");
    wide.widen();
    EXPECT_FALSE(manager->setSlotName(4, wide, 2));

    // Owner 2 names slots 4 and 9 by map: 4 is unchanged and already its own, 9 is new.
    CAudioVizSlotManager::NameMap names;
    names.findOrInsert(4)->value.assign("5: Bus (Main)");
    names.findOrInsert(9)->value.assign("10: Bus (Side)");
    // True because slot 9 gains a name; a call that changes anything raises the version by exactly
    // one.
    EXPECT_TRUE(manager->setOwnerSlotNames(names, 2));
    EXPECT_EQ(manager->namesVersion, 2) << "one step per call";
    EXPECT_FALSE(manager->setOwnerSlotNames(names, 2));
    EXPECT_EQ(manager->namesVersion, 2);

    // Owner 3 takes slot 9 over with the same text: a change all the same.
    CAudioVizSlotManager::NameMap takeOver;
    takeOver.findOrInsert(9)->value.assign("10: Bus (Side)");
    // A change of owner counts as a change even with identical text.
    EXPECT_TRUE(manager->setOwnerSlotNames(takeOver, 3));
    EXPECT_EQ(manager->nameOwners[9], 3);
    EXPECT_EQ(manager->namesVersion, 3);

    // An empty map unnames every slot of that owner.
    EXPECT_TRUE(manager->setOwnerSlotNames(CAudioVizSlotManager::NameMap(), 2));
    EXPECT_TRUE(manager->slotNames[4].isEmpty());
    EXPECT_EQ(manager->nameOwners[4], -1);
    EXPECT_EQ(text(manager->slotNames[9]), "10: Bus (Side)");
    EXPECT_EQ(manager->namesVersion, 4);
    // A second empty map finds nothing of owner 2 left to unname.
    EXPECT_FALSE(manager->setOwnerSlotNames(CAudioVizSlotManager::NameMap(), 2));
}

TEST_F(VizSlotManager, TheSlotNameListHoldsTheNamedSlotsInOrder) {
    CMemoryWriteBuffer none;
    EXPECT_EQ(message(manager->writeSlotNames(none)), "");
    // With no names, the list is just a zero count.
    EXPECT_EQ(contents(none), (Bytes{0, 0, 0, 0}));

    manager->setSlotName(17, "b", 1);
    manager->setSlotName(3, "a", 1);
    CMemoryWriteBuffer two;
    EXPECT_EQ(message(manager->writeSlotNames(two)), "");
    // Layout: count 2, then for each slot its number, the text length and the 8-bit characters.
    // Slot 3 comes before 17 although it was named later, so the list follows slot order.
    EXPECT_EQ(contents(two), (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 'a', 17, 0, 0, 0, 1, 0, 0, 0, 'b'}));
}

TEST_F(VizSlotManager, ListenRequestsFromManyThreadsAddUp) {
    // Editors of several instances request while the holder takes the pending map over, as its update does.
    std::atomic<bool> done{false};
    int32_t applied = 0;
    std::thread holder([&] {
        CAudioVizSlot &slot = manager->slots[2];
        // Takes the pending map out under the lock and sums it outside, the same hand-over a
        // holder does. Requests made meanwhile start a new map.
        auto drain = [&] {
            CAudioVizCountMap *taken;
            {
                CCriticalSectionLock guard(slot.listenLock);
                taken = slot.pendingListens;
                slot.pendingListens = nullptr;
            }
            if (taken != nullptr) {
                if (auto *node = taken->find("n"))
                    applied += node->value;
                delete taken;
            }
        };
        while (!done)
            drain();
        // One more drain after the editors finish catches requests made after the loop's last
        // pass.
        drain();
    });
    std::vector<std::thread> editors;
    for (int t = 0; t < 4; ++t) {
        editors.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                manager->addListen(2, "n");
                // Thread t unlistens on every other i, 1000 of its 2000 listens, so each thread
                // nets 1000 and the four net 4000. The total holds only if no request is lost
                // between a drain's swap and an editor's update.
                if (i % 2 == t % 2)
                    manager->addUnlisten(2, "n");
            }
        });
    }
    for (std::thread &editor : editors)
        editor.join();
    done = true;
    holder.join();
    EXPECT_EQ(applied, 4 * 1000);
}

} // namespace
} // namespace tarn::test
