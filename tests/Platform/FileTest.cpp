/*
 * Checks the platform file layer: opening in read, truncating-write and keeping-write modes,
 * reading and writing, 64-bit seeking and sizes, the system's error numbers for missing files and
 * folders, share flags that refuse a second open, and systemPath's turning of 8-bit and UTF-16
 * paths into forward-slash paths. Each test works in its own ScratchFolder and opens files through
 * Open, which closes them when its scope ends.
 */
#include "Platform/File.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using namespace tarn::platform;
using tarn::test::ScratchFolder;

namespace {

#ifdef _WIN32
constexpr SystemError fileNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr SystemError folderNotFound = 3; // ERROR_PATH_NOT_FOUND
#else
constexpr SystemError fileNotFound = 2; // ENOENT
// POSIX reports a missing folder with the same ENOENT as a missing file.
constexpr SystemError folderNotFound = 2;
#endif

std::string contents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::filesystem::path &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

// Closes a handle that a test opened, whatever the test's outcome.
struct Open {
    // Stays invalidFileHandle when the open fails, so the destructor closes only what was opened.
    FileHandle handle = invalidFileHandle;
    // Zero on success, otherwise the system's error number.
    SystemError error = 0;
    // flags default to 0, which in the share cases lets a second open succeed.
    Open(const std::u16string &path, FileMode mode, std::int32_t flags = 0) {
        error = openFile(path.c_str(), mode, flags, handle);
    }
    ~Open() {
        if (handle != invalidFileHandle)
            closeFile(handle);
    }
};

TEST(PlatformFile, WritesThenReadsBackAndReportsTheEndOfTheFile) {
    ScratchFolder scratch;
    std::u16string path = scratch.text("data.bin");
    {
        Open file(path, FileMode::writeTruncate);
        ASSERT_EQ(file.error, 0u);
        std::size_t done = 0;
        EXPECT_EQ(writeFile(file.handle, "hello, file", 11, done), 0u);
        EXPECT_EQ(done, 11u);
        std::int64_t size = -1;
        // The size is right while the writing handle is still open.
        EXPECT_EQ(fileSize(file.handle, size), 0u);
        EXPECT_EQ(size, 11);
    }
    Open file(path, FileMode::readExisting);
    ASSERT_EQ(file.error, 0u);
    char buffer[32] = {};
    std::size_t done = 0;
    ASSERT_EQ(readFile(file.handle, buffer, 5, done), 0u);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    ASSERT_EQ(readFile(file.handle, buffer, sizeof buffer, done), 0u);
    // Asking for 32 bytes with 6 left returns those 6 without an error.
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(std::string(buffer, 6), ", file");
    // At the end a read still succeeds and reports 0 bytes.
    ASSERT_EQ(readFile(file.handle, buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(done, 0u);
}

TEST(PlatformFile, RewritingEmptiesAFileAndKeepingLeavesItFromTheStart) {
    ScratchFolder scratch;
    put(scratch / "a", "0123456789");
    put(scratch / "b", "0123456789");
    std::size_t done = 0;
    {
        // writeTruncate empties the existing ten bytes on opening, before anything is written.
        Open truncated(scratch.text("a"), FileMode::writeTruncate);
        ASSERT_EQ(truncated.error, 0u);
        std::int64_t size = -1;
        EXPECT_EQ(fileSize(truncated.handle, size), 0u);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(writeFile(truncated.handle, "xy", 2, done), 0u);
    }
    {
        Open kept(scratch.text("b"), FileMode::writeKeep);
        ASSERT_EQ(kept.error, 0u);
        std::int64_t position = -1;
        // writeKeep keeps the contents and starts at 0, so "xy" overwrites 01 giving xy23456789;
        // the seek to the end then finds 10 and "!" lands after it.
        EXPECT_EQ(seekFile(kept.handle, 0, SeekOrigin::current, position), 0u);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(writeFile(kept.handle, "xy", 2, done), 0u);
        // Appending is moving to the end first.
        EXPECT_EQ(seekFile(kept.handle, 0, SeekOrigin::end, position), 0u);
        EXPECT_EQ(position, 10);
        EXPECT_EQ(writeFile(kept.handle, "!", 1, done), 0u);
    }
    EXPECT_EQ(contents(scratch / "a"), "xy");
    EXPECT_EQ(contents(scratch / "b"), "xy23456789!");
}

TEST(PlatformFile, ReportsTheSystemsNotFoundNumbers) {
    ScratchFolder scratch;
    // Each case gives a path under the scratch folder, the mode to open it in and the error
    // expected; a missing folder fails even for the modes that would create the file.
    struct Case {
        const char *name;
        FileMode mode;
        SystemError expected;
    } cases[] = {
        {"missing.bin", FileMode::readExisting, fileNotFound},
        {"no-folder/missing.bin", FileMode::readExisting, folderNotFound},
        {"no-folder/new.bin", FileMode::writeTruncate, folderNotFound},
        {"no-folder/new.bin", FileMode::writeKeep, folderNotFound},
    };
    for (const Case &c : cases) {
        Open file(scratch.text(c.name), c.mode);
        EXPECT_EQ(file.error, c.expected) << c.name;
        EXPECT_EQ(file.handle, invalidFileHandle) << c.name;
    }
    // deleteFile reports a missing file with the same number.
    EXPECT_EQ(deleteFile(scratch.text("missing.bin").c_str()), fileNotFound);
}

TEST(PlatformFile, AFolderIsNoFileToOpen) {
    ScratchFolder scratch;
    Open file(scratch.text(), FileMode::readExisting);
    EXPECT_NE(file.error, 0u);
    EXPECT_EQ(file.handle, invalidFileHandle);
}

TEST(PlatformFile, ShareFlagsDecideWhetherASecondOpenSucceeds) {
    // In these cases a first open with flag bit 0 or 1 set refuses a later read, and a second open
    // with either bit is refused while the first is open; flags of 4 alone refuse nothing.
    struct Case {
        FileMode firstMode;
        std::int32_t firstFlags;
        FileMode secondMode;
        std::int32_t secondFlags;
        bool secondOpens;
    } cases[] = {
        {FileMode::readExisting, 0, FileMode::readExisting, 0, true},
        {FileMode::readExisting, 0, FileMode::writeKeep, 0, true},
        {FileMode::writeKeep, 0, FileMode::readExisting, 0, true},
        {FileMode::readExisting, 1, FileMode::readExisting, 0, false},
        {FileMode::readExisting, 2, FileMode::readExisting, 0, false},
        {FileMode::writeKeep, 3, FileMode::readExisting, 0, false},
        {FileMode::readExisting, 0, FileMode::readExisting, 1, false},
        {FileMode::readExisting, 0, FileMode::writeKeep, 2, false},
        {FileMode::readExisting, 4, FileMode::readExisting, 0, true}, // only bits 0 and 1 exclude
    };
    int index = 0;
    for (const Case &c : cases) {
        // A fresh folder per case, declared before both handles so they are closed before it goes
        // away.
        ScratchFolder scratch;
        put(scratch / "shared", "content");
        Open first(scratch.text("shared"), c.firstMode, c.firstFlags);
        ASSERT_EQ(first.error, 0u) << "case " << index;
        Open second(scratch.text("shared"), c.secondMode, c.secondFlags);
        EXPECT_EQ(second.error == 0, c.secondOpens) << "case " << index;
        ++index;
    }
}

TEST(PlatformFile, AnExclusiveRewriteThatIsRefusedLeavesTheFileAlone) {
    ScratchFolder scratch;
    put(scratch / "kept", "precious");
    {
        Open reader(scratch.text("kept"), FileMode::readExisting);
        ASSERT_EQ(reader.error, 0u);
        // Flag 1 is refused while the reader holds the file, and the refusal must come before any
        // truncation.
        Open writer(scratch.text("kept"), FileMode::writeTruncate, 1);
        EXPECT_NE(writer.error, 0u);
    }
    EXPECT_EQ(contents(scratch / "kept"), "precious");
}

TEST(PlatformFile, PositionsAreSixtyFourBits) {
    ScratchFolder scratch;
    put(scratch / "small", "abc");
    Open file(scratch.text("small"), FileMode::readExisting);
    ASSERT_EQ(file.error, 0u);
    // 5 << 30 is 5368709120, so far is 5368709127, beyond what a 32-bit offset holds.
    const std::int64_t far = (std::int64_t(5) << 30) + 7; // past 4 GiB
    std::int64_t position = 0;
    ASSERT_EQ(seekFile(file.handle, far, SeekOrigin::begin, position), 0u);
    EXPECT_EQ(position, far);
    // Moving back far - 1 from far lands on 1, the 'b' of abc.
    ASSERT_EQ(seekFile(file.handle, -(far - 1), SeekOrigin::current, position), 0u);
    EXPECT_EQ(position, 1);
    char c = 0;
    std::size_t done = 0;
    ASSERT_EQ(readFile(file.handle, &c, 1, done), 0u);
    EXPECT_EQ(c, 'b');
    // Past the end is a valid position; reading there finds nothing.
    ASSERT_EQ(seekFile(file.handle, far, SeekOrigin::current, position), 0u);
    // Reading 'b' left the position at 2, so moving on by far gives far + 2.
    EXPECT_EQ(position, far + 2);
    ASSERT_EQ(readFile(file.handle, &c, 1, done), 0u);
    EXPECT_EQ(done, 0u);
    // A position before the start is refused.
    EXPECT_NE(seekFile(file.handle, -1, SeekOrigin::begin, position), 0u);
}

TEST(PlatformFile, SystemPathTurnsBackslashesIntoSlashes) {
    struct Case {
        const char *in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"plain.txt", u"plain.txt"},
        {"a\\b\\c.txt", u"a/b/c.txt"},
        {"\\\\server\\share/mixed\\", u"//server/share/mixed/"},
        {"caf\xe9", u"caf\u00e9"}, // 8-bit characters are code points 0 to 255
    };
    for (const Case &c : cases)
        EXPECT_EQ(systemPath(c.in, std::strlen(c.in)), c.out) << c.in;
    const char16_t wide[] = u"C:\\Users\\\u00e4\u20ac";
    EXPECT_EQ(systemPath(wide, std::char_traits<char16_t>::length(wide)), u"C:/Users/\u00e4\u20ac");
}

TEST(PlatformFile, APathWithANulCharacterNamesNoFile) {
    ScratchFolder scratch;
    put(scratch / "a", "content");
    std::u16string path = scratch.text("a") + u'\0' + u"ignored";
    // A NUL anywhere in the path empties the whole result instead of cutting it short, and opening
    // the empty path fails.
    std::u16string converted = systemPath(path.data(), path.size());
    EXPECT_TRUE(converted.empty());
    Open file(converted, FileMode::readExisting);
    EXPECT_NE(file.error, 0u);
    EXPECT_EQ(file.handle, invalidFileHandle);
}

TEST(PlatformFile, BackslashPathsOpenTheSameFile) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "sub");
    put(scratch / "sub" / "f.txt", "found");
    // generic_string gives forward slashes, so the path mixes both kinds before systemPath.
    std::string slashed = (scratch / "sub").generic_string() + "\\f.txt";
    std::u16string path = systemPath(slashed.data(), slashed.size());
    Open file(path, FileMode::readExisting);
    ASSERT_EQ(file.error, 0u);
    char buffer[8] = {};
    std::size_t done = 0;
    EXPECT_EQ(readFile(file.handle, buffer, sizeof buffer, done), 0u);
    EXPECT_EQ(std::string(buffer, done), "found");
}

TEST(PlatformFile, NamesBeyondLatinOneRoundTrip) {
    ScratchFolder scratch;
    // U+1D11E lies beyond the 16-bit range and takes a surrogate pair in UTF-16.
    const std::u16string name = u"gr\u00f6\u00dfe-\u20ac-\U0001D11E.txt";
    {
        Open file(scratch.text() + u"/" + name, FileMode::writeTruncate);
        ASSERT_EQ(file.error, 0u);
    }
    // std::filesystem converts the UTF-16 name itself, so this checks the name on disk apart from
    // the file layer.
    EXPECT_TRUE(std::filesystem::exists(scratch / std::filesystem::path(name)));
    EXPECT_EQ(deleteFile((scratch.text() + u"/" + name).c_str()), 0u);
    EXPECT_FALSE(std::filesystem::exists(scratch / std::filesystem::path(name)));
}

} // namespace
