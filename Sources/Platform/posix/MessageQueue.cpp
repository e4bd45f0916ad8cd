#include "Platform/posix/MessageQueue.h"
#include "Platform/Clock.h"
#include "Platform/FatalErrorWindow.h"
#include "Platform/ThreadId.h"
#include "Platform/WindowPaint.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace tarn::platform {

namespace {

struct Message {
    std::uintptr_t target;
    std::uint32_t message;
    std::uintptr_t wordParameter;
    std::intptr_t longParameter;
};

struct ThreadQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Message> messages;
    bool quit = false;
    std::int32_t exitCode = 0;
};

struct Timer {
    std::uint32_t elapse;
    std::uint64_t start;

    std::uint64_t due() const { return start + elapse; }
};

struct Target {
    MessageHandler handler = nullptr;
    void *context = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    void *userData = nullptr;
    std::map<std::uintptr_t, Timer> timers;
    bool paintPending = false;
    std::uint32_t thread = 0;
};

// Lock order: the registry, then a thread's queue.
struct Registry {
    std::mutex lock;
    std::map<std::uintptr_t, Target> targets;
    std::uintptr_t lastId = 0;
};

Registry &registry() {
    static Registry *instance = new Registry; // lives as long as any thread that might post
    return *instance;
}

// The calling thread's queue; when the thread ends, its targets go with it.
struct ThreadQueueOwner {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ~ThreadQueueOwner() {
        Registry &r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        for (auto it = r.targets.begin(); it != r.targets.end();)
            it = it->second.queue == queue ? r.targets.erase(it) : std::next(it);
    }
};

const std::shared_ptr<ThreadQueue> &threadQueue() {
    thread_local ThreadQueueOwner owner;
    return owner.queue;
}

std::uintptr_t idOf(WindowHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// A timer of one of the thread's targets, by target and timer id.
using TimerKey = std::pair<std::uintptr_t, std::uintptr_t>;

// The first timer of the thread's targets that is due at `now` and has not fired in this pump yet, in the
// order of target and timer ids; it is restarted from `now`. Caller holds the registry lock.
bool takeDueTimer(Registry &r, const ThreadQueue *queue, std::uint64_t now, const std::set<TimerKey> &fired,
                  TimerKey &key, MessageHandler &handler, void *&context) {
    for (auto &[id, target] : r.targets) {
        if (target.queue.get() != queue)
            continue;
        for (auto &[timerId, timer] : target.timers) {
            if (timer.due() > now || fired.count({id, timerId}))
                continue;
            timer.start = now;
            key = {id, timerId};
            handler = target.handler;
            context = target.context;
            return true;
        }
    }
    return false;
}

// A target of the thread that waits for paint and has not been painted in this pump yet.
bool takePaint(Registry &r, const ThreadQueue *queue, std::set<std::uintptr_t> &painted, Message &m,
               MessageHandler &handler, void *&context) {
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto &[id, target] : r.targets) {
        if (target.queue.get() != queue || !target.paintPending || painted.count(id))
            continue;
        painted.insert(id);
        m = Message{id, windowMessagePaint, 0, 0};
        handler = target.handler;
        context = target.context;
        return true;
    }
    return false;
}

// The earliest due time of the thread's timers, or false when it has none. Caller holds the registry lock.
bool earliestDue(Registry &r, const ThreadQueue *queue, std::uint64_t &due) {
    bool any = false;
    for (auto &[id, target] : r.targets) {
        if (target.queue.get() != queue)
            continue;
        for (auto &[timerId, timer] : target.timers) {
            if (!any || timer.due() < due)
                due = timer.due();
            any = true;
        }
    }
    return any;
}

// Changes the target under the registry lock; returns its queue, so that the caller can wake the owner
// outside the lock, or null for a handle that names no target.
template <class Change>
std::shared_ptr<ThreadQueue> changeTarget(WindowHandle handle, Change change) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(handle));
    if (it == r.targets.end())
        return nullptr;
    change(it->second);
    return it->second.queue;
}

} // namespace

WindowHandle createMessageTarget(MessageHandler handler, void *context) {
    const std::shared_ptr<ThreadQueue> &queue = threadQueue();
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::uintptr_t id = ++r.lastId;
    Target &target = r.targets[id];
    target.handler = handler;
    target.context = context;
    target.queue = queue;
    target.thread = currentThreadId();
    return reinterpret_cast<WindowHandle>(id);
}

void destroyMessageTarget(WindowHandle target) {
    Registry &r = registry();
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        auto it = r.targets.find(idOf(target));
        if (it == r.targets.end())
            return;
        queue = it->second.queue;
        r.targets.erase(it);
    }
    std::lock_guard<std::mutex> hold(queue->lock);
    std::erase_if(queue->messages, [&](const Message &m) { return m.target == idOf(target); });
}

bool setTargetUserData(WindowHandle target, void *data) {
    return changeTarget(target, [&](Target &t) { t.userData = data; }) != nullptr;
}

void *targetUserData(WindowHandle target) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(target));
    return it == r.targets.end() ? nullptr : it->second.userData;
}

bool setTargetTimer(WindowHandle target, std::uintptr_t id, std::uint32_t elapseMilliseconds) {
    const std::uint64_t now = tickCount();
    const std::shared_ptr<ThreadQueue> queue = changeTarget(target, [&](Target &t) {
        t.timers[id] = Timer{std::max(elapseMilliseconds, minimumTimerElapse), now};
    });
    if (!queue)
        return false;
    queue->arrived.notify_all(); // a waiting owner recomputes its wake-up time
    return true;
}

bool setTargetPaintPending(WindowHandle target, bool pending) {
    const std::shared_ptr<ThreadQueue> queue = changeTarget(target, [&](Target &t) { t.paintPending = pending; });
    if (!queue)
        return false;
    if (pending)
        queue->arrived.notify_all();
    return true;
}

std::uint32_t targetThread(WindowHandle target) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(target));
    return it == r.targets.end() ? 0 : it->second.thread;
}

bool killTargetTimer(WindowHandle target, std::uintptr_t id) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(target));
    return it != r.targets.end() && it->second.timers.erase(id) != 0;
}

SystemError postWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                              std::intptr_t longParameter) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(window));
    if (it == r.targets.end())
        return EBADF;
    ThreadQueue &queue = *it->second.queue;
    {
        std::lock_guard<std::mutex> holdQueue(queue.lock);
        queue.messages.push_back(Message{idOf(window), message, wordParameter, longParameter});
    }
    queue.arrived.notify_all();
    return 0;
}

std::size_t pumpMessages() {
    ThreadQueue &queue = *threadQueue();
    Registry &r = registry();
    std::size_t delivered = 0;
    std::set<TimerKey> fired;
    std::set<std::uintptr_t> painted;
    for (;;) {
        Message m;
        bool posted = false;
        {
            std::lock_guard<std::mutex> hold(queue.lock);
            if (!queue.messages.empty()) {
                m = queue.messages.front();
                queue.messages.pop_front();
                posted = true;
            }
        }
        MessageHandler handler = nullptr;
        void *context = nullptr;
        if (posted) {
            std::lock_guard<std::mutex> hold(r.lock);
            auto it = r.targets.find(m.target);
            if (it == r.targets.end())
                continue; // destroyed after the post
            handler = it->second.handler;
            context = it->second.context;
        } else if (takePaint(r, &queue, painted, m, handler, context)) {
            // Paint comes when the posted messages are done, before the timers, as the system's does.
        } else {
            // Timers come after the posted messages, as the system generates WM_TIMER only for an otherwise
            // empty queue.
            std::uint64_t now = tickCount();
            TimerKey key;
            std::lock_guard<std::mutex> hold(r.lock);
            if (!takeDueTimer(r, &queue, now, fired, key, handler, context))
                return delivered;
            fired.insert(key);
            m = Message{key.first, windowMessageTimer, key.second, 0};
        }
        handler(context, reinterpret_cast<WindowHandle>(m.target), m.message, m.wordParameter, m.longParameter);
        ++delivered;
    }
}

bool waitForMessages(std::uint32_t timeoutMilliseconds) {
    ThreadQueue &queue = *threadQueue();
    Registry &r = registry();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        std::uint64_t due = 0;
        bool timers;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            timers = earliestDue(r, &queue, due);
            for (auto &[id, target] : r.targets)
                if (target.queue.get() == &queue && target.paintPending)
                    return true;
        }
        std::uint64_t now = tickCount();
        if (timers && due <= now)
            return true;
        std::unique_lock<std::mutex> hold(queue.lock);
        if (!queue.messages.empty() || queue.quit)
            return true;
        auto wakeUp = deadline;
        // A tick source of a test may move at any time: look at it again at least every minimum period.
        if (timers)
            wakeUp =
                std::min(wakeUp, std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(std::min<std::uint64_t>(due - now, minimumTimerElapse)));
        if (queue.arrived.wait_until(hold, wakeUp, [&] { return !queue.messages.empty() || queue.quit; }))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            hold.unlock();
            std::lock_guard<std::mutex> holdRegistry(r.lock);
            return earliestDue(r, &queue, due) && due <= tickCount();
        }
    }
}

bool takeQuitMessage(std::int32_t &exitCode) {
    ThreadQueue &queue = *threadQueue();
    std::lock_guard<std::mutex> hold(queue.lock);
    if (!queue.quit)
        return false;
    queue.quit = false;
    exitCode = queue.exitCode;
    return true;
}

void postQuitMessage(std::int32_t exitCode) {
    ThreadQueue &queue = *threadQueue();
    {
        std::lock_guard<std::mutex> hold(queue.lock);
        queue.quit = true;
        queue.exitCode = exitCode;
    }
    queue.arrived.notify_all();
}

std::intptr_t defaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    // A window that leaves its paint to the system is validated, or it would be painted forever.
    if (message == windowMessagePaint) {
        PaintSession session;
        if (beginPaint(window, session))
            endPaint(window, session);
    }
    return 0;
}

} // namespace tarn::platform
