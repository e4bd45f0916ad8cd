#pragma once

#include <cstdint>

namespace tarn {

class CPoolSizeClass;

// The pooled allocator behind the framework's objects, strings, containers and zlib's working memory.
// Requests up to 4080 bytes come from 255 size classes of 16-byte steps, larger ones from the runtime heap;
// every block is 16-byte aligned and carries its class in the byte before it, so freeing needs no size.
// Any thread may allocate and free at any time. A null result means the runtime heap is exhausted.
void *poolAlloc(uint64_t size);
// Null does nothing.
void poolFree(void *block);
// Always moves to a new block of the new size holding the first min(old, new) bytes and frees the old block
// (a pooled block counts with its whole class size). Null behaves as poolAlloc. On failure the old block stays.
void *poolRealloc(void *block, uint64_t size);

// Sees every poolAlloc and poolRealloc request on the allocating thread before it is served, and refuses it
// (as an exhausted heap would: null) by returning false; for tests that check that a path allocates nothing
// or that it survives a refusal. Null (the default) removes it.
using PoolAllocHook = bool (*)(uint64_t size);
void setPoolAllocHook(PoolAllocHook hook);

// zlib's allocation callbacks (alloc_func and free_func); the opaque pointer is ignored and the product of
// items and size is taken in 32 bits.
void *zlibAlloc(void *opaque, unsigned int items, unsigned int size);
void zlibFree(void *opaque, void *address);

// Size class of a request: 0 to 254 for pooled sizes, 255 and up for large blocks.
constexpr uint64_t poolClassOf(uint64_t size) { return size == 0 ? 0 : (size - 1) >> 4; }
// The tag byte in front of a block of this allocator: its class, or 255 for a large block.
uint8_t poolTagOf(const void *block);
// Usable size of a block: the whole class size for a pooled block, the requested size for a large one.
uint64_t poolBlockSize(const void *block);
// The record of class k (0 to 254).
CPoolSizeClass &poolSizeClass(int k);

// Sets up the 255 class records and registers freePoolClasses for unload. Runs once, before every static
// initialiser that allocates; later calls do nothing.
void initPoolClasses();
// At unload: returns every chunk to the runtime heap. Later requests are served as large blocks.
void freePoolClasses();

} // namespace tarn
