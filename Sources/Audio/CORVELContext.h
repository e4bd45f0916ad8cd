#pragma once
// The kernel context: a pool of 4000 numbered, reference-counted buffers and the queue through which every
// sample computation runs as a named kernel over them.
#include "Audio/CORVELContextWorkspace.h"
#include "Audio/CORVELKernel.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

// One numbered buffer. The block comes from the runtime heap and only ever grows; a free slot keeps it for the
// next user. The deferred-queue fields stay zero while the context has no participants.
struct CORVELBufferSlot {
    void *block;
    int32_t capacity; // bytes
    int32_t refCount; // 0 while the slot is free
    int32_t nextFree; // next slot of the free list (-1 after the last), while free
    int32_t readers;
    int32_t queuedWrites;
    int32_t progressedWrites;
    CORVELDependencyNode *waitingHead;
    CORVELDependencyNode *waitingTail;
};

// Where slot blocks come from: the runtime heap unless a test puts its own allocator in (to provoke failures).
using CORVELBlockAllocate = void *(*)(size_t bytes);
using CORVELBlockFree = void (*)(void *block);

// Sees every kernel call as it is queued, with the handles as the caller gave them; for tests and tracing.
using CORVELQueueHook = void (*)(void *hookContext, const CORVELKernel &kernel, int32_t intArg, double realArg,
                                 const int32_t *handles);

// One context per plug-in instance. Buffers are reached through handles (see CORVELKernel.h); kernels are
// queued with queueKernel and, as the context has no participants, run at once on the calling thread, in
// queuing order. Only one thread may queue into a context at a time.
//
// Exhaustion is not a crash: when no slot is free or a block cannot be allocated, acquireBuffer returns
// kORVELNoBuffer; a kernel queued with a missing or out-of-range buffer does not run, its descriptor's silence
// routine writes zeros into the outputs it does have; each kind of failure is written to the debug log once
// per context.
class CORVELContext {
public:
    static constexpr int32_t kSlotCount = 4000;

    // Running totals for diagnostics and for the tests of the allocation-free steady state.
    struct Statistics {
        int64_t blockAllocations;   // slot blocks taken from the heap (new or grown)
        int64_t taskAllocations;    // task records made
        int64_t failedAcquisitions; // acquireBuffer calls that returned no buffer
        int64_t skippedTasks;       // kernels that did not run for a missing buffer
        int32_t buffersInUse;
    };

    // Every slot free with no block, the free list in index order, no task records, no workspace.
    CORVELContext();
    // Flushes, destroys the workspaces, frees every slot block and task record.
    ~CORVELContext();
    CORVELContext(const CORVELContext &) = delete;
    CORVELContext &operator=(const CORVELContext &) = delete;

    // The context lives in the pooled allocator; a failed allocation yields null.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // A handle with offset 0 to a buffer of at least `bytes` bytes, its reference count 1. The contents are
    // whatever the block held. kORVELNoBuffer when every slot is in use, when the block cannot be allocated,
    // or for a negative size.
    int32_t acquireBuffer(int32_t bytes);
    // Drops one reference; the slot returns to the free list when the last one goes. A handle that holds no
    // buffer is ignored, and so is one whose slot is free already (logged once).
    void releaseBuffer(int32_t handle);
    // Adds one reference to the handle's slot (a block handed to several holders).
    void addBufferReference(int32_t handle);

    // True when the handle addresses a slot in use with its offset inside the block.
    bool isValidHandle(int32_t handle) const;
    // Block plus offset bytes; null for a handle that is not valid.
    void *bufferData(int32_t handle) const;
    double *bufferSamples(int32_t handle) const { return static_cast<double *>(bufferData(handle)); }
    // Bytes from the handle's position to the end of its block; 0 for a handle that is not valid.
    int32_t bufferBytes(int32_t handle) const;
    // The reference count of the handle's slot (0 when free or not a slot).
    int32_t referenceCount(int32_t handle) const;

    // Queues one call of a kernel over the first kernel.bufferCount handles (the rest are ignored). Each
    // buffer gains a reference for the task, so a holder may release its handle right after queueing.
    void queueKernel(const CORVELKernel &kernel, int32_t intArg, double realArg, int32_t b0,
                     int32_t b1 = kORVELNoBuffer, int32_t b2 = kORVELNoBuffer, int32_t b3 = kORVELNoBuffer,
                     int32_t b4 = kORVELNoBuffer);

    // Hands a prepared task to the queue. The context never has participants, so the task runs at once on the
    // calling thread: when this returns it has completed and its buffer references are dropped, which keeps
    // the promise of flush.
    void submitTask(CORVELTask *task);
    // Returns when every queued task has completed and dropped its references; with no participants that is
    // always the case already.
    void flush();
    int32_t participantCount() const { return 0; }

    // The workspace of a key (65535 filter workspace, 57311 real-DFT workspace), or null.
    CORVELContextWorkspace *findWorkspace(int32_t key) const;
    // Hands a workspace to the context, which owns it from now on; a key in use keeps its workspace and the
    // new one is deleted. Returns the workspace of the key.
    CORVELContextWorkspace *addWorkspace(int32_t key, CORVELContextWorkspace *workspace);

    const Statistics &statistics() const { return m_statistics; }
    void setQueueHook(CORVELQueueHook hook, void *hookContext);
    // Replaces the block allocator; only while no slot holds a block (right after construction).
    void setBlockAllocator(CORVELBlockAllocate allocate, CORVELBlockFree release);

private:
    enum : uint32_t {
        kReportedExhausted = 1,
        kReportedAllocation = 2,
        kReportedSkipped = 4,
        kReportedBadRelease = 8,
    };

    CORVELTask *takeTask();
    void runTask(CORVELTask *task);
    void dropReference(int32_t slot);
    void reportOnce(uint32_t kind, const char *text);

    CORVELBufferSlot m_slots[kSlotCount];
    int32_t m_freeHead;
    CORVELTask *m_freeTasks;
    COwningTreeMap<int32_t, CORVELContextWorkspace> m_workspaces;
    Statistics m_statistics;
    uint32_t m_reported;
    CORVELQueueHook m_hook;
    void *m_hookContext;
    CORVELBlockAllocate m_allocate;
    CORVELBlockFree m_free;
};

} // namespace tarn
