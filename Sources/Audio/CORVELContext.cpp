/*
 * Implements the kernel context: a fixed array of buffer slots linked into a last-in-first-out
 * free list, reference counts that put a slot back on that list when its last holder lets go, and
 * a queue that runs kernels immediately. queueKernel checks the descriptor and takes a recycled or
 * pooled task record. It then resolves each handle to a data pointer and adds a reference for the
 * task. runTask calls the routine or the silence routine, drops those references and returns the
 * record to the task free list. Freed slots keep their blocks, so repeated acquisitions of sizes
 * already seen allocate nothing. Failures are counted in the statistics, and each kind is logged
 * once through a bit mask.
 */
#include "Audio/CORVELContext.h"

#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn {

namespace {

// The default block allocator pair; setBlockAllocator may swap it only while no slot holds a
// block.
void *heapAllocate(size_t bytes) { return std::malloc(bytes); }
void heapFree(void *block) { std::free(block); }

// The test of isValidHandle, inlined where the queue resolves a task's buffers.
inline bool validHandle(const CORVELBufferSlot *slots, int32_t handle) {
    if (handle == kORVELNoBuffer)
        return false;
    const int32_t index = orvelSlotOf(handle);
    // The mask makes the index 0 to 4095, never negative, so only the upper bound against the 4000
    // slots needs checking.
    if (index >= CORVELContext::kSlotCount)
        return false;
    const CORVELBufferSlot &slot = slots[index];
    const int32_t offset = orvelOffsetOf(handle);
    // An offset equal to the capacity is accepted as a zero-byte view at the block's end, for
    // example offset 256 into a 256-byte block; negative offsets, which a handle can carry, are
    // rejected here.
    return slot.refCount > 0 && slot.block != nullptr && offset >= 0 && offset <= slot.capacity;
}

} // namespace

CORVELContext::CORVELContext()
    : m_freeHead(0), m_freeTasks(nullptr), m_statistics{}, m_reported(0), m_hook(nullptr), m_hookContext(nullptr),
      m_allocate(&heapAllocate), m_free(&heapFree) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        CORVELBufferSlot &slot = m_slots[i];
        slot.block = nullptr;
        slot.capacity = 0;
        slot.refCount = 0;
        // Each slot links to the next, so the first acquisitions take slots 0, 1, 2 in order, and
        // the last slot ends the list with -1.
        slot.nextFree = i + 1 < kSlotCount ? i + 1 : -1;
        slot.readers = 0;
        slot.queuedWrites = 0;
        slot.progressedWrites = 0;
        slot.waitingHead = nullptr;
        slot.waitingTail = nullptr;
    }
}

CORVELContext::~CORVELContext() {
    flush();
    // Workspaces release their buffers into the context, so they go while the slots still exist.
    m_workspaces.clear();
    // Slots that never got a block pass null to m_free.
    for (CORVELBufferSlot &slot : m_slots) {
        m_free(slot.block);
        slot.block = nullptr;
    }
    // In immediate mode every task record is back on this list once it has run; each came from
    // poolAlloc in takeTask.
    while (m_freeTasks != nullptr) {
        CORVELTask *task = m_freeTasks;
        m_freeTasks = task->next;
        poolFree(task);
    }
}

void *CORVELContext::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CORVELContext::operator delete(void *block) noexcept { poolFree(block); }

int32_t CORVELContext::acquireBuffer(int32_t bytes) {
    // A negative size is rejected before the free list is consulted, and an empty list shows as
    // m_freeHead -1. A negative size shares the allocation report bit, so whichever of the two
    // happens first is the only one logged.
    if (bytes < 0 || m_freeHead < 0) {
        ++m_statistics.failedAcquisitions;
        if (bytes < 0)
            reportOnce(kReportedAllocation, "Kernel context: a buffer of negative size was asked for.");
        else
            reportOnce(kReportedExhausted, "Kernel context: every buffer slot is in use; the audio of the block "
                                           "that needed one is silenced.");
        return kORVELNoBuffer;
    }
    const int32_t index = m_freeHead;
    CORVELBufferSlot &slot = m_slots[index];
    // A block already large enough is reused unchanged: a slot freed at 1024 bytes and asked for
    // 512 keeps capacity 1024, and bufferBytes reports 1024. With 0 bytes on a slot that never had
    // a block, nothing is allocated and validHandle rejects the handle for its null block.
    if (slot.capacity < bytes) {
        // The new block comes first, so that a failure keeps the old one for later, smaller requests.
        void *block = m_allocate(static_cast<size_t>(bytes));
        if (block == nullptr) {
            ++m_statistics.failedAcquisitions;
            reportOnce(kReportedAllocation, "Kernel context: a buffer block could not be allocated; the audio of "
                                            "the block that needed it is silenced.");
            return kORVELNoBuffer;
        }
        // The old block is freed only after the new one exists, and its contents are not copied.
        m_free(slot.block);
        slot.block = block;
        slot.capacity = bytes;
        ++m_statistics.blockAllocations;
    }
    // Pops the head of the free list; nextFree has no meaning while the slot is in use.
    m_freeHead = slot.nextFree;
    slot.nextFree = -1;
    slot.refCount = 1;
    ++m_statistics.buffersInUse;
    // The bare index is the handle with offset 0, since orvelMakeHandle(index, 0) equals index.
    return index;
}

void CORVELContext::releaseBuffer(int32_t handle) {
    if (handle == kORVELNoBuffer)
        return;
    // Only the slot bits are checked, so a handle moved by any offset within the block releases
    // the same slot.
    const int32_t index = orvelSlotOf(handle);
    if (index >= kSlotCount || m_slots[index].refCount <= 0) {
        reportOnce(kReportedBadRelease, "Kernel context: a buffer was released that is not in use.");
        return;
    }
    dropReference(index);
}

void CORVELContext::addBufferReference(int32_t handle) {
    if (handle == kORVELNoBuffer)
        return;
    const int32_t index = orvelSlotOf(handle);
    // Unlike releaseBuffer, a free or out-of-range slot is ignored without a report.
    if (index < kSlotCount && m_slots[index].refCount > 0)
        ++m_slots[index].refCount;
}

// The caller must have checked that the slot is in use. Dropping the last reference pushes the
// slot onto the head of the free list, so it is the next one handed out, and its block stays
// attached.
inline void CORVELContext::dropReference(int32_t index) {
    CORVELBufferSlot &slot = m_slots[index];
    if (slot.refCount == 1) {
        slot.refCount = 0;
        slot.nextFree = m_freeHead;
        m_freeHead = index;
        --m_statistics.buffersInUse;
    } else {
        --slot.refCount;
    }
}

bool CORVELContext::isValidHandle(int32_t handle) const { return validHandle(m_slots, handle); }

void *CORVELContext::bufferData(int32_t handle) const {
    if (!isValidHandle(handle))
        return nullptr;
    return static_cast<char *>(m_slots[orvelSlotOf(handle)].block) + orvelOffsetOf(handle);
}

int32_t CORVELContext::bufferBytes(int32_t handle) const {
    if (!isValidHandle(handle))
        return 0;
    // For example, capacity 1024 and offset 256 give 768 bytes.
    return m_slots[orvelSlotOf(handle)].capacity - orvelOffsetOf(handle);
}

int32_t CORVELContext::referenceCount(int32_t handle) const {
    // Unlike isValidHandle, the offset and the block are not looked at.
    if (handle == kORVELNoBuffer || orvelSlotOf(handle) >= kSlotCount)
        return 0;
    return m_slots[orvelSlotOf(handle)].refCount;
}

CORVELTask *CORVELContext::takeTask() {
    // A recycled record still holds the previous task's fields; queueKernel rewrites the kernel,
    // the arguments and every slots and data entry, so none of them is read stale.
    CORVELTask *task = m_freeTasks;
    if (task != nullptr) {
        m_freeTasks = task->next;
        return task;
    }
    task = static_cast<CORVELTask *>(poolAlloc(sizeof(CORVELTask)));
    if (task == nullptr)
        return nullptr;
    // Zeroing gives the deferred-queue fields a known start, and each dependency node then points
    // back to its own task, a link that recycling keeps.
    std::memset(static_cast<void *>(task), 0, sizeof(CORVELTask));
    for (int k = 0; k < kORVELMaxTaskBuffers; ++k)
        task->nodes[k].task = task;
    ++m_statistics.taskAllocations;
    return task;
}

void CORVELContext::queueKernel(const CORVELKernel &kernel, int32_t intArg, double realArg, int32_t b0, int32_t b1,
                                int32_t b2, int32_t b3, int32_t b4) {
    const int32_t handles[kORVELMaxTaskBuffers] = {b0, b1, b2, b3, b4};
    // The hook runs before any check, so damaged descriptors and skipped calls are traced too.
    if (m_hook != nullptr)
        m_hook(m_hookContext, kernel, intArg, realArg, handles);

    const uint32_t count = kernel.bufferCount;
    if (count < 1 || count > static_cast<uint32_t>(kORVELMaxTaskBuffers) || kernel.routine == nullptr) {
        ++m_statistics.skippedTasks;
        reportOnce(kReportedSkipped, "Kernel context: a kernel with a damaged descriptor was not run.");
        return;
    }
    CORVELTask *task = takeTask();
    if (task == nullptr) {
        // Without a task record nothing can run, not even the silence; the outputs keep what they held.
        ++m_statistics.skippedTasks;
        reportOnce(kReportedAllocation, "Kernel context: a task record could not be allocated; a kernel was "
                                        "not run.");
        return;
    }
    task->kernel = &kernel;
    task->intArg = intArg;
    task->realArg = realArg;
    for (uint32_t k = 0; k < static_cast<uint32_t>(kORVELMaxTaskBuffers); ++k) {
        const int32_t handle = handles[k];
        // Handles past bufferCount and invalid handles become slot -1 and null data; the null is
        // what makes runTask choose the silence routine.
        if (k >= count || !validHandle(m_slots, handle)) {
            task->slots[k] = -1;
            task->data[k] = nullptr;
            continue;
        }
        const int32_t index = orvelSlotOf(handle);
        // This reference pairs with the dropReference at the end of runTask.
        ++m_slots[index].refCount;
        task->slots[k] = index;
        task->data[k] = static_cast<char *>(m_slots[index].block) + orvelOffsetOf(handle);
    }
    // participantCount is always 0 here, so control always reaches runTask directly.
    if (participantCount() != 0) {
        submitTask(task);
        return;
    }
    runTask(task);
}

void CORVELContext::runTask(CORVELTask *task) {
    const CORVELKernel &kernel = *task->kernel;
    bool complete = true;
    // Only the first bufferCount entries are checked, and a single null is enough to suppress the
    // routine.
    for (uint32_t k = 0; k < kernel.bufferCount; ++k)
        complete = complete && task->data[k] != nullptr;
    if (complete) {
        kernel.routine(*task);
    } else {
        ++m_statistics.skippedTasks;
        reportOnce(kReportedSkipped, "Kernel context: a kernel was queued with a missing buffer and did not "
                                     "run; its outputs are silenced.");
        if (kernel.silence != nullptr)
            kernel.silence(*task);
    }
    // References are dropped only after the routine or silence has returned, so no slot can be
    // reacquired during the call; entries with -1 held none.
    for (uint32_t k = 0; k < kernel.bufferCount; ++k) {
        if (task->slots[k] >= 0)
            dropReference(task->slots[k]);
    }
    task->next = m_freeTasks;
    m_freeTasks = task;
}

void CORVELContext::submitTask(CORVELTask *task) {
    if (task != nullptr)
        runTask(task);
}

void CORVELContext::flush() {}

CORVELContextWorkspace *CORVELContext::findWorkspace(int32_t key) const {
    auto *node = m_workspaces.find(key);
    return node != nullptr ? node->value : nullptr;
}

CORVELContextWorkspace *CORVELContext::addWorkspace(int32_t key, CORVELContextWorkspace *workspace) {
    bool inserted = false;
    auto *node = m_workspaces.findOrInsert(key, &inserted);
    // When the key already maps to this same pointer, it is neither replaced nor deleted.
    if (inserted)
        node->value = workspace;
    else if (node->value != workspace)
        delete workspace;
    return node->value;
}

void CORVELContext::setQueueHook(CORVELQueueHook hook, void *hookContext) {
    m_hook = hook;
    m_hookContext = hookContext;
}

void CORVELContext::setBlockAllocator(CORVELBlockAllocate allocate, CORVELBlockFree release) {
    // Once any slot holds a block the call changes nothing, because each block must go back to the
    // free function paired with the allocator that made it.
    for (const CORVELBufferSlot &slot : m_slots)
        if (slot.block != nullptr)
            return;
    m_allocate = allocate;
    m_free = release;
}

void CORVELContext::reportOnce(uint32_t kind, const char *text) {
    // Each kind is its own bit, so only the first message of a kind reaches the debug log, and
    // later ones of that kind are dropped.
    if ((m_reported & kind) != 0)
        return;
    m_reported |= kind;
    writeDebugLog(CString(text));
}

} // namespace tarn
