#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Core/PoolAlloc.h"

namespace tarn {

// Small vector whose first elements live inside the array object, so that short arrays never allocate.
// Capacities run 0, 1, 3, 7, 15, ...; the storage stays in the inline bytes while capacity x element size fits
// them and moves to a pool block beyond that, never to return. Elements are moved bytewise, so they must be
// trivially copyable (numbers, pointers, plain records).
//
// With Owning set the elements are pointers to heap records that the array owns: it deletes them when they are
// removed, when the array shrinks, is cleared or is destroyed (last first). take() hands one out instead.
//
// The array is not thread-safe; an owner that shares one between threads guards it with its own lock.
template <class T, int InlineBytes = 32, bool Owning = false>
class CArray {
    static_assert(std::is_trivially_copyable_v<T>, "CArray moves its elements bytewise");
    static_assert(!Owning || std::is_pointer_v<T>, "an owning CArray holds pointers");
    static_assert(InlineBytes >= 0);

public:
    using Element = T;
    using Record = std::remove_pointer_t<T>;

    CArray() = default;

    CArray(const CArray &other) requires(!Owning) { assign(other); }

    CArray &operator=(const CArray &other) requires(!Owning) {
        if (this != &other)
            assign(other);
        return *this;
    }

    // Takes over the other array's elements; the other is left empty without storage.
    CArray(CArray &&other) noexcept { takeStorageFrom(other); }

    CArray &operator=(CArray &&other) noexcept {
        if (this != &other) {
            destroy();
            takeStorageFrom(other);
        }
        return *this;
    }

    ~CArray() { destroy(); }

    int32_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    int32_t capacity() const { return m_capacity; }
    bool isInline() const { return m_data == inlineSlots(); }

    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_count; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_count; }

    T &operator[](int32_t index) { return m_data[index]; }
    const T &operator[](int32_t index) const { return m_data[index]; }
    T &last() { return m_data[m_count - 1]; }
    const T &last() const { return m_data[m_count - 1]; }

    // Stores a copy at the end; returns the new slot.
    T *append(const T &value) {
        if (m_count == m_capacity)
            grow(m_capacity * 2 + 1);
        T *slot = m_data + m_count;
        *slot = value;
        ++m_count;
        return slot;
    }

    // Creates a value-initialised record (numbers zero, pointers null), appends it and returns it.
    Record *appendNew() requires Owning {
        Record *record = new Record();
        // A record type with a pooled allocator may get no memory: like storage that cannot grow, that ends it.
        if (record == nullptr)
            std::abort();
        append(record);
        return record;
    }

    // Stores a copy at index (0 to count), moving the later elements up by one.
    T *insert(int32_t index, const T &value) {
        if (m_count == m_capacity)
            grow(m_capacity * 2 + 1);
        std::memmove(static_cast<void *>(m_data + index + 1), m_data + index,
                     sizeof(T) * static_cast<size_t>(m_count - index));
        m_data[index] = value;
        ++m_count;
        return m_data + index;
    }

    // Removes the element at index, moving the later ones down so that the order of the rest is kept. An owning
    // array deletes the record.
    void remove(int32_t index) {
        T removed = take(index);
        if constexpr (Owning)
            delete removed;
    }

    // Removes the element at index like remove() but hands it to the caller, who owns it from now on.
    T take(int32_t index) {
        T removed = m_data[index];
        std::memmove(static_cast<void *>(m_data + index), m_data + index + 1,
                     sizeof(T) * static_cast<size_t>(m_count - index - 1));
        --m_count;
        return removed;
    }

    // Index of the first element equal to value, or -1.
    int32_t indexOf(const T &value) const {
        for (int32_t i = 0; i < m_count; ++i)
            if (m_data[i] == value)
                return i;
        return -1;
    }

    // Sets the count to n. New slots hold zero (null pointers); shrinking keeps the capacity and the storage.
    // An owning array deletes the records beyond n, last first.
    void resize(int32_t n) {
        if (n == m_count)
            return;
        if (n > m_capacity) {
            int32_t capacity = m_capacity;
            while (capacity < n)
                capacity = capacity * 2 + 1;
            grow(capacity);
        }
        if (n > m_count) {
            std::memset(static_cast<void *>(m_data + m_count), 0, sizeof(T) * static_cast<size_t>(n - m_count));
            m_count = n;
        } else {
            shrinkTo(n);
        }
    }

    // Makes room for at least n elements without changing the count.
    void reserve(int32_t n) {
        if (n <= m_capacity)
            return;
        int32_t capacity = m_capacity;
        while (capacity < n)
            capacity = capacity * 2 + 1;
        grow(capacity);
    }

    // Empties the array and keeps its storage; an owning array deletes its records, last first.
    void clear() { shrinkTo(0); }

private:
    T *inlineSlots() { return reinterpret_cast<T *>(m_inline); }
    const T *inlineSlots() const { return reinterpret_cast<const T *>(m_inline); }

    static constexpr bool fitsInline(int32_t capacity) {
        return static_cast<size_t>(capacity) * sizeof(T) <= static_cast<size_t>(InlineBytes);
    }

    void grow(int32_t capacity) {
        size_t bytes = static_cast<size_t>(capacity) * sizeof(T);
        T *storage;
        if (fitsInline(capacity)) {
            storage = inlineSlots();
        } else if (m_data == nullptr || m_data == inlineSlots()) {
            storage = static_cast<T *>(poolAlloc(bytes));
            if (storage == nullptr)
                std::abort();
            if (m_data != nullptr)
                std::memcpy(static_cast<void *>(storage), m_data, sizeof(T) * static_cast<size_t>(m_capacity));
        } else {
            storage = static_cast<T *>(poolRealloc(m_data, bytes));
            if (storage == nullptr)
                std::abort();
        }
        m_data = storage;
        m_capacity = capacity;
    }

    void shrinkTo(int32_t n) {
        if constexpr (Owning) {
            while (m_count > n) {
                --m_count;
                delete m_data[m_count];
            }
        } else {
            m_count = n;
        }
    }

    void destroy() {
        shrinkTo(0);
        if (m_data != nullptr && m_data != inlineSlots())
            poolFree(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }

    void assign(const CArray &other) {
        m_count = 0;
        reserve(other.m_count);
        if (other.m_count > 0)
            std::memcpy(static_cast<void *>(m_data), other.m_data, sizeof(T) * static_cast<size_t>(other.m_count));
        m_count = other.m_count;
    }

    void takeStorageFrom(CArray &other) {
        if (other.m_data == other.inlineSlots()) {
            std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
            m_data = inlineSlots();
        } else {
            m_data = other.m_data;
        }
        m_count = other.m_count;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }

    int32_t m_count = 0;
    alignas(T) alignas(void *) unsigned char m_inline[InlineBytes > 0 ? InlineBytes : 1];
    T *m_data = nullptr;
    int32_t m_capacity = 0;
};

// Array of owned heap records: CArray of R pointers that deletes its records.
template <class R, int InlineBytes = 32>
using COwningArray = CArray<R *, InlineBytes, true>;

} // namespace tarn
