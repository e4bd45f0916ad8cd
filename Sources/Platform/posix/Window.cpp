/*
 * Keeps headless windows as records in memory. Window classes map a module and a name to a
 * procedure. makeWindow creates a message target whose posted messages reach the procedure through
 * callProcedure, stores the record under the registry lock, sizes its pixels, puts it on top of
 * its siblings and marks what must be painted. A flat z-order vector holds every desktop window,
 * and a window's siblings are the entries that share its group. The update region is one bounding
 * rectangle: invalidation grows it, and beginPaint hands it out as a clip and clears it.
 * Procedures run only after the lock is released, so destroyWindow collects a window's family
 * under the lock and sends the messages afterwards.
 */
#include "Platform/Window.h"
#include "Platform/HeadlessInput.h"
#include "Platform/ThreadId.h"
#include "Platform/WindowPaint.h"
#include "Platform/posix/MessageQueue.h"
#include "Platform/posix/SurfaceRecords.h"
#include "Platform/posix/WindowRecords.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tarn::platform {

namespace {

// Classes by module and name, as the system keeps the classes of a process's modules apart.
struct ClassRegistry {
    std::mutex lock;
    // One procedure per module and name; a second registration under the same key is refused
    // rather than replacing the first.
    std::map<std::pair<ModuleHandle, std::u16string>, WindowProcedure> classes;
};

ClassRegistry &classes() {
    static ClassRegistry *instance = new ClassRegistry; // windows may outlive static destruction
    return *instance;
}

// A null instance stands for the module holding this code, so registering and looking up with null
// or with currentModule() reach the same key.
ModuleHandle moduleOf(ModuleHandle instance) { return instance ? instance : currentModule(); }

void callProcedure(void *context, WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                   std::intptr_t longParameter) {
    // The context is the procedure pointer given to createMessageTarget in makeWindow; the
    // procedure's result is dropped because posted messages have no reply.
    reinterpret_cast<WindowProcedure>(context)(window, message, wordParameter, longParameter);
}

// A window in memory. Hidden message windows have a record too (for sent messages), but no place on the
// desktop.
struct WindowRecord {
    std::u16string className;
    // Copied from the class when the window is made, so unregistering the class later leaves
    // existing windows working.
    WindowProcedure procedure = nullptr;
    // Message-only windows get no pixels, no z-order entry and no painting; the functions that
    // place, show or paint refuse them.
    bool messageOnly = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    // The owner of a top-level window, or the parent of a child; only the child style makes it a
    // coordinate origin and a sibling group.
    WindowHandle parent = nullptr;
    // Screen pixels for a top-level window, the parent's client pixels for a child.
    WindowRect rect;
    std::u16string title;
    bool shown = false;
    // update holds meaning only while hasUpdate is set; it is in client pixels.
    bool hasUpdate = false;
    WindowRect update;
    // Four bytes a pixel, rows packed at width * 4 bytes, sized to the client area by
    // resizePixels.
    SurfaceSectionRecord pixels;
};

// Lock order: this registry, then the message queue's. Procedures are never called with the lock held.
struct WindowRegistry {
    std::mutex lock;
    // A map keeps each record at one address while others are inserted or erased, so a pointer
    // held by LockedWindow stays good under the lock.
    std::map<WindowHandle, WindowRecord> windows;
    // Every window with a place on the desktop, topmost first; siblings are the windows with the same parent
    // (top-level windows: none).
    std::vector<WindowHandle> zOrder;
    // Both rectangles hold these defaults until setHeadlessDesktop replaces them.
    WindowRect desktop{0, 0, 1920, 1080};
    WindowRect work{0, 0, 1920, 1080};
};

WindowRegistry &windows() {
    // Leaked like the class registry, for the same reason.
    static WindowRegistry *instance = new WindowRegistry;
    return *instance;
}

// A window's record, held under the registry lock while the accessor lives; empty when the handle names no
// window.
class LockedWindow {
public:
    // registry is declared before m_hold, so it is bound before the guard locks registry.lock.
    explicit LockedWindow(WindowHandle window) : registry(windows()), m_hold(registry.lock) {
        auto it = registry.windows.find(window);
        if (it != registry.windows.end())
            m_record = &it->second;
    }
    explicit operator bool() const { return m_record != nullptr; }
    WindowRecord *operator->() const { return m_record; }
    WindowRecord &operator*() const { return *m_record; }

    WindowRegistry &registry;

private:
    std::lock_guard<std::mutex> m_hold;
    WindowRecord *m_record = nullptr;
};

WindowProcedure classProcedure(const char16_t *className, ModuleHandle instance) {
    ClassRegistry &r = classes();
    std::lock_guard<std::mutex> hold(r.lock);
    // A null class name finds nothing instead of building a string from a null pointer.
    auto it =
        className ? r.classes.find(std::make_pair(moduleOf(instance), std::u16string(className))) : r.classes.end();
    return it == r.classes.end() ? nullptr : it->second;
}

bool isChild(const WindowRecord &record) { return (record.style & windowStyleChild) != 0; }

// The sibling group of a window: its parent when it is a child, else none (the desktop).
WindowHandle groupOf(const WindowRecord &record) { return isChild(record) ? record.parent : nullptr; }

std::int32_t widthOf(const WindowRect &r) { return r.right - r.left; }
std::int32_t heightOf(const WindowRect &r) { return r.bottom - r.top; }

// The whole client area of a window with this rectangle, in client pixels.
WindowRect clientAreaOf(const WindowRect &r) { return WindowRect{0, 0, widthOf(r), heightOf(r)}; }

// The window's rectangle on the screen. Caller holds the lock.
WindowRect screenRectOf(WindowRegistry &r, const WindowRecord &record) {
    // Recurses up through child parents, adding each origin. Example: a parent at screen (100, 50)
    // and a child rect {10, 20, 60, 70} give {110, 70, 160, 120}. A child whose parent record is
    // gone keeps its stored rect.
    WindowRect rect = record.rect;
    if (isChild(record)) {
        auto parent = r.windows.find(record.parent);
        if (parent != r.windows.end()) {
            WindowRect origin = screenRectOf(r, parent->second);
            rect.left += origin.left;
            rect.right += origin.left;
            rect.top += origin.top;
            rect.bottom += origin.top;
        }
    }
    return rect;
}

// Gives the client pixels the window's size, keeping what overlaps; new pixels are black.
void resizePixels(SurfaceSectionRecord &pixels, std::int32_t width, std::int32_t height) {
    // Negative sizes clamp to zero, and a zero side leaves bits null.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == pixels.width && height == pixels.height)
        return;
    std::uint8_t *bits = nullptr;
    if (width > 0 && height > 0) {
        bits = static_cast<std::uint8_t *>(std::calloc(static_cast<std::size_t>(width) * height, 4));
        // On a failed allocation the window ends with no pixels and the old ones are still freed
        // below.
        if (!bits) {
            width = 0;
            height = 0;
        }
    }
    if (bits && pixels.bits) {
        // Example: 3x2 grown to 2x4 copies 2 rows of min(2, 3) * 4 = 8 bytes; rows 2 and 3 stay
        // zero from calloc.
        const std::int32_t rows = std::min(height, pixels.height);
        const std::size_t bytes = static_cast<std::size_t>(std::min(width, pixels.width)) * 4u;
        for (std::int32_t row = 0; row < rows; ++row)
            std::memcpy(bits + static_cast<std::size_t>(row) * width * 4u,
                        pixels.bits + static_cast<std::size_t>(row) * pixels.width * 4u, bytes);
    }
    std::free(pixels.bits);
    pixels.bits = bits;
    pixels.width = width;
    pixels.height = height;
}

// Adds a client rectangle, clipped to the client area, to the update region. Caller holds the lock.
void addUpdate(WindowHandle window, WindowRecord &record, WindowRect rect) {
    // Each rectangle is clipped to the client area first, so the update never reaches outside the
    // pixels.
    rect = overlapOf(rect, clientAreaOf(record.rect));
    if (isEmptyRect(rect))
        return;
    if (!record.hasUpdate) {
        record.update = rect;
        record.hasUpdate = true;
    } else {
        // The union is a bounding box: {0,0,10,10} then {20,20,30,30} give {0,0,30,30}, which
        // repaints the gap as well.
        record.update.left = std::min(record.update.left, rect.left);
        record.update.top = std::min(record.update.top, rect.top);
        record.update.right = std::max(record.update.right, rect.right);
        record.update.bottom = std::max(record.update.bottom, rect.bottom);
    }
    // Called with the registry lock held, as the registry-then-queue lock order allows.
    setTargetPaintPending(window, true);
}

// Moves the window in the z order: to the top of its siblings, to the bottom, or right below `after`.
// Caller holds the lock.
void placeInZOrder(WindowRegistry &r, WindowHandle window, WindowHandle after) {
    auto &order = r.zOrder;
    // Removing first keeps the window listed once and lets it be placed relative to its own old
    // neighbours.
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
    // The window must already have a record; operator[] would make an empty one otherwise.
    const WindowHandle group = groupOf(r.windows[window]);
    auto sameGroup = [&](WindowHandle other) {
        auto it = r.windows.find(other);
        return it != r.windows.end() && groupOf(it->second) == group;
    };
    if (after == windowInsertBottom()) {
        auto last = std::find_if(order.rbegin(), order.rend(), sameGroup);
        // base() of the reverse iterator points just past the last sibling, so the window goes
        // right after it; with no sibling it goes at the end.
        order.insert(last == order.rend() ? order.end() : last.base(), window);
        return;
    }
    // An after that is not a sibling, or is the window itself, falls through to the top of the
    // group.
    if (after != windowInsertTop() && after != window && sameGroup(after)) {
        order.insert(std::find(order.begin(), order.end(), after) + 1, window);
        return;
    }
    // Before the first sibling, or at the end when the group has none yet.
    order.insert(std::find_if(order.begin(), order.end(), sameGroup), window);
}

// The window and every window that goes with it (its children and owned windows, deepest first).
// Caller holds the lock.
void collectFamily(WindowRegistry &r, WindowHandle window, std::vector<WindowHandle> &family) {
    // Any record naming this window as parent counts, whether it is a child or an owned top-level
    // window. Descendants are pushed before the window, so the window comes last. Each level scans
    // the whole map.
    for (auto &[handle, record] : r.windows)
        if (record.parent == window && handle != window)
            collectFamily(r, handle, family);
    family.push_back(window);
}

WindowHandle makeWindow(WindowRecord &&record, WindowProcedure procedure) {
    // The window's handle is its message target's handle, made before the registry lock is taken.
    WindowHandle window = createMessageTarget(&callProcedure, reinterpret_cast<void *>(procedure));
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    WindowRecord &stored = r.windows[window] = std::move(record);
    stored.procedure = procedure;
    // Only desktop windows get pixels and a z-order entry; a window created shown starts with its
    // whole client area to paint.
    if (!stored.messageOnly) {
        resizePixels(stored.pixels, widthOf(stored.rect), heightOf(stored.rect));
        placeInZOrder(r, window, windowInsertTop());
        if (stored.shown)
            addUpdate(window, stored, clientAreaOf(stored.rect));
    }
    return window;
}

} // namespace

ModuleHandle currentModule() {
    Dl_info info;
    // dladdr on a function of this module yields the base address of the loaded object that holds
    // it, which serves as the module handle; null when the lookup fails.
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
    // emplace leaves an existing entry untouched, which is how a duplicate is detected.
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
    // Erasing a key that is not there does nothing; windows already made keep their copied
    // procedure.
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
bool windowsAreVisible() { return false; }

WindowHandle createHiddenWindow(const char16_t *className, ModuleHandle instance, SystemError *error) {
    WindowProcedure procedure = classProcedure(className, instance);
    if (!procedure) {
        if (error)
            *error = errorClassNotFound;
        return nullptr;
    }
    WindowRecord record;
    record.className = className;
    record.messageOnly = true;
    // A popup tool window without a rectangle, never shown: it exists only to receive messages.
    record.style = windowStylePopup;
    record.exStyle = windowExStyleToolWindow;
    return makeWindow(std::move(record), procedure);
}

WindowHandle createWindow(const WindowCreation &creation, SystemError *error) {
    WindowProcedure procedure = classProcedure(creation.className, creation.instance);
    if (!procedure) {
        if (error)
            *error = errorClassNotFound;
        return nullptr;
    }
    // A parent must be a live window; an unknown parent fails with errorInvalidWindow instead of
    // making an orphan.
    if (creation.parent && !windowExists(creation.parent)) {
        if (error)
            *error = errorInvalidWindow;
        return nullptr;
    }
    WindowRecord record;
    record.className = creation.className;
    record.style = creation.style;
    record.exStyle = creation.exStyle;
    record.parent = creation.parent;
    // Negative sizes clamp to zero: x 10 with width -5 gives left and right both 10.
    record.rect = WindowRect{creation.x, creation.y, creation.x + std::max(creation.width, 0),
                             creation.y + std::max(creation.height, 0)};
    record.shown = (creation.style & windowStyleVisible) != 0;
    return makeWindow(std::move(record), procedure);
}

void destroyWindow(WindowHandle window) {
    std::vector<WindowHandle> family;
    {
        // Scoped so that the lock is released before any procedure runs.
        LockedWindow found(window);
        if (!found) {
            // A handle without a window record may still be a bare message target, so it is
            // destroyed anyway.
            destroyMessageTarget(window);
            return;
        }
        collectFamily(found.registry, window, family);
    }
    // The system tells the window first and its children after it.
    for (auto it = family.rbegin(); it != family.rend(); ++it)
        sendWindowMessage(*it, windowMessageDestroy, 0, 0);
    // Members are freed deepest first, each under its own short lock, after input state lets go of
    // them outside the lock.
    for (WindowHandle member : family) {
        forgetInputWindow(member);
        {
            WindowRegistry &r = windows();
            std::lock_guard<std::mutex> hold(r.lock);
            auto found = r.windows.find(member);
            if (found != r.windows.end()) {
                // The record owns its pixel buffer, so the buffer is freed before the record is
                // erased.
                std::free(found->second.pixels.bits);
                r.windows.erase(found);
            }
            r.zOrder.erase(std::remove(r.zOrder.begin(), r.zOrder.end(), member), r.zOrder.end());
        }
        destroyMessageTarget(member);
    }
}

bool windowExists(WindowHandle window) { return static_cast<bool>(LockedWindow(window)); }

std::intptr_t sendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wordParameter,
                                std::intptr_t longParameter) {
    WindowProcedure procedure = nullptr;
    // The procedure is read under the lock, and the lock is dropped at the end of this statement
    // before the call.
    if (LockedWindow found{window})
        procedure = found->procedure;
    // Only the thread that owns the target gets a direct call; calls from other threads or to
    // unknown windows return 0 without delivering the message.
    if (!procedure || targetThread(window) != currentThreadId())
        return 0;
    return procedure(window, message, wordParameter, longParameter);
}

void setWindowUserData(WindowHandle window, void *data) { setTargetUserData(window, data); }

void *windowUserData(WindowHandle window) { return targetUserData(window); }

bool setWindowText(WindowHandle window, const char16_t *text) {
    LockedWindow found(window);
    if (!found)
        return false;
    // A null text empties the title.
    found->title = text ? text : u"";
    return true;
}

std::int32_t windowText(WindowHandle window, char16_t *buffer, std::int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    // The buffer is emptied even when the handle names no window.
    buffer[0] = 0;
    LockedWindow found(window);
    if (!found)
        return 0;
    const std::u16string &title = found->title;
    // Truncates to size - 1 and returns the characters copied: a 5-character title with size 4
    // copies 3 and returns 3.
    const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(title.size()), size - 1);
    std::copy(title.begin(), title.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

bool showWindow(WindowHandle window, std::int32_t command) {
    LockedWindow found(window);
    if (!found || found->messageOnly)
        return false;
    WindowRecord &record = *found;
    const bool was = record.shown;
    // Any command but hide shows the window; only a change from hidden to shown invalidates it.
    record.shown = command != showCommandHide;
    if (record.shown && !was)
        addUpdate(window, record, clientAreaOf(record.rect));
    // Returns the previous visibility, not whether the call succeeded.
    return was;
}

bool isWindowShown(WindowHandle window) {
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    // A child is shown only if it and each ancestor up to the first non-child are shown; an owned
    // top-level window answers for itself. A missing parent gives false.
    for (auto it = r.windows.find(window); it != r.windows.end(); it = r.windows.find(it->second.parent)) {
        if (!it->second.shown)
            return false;
        if (!isChild(it->second))
            return true;
    }
    return false;
}

bool setWindowPos(WindowHandle window, WindowHandle insertAfter, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, std::uint32_t flags) {
    LockedWindow found(window);
    if (!found || found->messageOnly)
        return false;
    WindowRecord &record = *found;
    WindowRect rect = record.rect;
    if (!(flags & windowPosNoMove)) {
        // Shifting right and bottom by the move keeps the size: {10,10,110,60} moved to (30, 5)
        // becomes {30,5,130,55}.
        rect.right += x - rect.left;
        rect.bottom += y - rect.top;
        rect.left = x;
        rect.top = y;
    }
    if (!(flags & windowPosNoSize)) {
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    // Shrinking only clips the old update; growing, or resizing without the copy of bits,
    // invalidates the whole client area.
    const bool grown = widthOf(rect) > widthOf(record.rect) || heightOf(rect) > heightOf(record.rect);
    const bool resized = widthOf(rect) != widthOf(record.rect) || heightOf(rect) != heightOf(record.rect);
    record.rect = rect;
    if (resized) {
        resizePixels(record.pixels, widthOf(rect), heightOf(rect));
        // The update is clipped to the smaller area, and the pending paint is withdrawn if nothing
        // is left.
        if (record.hasUpdate) {
            record.update = overlapOf(record.update, clientAreaOf(rect));
            record.hasUpdate = !isEmptyRect(record.update);
            if (!record.hasUpdate)
                setTargetPaintPending(window, false);
        }
        // What the window did not show before must be painted; without the copy of bits, all of it.
        if (grown || (flags & windowPosNoCopyBits))
            addUpdate(window, record, clientAreaOf(rect));
    }
    if (!(flags & windowPosNoZOrder))
        placeInZOrder(found.registry, window, insertAfter);
    // Hiding is applied before showing, so with both flags the window ends up shown and
    // invalidated.
    if (flags & windowPosHideWindow)
        record.shown = false;
    if ((flags & windowPosShowWindow) && !record.shown) {
        record.shown = true;
        addUpdate(window, record, clientAreaOf(rect));
    }
    return true;
}

bool windowRect(WindowHandle window, WindowRect &rect) {
    LockedWindow found(window);
    if (!found)
        return false;
    // A message-only window reports an empty rectangle but still succeeds.
    rect = found->messageOnly ? WindowRect{} : screenRectOf(found.registry, *found);
    return true;
}

WindowHandle nextWindow(WindowHandle window) {
    LockedWindow found(window);
    if (!found)
        return nullptr;
    WindowRegistry &r = found.registry;
    const WindowHandle group = groupOf(*found);
    auto at = std::find(r.zOrder.begin(), r.zOrder.end(), window);
    if (at == r.zOrder.end())
        return nullptr;
    // The next lower entry in the same group; every z-order entry has a record because
    // destroyWindow drops both under one lock.
    for (++at; at != r.zOrder.end(); ++at)
        if (groupOf(r.windows[*at]) == group)
            return *at;
    return nullptr;
}

WindowHandle firstChildWindow(WindowHandle window) {
    LockedWindow found(window);
    if (!found)
        return nullptr;
    WindowRegistry &r = found.registry;
    // The topmost child; owned top-level windows name this window as parent but are not children.
    for (WindowHandle candidate : r.zOrder) {
        auto it = r.windows.find(candidate);
        if (it != r.windows.end() && isChild(it->second) && it->second.parent == window)
            return candidate;
    }
    return nullptr;
}

bool clientOrigin(WindowHandle window, std::int32_t &x, std::int32_t &y) {
    LockedWindow found(window);
    if (!found)
        return false;
    // Headless windows have no frame: the client area is the whole window.
    const WindowRect rect = found->messageOnly ? WindowRect{} : screenRectOf(found.registry, *found);
    x = rect.left;
    y = rect.top;
    return true;
}

bool desktopRect(WindowRect &rect) {
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    rect = r.desktop;
    return true;
}

// One monitor: it is the nearest to every rectangle.
bool monitorWorkArea(const WindowRect &, WindowRect &work) {
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    work = r.work;
    return true;
}

void setHeadlessDesktop(std::int32_t width, std::int32_t height, std::int32_t taskBarHeight) {
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    r.desktop = WindowRect{0, 0, width, height};
    // The task bar takes the bottom of the screen: 1080 high with a 40-pixel bar leaves a work
    // area 1040 high, never below zero.
    r.work = WindowRect{0, 0, width, std::max(0, height - taskBarHeight)};
}

WindowHandle windowAtScreenPoint(std::int32_t x, std::int32_t y) {
    WindowRegistry &r = windows();
    std::lock_guard<std::mutex> hold(r.lock);
    WindowHandle group = nullptr;
    WindowHandle found = nullptr;
    // Down the tree: the topmost shown sibling under the point, then its children.
    for (bool descended = true; descended;) {
        descended = false;
        for (WindowHandle candidate : r.zOrder) {
            const WindowRecord &record = r.windows[candidate];
            if (groupOf(record) != group || !record.shown)
                continue;
            // A child with a null parent has group null but is not a top-level window.
            if (group == nullptr && isChild(record))
                continue;
            const WindowRect rect = screenRectOf(r, record);
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) {
                found = candidate;
                group = candidate;
                descended = true;
                break;
            }
        }
    }
    return found;
}

bool headlessWindowInfo(WindowHandle window, HeadlessWindowInfo &info) {
    LockedWindow found(window);
    if (!found)
        return false;
    const WindowRecord &record = *found;
    info.className = record.className;
    info.style = record.style;
    info.exStyle = record.exStyle;
    info.parent = record.parent;
    info.shown = record.shown;
    return true;
}

bool headlessWindowPixel(WindowHandle window, std::int32_t x, std::int32_t y, std::uint32_t &pixel) {
    LockedWindow found(window);
    if (!found)
        return false;
    const SurfaceSectionRecord &pixels = found->pixels;
    if (!pixels.bits || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return false;
    // The four bytes are copied as stored into the 32-bit value, in the machine's byte order.
    std::memcpy(&pixel, pixels.bits + (static_cast<std::size_t>(y) * pixels.width + x) * 4u, 4);
    return true;
}

bool headlessWindowPixels(WindowHandle window, std::int32_t width, std::int32_t height, std::uint8_t *out,
                          std::size_t stride) {
    LockedWindow found(window);
    if (!found)
        return false;
    const SurfaceSectionRecord &pixels = found->pixels;
    // Only a region anchored at the top-left corner and no larger than the pixels is copied; out
    // must hold height rows of stride bytes, each at least width * 4.
    if (!pixels.bits || width < 0 || height < 0 || width > pixels.width || height > pixels.height)
        return false;
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * stride,
                    pixels.bits + static_cast<std::size_t>(y) * pixels.width * 4u,
                    static_cast<std::size_t>(width) * 4u);
    return true;
}

bool updateRect(WindowHandle window, WindowRect &rect) {
    LockedWindow found(window);
    // False both for an unknown window and for one with nothing to paint.
    if (!found || !found->hasUpdate)
        return false;
    rect = found->update;
    return true;
}

bool invalidateRect(WindowHandle window, const WindowRect *rect) {
    LockedWindow found(window);
    if (!found || found->messageOnly)
        return false;
    WindowRecord &record = *found;
    // A null rectangle means the whole client area; a given one is in client pixels and is clipped
    // by addUpdate.
    addUpdate(window, record, rect ? *rect : clientAreaOf(record.rect));
    return true;
}

SurfaceContext beginPaint(WindowHandle window, PaintSession &session) {
    // The session is reset first, so a failed call leaves it empty.
    session = PaintSession();
    LockedWindow found(window);
    if (!found || found->messageOnly)
        return nullptr;
    WindowRecord &record = *found;
    auto *context = new SurfaceContextRecord;
    // The context points into the record's own pixels, which stay in place while the record lives.
    context->selected = &record.pixels;
    if (record.hasUpdate) {
        session.area = record.update;
        context->clipped = true;
        context->clip = record.update;
    } else {
        // Nothing to paint: a context that writes nowhere.
        context->clipped = true;
        // An empty clip makes every drawing through the context a no-op.
        context->clip = WindowRect{};
    }
    // The region is cleared at the start of painting, so an invalidation made while painting
    // starts a new one.
    record.hasUpdate = false;
    setTargetPaintPending(window, false);
    session.context = context;
    return context;
}

void endPaint(WindowHandle, PaintSession &session) {
    // The window is not needed; the context made by beginPaint is freed, and deleting the null
    // left behind is harmless.
    delete static_cast<SurfaceContextRecord *>(session.context);
    session.context = nullptr;
}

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
