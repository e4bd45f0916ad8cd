/*
 * Reads and writes UTF-16 text on the clipboard in the Unicode text format, opening it without an
 * owner window and closing it on each path after a successful open.
 */
#include "Platform/Clipboard.h"
#include "Platform/win32/Win32.h"

#include <cstring>

namespace tarn::platform {

bool readClipboardText(std::u16string &text) {
    text.clear();
    if (!::OpenClipboard(nullptr))
        return false;
    bool found = false;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const char16_t *>(::GlobalLock(data))) {
            // Never past the block, even when the text in it lacks its terminating zero.
            std::size_t limit = ::GlobalSize(data) / sizeof(char16_t), length = 0;
            while (length < limit && chars[length])
                ++length;
            text.assign(chars, length);
            found = true;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return found;
}

bool writeClipboardText(const char16_t *chars, std::size_t length) {
    if (!::OpenClipboard(nullptr))
        return false;
    ::EmptyClipboard();
    bool stored = false;
    // The text needs no terminator: one extra character is allocated and set to zero, and chars
    // may be null only when length is zero.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (length + 1) * sizeof(char16_t))) {
        if (auto *target = static_cast<char16_t *>(::GlobalLock(block))) {
            if (length)
                std::memcpy(target, chars, length * sizeof(char16_t));
            target[length] = 0;
            ::GlobalUnlock(block);
            stored = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        // The clipboard owns the block only once it took it.
        if (!stored)
            ::GlobalFree(block);
    }
    ::CloseClipboard();
    return stored;
}

} // namespace tarn::platform
