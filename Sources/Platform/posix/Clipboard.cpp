#include "Platform/Clipboard.h"

#include <mutex>

namespace tarn::platform {

namespace {

// The process's own clipboard: there is no system clipboard without a desktop session.
struct Clipboard {
    std::mutex lock;
    std::u16string text;
    bool hasText = false;
};

Clipboard &clipboard() {
    static Clipboard *instance = new Clipboard; // outlives every static object that might copy or paste
    return *instance;
}

} // namespace

bool readClipboardText(std::u16string &text) {
    Clipboard &c = clipboard();
    std::lock_guard<std::mutex> hold(c.lock);
    if (!c.hasText) {
        text.clear();
        return false;
    }
    // Up to the terminating zero, as from the system clipboard.
    text.assign(c.text.c_str());
    return true;
}

bool writeClipboardText(const char16_t *chars, std::size_t length) {
    Clipboard &c = clipboard();
    std::lock_guard<std::mutex> hold(c.lock);
    c.text.assign(chars, length);
    c.hasText = true;
    return true;
}

} // namespace tarn::platform
