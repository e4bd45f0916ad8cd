#pragma once

#include "Core/CString.h"

namespace tarn {

// Two texts held together, e.g. a name part and its replacement. Heap pairs live in the pooled allocator.
class CStringPair {
public:
    CStringPair() = default;
    CStringPair(const CString &first, const CString &second) : first(first), second(second) {}

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}

    CString first;
    CString second;
};

} // namespace tarn
