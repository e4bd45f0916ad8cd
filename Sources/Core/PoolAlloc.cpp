#include "Core/PoolAlloc.h"

#include "Core/CPoolSizeClass.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn {

namespace {

enum class PoolState : uint8_t { Unset, Ready, Gone };

// Raw storage: the records are built by initPoolClasses and torn down by freePoolClasses, not by the
// compiler's static constructors and destructors, whose order across units is not ours to choose.
alignas(CPoolSizeClass) unsigned char g_classStorage[sizeof(CPoolSizeClass) * CPoolSizeClass::kClassCount];
PoolState g_state = PoolState::Unset;

CPoolSizeClass *classes() { return std::launder(reinterpret_cast<CPoolSizeClass *>(g_classStorage)); }

void *allocLarge(uint64_t size) {
    if (size > UINT64_MAX - 25 || size + 25 > SIZE_MAX)
        return nullptr;
    unsigned char *raw = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(size + 25)));
    if (!raw)
        return nullptr;
    // The byte at block - 10 is one of these and holds its own distance from the heap block's start.
    for (unsigned char i = 0; i < 16; ++i)
        raw[i] = i;
    unsigned char *block = raw + 25 - ((reinterpret_cast<uintptr_t>(raw) + 9) % 16);
    std::memcpy(block - 9, &size, sizeof size);
    block[-1] = CPoolSizeClass::kLargeTag;
    return block;
}

void freeLarge(unsigned char *block) {
    unsigned char *marker = block - 10;
    std::free(marker - *marker);
}

// Static set-up before any other static object of the library: priority 101 is the first that user code
// may take, on ELF and PE targets alike.
struct PoolSetUp {
    PoolSetUp() { initPoolClasses(); }
};
__attribute__((init_priority(101))) PoolSetUp g_poolSetUp;

} // namespace

void initPoolClasses() {
    if (g_state != PoolState::Unset)
        return;
    for (int k = 0; k < CPoolSizeClass::kClassCount; ++k)
        new (g_classStorage + k * sizeof(CPoolSizeClass)) CPoolSizeClass(k);
    g_state = PoolState::Ready;
    // Registered before any other unload handler of the library, so it runs last.
    std::atexit(freePoolClasses);
}

void freePoolClasses() {
    if (g_state != PoolState::Ready)
        return;
    g_state = PoolState::Gone;
    for (int k = CPoolSizeClass::kClassCount - 1; k >= 0; --k)
        classes()[k].~CPoolSizeClass();
}

CPoolSizeClass &poolSizeClass(int k) {
    if (g_state == PoolState::Unset)
        initPoolClasses();
    return classes()[k];
}

namespace {

std::atomic<PoolAllocHook> g_allocHook{nullptr};

} // namespace

void setPoolAllocHook(PoolAllocHook hook) { g_allocHook.store(hook, std::memory_order_relaxed); }

void *poolAlloc(uint64_t size) {
    if (PoolAllocHook hook = g_allocHook.load(std::memory_order_relaxed)) [[unlikely]]
        if (!hook(size))
            return nullptr;
    if (g_state != PoolState::Ready) [[unlikely]] {
        if (g_state == PoolState::Unset)
            initPoolClasses();
        else
            return allocLarge(size);
    }
    const uint64_t k = poolClassOf(size);
    if (k >= CPoolSizeClass::kClassCount)
        return allocLarge(size);
    CPoolSizeClass &sizeClass = classes()[k];
    void *block = sizeClass.alloc();
    if (block && size < static_cast<uint64_t>(sizeClass.blockSize()))
        CPoolSizeClass::markUnused(static_cast<unsigned char *>(block) + size, sizeClass.blockSize() - size);
    return block;
}

void poolFree(void *block) {
    if (!block)
        return;
    const uint8_t tag = poolTagOf(block);
    if (tag == CPoolSizeClass::kLargeTag)
        freeLarge(static_cast<unsigned char *>(block));
    else if (g_state == PoolState::Ready)
        classes()[tag].free(block);
}

// The tag lies in the gap between pool blocks, which is marked unused for the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
uint8_t
poolTagOf(const void *block) {
    return static_cast<const uint8_t *>(block)[-1];
}

uint64_t poolBlockSize(const void *block) {
    const uint8_t tag = poolTagOf(block);
    if (tag != CPoolSizeClass::kLargeTag)
        return 16u * (tag + 1u);
    uint64_t size;
    std::memcpy(&size, static_cast<const unsigned char *>(block) - 9, sizeof size);
    return size;
}

void *poolRealloc(void *block, uint64_t size) {
    if (!block)
        return poolAlloc(size);
    const uint64_t oldSize = poolBlockSize(block);
    void *moved = poolAlloc(size);
    if (!moved)
        return nullptr;
    // A pooled block is copied with its whole class size, including bytes beyond the original request.
    CPoolSizeClass::markUsed(block, oldSize);
    std::memcpy(moved, block, static_cast<size_t>(oldSize < size ? oldSize : size));
    poolFree(block);
    return moved;
}

void *zlibAlloc(void *, unsigned int items, unsigned int size) {
    return poolAlloc(static_cast<uint32_t>(items * size));
}

void zlibFree(void *, void *address) { poolFree(address); }

} // namespace tarn
