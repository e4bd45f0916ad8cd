#pragma once
// Base of work that runs on a thread of its own. A derived class implements run, the thread's body; the base
// starts the thread with two automatically resetting update events, guards its floating-point state, shows
// a failed body's error in the fatal error window, and stops the thread by signalling the second event and
// waiting for its end. Started threads with a name are listed in the process-wide running-thread list.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Platform/Thread.h"

#include <cstdint>

namespace tarn {

class CThread : public CCheckedObject {
public:
    explicit CThread(const CString &name);
    // Stops the thread if it runs, then closes the events. A derived class whose body uses its own members
    // stops the thread in its own destructor, before those members go.
    ~CThread() override;
    CThread(const CThread &) = delete;
    CThread &operator=(const CThread &) = delete;

    // Thread body, on the new thread. It must return once the second update event is signalled, as stopThread
    // waits for the thread without a time limit.
    virtual CError *run() = 0;

    // Starts the thread, optionally at the highest priority. Fails when it runs already; the events made
    // by an earlier start are used again.
    CError *runThread(bool timeCritical);
    // When running: signals the second update event, waits for the thread's end and releases it.
    void stopThread();

    // The start routine of every such thread.
    static uint32_t threadProc(void *thread);

    bool isRunning() const { return m_running != 0; }
    uint32_t getThreadId() const { return m_threadId; }
    const CString &getName() const { return m_name; }
    // Event 0 is the derived class's own to use; event 1 asks the body to end. Null until the first start.
    platform::EventHandle getUpdateEvent(int index) const { return m_updateEvents[index]; }

private:
    uint32_t m_threadId;
    uint8_t m_eventCreated[2];
    platform::ThreadHandle m_thread;
    platform::EventHandle m_updateEvents[2];
    uint8_t m_spare;
    uint8_t m_running;
    CString m_name;
};

// The running-thread list: thread id -> name, under a lock of its own.
void addRunningThread(uint32_t threadId, const CString &name);
void removeRunningThread(uint32_t threadId);
// True when the id is listed; name receives its entry.
bool findRunningThread(uint32_t threadId, CString &name);

} // namespace tarn
