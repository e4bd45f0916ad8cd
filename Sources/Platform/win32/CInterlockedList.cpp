#include "Platform/CInterlockedList.h"

#include <windows.h>

namespace tarn {

// The list header needs 16 bytes on a 16-byte boundary, which m_head must provide.
static_assert(sizeof(SLIST_HEADER) == 16 && alignof(SLIST_HEADER) == 16);

static SLIST_HEADER *headOf(unsigned char *storage) { return reinterpret_cast<SLIST_HEADER *>(storage); }

// Wraps an interlocked singly linked list whose header lives in the object; init must come before
// push or pop, and pop returns null when the list is empty.
void CInterlockedList::init() { InitializeSListHead(headOf(m_head)); }

void CInterlockedList::push(void *entry) {
    InterlockedPushEntrySList(headOf(m_head), static_cast<PSLIST_ENTRY>(entry));
}

void *CInterlockedList::pop() { return InterlockedPopEntrySList(headOf(m_head)); }

} // namespace tarn
