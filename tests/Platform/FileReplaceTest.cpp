/*
 * Checks that replaceFile moves a source file into a target's place, creating the target when
 * absent and returning 0, and that a failed call returns non-zero and leaves both files as they
 * were.
 */
#include "Platform/FileReplace.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tarn::platform;
using tarn::test::ScratchFolder;

namespace {

std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes data in binary, emptying any file already there.
void put(const std::filesystem::path &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

} // namespace

TEST(PlatformFileReplace, TakesTheTargetsPlace) {
    ScratchFolder folder;
    put(folder / "item", "old contents");
    put(folder / "item.new", "new");
    EXPECT_EQ(replaceFile(folder.text("item.new").c_str(), folder.text("item").c_str()), 0u);
    EXPECT_EQ(contents(folder / "item"), "new");
    // The source no longer exists afterwards, so it was moved rather than copied.
    EXPECT_FALSE(std::filesystem::exists(folder / "item.new"));
}

TEST(PlatformFileReplace, CreatesAMissingTarget) {
    ScratchFolder folder;
    put(folder / "item.new", "first");
    EXPECT_EQ(replaceFile(folder.text("item.new").c_str(), folder.text("item").c_str()), 0u);
    EXPECT_EQ(contents(folder / "item"), "first");
    EXPECT_FALSE(std::filesystem::exists(folder / "item.new"));
}

TEST(PlatformFileReplace, FailureLeavesBothAsTheyWere) {
    ScratchFolder folder;
    put(folder / "item", "old");
    // No source: the target stays.
    EXPECT_NE(replaceFile(folder.text("missing").c_str(), folder.text("item").c_str()), 0u);
    EXPECT_EQ(contents(folder / "item"), "old");

    // A folder in the target's place cannot be replaced by a file: both stay.
    std::filesystem::create_directory(folder / "taken");
    put(folder / "taken" / "inside", "kept");
    put(folder / "item.new", "new");
    // The target is a folder holding taken/inside, so a file cannot take its place.
    EXPECT_NE(replaceFile(folder.text("item.new").c_str(), folder.text("taken").c_str()), 0u);
    EXPECT_EQ(contents(folder / "item.new"), "new");
    EXPECT_EQ(contents(folder / "taken" / "inside"), "kept");

    // Empty paths name nothing.
    EXPECT_NE(replaceFile(u"", folder.text("item").c_str()), 0u);
    EXPECT_NE(replaceFile(folder.text("item.new").c_str(), u""), 0u);
    // After all three refused calls the original target is untouched.
    EXPECT_EQ(contents(folder / "item"), "old");
}
