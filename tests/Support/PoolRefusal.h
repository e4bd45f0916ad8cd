#pragma once
// Makes the pooled allocator refuse one request for the length of a test, as an exhausted heap would: the
// first request of exactly the given size (the size of the object whose allocation is to fail) once the
// refusal is made, or the one after skip such requests. The hook is process-wide; tests that use it run on
// one thread.
#include "Core/PoolAlloc.h"

#include <cstdint>

namespace tarn::test {

class PoolRefusal {
public:
    explicit PoolRefusal(uint64_t size, int32_t skip = 0) {
        s_size = size;
        s_skip = skip;
        s_refused = 0;
        setPoolAllocHook(&decide);
    }
    ~PoolRefusal() { setPoolAllocHook(nullptr); }
    PoolRefusal(const PoolRefusal &) = delete;
    PoolRefusal &operator=(const PoolRefusal &) = delete;

    // Requests refused so far: 0 or 1.
    static int32_t refused() { return s_refused; }

private:
    static bool decide(uint64_t size) {
        if (size != s_size || s_refused > 0)
            return true;
        if (s_skip > 0) {
            --s_skip;
            return true;
        }
        ++s_refused;
        return false;
    }

    static inline uint64_t s_size = 0;
    static inline int32_t s_skip = 0;
    static inline int32_t s_refused = 0;
};

} // namespace tarn::test
