#include "Platform/posix/MessageQueue.h"
#include "Platform/FatalErrorWindow.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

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

struct Target {
    MessageHandler handler;
    void *context;
    std::shared_ptr<ThreadQueue> queue;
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

} // namespace

WindowHandle createMessageTarget(MessageHandler handler, void *context) {
    const std::shared_ptr<ThreadQueue> &queue = threadQueue();
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::uintptr_t id = ++r.lastId;
    r.targets[id] = Target{handler, context, queue};
    return reinterpret_cast<WindowHandle>(id);
}

void destroyMessageTarget(WindowHandle target) {
    Registry &r = registry();
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        auto it = r.targets.find(idOf(target));
        if (it == r.targets.end()) return;
        queue = it->second.queue;
        r.targets.erase(it);
    }
    std::lock_guard<std::mutex> hold(queue->lock);
    std::erase_if(queue->messages, [&](const Message &m) { return m.target == idOf(target); });
}

SystemError postWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                              std::intptr_t longParameter) {
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.targets.find(idOf(window));
    if (it == r.targets.end()) return EBADF;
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
    for (;;) {
        Message m;
        {
            std::lock_guard<std::mutex> hold(queue.lock);
            if (queue.messages.empty()) return delivered;
            m = queue.messages.front();
            queue.messages.pop_front();
        }
        MessageHandler handler = nullptr;
        void *context = nullptr;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            auto it = r.targets.find(m.target);
            if (it == r.targets.end()) continue; // destroyed after the post
            handler = it->second.handler;
            context = it->second.context;
        }
        handler(context, reinterpret_cast<WindowHandle>(m.target), m.message, m.wordParameter, m.longParameter);
        ++delivered;
    }
}

bool waitForMessages(std::uint32_t timeoutMilliseconds) {
    ThreadQueue &queue = *threadQueue();
    std::unique_lock<std::mutex> hold(queue.lock);
    return queue.arrived.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds),
                                  [&] { return !queue.messages.empty() || queue.quit; });
}

bool takeQuitMessage(std::int32_t &exitCode) {
    ThreadQueue &queue = *threadQueue();
    std::lock_guard<std::mutex> hold(queue.lock);
    if (!queue.quit) return false;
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

std::intptr_t defaultWindowProcedure(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

} // namespace tarn::platform
