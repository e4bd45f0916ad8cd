#pragma once

namespace tarn {

// Lock-free LIFO list of free memory blocks, safe against reuse of the head (ABA). An entry is any block at a
// 16-byte aligned address of at least 16 bytes; while it is in the list its first 8 bytes hold the link.
// An entry that was popped may still be read by a concurrent pop, so its memory must stay mapped for as long
// as the list is in use (the pooled allocator never returns blocks to the heap before unload).
class alignas(16) CInterlockedList {
public:
    CInterlockedList() { init(); }

    CInterlockedList(const CInterlockedList &) = delete;
    CInterlockedList &operator=(const CInterlockedList &) = delete;

    // Makes the list empty without touching the entries it held.
    void init();
    void push(void *entry);
    // The entry pushed last, or null when the list is empty.
    void *pop();

private:
    alignas(16) unsigned char m_head[16];
};

} // namespace tarn
