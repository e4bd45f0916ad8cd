#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/CString.h"

namespace tarn {

// A text with a number, such as a position, that it is kept by. Heap records live in the pooled allocator.
class CKeyedString {
public:
    CKeyedString() = default;
    CKeyedString(int64_t value, const CString &text) : value(value), text(text) {}

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}

    int64_t value = 0;
    CString text;
};

} // namespace tarn
