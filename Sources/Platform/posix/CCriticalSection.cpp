/*
 * Builds CCriticalSection on POSIX as a recursive pthread mutex placed in the object's own
 * storage; enter tries the lock up to the spin count before blocking.
 */
#include "Platform/CCriticalSection.h"

#include <pthread.h>

#include <new>

namespace tarn {

// The mutex is built inside the storage the class reserves, so it must fit there.
static_assert(sizeof(pthread_mutex_t) <= CCriticalSection::kNativeSize);
static_assert(alignof(pthread_mutex_t) <= CCriticalSection::kNativeAlign);

static pthread_mutex_t *nativeOf(unsigned char *storage) { return reinterpret_cast<pthread_mutex_t *>(storage); }

CCriticalSection::CCriticalSection(uint32_t spinCount) : m_spinCount(spinCount) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive: the holding thread may enter again, and must leave once per entry.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (m_native) pthread_mutex_t, &attr);
    pthread_mutexattr_destroy(&attr);
}

CCriticalSection::~CCriticalSection() { pthread_mutex_destroy(nativeOf(m_native)); }

void CCriticalSection::enter() {
    noteLock();
    pthread_mutex_t *mutex = nativeOf(m_native);
    // Short holds are the rule: spinning on the try first avoids a sleep in the kernel.
    for (uint32_t i = 0; i < m_spinCount; ++i) {
        if (pthread_mutex_trylock(mutex) == 0)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Spins used up, or a spin count of zero: block until the mutex is free.
    pthread_mutex_lock(mutex);
}

bool CCriticalSection::tryEnter() {
    noteLock();
    return pthread_mutex_trylock(nativeOf(m_native)) == 0;
}

void CCriticalSection::leave() { pthread_mutex_unlock(nativeOf(m_native)); }

} // namespace tarn
