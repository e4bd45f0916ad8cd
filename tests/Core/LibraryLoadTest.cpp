// The library loaded and unloaded as a host does it: a test library built from the framework with its load
// and unload hooks runs start-up when it is loaded and finalises and tears down when it is unloaded.
#include "Platform/DynamicLibrary.h"
#include "Platform/Folders.h"
#include "Platform/Window.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(LibraryLoad, LoadingStartsTheLibraryAndUnloadingEndsIt) {
    SystemError error = 0;
    LibraryHandle library = loadLibrary(testLibraryPath().c_str(), &error);
    ASSERT_NE(library, nullptr) << error;
    auto state = reinterpret_cast<int (*)()>(findLibrarySymbol(library, "tarnTestLibraryState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state(), 31);
#ifdef _WIN32
    // The classes belong to the library's module, which the system lets this program look at.
    EXPECT_TRUE(windowClassExists(u"Tarnwell Emberline UIWindow", library));
#endif
    freeLibrary(library);
#ifdef _WIN32
    for (const char16_t *name : {u"Tarnwell Emberline vst Timer", u"Tarnwell Emberline UIWindow",
                                 u"Tarnwell Emberline Bridge", u"Tarnwell Emberline vst FileDialog"})
        EXPECT_FALSE(windowClassExists(name, library));
#endif
}

} // namespace
