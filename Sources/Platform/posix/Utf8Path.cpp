/*
 * Converts UTF-16 text to UTF-8 and back so that any byte string survives the round trip. Bytes
 * that are invalid in UTF-8 come in as units 0xDC00 plus the byte and go back out as that same
 * byte. Every other unit, including lone surrogates, is encoded as its own code point.
 */
#include "Platform/posix/Utf8Path.h"

#include <cstdint>

namespace tarn::platform {

namespace {

// The bits are spread over lead and continuation bytes. For example, U+00E9 gives 0xC0|3=0xC3
// followed by 0x80|0x29=0xA9.
void putCodePoint(std::string &out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

} // namespace

std::string toUtf8(const char16_t *text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            // For example, the pair D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
            putCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out.push_back(static_cast<char>(u - 0xDC00));
        } else {
            putCodePoint(out, u);
        }
    }
    return out;
}

// The text must end with a zero unit.
std::string toUtf8(const char16_t *text) {
    std::size_t length = 0;
    while (text[length])
        ++length;
    return toUtf8(text, length);
}

std::u16string fromUtf8(const char *bytes) {
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    std::u16string out;
    for (std::size_t i = 0; s[i];) {
        unsigned b = s[i];
        std::uint32_t c = 0;
        std::size_t extra = 0;
        std::uint32_t least = 0;
        if (b < 0x80) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F, extra = 1, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F, extra = 2, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07, extra = 3, least = 0x10000;
        }
        bool valid = extra > 0;
        // The terminating zero fails the continuation test, so a truncated sequence stops here and
        // never reads past the end.
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past U+10FFFF are not valid UTF-8: their bytes come
        // in one by one as escapes, so that they go out unchanged.
        if (valid && (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        if (!valid) {
            // For example, a lone byte 0xFF becomes 0xDCFF, and toUtf8 turns that back into 0xFF.
            out.push_back(static_cast<char16_t>(0xDC00 + b));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600, which splits into 0xD800+0x3D and
            // 0xDC00+0x200.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    return out;
}

} // namespace tarn::platform
