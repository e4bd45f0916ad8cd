#include "Platform/Window.h"
#include "Platform/posix/MessageQueue.h"

#include <dlfcn.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tarn::platform {

namespace {

// Classes by module and name, as the system keeps the classes of a process's modules apart.
struct ClassRegistry {
    std::mutex lock;
    std::map<std::pair<ModuleHandle, std::u16string>, WindowProcedure> classes;
};

ClassRegistry &classes() {
    static ClassRegistry *instance = new ClassRegistry; // windows may outlive static destruction
    return *instance;
}

ModuleHandle moduleOf(ModuleHandle instance) { return instance ? instance : currentModule(); }

void callProcedure(void *context, WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                   std::intptr_t longParameter) {
    reinterpret_cast<WindowProcedure>(context)(window, message, wordParameter, longParameter);
}

} // namespace

ModuleHandle currentModule() {
    Dl_info info;
    if (::dladdr(reinterpret_cast<void *>(&currentModule), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

SystemError registerWindowClass(const WindowClassRecord &record) {
    // Class names are atoms of the system, which holds at most 255 characters.
    if (!record.name || !*record.name || !record.procedure || std::char_traits<char16_t>::length(record.name) > 255)
        return EINVAL;
    ClassRegistry &r = classes();
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.classes.emplace(std::make_pair(moduleOf(record.instance), std::u16string(record.name)), record.procedure)
             .second)
        return errorClassAlreadyExists;
    return 0;
}

void unregisterWindowClass(const char16_t *name, ModuleHandle instance) {
    if (!name)
        return;
    ClassRegistry &r = classes();
    std::lock_guard<std::mutex> hold(r.lock);
    r.classes.erase(std::make_pair(moduleOf(instance), std::u16string(name)));
}

bool windowClassExists(const char16_t *name, ModuleHandle instance) {
    if (!name)
        return false;
    ClassRegistry &r = classes();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.classes.count(std::make_pair(moduleOf(instance), std::u16string(name))) != 0;
}

// Windows here live in memory: a host must not be promised an editor it could see.
bool windowsAreVisible() {
    return false;
}

WindowHandle createHiddenWindow(const char16_t *className, ModuleHandle instance, SystemError *error) {
    WindowProcedure procedure = nullptr;
    {
        ClassRegistry &r = classes();
        std::lock_guard<std::mutex> hold(r.lock);
        auto it =
            className ? r.classes.find(std::make_pair(moduleOf(instance), std::u16string(className))) : r.classes.end();
        if (it != r.classes.end())
            procedure = it->second;
    }
    if (!procedure) {
        if (error)
            *error = errorClassNotFound;
        return nullptr;
    }
    return createMessageTarget(&callProcedure, reinterpret_cast<void *>(procedure));
}

void destroyWindow(WindowHandle window) { destroyMessageTarget(window); }

void setWindowUserData(WindowHandle window, void *data) { setTargetUserData(window, data); }

void *windowUserData(WindowHandle window) { return targetUserData(window); }

std::uintptr_t setWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMilliseconds,
                              SystemError *error) {
    if (setTargetTimer(window, id, elapseMilliseconds))
        return id ? id : 1;
    if (error)
        *error = errorInvalidWindow;
    return 0;
}

void killWindowTimer(WindowHandle window, std::uintptr_t id) { killTargetTimer(window, id); }

} // namespace tarn::platform
