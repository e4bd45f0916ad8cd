/*
 * Tests the folder helpers: creating and testing folders given as UTF-16 paths inside a scratch
 * folder, looking up the per-user and shared application-data folders, and finding the path of the
 * running module. createFolder returns zero on success and a non-zero error code otherwise. It
 * makes one level at a time and accepts a folder that already exists. On POSIX the data-folder
 * lookups are checked against set and unset environment variables, each one restored by an
 * EnvironmentVariable helper.
 */
#include "Platform/Folders.h"
#include "Support/EnvironmentVariable.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace tarn::platform;
using tarn::test::ScratchFolder;
#ifndef _WIN32
using tarn::test::EnvironmentVariable;
#endif

namespace {

TEST(PlatformFolders, CreatesAndTestsFoldersWithoutMovingTheCurrentDirectory) {
    ScratchFolder scratch;
    // Kept to show that creating folders leaves the working directory where it was.
    const auto before = std::filesystem::current_path();
    std::u16string first = scratch.text("one"), second = scratch.text("one/two");

    EXPECT_FALSE(folderExists(first.c_str()));
    EXPECT_NE(createFolder(second.c_str()), 0u); // the parent is missing
    EXPECT_FALSE(folderExists(second.c_str()));
    EXPECT_EQ(createFolder(first.c_str()), 0u);
    EXPECT_EQ(createFolder(second.c_str()), 0u);
    EXPECT_TRUE(folderExists(first.c_str()));
    EXPECT_TRUE(folderExists(second.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "one" / "two"));
    EXPECT_EQ(createFolder(second.c_str()), 0u); // an existing folder counts as created

    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(PlatformFolders, AFileIsNoFolder) {
    ScratchFolder scratch;
    std::ofstream(scratch / "plain") << "x";
    std::u16string path = scratch.text("plain");
    EXPECT_FALSE(folderExists(path.c_str()));
    EXPECT_NE(createFolder(path.c_str()), 0u);
    // An empty path neither exists as a folder nor can be created.
    EXPECT_FALSE(folderExists(u""));
    EXPECT_NE(createFolder(u""), 0u);
}

TEST(PlatformFolders, ApplicationDataFoldersExistAsTexts) {
    std::u16string user, common;
    ASSERT_TRUE(userAppDataFolder(user));
    ASSERT_TRUE(commonAppDataFolder(common));
    EXPECT_FALSE(user.empty());
    EXPECT_FALSE(common.empty());
    // Neither path ends in a separator of either kind.
    for (const std::u16string *folder : {&user, &common}) {
        EXPECT_NE(folder->back(), u'/');
        EXPECT_NE(folder->back(), u'\\');
    }
}

#ifndef _WIN32
TEST(PlatformFolders, PosixFoldersFollowTheBaseDirectoryConvention) {
    EnvironmentVariable config("XDG_CONFIG_HOME"), dirs("XDG_CONFIG_DIRS"), home("HOME");
    std::u16string folder;

    home.set("/home/someone");
    // An absolute value with a trailing slash is returned with the slash dropped.
    config.set("/srv/config/");
    ASSERT_TRUE(userAppDataFolder(folder));
    EXPECT_EQ(folder, u"/srv/config");
    config.set("relative/config"); // ignored, as the convention says
    ASSERT_TRUE(userAppDataFolder(folder));
    EXPECT_EQ(folder, u"/home/someone/.config");
    config.unset();
    ASSERT_TRUE(userAppDataFolder(folder));
    EXPECT_EQ(folder, u"/home/someone/.config");

    // With XDG_CONFIG_DIRS unset, the shared folder falls back to /etc/xdg; with a colon-separated
    // list, only the first entry is returned.
    dirs.unset();
    ASSERT_TRUE(commonAppDataFolder(folder));
    EXPECT_EQ(folder, u"/etc/xdg");
    dirs.set("/opt/xdg:/etc/xdg");
    ASSERT_TRUE(commonAppDataFolder(folder));
    EXPECT_EQ(folder, u"/opt/xdg");
}
#endif

TEST(PlatformFolders, ModulePathNamesAnExistingFile) {
    std::u16string path;
    ASSERT_TRUE(modulePath(path));
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute());
    // The path must point at a regular file, so it names the module itself rather than its folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(path)));
}

} // namespace
