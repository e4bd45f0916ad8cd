#pragma once
// The framework's texts as UTF-8 for the tools' messages: through the encoder of stored strings, so a tool
// writes exactly the bytes the framework would store.
#include "Core/CError.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <string>

namespace ember {

// The text as UTF-8 (empty when it cannot be encoded).
inline std::string utf8(const tarn::CString &text) {
    tarn::CMemoryWriteBuffer buffer;
    if (tarn::CError *error = buffer.writeString(text)) {
        delete error;
        return std::string();
    }
    tarn::CMemoryBlock block;
    buffer.getContents(block, true);
    // The stored form starts with its 4-byte length.
    return block.size() > 4 ? std::string(reinterpret_cast<const char *>(block.data()) + 4, block.size() - 4)
                            : std::string();
}

// The error's text (every entry with full) as UTF-8 without the line ends at its end. Consumes the error, as
// getErrorText does.
inline std::string errorText(tarn::CError *error, bool full) {
    tarn::CString text;
    tarn::getErrorText(error, text, full);
    std::string message = utf8(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

} // namespace ember
