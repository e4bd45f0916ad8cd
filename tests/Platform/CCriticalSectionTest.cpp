/*
 * Exercises a reentrant critical section, its scoped lock, and a last-in first-out list of nodes,
 * partly under several threads at once.
 */
#include "Platform/CCriticalSection.h"
#include "Platform/CInterlockedList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace tarn;

TEST(CCriticalSection, IsReentrantAndExcludesOtherThreads) {
    CCriticalSection section;
    section.enter();
    EXPECT_TRUE(section.tryEnter()); // the owner may enter again
    bool otherGotIt = true;
    // The probe has to run on another thread, since the owner's own tryEnter succeeds.
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    section.leave();
    std::thread([&] { otherGotIt = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    section.leave();
    std::thread([&] {
        otherGotIt = section.tryEnter();
        // Leaving only when it entered keeps the section free once the probe ends.
        if (otherGotIt)
            section.leave();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CCriticalSection, GuardSerialisesUpdates) {
    CCriticalSection section;
    long counter = 0;
    auto worker = [&] {
        for (int i = 0; i < 50000; ++i) {
            CCriticalSectionLock lock(section);
            // The second guard re-enters a section this thread already holds; counter = counter +
            // 1 is a plain read-modify-write, so 3 × 50000 = 150000 comes out only if the guards
            // keep threads apart.
            CCriticalSectionLock again(section);
            counter = counter + 1;
        }
    };
    std::thread a(worker), b(worker), c(worker);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 150000);
}

namespace {
// A popped node's owner and serial are stamped by the thread that took it; a mismatch when read
// back means another thread held it at the same time.
struct alignas(16) Node {
    void *link;
    int owner;
    int serial;
};
} // namespace

TEST(CInterlockedList, IsLastInFirstOut) {
    CInterlockedList list;
    EXPECT_EQ(list.pop(), nullptr);
    Node nodes[3];
    for (Node &n : nodes)
        list.push(&n);
    EXPECT_EQ(list.pop(), &nodes[2]);
    EXPECT_EQ(list.pop(), &nodes[1]);
    list.push(&nodes[2]);
    EXPECT_EQ(list.pop(), &nodes[2]);
    EXPECT_EQ(list.pop(), &nodes[0]);
    EXPECT_EQ(list.pop(), nullptr);
    list.push(&nodes[1]);
    // init empties the list, so node 1, pushed just before, is not returned.
    list.init();
    EXPECT_EQ(list.pop(), nullptr);
}

TEST(CInterlockedList, ConcurrentPushAndPopLoseAndDuplicateNothing) {
    constexpr int kNodes = 256;
    constexpr int kThreads = 4;
    std::vector<Node> nodes(kNodes);
    CInterlockedList list;
    for (Node &n : nodes)
        list.push(&n);
    std::atomic<bool> clash{false};
    auto worker = [&](int t) {
        for (int i = 0; i < 40000; ++i) {
            Node *n = static_cast<Node *>(list.pop());
            if (!n)
                continue;
            n->owner = t;
            n->serial = i;
            if (n->owner != t || n->serial != i)
                clash = true;
            list.push(n);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    for (std::thread &th : threads)
        th.join();
    EXPECT_FALSE(clash.load());
    // After the threads end, draining must yield each of the 256 nodes exactly once.
    std::set<void *> seen;
    while (void *p = list.pop())
        ASSERT_TRUE(seen.insert(p).second);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kNodes));
}
