#pragma once

#include <atomic>
#include <cstdint>

namespace tarn {

// Re-entrant lock that spins a while before it blocks. The native object lives in opaque storage so that
// this header stays free of operating-system headers; each backend checks that it fits.
class CCriticalSection {
public:
    static constexpr uint32_t kDefaultSpinCount = 4000;
    static constexpr unsigned kNativeSize = 64;
    static constexpr unsigned kNativeAlign = 16;

    explicit CCriticalSection(uint32_t spinCount = kDefaultSpinCount);
    ~CCriticalSection();

    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

    void enter();
    // Takes the lock only when that needs no waiting; true when the calling thread now holds it.
    bool tryEnter();
    void leave();

    // Sees every enter and tryEnter of any section before it is served; for tests that check that a path takes
    // no lock. Null (the default) removes it.
    using LockHook = void (*)();
    static void setLockHook(LockHook hook) { s_lockHook.store(hook, std::memory_order_relaxed); }

private:
    static void noteLock() {
        if (LockHook hook = s_lockHook.load(std::memory_order_relaxed))
            hook();
    }

    static inline std::atomic<LockHook> s_lockHook{nullptr};
    alignas(kNativeAlign) unsigned char m_native[kNativeSize];
    uint32_t m_spinCount;
};

// Holds a critical section for the lifetime of the guard.
class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CCriticalSection &section) : m_section(section) { m_section.enter(); }
    ~CCriticalSectionLock() { m_section.leave(); }

    CCriticalSectionLock(const CCriticalSectionLock &) = delete;
    CCriticalSectionLock &operator=(const CCriticalSectionLock &) = delete;

private:
    CCriticalSection &m_section;
};

} // namespace tarn
