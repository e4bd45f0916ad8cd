/*
 * Tests the debug log. Once a path is set, the first line replaces the old file and later lines
 * are appended, each ending in CR LF, with 16-bit text written as the low byte of each unit. A
 * report may carry a context after " // ", and text is cut at fixed limits. A thread under
 * CDebugLogDeferral has its lines held in a bounded record until a flush, or until the next line
 * written after all deferrals end; lines that do not fit are reported as a count. DebugLogCapture
 * collects the written lines and the thread that wrote each one.
 */
#include "Core/DebugLog.h"
#include "Support/DebugLogCapture.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tarn;

namespace {

// Reads the file in binary so the CR LF endings stay exactly as written.
std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Switches the log to a file of a scratch folder and off again when the test ends.
class DebugLogFile : public ::testing::Test {
protected:
    // Turning the log off after each test keeps later tests, such as IsOffByDefault, starting from
    // the off state.
    void TearDown() override { setDebugLogPath(nullptr); }
    std::string logPath() const { return (scratch / "debug.log").string(); }
    test::ScratchFolder scratch;
};

TEST(DebugLog, IsOffByDefault) { EXPECT_FALSE(isDebugLogOn()); }

TEST_F(DebugLogFile, TheFirstLineReplacesTheOldFileAndLaterLinesAppend) {
    // Seeds the file with older content, to show whether the log later replaced or left it.
    std::ofstream(logPath(), std::ios::binary) << "previous run\r\n";
    setDebugLogPath(logPath().c_str());
    setDebugLogPath(""); // off again before any line: nothing may touch the file
    writeDebugLog("dropped");
    EXPECT_FALSE(isDebugLogOn());
    EXPECT_EQ(contents(logPath()), "previous run\r\n");

    setDebugLogPath(logPath().c_str());
    EXPECT_TRUE(isDebugLogOn());
    writeDebugLog("Initializing application...");
    writeDebugLog(CString(u"wide \u20ac\u00e9")); // low bytes of the units
    // U+20AC has low byte 0xAC and U+00E9 has low byte 0xE9, so that line holds exactly those two
    // bytes after "wide ".
    EXPECT_EQ(contents(logPath()), std::string("Initializing application...\r\nwide \xac\xe9\r\n"));
}

TEST_F(DebugLogFile, AFileThatCannotBeOpenedIsSkipped) {
    // The folder is never created, and the log must not create it either.
    std::string path = (scratch / "missing-folder" / "debug.log").string();
    setDebugLogPath(path.c_str());
    writeDebugLog("nowhere to go");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DebugLogFile, LinesFromManyThreadsStayWhole) {
    setDebugLogPath(logPath().c_str());
    const int threads = 4, perThread = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                debugLog(emptyString, "thread %d line %d of a longer text", t, i);
        });
    for (std::thread &w : writers)
        w.join();
    std::istringstream in(contents(logPath()));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        int t = -1, i = -1;
        // getline strips the LF but keeps the CR. A line broken up by another thread's write would
        // fail the scan or the CR check.
        EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d of a longer text\r", &t, &i), 2) << line;
        EXPECT_EQ(line.back(), '\r');
    }
    EXPECT_EQ(count, threads * perThread);
}

TEST(DebugLog, ReportsCarryTheirContextAfterTwoSlashes) {
    test::DebugLogCapture capture;
    debugLog(emptyString, "Initializing application...");
    // A non-empty context is appended after " // "; an empty context adds nothing.
    debugLog("ui.main-window", "created %s (%d)", "knob", 3);
    debugLog(CString(u"ui.\u20ac"), "%s", "wide context");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Initializing application...", "created knob (3) // ui.main-window",
                                        "wide context // ui.\xac"}));
}

TEST(DebugLog, OverlongReportsAreCutNeverOverflowed) {
    test::DebugLogCapture capture;
    // 5000 characters exceeds the text limit, and a 3000-character context pushes even a short
    // line past the whole-line limit.
    const std::string longText(5000, 'x');
    const CString longContext(std::string(3000, 'c').c_str());
    debugLog(emptyString, "%s", longText.c_str());
    debugLog("ctx", "%s", longText.c_str());
    debugLog(longContext, "short");
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0], std::string(kDebugLogTextLimit, 'x'));
    EXPECT_EQ(capture.lines()[1], std::string(kDebugLogTextLimit, 'x').append(" // ctx"));
    // The whole line is cut at the line limit while "short // " at its start survives, so the
    // context is what gets cut.
    EXPECT_EQ(capture.lines()[2].size(), static_cast<std::size_t>(kDebugLogLineLimit));
    EXPECT_EQ(capture.lines()[2].substr(0, 9), "short // ");
}

// --- lines kept while a thread defers ---

TEST(DebugLogDeferred, LinesWaitForAFlushOnAnotherThreadAndKeepTheirOrder) {
    test::DebugLogCapture capture;
    std::thread audio([] {
        CDebugLogDeferral deferral;
        writeDebugLog("first");
        debugLog("ui.knob", "second %d", 2);
        writeDebugLog(CString(u"wide \u20ac"));
    });
    audio.join();
    // Lines of a deferring thread are held back, so nothing has been written yet.
    EXPECT_TRUE(capture.lines().empty());
    flushDeferredDebugLog();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"first", "second 2 // ui.knob", "wide \xac"}));
    // Held lines come out on the thread that flushes, not on the thread that wrote them.
    EXPECT_EQ(capture.threads(), std::vector<std::thread::id>(3, std::this_thread::get_id()));
    // A second flush must not write the same lines again.
    flushDeferredDebugLog(); // each line goes out once
    EXPECT_EQ(capture.lines().size(), 3u);
}

// While one thread processes, the lines of the others wait too, so that the record keeps their order; once
// nothing is processed, the next line brings the kept ones out first.
TEST(DebugLogDeferred, DeferralNestsAndTheNextLineAfterItWritesTheKeptOnesFirst) {
    test::DebugLogCapture capture;
    {
        CDebugLogDeferral outer;
        {
            CDebugLogDeferral inner;
            writeDebugLog("inner");
        }
        // This thread does not defer itself, but its line waits too while the main thread defers,
        // so that it lands between "inner" and "outer".
        std::thread other([] { writeDebugLog("another thread"); });
        other.join();
        writeDebugLog("outer");
        EXPECT_TRUE(capture.lines().empty());
    }
    writeDebugLog("after");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"inner", "another thread", "outer", "after"}));
    EXPECT_EQ(capture.threads(), std::vector<std::thread::id>(4, std::this_thread::get_id()));
}

TEST(DebugLogDeferred, AFullRecordCountsTheLostLinesAndLongLinesAreCut) {
    test::DebugLogCapture capture;
    {
        CDebugLogDeferral deferral;
        writeDebugLog(CString(std::string(1000, 'y').c_str()));
        for (int i = 1; i < kDeferredLines + 5; ++i)
            debugLog(emptyString, "line %d", i);
    }
    flushDeferredDebugLog();
    ASSERT_EQ(capture.lines().size(), static_cast<std::size_t>(kDeferredLines + 1));
    EXPECT_EQ(capture.lines()[0], std::string(kDeferredLineLimit, 'y'));
    // Index kDeferredLines - 1 is the last line that fit into the record.
    EXPECT_EQ(capture.lines()[kDeferredLines - 1], "line " + std::to_string(kDeferredLines - 1));
    EXPECT_EQ(capture.lines().back(), "5 further lines were lost: the record of deferred lines was full.");
    // The record is free again.
    {
        CDebugLogDeferral deferral;
        writeDebugLog("again");
    }
    flushDeferredDebugLog();
    EXPECT_EQ(capture.lines().back(), "again");
}

// Several audio threads and a flushing thread at once: every line arrives exactly once, whole, and the
// lines of one thread in their order.
TEST(DebugLogDeferred, WritersAndAFlusherLoseNothingAcrossThreads) {
    test::DebugLogCapture capture;
    constexpr int kWriters = 3, kPerWriter = 400;
    // running counts the writers still active. The flusher loops until it reaches 0, then flushes
    // once more to catch lines written just before the last decrement.
    std::atomic<int> running{kWriters};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([t, &running] {
            CDebugLogDeferral deferral;
            for (int i = 0; i < kPerWriter; ++i) {
                debugLog(emptyString, "writer %d line %d", t, i);
                if (i % 8 == 7)
                    std::this_thread::yield(); // leaves the flusher room, so that the record rarely fills
            }
            running.fetch_sub(1);
        });
    std::thread flusher([&running] {
        while (running.load() > 0)
            flushDeferredDebugLog();
        flushDeferredDebugLog();
    });
    for (std::thread &w : writers)
        w.join();
    flusher.join();
    std::vector<int> next(kWriters, 0);
    int lost = 0;
    for (const std::string &line : capture.lines()) {
        int t = -1, i = -1, n = 0;
        if (std::sscanf(line.c_str(), "writer %d line %d", &t, &i) == 2) {
            ASSERT_TRUE(t >= 0 && t < kWriters) << line;
            // A gap in the numbers is allowed only where lines were lost, but a line must never
            // come back or go backwards.
            EXPECT_GE(i, next[t]) << line; // in order; a gap only where lines were lost
            next[t] = i + 1;
        } else {
            ASSERT_EQ(std::sscanf(line.c_str(), "%d further lines were lost", &n), 1) << line;
            lost += n;
        }
    }
    int arrived = static_cast<int>(capture.lines().size());
    // Summary lines are not writer lines, so they are subtracted before the total is compared.
    for (const std::string &line : capture.lines())
        arrived -= line.find("further lines") != std::string::npos;
    // Every line must either arrive or be counted as lost, exactly once.
    EXPECT_EQ(arrived + lost, kWriters * kPerWriter);
}

void echo(void *context, const CString &line) {
    // The context points at the test's counter, so each call of the hook is counted.
    ++*static_cast<int *>(context);
    writeDebugLog("echo"); // must not come back here
}

TEST(DebugLog, AHookThatLogsDoesNotCallItself) {
    int calls = 0;
    setDebugLogHook(&echo, &calls);
    writeDebugLog("one");
    setDebugLogHook(nullptr, nullptr);
    // A single call shows that the line written inside the hook did not reach the hook again.
    EXPECT_EQ(calls, 1);
}

} // namespace
