/*
 * Copies a path of 8- or 16-bit units into a 16-bit text, turning backslashes into slashes; an
 * embedded NUL empties the result.
 */
#include "Platform/File.h"

namespace tarn::platform {

namespace {

template <typename Char>
std::u16string convertPath(const Char *chars, std::size_t length) {
    std::u16string path;
    path.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The unsigned cast keeps the 8-bit unit 0xE9 as 0x00E9 rather than sign-extending it to
        // 0xFFE9.
        char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(chars[i]));
        if (c == 0)
            return std::u16string();
        path.push_back(c == u'\\' ? u'/' : c);
    }
    return path;
}

} // namespace

std::u16string systemPath(const char *chars, std::size_t length) { return convertPath(chars, length); }

std::u16string systemPath(const char16_t *chars, std::size_t length) { return convertPath(chars, length); }

} // namespace tarn::platform
