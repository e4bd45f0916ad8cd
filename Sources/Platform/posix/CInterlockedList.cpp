#include "Platform/CInterlockedList.h"

#include <cstdint>
#include <cstring>

// Entries may be memory that the pooled allocator marks unused for AddressSanitizer: the links inside them are
// the list's own business.
#if defined(__SANITIZE_ADDRESS__)
#define TARN_LIST_ACCESS __attribute__((no_sanitize_address))
#else
#define TARN_LIST_ACCESS
#endif
// ThreadSanitizer sees the exchange only as an atomic builtin, not as an instruction written out; and the one
// read of a link inside an entry that another thread may have popped and be writing meanwhile is the list's
// known, harmless race (the exchange refuses what it read), so that read is left out of its view.
#if defined(__SANITIZE_THREAD__)
#define TARN_LIST_LINK_READ __attribute__((no_sanitize_thread))
#else
#define TARN_LIST_LINK_READ
#endif

namespace tarn {

namespace {

// The head is the top entry with a counter that changes on every successful exchange, so that a pop which
// read an entry and its link is refused when that entry was popped and pushed again meanwhile.
struct alignas(16) TaggedHead {
    uint64_t top;
    uint64_t tag;
};
static_assert(sizeof(TaggedHead) == 16);

TaggedHead *headOf(unsigned char *storage) { return reinterpret_cast<TaggedHead *>(storage); }

// Each half is read atomically; a torn pair is harmless because the exchange below checks both halves.
TaggedHead loadHead(TaggedHead *head) {
    TaggedHead value;
    value.tag = __atomic_load_n(&head->tag, __ATOMIC_ACQUIRE);
    value.top = __atomic_load_n(&head->top, __ATOMIC_ACQUIRE);
    return value;
}

// 16-byte compare-and-swap; on failure `expected` receives the current head.
bool exchangeHead(TaggedHead *head, TaggedHead &expected, TaggedHead desired) {
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    bool swapped;
    __asm__ __volatile__("lock cmpxchg16b %[mem]"
                         : [mem] "+m"(*head), "=@ccz"(swapped), "+a"(expected.top), "+d"(expected.tag)
                         : "b"(desired.top), "c"(desired.tag)
                         : "memory");
    return swapped;
#else
    unsigned __int128 want, next;
    std::memcpy(&want, &expected, sizeof want);
    std::memcpy(&next, &desired, sizeof next);
    bool swapped = __atomic_compare_exchange_n(reinterpret_cast<unsigned __int128 *>(head), &want, next, false,
                                               __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    std::memcpy(&expected, &want, sizeof want);
    return swapped;
#endif
}

TARN_LIST_ACCESS TARN_LIST_LINK_READ uint64_t linkOf(uint64_t entry) {
    return __atomic_load_n(reinterpret_cast<uint64_t *>(static_cast<uintptr_t>(entry)), __ATOMIC_RELAXED);
}

} // namespace

void CInterlockedList::init() { std::memset(m_head, 0, sizeof m_head); }

TARN_LIST_ACCESS void CInterlockedList::push(void *entry) {
    TaggedHead *head = headOf(m_head);
    uint64_t address = reinterpret_cast<uintptr_t>(entry);
    TaggedHead seen = loadHead(head);
    for (;;) {
        __atomic_store_n(static_cast<uint64_t *>(entry), seen.top, __ATOMIC_RELAXED);
        if (exchangeHead(head, seen, TaggedHead{address, seen.tag + 1}))
            return;
    }
}

TARN_LIST_ACCESS void *CInterlockedList::pop() {
    TaggedHead *head = headOf(m_head);
    TaggedHead seen = loadHead(head);
    for (;;) {
        if (seen.top == 0)
            return nullptr;
        if (exchangeHead(head, seen, TaggedHead{linkOf(seen.top), seen.tag + 1}))
            return reinterpret_cast<void *>(static_cast<uintptr_t>(seen.top));
    }
}

} // namespace tarn
