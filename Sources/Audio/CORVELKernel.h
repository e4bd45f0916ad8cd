#pragma once
// The records of the kernel context's task queue: a kernel descriptor, one queued call of it, and the handle
// arithmetic that every queuing site shares.
#include <cstdint>

namespace tarn {

struct CORVELTask;

// Buffer handle: bits 0-11 the slot index, bits 12-31 (read with an arithmetic shift) a signed byte offset
// into the slot's block. -1 holds no buffer.
constexpr int32_t kORVELNoBuffer = -1;
constexpr int32_t kORVELSlotBits = 12;
constexpr int32_t kORVELSlotMask = 0xFFF;
constexpr int32_t kORVELMinOffset = -524288;
constexpr int32_t kORVELMaxOffset = 524287;
// A task carries at most this many buffers.
constexpr int32_t kORVELMaxTaskBuffers = 5;

constexpr int32_t orvelSlotOf(int32_t handle) { return handle & kORVELSlotMask; }
constexpr int32_t orvelOffsetOf(int32_t handle) { return handle >> kORVELSlotBits; }
// The handle of a slot and a byte offset inside the offset range.
constexpr int32_t orvelMakeHandle(int32_t slot, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(offset) << kORVELSlotBits) | (slot & kORVELSlotMask);
}
// The handle moved by a number of bytes, or kORVELNoBuffer when the handle holds no buffer or the new offset
// leaves the range that a handle can carry.
constexpr int32_t orvelOffsetHandle(int32_t handle, int64_t bytes) {
    if (handle == kORVELNoBuffer)
        return kORVELNoBuffer;
    const int64_t offset = static_cast<int64_t>(orvelOffsetOf(handle)) + bytes;
    if (offset < kORVELMinOffset || offset > kORVELMaxOffset)
        return kORVELNoBuffer;
    return orvelMakeHandle(orvelSlotOf(handle), static_cast<int32_t>(offset));
}

using CORVELRoutine = void (*)(const CORVELTask &task);

// A named kernel: a constant record that queuing sites refer to. The routine loops over the task's buffers and
// keeps no state of its own. `silence` (may be null) runs in place of the routine when a buffer of the task is
// missing (its data pointer is null then): it writes silence into the outputs that the task does have, so that
// a failed buffer acquisition gives a quiet block and never stale or foreign data.
struct CORVELKernel {
    CORVELRoutine routine;
    uint32_t bufferCount; // 1 to kORVELMaxTaskBuffers
    uint32_t outputMask;  // bit k: buffer k is written
    const char *name;     // "ORVEL_" and the kernel name
    CORVELRoutine silence;
};

// One queued call of a kernel. In immediate mode only the descriptor, the arguments, the slot indexes and the
// data pointers are used; the write snapshots and dependency nodes serve a deferred queue.
struct CORVELDependencyNode {
    CORVELTask *task;
    CORVELDependencyNode *previous;
    CORVELDependencyNode *next;
};

struct CORVELTask {
    const CORVELKernel *kernel;
    int32_t intArg;
    double realArg;
    int32_t slots[kORVELMaxTaskBuffers]; // -1 for a buffer the task does not hold
    void *data[kORVELMaxTaskBuffers];    // null for a missing buffer
    int32_t writeSnapshots[kORVELMaxTaskBuffers];
    CORVELTask *next;
    CORVELDependencyNode nodes[kORVELMaxTaskBuffers];

    double *samples(int k) const { return static_cast<double *>(data[k]); }
};

// The kernels of one area (arithmetic, spectral, filter, triode ...), as the unit that defines them lists
// them for the kernel table.
struct CORVELKernelArea {
    const char *name;
    const CORVELKernel *const *kernels;
    int32_t count;
};

} // namespace tarn
