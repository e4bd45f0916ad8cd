// The library loaded and unloaded as a host does it: a test library built from the framework with its load
// and unload hooks runs start-up when it is loaded and finalises and tears down when it is unloaded. The
// load runs in a process of its own, which ends normally afterwards: whatever the system defers to the end
// of the process (a POSIX shared object may stay mapped after it is freed) has happened when the test reads
// the library's debug log.
#include "Support/ObjectTreeFixture.h"

#include "Platform/CFloatControlGuard.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/Folders.h"
#include "Platform/Window.h"
#include "Support/EnvironmentVariable.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using namespace tarn::platform;

// The test library beside the test program.
std::u16string testLibraryPath() {
    std::u16string path;
    EXPECT_TRUE(modulePath(path));
    std::size_t slash = path.find_last_of(u"/\\");
    std::string name = TARN_TEST_LIBRARY;
    return path.substr(0, slash + 1) + std::u16string(name.begin(), name.end());
}

// The library writes its debug log beside itself.
std::filesystem::path testLibraryLog() { return std::filesystem::path(testLibraryPath() + u".log"); }

std::vector<std::string> logLinesOf(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

#define CHECK_THAT(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::ostringstream out;                                                                                    \
            out << "line " << __LINE__ << ": " << what;                                                                \
            return out.str();                                                                                          \
        }                                                                                                              \
    } while (0)

// Loads the library from a folder that holds a test shared description, under a floating-point word of the
// caller's own, reads what start-up left behind and frees the library. An empty text when every check held.
std::string loadCheckAndFree() {
    ScratchFolder scratch;
    TestElement project;
    project.tag = "core:object";
    project.name = "project";
    TestElement description;
    description.children.push_back(project);
    std::vector<uint8_t> bytes = compileDescription(description);
    std::ofstream(scratch / "SharedData.xml", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());

    setFloatControlWord(floatRoundDown, floatRoundingMask);
    const uint32_t callersWord = floatControlWord();
    SystemError error = 0;
    LibraryHandle library = loadLibrary(testLibraryPath().c_str(), &error);
    const uint32_t wordAfterLoad = floatControlWord();
    setFloatControlWord(floatRoundNearest, floatRoundingMask);
    std::filesystem::current_path(before);

    CHECK_THAT(library != nullptr, "the library did not load: error " << error);
    CHECK_THAT(wordAfterLoad == callersWord, "the loading thread's floating-point word changed");
    auto state = reinterpret_cast<int (*)()>(findLibrarySymbol(library, "tarnTestLibraryState"));
    CHECK_THAT(state != nullptr, "no state export");
    CHECK_THAT(state() == 511, "start-up state " << state());
#ifdef _WIN32
    // The classes belong to the library's module, which the system lets this program look at.
    CHECK_THAT(windowClassExists(u"Tarnwell Emberline UIWindow", library), "no UI window class");
#endif
    freeLibrary(library);
#ifdef _WIN32
    for (const char16_t *name : {u"Tarnwell Emberline vst Timer", u"Tarnwell Emberline UIWindow",
                                 u"Tarnwell Emberline Bridge", u"Tarnwell Emberline vst FileDialog"})
        CHECK_THAT(!windowClassExists(name, library), "a window class outlived the library");
#endif
    return "";
}

TEST(LibraryLoad, LoadingStartsTheLibraryAndUnloadingEndsIt) {
    std::error_code ignored;
    std::filesystem::remove(testLibraryLog(), ignored);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifndef _WIN32
    // The child's own leak check at its exit runs after the library was unmapped and can end in a fatal
    // error of the leak checker itself; the leaks of the load are this process's concern, checked at its end.
    EnvironmentVariable sanitizerOptions("ASAN_OPTIONS");
    sanitizerOptions.set(
        (sanitizerOptions.saved() + (sanitizerOptions.saved().empty() ? "" : ":") + "detect_leaks=0").c_str());
#endif
    EXPECT_EXIT(
        {
            std::string failure = loadCheckAndFree();
            std::fprintf(stderr, "%s\n", failure.empty() ? "scenario held" : failure.c_str());
            std::fflush(stderr);
            // A normal end, so that the system unloads what it kept loaded.
            std::exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "scenario held");

    // Start-up logged first; unloading finalised the application before the static teardown began.
    std::vector<std::string> lines = logLinesOf(testLibraryLog());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Initializing application...");
    auto finalised = std::find(lines.begin(), lines.end(), "Finalizing application...");
    auto teardown = std::find(lines.begin(), lines.end(), "Static teardown begins.");
    ASSERT_NE(finalised, lines.end());
    ASSERT_NE(teardown, lines.end());
    EXPECT_LT(finalised - lines.begin(), teardown - lines.begin());
    EXPECT_EQ(lines.back(), "Static teardown begins.");
    std::filesystem::remove(testLibraryLog(), ignored);
}

} // namespace
} // namespace tarn::test
