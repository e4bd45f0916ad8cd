#pragma once
// Collects the debug log's lines for one test through the log hook, and puts the log back as it was.
#include "Core/DebugLog.h"

#include <string>
#include <vector>

namespace tarn::test {

class DebugLogCapture {
public:
    DebugLogCapture() { setDebugLogHook(&collect, this); }
    ~DebugLogCapture() { setDebugLogHook(nullptr, nullptr); }
    DebugLogCapture(const DebugLogCapture &) = delete;
    DebugLogCapture &operator=(const DebugLogCapture &) = delete;

    // Each line as its 8-bit form, as the log file gets it.
    const std::vector<std::string> &lines() const { return m_lines; }

private:
    static void collect(void *context, const CString &line) {
        std::string text;
        for (int32_t i = 0; i < line.length(); ++i) text.push_back(static_cast<char>(line.charAt(i)));
        static_cast<DebugLogCapture *>(context)->m_lines.push_back(text);
    }

    std::vector<std::string> m_lines;
};

} // namespace tarn::test
