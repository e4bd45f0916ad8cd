#pragma once

#include <cstddef>

namespace tarn {

// Root base of the framework's classes with virtual operations. Objects of these classes live in the pooled
// allocator; a failed allocation makes the new-expression yield null instead of throwing.
class CCheckedObject {
public:
    CCheckedObject() = default;
    virtual ~CCheckedObject();

    static void *operator new(std::size_t size) noexcept;
    static void *operator new[](std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;
    static void operator delete[](void *block) noexcept;
    // Declaring the class's own operator new hides the global placement form; give it back.
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}
};

} // namespace tarn
