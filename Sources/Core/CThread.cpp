/*
 * Runs a CThread's body on a thread of its own and keeps the process-wide list of named running
 * threads. runThread creates the two update events on first use, starts the thread at threadProc
 * with the object as argument and lists it by id. stopThread signals event 1, waits for the
 * thread, closes its handle and removes it from the list. The list is only touched under its lock.
 */
#include "Core/CThread.h"

#include "Core/CSystem.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"
#include "Platform/CFloatControlGuard.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Core/CThread";

// The lock is made before the map, and both live until the library is unloaded.
struct CRunningThreads {
    CCriticalSection lock;
    CTreeMap<uint32_t, CString> threads;
};

// Among the first process-wide objects, beside the bridge registry (102).
__attribute__((init_priority(102))) CRunningThreads runningThreads;

} // namespace

void addRunningThread(uint32_t threadId, const CString &name) {
    CCriticalSectionLock hold(runningThreads.lock);
    // findOrInsert means a second entry for the same id replaces the name rather than adding a
    // duplicate.
    runningThreads.threads.findOrInsert(threadId)->value = name;
}

void removeRunningThread(uint32_t threadId) {
    CCriticalSectionLock hold(runningThreads.lock);
    runningThreads.threads.remove(threadId);
}

bool findRunningThread(uint32_t threadId, CString &name) {
    CCriticalSectionLock hold(runningThreads.lock);
    auto *entry = runningThreads.threads.find(threadId);
    if (entry == nullptr)
        return false;
    // Copied while the lock is held, so the caller's name stays valid after the entry is removed
    // by another thread.
    name = entry->value;
    return true;
}

CThread::CThread(const CString &name)
    : m_threadId(0), m_eventCreated{0, 0}, m_thread(nullptr), m_updateEvents{nullptr, nullptr}, m_spare(0),
      m_running(0), m_name(name) {}

CThread::~CThread() {
    // Stopped before the events close, as stopThread still signals event 1.
    stopThread();
    for (int i = 0; i < 2; ++i)
        if (m_eventCreated[i])
            platform::closeEvent(m_updateEvents[i]);
}

CError *CThread::runThread(bool timeCritical) {
    if (m_running)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CThread_runThread_AlreadyRunning Thread is already running.");
    for (int i = 0; i < 2; ++i) {
        // An event made by an earlier start, or by this loop before a later failure, is kept and
        // used again.
        if (m_eventCreated[i])
            continue;
        platform::SystemError code = 0;
        m_updateEvents[i] = platform::createEvent(&code);
        if (m_updateEvents[i] == nullptr)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CThread_runThread_createEvent Unable to create a thread update event (error %1)",
                            CString::fromInt(static_cast<int32_t>(code)));
        m_eventCreated[i] = 1;
    }
    platform::SystemError code = 0;
    uint32_t id = 0;
    platform::ThreadHandle thread = platform::createThread(&threadProc, this, &id, &code);
    if (thread == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CThread_runThread_createThread Thread creation error %1",
                        CString::fromInt(static_cast<int32_t>(code)));
    m_thread = thread;
    m_threadId = id;
    if (timeCritical)
        platform::setThreadTimeCritical(thread);
    if (!m_name.isEmpty())
        addRunningThread(id, m_name);
    // Set only once every step has succeeded, so a failed start leaves the object startable again.
    m_running = 1;
    return nullptr;
}

void CThread::stopThread() {
    if (!m_running)
        return;
    platform::setEvent(m_updateEvents[1]);
    platform::waitForThread(m_thread);
    platform::closeThread(m_thread);
    // m_threadId is left as it was; the list entry is removed by it below.
    m_thread = nullptr;
    if (!m_name.isEmpty())
        removeRunningThread(m_threadId);
    m_running = 0;
}

uint32_t CThread::threadProc(void *thread) {
    platform::CFloatControlGuard floatGuard;
    if (CError *error = static_cast<CThread *>(thread)->run())
        CSystem::showFatalError(error);
    return 0;
}

} // namespace tarn
