/*
 * Formats one double with snprintf, using the caller's format only when it holds no more than one
 * floating conversion (f, e or g in either case) whose width and precision have at most three
 * digits each; any other format falls back to %g. The format is narrowed to 8 bits before the
 * check, and %% escapes are skipped.
 */
#include "Core/FormatDouble.h"

#include <cstdio>
#include <string_view>

namespace tarn {

namespace {
// Longer widths or precisions than this many digits only pad past the buffer.
constexpr int32_t kMaxFormatDigits = 3;
} // namespace

bool isDoubleFormat(const char *format) {
    int32_t conversions = 0;
    for (const char *c = format; *c != '\0'; ++c) {
        if (*c != '%')
            continue;
        ++c;
        if (*c == '%')
            continue;
        while (*c == '-' || *c == '+' || *c == ' ' || *c == '#' || *c == '0')
            ++c;
        int32_t digits = 0;
        for (; *c >= '0' && *c <= '9'; ++c)
            ++digits;
        // For example %1234f is refused while %123.3f passes.
        if (digits > kMaxFormatDigits)
            return false;
        if (*c == '.') {
            ++c;
            digits = 0;
            for (; *c >= '0' && *c <= '9'; ++c)
                ++digits;
            if (digits > kMaxFormatDigits)
                return false;
        }
        if (*c == 'l')
            ++c;
        if (*c == '\0' || std::string_view("fFeEgG").find(*c) == std::string_view::npos)
            return false;
        if (++conversions > 1)
            return false;
    }
    return true;
}

CString formatDouble(const CString &format, double value) {
    CString narrow(format);
    narrow.narrow();
    const char *plain = "%g";
    const char *used = isDoubleFormat(narrow.text8()) ? narrow.text8() : plain;
    char buffer[kMaxFormattedLength + 1];
    int written = std::snprintf(buffer, sizeof buffer, used, value);
    // A failure on the caller's format retries once with %g; a second failure yields the empty
    // text.
    if (written < 0 && used != plain)
        written = std::snprintf(buffer, sizeof buffer, plain, value);
    return CString(written < 0 ? "" : buffer);
}

} // namespace tarn
