#pragma once
// Text on the clipboard as 16-bit Unicode (Windows: the system clipboard's CF_UNICODETEXT; POSIX: a
// clipboard of this process).
#include <cstddef>
#include <string>

namespace tarn::platform {

// The text up to its terminating zero. False, with the text emptied, when the clipboard cannot be opened
// or holds no text.
bool readClipboardText(std::u16string &text);
// Replaces the clipboard's content with the text. False when the clipboard cannot be opened (it is left
// unchanged) or the copy cannot be stored (it is left empty).
bool writeClipboardText(const char16_t *chars, std::size_t length);

} // namespace tarn::platform
