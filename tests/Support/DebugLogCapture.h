#pragma once
// Collects the debug log's lines for one test through the log hook, and puts the log back as it was.
#include "Core/DebugLog.h"

#include <string>
#include <thread>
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
    // The thread that wrote each line.
    const std::vector<std::thread::id> &threads() const { return m_threads; }

private:
    static void collect(void *context, const CString &line) {
        std::string text;
        for (int32_t i = 0; i < line.length(); ++i)
            text.push_back(static_cast<char>(line.charAt(i)));
        static_cast<DebugLogCapture *>(context)->m_lines.push_back(text);
        static_cast<DebugLogCapture *>(context)->m_threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::string> m_lines;
    std::vector<std::thread::id> m_threads;
};

} // namespace tarn::test
