/*
 * Wraps a Windows critical section constructed in place inside the object's own byte storage; the
 * asserts keep that storage big and aligned enough. The spin count is given at construction, and
 * enter and tryEnter each call noteLock before locking.
 */
#include "Platform/CCriticalSection.h"

#include <windows.h>

#include <new>

namespace tarn {

static_assert(sizeof(CRITICAL_SECTION) <= CCriticalSection::kNativeSize);
static_assert(alignof(CRITICAL_SECTION) <= CCriticalSection::kNativeAlign);

static CRITICAL_SECTION *nativeOf(unsigned char *storage) { return reinterpret_cast<CRITICAL_SECTION *>(storage); }

CCriticalSection::CCriticalSection(uint32_t spinCount) : m_spinCount(spinCount) {
    InitializeCriticalSectionAndSpinCount(new (m_native) CRITICAL_SECTION, spinCount);
}

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(nativeOf(m_native)); }

void CCriticalSection::enter() {
    noteLock();
    EnterCriticalSection(nativeOf(m_native));
}

bool CCriticalSection::tryEnter() {
    noteLock();
    return TryEnterCriticalSection(nativeOf(m_native)) != 0;
}

void CCriticalSection::leave() { LeaveCriticalSection(nativeOf(m_native)); }

} // namespace tarn
