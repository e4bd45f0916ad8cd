#pragma once
// Counts the requests of the pooled allocator while it lives, as a check that a path allocates nothing. The hook
// is process-wide: tests that use it run on one thread, and no other hook is set meanwhile.
#include "Core/PoolAlloc.h"

#include <atomic>
#include <cstdint>

namespace tarn::test {

class PoolRequestCount {
public:
    PoolRequestCount() {
        s_requests = 0;
        setPoolAllocHook(&count);
    }
    ~PoolRequestCount() { setPoolAllocHook(nullptr); }
    PoolRequestCount(const PoolRequestCount &) = delete;
    PoolRequestCount &operator=(const PoolRequestCount &) = delete;

    // Requests seen so far.
    int64_t requests() const { return s_requests.load(std::memory_order_relaxed); }

private:
    static bool count(uint64_t) {
        s_requests.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    static inline std::atomic<int64_t> s_requests{0};
};

} // namespace tarn::test
