/*
 * Tests the CORVELContext buffer pool and task queue. Handles pack a slot number with a byte
 * offset, and each slot keeps a block and a reference count shared by all handles into it. Blocks
 * grow to fit larger requests but never shrink, and a freed slot keeps its block and contents.
 * With no participants, queued kernels have run by the time queueKernel returns. Tasks that name a
 * bad buffer are skipped and their output zeroed, allocation failures give kORVELNoBuffer, and
 * keyed workspaces live until the context is destroyed.
 */
#include "Audio/CORVELContext.h"

#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Support/ContextPtr.h"
#include "Support/DebugLogCapture.h"
#include "Support/KernelTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace tarn {
namespace {

using test::ContextPtr;

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void.
ContextPtr makeContext() {
    ContextPtr context(new CORVELContext());
    EXPECT_NE(context, nullptr);
    return context;
}

// Writes the values one after another from the handle's first sample, so the caller must have
// acquired enough bytes for them.
void fill(CORVELContext &context, int32_t handle, std::initializer_list<double> values) {
    double *p = context.bufferSamples(handle);
    for (double v : values)
        *p++ = v;
}

// Slot 1 is released and taken back first, even by a smaller request. Slots 0 to 2 are then busy,
// so the next request gets 3, leaving four in use.
TEST(CORVELContextTest, AcquisitionsRunThroughTheSlotsInOrderAndReuseTheLastReleased) {
    ContextPtr context = makeContext();
    EXPECT_EQ(context->acquireBuffer(64), 0);
    EXPECT_EQ(context->acquireBuffer(64), 1);
    EXPECT_EQ(context->acquireBuffer(64), 2);
    context->releaseBuffer(1);
    EXPECT_EQ(context->acquireBuffer(8), 1);
    EXPECT_EQ(context->acquireBuffer(8), 3);
    EXPECT_EQ(context->statistics().buffersInUse, 4);
}

TEST(CORVELContextTest, SmallerRequestKeepsTheLargerBlockAndItsContents) {
    ContextPtr context = makeContext();
    // 800 bytes hold 100 doubles. The later 16-byte request reuses the same slot and block, which
    // keeps its 800 bytes and its written samples.
    int32_t h = context->acquireBuffer(800);
    void *block = context->bufferData(h);
    fill(*context, h, {1.5, 2.5, 3.5});
    context->releaseBuffer(h);
    int32_t again = context->acquireBuffer(16);
    EXPECT_EQ(again, h);
    EXPECT_EQ(context->bufferData(again), block);
    EXPECT_EQ(context->bufferBytes(again), 800);
    EXPECT_EQ(context->bufferSamples(again)[2], 3.5);
    EXPECT_EQ(context->statistics().blockAllocations, 1);
    // A larger request grows the block.
    context->releaseBuffer(again);
    // 1600 bytes do not fit the 800-byte block, so the block is reallocated and the allocation
    // count rises to 2.
    EXPECT_EQ(context->acquireBuffer(1600), h);
    EXPECT_EQ(context->bufferBytes(h), 1600);
    EXPECT_EQ(context->statistics().blockAllocations, 2);
}

// An offset of 128 bytes into a 256-byte block leaves 128 usable bytes. A reference taken through
// the offset handle counts against the same slot, and the slot is free again only when the count
// reaches 0.
TEST(CORVELContextTest, HandlesWithOffsetsShareTheSlotsReferenceCount) {
    ContextPtr context = makeContext();
    int32_t h = context->acquireBuffer(256);
    int32_t second = orvelOffsetHandle(h, 128);
    EXPECT_EQ(orvelSlotOf(second), orvelSlotOf(h));
    EXPECT_EQ(orvelOffsetOf(second), 128);
    EXPECT_EQ(static_cast<char *>(context->bufferData(second)) - static_cast<char *>(context->bufferData(h)), 128);
    EXPECT_EQ(context->bufferBytes(second), 128);
    context->addBufferReference(second);
    EXPECT_EQ(context->referenceCount(h), 2);
    context->releaseBuffer(h);
    EXPECT_EQ(context->referenceCount(second), 1);
    context->releaseBuffer(second);
    EXPECT_EQ(context->referenceCount(h), 0);
    EXPECT_EQ(context->acquireBuffer(8), h);
}

TEST(CORVELContextTest, HandleArithmeticStaysInsideTheOffsetRange) {
    struct Case {
        int32_t handle;
        int64_t bytes;
        int32_t expected;
    };
    // Offsets accumulate: a handle at offset 8 plus kORVELMaxOffset overflows and gives
    // kORVELNoBuffer. Taking 100 away from offset 100 yields plain 7, so a zero-offset handle
    // equals its slot number. kORVELNoBuffer stays kORVELNoBuffer.
    const Case cases[] = {
        {5, 8, orvelMakeHandle(5, 8)},
        {orvelMakeHandle(7, 100), -100, 7},
        {3, kORVELMaxOffset, orvelMakeHandle(3, kORVELMaxOffset)},
        {3, int64_t(kORVELMaxOffset) + 1, kORVELNoBuffer},
        {orvelMakeHandle(3, 8), kORVELMaxOffset, kORVELNoBuffer},
        {3, kORVELMinOffset, orvelMakeHandle(3, kORVELMinOffset)},
        {3, int64_t(kORVELMinOffset) - 1, kORVELNoBuffer},
        {kORVELNoBuffer, 8, kORVELNoBuffer},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(orvelOffsetHandle(c.handle, c.bytes), c.expected) << c.handle << " + " << c.bytes;
    }
    EXPECT_EQ(orvelOffsetOf(orvelMakeHandle(9, -8)), -8);
    EXPECT_EQ(orvelSlotOf(orvelMakeHandle(9, -8)), 9);
}

// The routine is a plain function, so it reads the context under test and records what it sees
// through these globals.
CORVELContext *g_inspected = nullptr;
std::vector<int32_t> g_seenCounts;

void inspectRoutine(const CORVELTask &task) {
    g_seenCounts.push_back(g_inspected->referenceCount(task.slots[0]));
    task.samples(0)[0] = 42.0;
}

// A kernel that records its first slot's reference count during the run and writes 42 into that
// buffer's first sample.
const CORVELKernel kInspect = {inspectRoutine, 1, 0x1, "ORVEL_inspect", nullptr};

TEST(CORVELContextTest, QueuedTaskHoldsItsOwnReferenceWhileItRuns) {
    ContextPtr context = makeContext();
    g_inspected = context.get();
    g_seenCounts.clear();
    int32_t h = context->acquireBuffer(64);
    context->queueKernel(kInspect, 1, 0.0, h);
    // The count is 2 during the run, the caller's reference plus the task's own. It drops back to
    // 1 once the task is done.
    EXPECT_EQ(g_seenCounts, std::vector<int32_t>{2});
    EXPECT_EQ(context->referenceCount(h), 1);
    EXPECT_EQ(context->bufferSamples(h)[0], 42.0);
    context->releaseBuffer(h);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
    g_inspected = nullptr;
}

TEST(CORVELContextTest, FlushWithoutParticipantsReturnsAtOnceAndRepeatedly) {
    ContextPtr context = makeContext();
    EXPECT_EQ(context->participantCount(), 0);
    context->flush();
    context->flush();
    int32_t h = context->acquireBuffer(64);
    // 64 bytes are 8 doubles, so filling 8 samples reaches index 7. The flush that follows must
    // also leave the reference count at 1.
    context->queueKernel(ORVEL_fillc, 8, 3.0, h);
    context->flush();
    EXPECT_EQ(context->bufferSamples(h)[7], 3.0);
    EXPECT_EQ(context->referenceCount(h), 1);
}

TEST(CORVELContextTest, ExhaustedPoolGivesNoBufferAndIsLoggedOnce) {
    test::DebugLogCapture log;
    ContextPtr context = makeContext();
    for (int32_t i = 0; i < CORVELContext::kSlotCount; ++i)
        ASSERT_EQ(context->acquireBuffer(8), i);
    // Both failures are counted, but the log capture shows the exhaustion message is written only
    // for the first.
    EXPECT_EQ(context->acquireBuffer(8), kORVELNoBuffer);
    EXPECT_EQ(context->acquireBuffer(8), kORVELNoBuffer);
    EXPECT_EQ(context->statistics().failedAcquisitions, 2);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("every buffer slot is in use"), std::string::npos);
    // Releasing slot 17 makes it the only free slot, so the next request must return it.
    context->releaseBuffer(17);
    EXPECT_EQ(context->acquireBuffer(8), 17);
}

int g_failAfter = 0;
// Lets g_failAfter allocations succeed, then returns nullptr for every later one.
void *failingAllocate(size_t bytes) { return g_failAfter-- > 0 ? std::malloc(bytes) : nullptr; }
void plainFree(void *block) { std::free(block); }

TEST(CORVELContextTest, FailedBlockAllocationGivesNoBufferAndKeepsTheOldBlock) {
    test::DebugLogCapture log;
    ContextPtr context = makeContext();
    // Only the first 64-byte block can be allocated. The 128- and 4096-byte requests both need a
    // new block, fail, and log just once between them.
    g_failAfter = 1;
    context->setBlockAllocator(failingAllocate, plainFree);
    int32_t h = context->acquireBuffer(64);
    ASSERT_EQ(h, 0);
    fill(*context, h, {7.0});
    context->releaseBuffer(h);
    EXPECT_EQ(context->acquireBuffer(128), kORVELNoBuffer);
    EXPECT_EQ(context->acquireBuffer(4096), kORVELNoBuffer);
    EXPECT_EQ(log.lines().size(), 1u);
    // The slot stayed free with its old block, which still serves a request that fits.
    int32_t again = context->acquireBuffer(64);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(context->bufferSamples(again)[0], 7.0);
    // A negative size is refused outright.
    EXPECT_EQ(context->acquireBuffer(-1), kORVELNoBuffer);
}

TEST(CORVELContextTest, TaskWithAMissingBufferIsSkippedAndItsOutputSilenced) {
    test::DebugLogCapture log;
    ContextPtr context = makeContext();
    // Each buffer holds 16 doubles (128 bytes). "freed" gives a handle to a slot that is free when
    // the tasks run.
    int32_t out = context->acquireBuffer(8 * 16);
    int32_t in = context->acquireBuffer(8 * 16);
    int32_t freed = context->acquireBuffer(8 * 16);
    context->releaseBuffer(freed);
    context->queueKernel(ORVEL_fillc, 16, 5.0, out);
    context->queueKernel(ORVEL_fillc, 16, 1.0, in);

    struct Case {
        const char *what;
        int32_t missing;
    };
    const Case cases[] = {
        {"no buffer", kORVELNoBuffer},
        {"slot number beyond the pool", 4095},
        {"slot that is free", freed},
        {"offset before the block", orvelMakeHandle(in, -8)},
        {"offset beyond the block", orvelOffsetHandle(in, 8 * 17)},
    };
    for (const Case &c : cases) {
        // Each round refills the output with 5 so that a zeroed output shows the skipped task
        // silenced it.
        context->queueKernel(ORVEL_fillc, 16, 5.0, out);
        context->queueKernel(ORVEL_add2, 16, 0.0, out, in, c.missing);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(context->bufferSamples(out)[i], 0.0) << c.what;
    }
    // All five skips give back their task references and share a single log line.
    EXPECT_EQ(context->statistics().skippedTasks, 5);
    EXPECT_EQ(context->referenceCount(out), 1);
    EXPECT_EQ(context->referenceCount(in), 1);
    EXPECT_EQ(log.lines().size(), 1u);

    // Without the output there is nothing to write: the input stays as it was.
    context->queueKernel(ORVEL_copy, 16, 0.0, kORVELNoBuffer, in);
    EXPECT_EQ(context->bufferSamples(in)[15], 1.0);
}

// The second release, the kORVELNoBuffer release and the release of a slot beyond the pool
// together log one line. Afterwards slot a comes back once and the next request gets slot 1, so
// the double release did not free a twice.
TEST(CORVELContextTest, ReleasingAFreeSlotIsIgnored) {
    test::DebugLogCapture log;
    ContextPtr context = makeContext();
    int32_t a = context->acquireBuffer(8);
    context->releaseBuffer(a);
    context->releaseBuffer(a);
    context->releaseBuffer(kORVELNoBuffer);
    context->releaseBuffer(4000);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(context->acquireBuffer(8), a);
    EXPECT_EQ(context->acquireBuffer(8), 1);
}

TEST(CORVELContextTest, RepeatedStepsAllocateNothing) {
    ContextPtr context = makeContext();
    // Releasing a before acquiring c lets c reuse a's slot and its larger block, so each round
    // runs from the blocks made in the first.
    auto step = [&] {
        int32_t a = context->acquireBuffer(8 * 512);
        int32_t b = context->acquireBuffer(8 * 512);
        context->queueKernel(ORVEL_fillc, 512, 0.25, a);
        context->queueKernel(ORVEL_mulc, 512, 2.0, b, a);
        context->releaseBuffer(a);
        int32_t c = context->acquireBuffer(8 * 256);
        context->queueKernel(ORVEL_add2, 256, 0.0, c, b, b);
        context->releaseBuffer(b);
        context->releaseBuffer(c);
    };
    step();
    const CORVELContext::Statistics warm = context->statistics();
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_EQ(context->statistics().blockAllocations, warm.blockAllocations);
    EXPECT_EQ(context->statistics().taskAllocations, warm.taskAllocations);
    // One task allocation in total means every queued kernel reuses the same task record.
    EXPECT_EQ(context->statistics().taskAllocations, 1);
    EXPECT_EQ(context->statistics().buffersInUse, 0);
}

TEST(CORVELContextTest, TraceRecordsNamesArgumentsAndHandles) {
    ContextPtr context = makeContext();
    test::KernelTrace trace(*context);
    int32_t a = context->acquireBuffer(64);
    int32_t b = context->acquireBuffer(64);
    context->queueKernel(ORVEL_fill0, 8, 0.0, a);
    // Offset 32 bytes is 4 doubles into the 8-sample buffer a, so the 4-sample add reads both
    // halves of a. The trace records the offset handle exactly as it was passed.
    context->queueKernel(ORVEL_add2mul, 4, 0.2, b, a, orvelOffsetHandle(a, 32));
    const std::vector<test::RecordedKernel> expected = {
        {"ORVEL_fill0", 8, 0.0, {a}},
        {"ORVEL_add2mul", 4, 0.2, {b, a, orvelOffsetHandle(a, 32)}},
    };
    EXPECT_EQ(trace.kernels(), expected);
}

int g_workspacesAlive = 0;
// Counts live workspaces so the test can see when the context destroys them.
struct CountedWorkspace : CORVELContextWorkspace {
    CountedWorkspace() { ++g_workspacesAlive; }
    ~CountedWorkspace() override { --g_workspacesAlive; }
};

TEST(CORVELContextTest, WorkspacesAreKeptByKeyAndDestroyedWithTheContext) {
    {
        ContextPtr context = makeContext();
        EXPECT_EQ(context->findWorkspace(57311), nullptr);
        auto *first = new CountedWorkspace();
        EXPECT_EQ(context->addWorkspace(57311, first), first);
        // A second workspace for a key in use is dropped in favour of the first.
        EXPECT_EQ(context->addWorkspace(57311, new CountedWorkspace()), first);
        EXPECT_EQ(g_workspacesAlive, 1);
        context->addWorkspace(65535, new CountedWorkspace());
        EXPECT_EQ(context->findWorkspace(57311), first);
        EXPECT_EQ(g_workspacesAlive, 2);
    }
    // Leaving the scope destroys the context, which deletes both stored workspaces.
    EXPECT_EQ(g_workspacesAlive, 0);
}

} // namespace
} // namespace tarn
