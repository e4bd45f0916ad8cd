#pragma once
// The framework's texts as UTF-8 for the tools' messages and listings: through the encoder of stored strings,
// so a tool writes exactly the bytes the framework would store. Also the reading of numbers, sizes and
// NAME=VALUE items in arguments.
#include "Core/CError.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ember {

// A UTF-8 text as the framework's string.
inline tarn::CString fromUtf8(const std::string &text) {
    tarn::CString out;
    out.assignUtf8(text.c_str(), static_cast<int32_t>(text.size()));
    return out;
}

// The text as UTF-8 (empty when it cannot be encoded).
inline std::string utf8(const tarn::CString &text) {
    tarn::CMemoryWriteBuffer buffer;
    if (tarn::CError *error = buffer.writeString(text)) {
        tarn::logAndRelease(error);
        return std::string();
    }
    tarn::CMemoryBlock block;
    buffer.getContents(block, true);
    // The stored form starts with its 4-byte length.
    return block.size() > 4 ? std::string(reinterpret_cast<const char *>(block.data()) + 4, block.size() - 4)
                            : std::string();
}

// The text as UTF-8 with quotes, backslashes and control characters escaped (\" \\ \n \r \t, the others as
// \xHH), so that a listed text keeps to its line and reads back unambiguously. The runs between escapes go
// through the encoder whole: a listed value can be megabytes long.
inline std::string escaped(const tarn::CString &text) {
    std::string out;
    int32_t run = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        const uint32_t code = text.charAt(i);
        if (code >= 0x20 && code != '"' && code != '\\')
            continue;
        if (i > run)
            out += utf8(text.substring(run, i - run));
        run = i + 1;
        switch (code) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code));
            out += escape;
        }
        }
    }
    if (text.length() > run)
        out += utf8(run == 0 ? text : text.substring(run));
    return out;
}

// The escaped text in double quotes.
inline std::string quoted(const tarn::CString &text) {
    std::string out = "\"";
    out += escaped(text);
    out += '"';
    return out;
}

// True for an error entry of the form addError gives a location: "<sourcePath>( <line> )", followed or not by
// " // <context>", the source path without spaces. The other entries are the messages.
inline bool isErrorLocation(const tarn::CString &entry) {
    const int32_t open = entry.findString("( ", 2);
    const int32_t space = entry.find(' ');
    if (open <= 0 || (space >= 0 && space < open))
        return false;
    int32_t at = open + 2;
    if (at < entry.length() && entry.charAt(at) == '-')
        ++at;
    const int32_t digits = at;
    while (at < entry.length() && entry.charAt(at) >= '0' && entry.charAt(at) <= '9')
        ++at;
    if (at == digits || entry.findString(" )", 2, at) != at)
        return false;
    at += 2;
    return at == entry.length() || entry.findString(" // ", 4, at) == at;
}

// Set by "ember --verbose": the messages of errors keep their source locations.
inline bool verbose = false;

// The error's messages as a user reads them (with full every message, else the first), as UTF-8 with Linux line
// ends between them and none at the end; the source locations only when verbose (or when the error has no
// message at all). Consumes the error, as getErrorText does.
inline std::string errorText(tarn::CError *error, bool full) {
    if (error == nullptr)
        return std::string();
    std::string message;
    for (int pass = 0; pass < 2 && message.empty(); ++pass)
        for (const tarn::CString *entry : *error) {
            if (entry == nullptr || (pass == 0 && !verbose && isErrorLocation(*entry)))
                continue;
            if (!message.empty()) {
                if (!full && !verbose)
                    break;
                message += '\n';
            }
            message += utf8(*entry);
        }
    delete error;
    std::erase(message, '\r');
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    return message;
}

// A whole argument as a number (the forms strtod reads); false when it is empty or anything is left over.
inline bool parseNumber(const char *text, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// A whole argument as a decimal 32-bit integer; false when it is empty, anything is left over or it lies outside
// the 32-bit range (read as 64 bits first: `long` is 32 bits on Windows and would saturate in range).
inline bool parseInt32(const char *text, int32_t &value) {
    char *end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// A whole argument "WxH" as two numbers (each as parseNumber reads it); false without the 'x' or when either is
// not a number. The caller checks the range.
inline bool parseSize(const char *text, double &width, double &height) {
    const char *x = std::strchr(text, 'x');
    if (x == nullptr)
        return false;
    const std::string first(text, x);
    return parseNumber(first.c_str(), width) && parseNumber(x + 1, height);
}

// An argument "NAME=VALUE" split at its first '='; false without one or when the name is empty.
inline bool splitAssignment(const char *text, std::string &name, std::string &value) {
    const char *equals = std::strchr(text, '=');
    if (equals == nullptr || equals == text)
        return false;
    name.assign(text, equals);
    value.assign(equals + 1);
    return true;
}

} // namespace ember
