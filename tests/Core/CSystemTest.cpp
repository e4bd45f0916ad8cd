/*
 * Tests CSystem's folder creation, event posting, fatal-error texts and reporting, module path
 * recording and the clipboard helpers. Small helpers turn a CString into std::u16string or
 * std::string one character at a time, and InFolder switches the working directory for one scope.
 * Several tests share the global modulePath and moduleFolder, which recordModulePath overwrites
 * and getModulePath refills. Fatal-error tests watch the debug log through DebugLogCapture and, on
 * POSIX, standard error through gtest's capture. POSIX tests use the message queue directly to
 * pump posted events and take the quit message.
 */
#include "Core/CSystem.h"
#include "Core/DebugLog.h"
#include "Platform/FatalErrorWindow.h"
#include "Support/DebugLogCapture.h"
#include "Support/ScratchFolder.h"

#ifndef _WIN32
#include "Platform/posix/MessageQueue.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tarn;
using tarn::test::ScratchFolder;

namespace {

// Casts each character to one 16-bit unit, so wide CString text can be compared against u""
// literals; values above 0xFFFF would be truncated.
std::u16string units(const CString &s) {
    std::u16string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char16_t>(s.charAt(i)));
    return out;
}

// Keeps only the low 8 bits of each character, so results are meaningful only for ASCII text; for
// example U+20AC would come out as the byte 0xAC.
std::string narrow(const CString &s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char>(s.charAt(i)));
    return out;
}

// Goes through the UTF-16 form of the path so that a scratch folder with non-ASCII characters
// keeps them in the CString.
CString textOf(const std::filesystem::path &path) { return CString(path.u16string().c_str()); }

// Runs a test from inside a folder and goes back where it was.
class InFolder {
public:
    // The old directory is saved before switching; if the switch throws, the destructor never runs
    // and the working directory is unchanged.
    explicit InFolder(const std::filesystem::path &folder) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_saved); }

private:
    std::filesystem::path m_saved;
};

TEST(CSystemCreateDirectories, AnEmptyPathFails) { EXPECT_FALSE(CSystem::createDirectories(emptyString)); }

// createDirectories must restore the working directory even when it has nothing to create.
TEST(CSystemCreateDirectories, AnExistingPathCreatesNothingAndKeepsTheCurrentDirectory) {
    ScratchFolder scratch;
    const auto before = std::filesystem::current_path();
    EXPECT_TRUE(CSystem::createDirectories(textOf(scratch.path())));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// A relative path with both separator kinds resolves against the current directory; the repeat
// call shows that a complete chain still reports success.
TEST(CSystemCreateDirectories, MixedSeparatorsWorkFromTheCurrentDirectory) {
    ScratchFolder scratch;
    InFolder inside(scratch.path());
    EXPECT_TRUE(CSystem::createDirectories("a\\b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "a" / "b" / "c"));
    EXPECT_EQ(std::filesystem::current_path(), scratch.path());
    EXPECT_TRUE(CSystem::createDirectories("a\\b/c")); // all there now
}

// Each tail is appended to the absolute scratch path, and the expected folder is given relative to
// scratch with forward slashes. Leading, trailing and repeated separators must not produce empty
// names, and the file kept.txt shows that existing folders are left intact.
TEST(CSystemCreateDirectories, OnlyTheMissingTrailingFoldersAreCreated) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "Data" / "Settings");
    std::ofstream(scratch / "Data" / "Settings" / "kept.txt") << "kept";
    const auto before = std::filesystem::current_path();
    struct Case {
        const char *tail;
        std::u16string created;
    } cases[] = {
        {"/Data/Settings/Plug-Ins/", u"Data/Settings/Plug-Ins"},
        {"\\Data\\Settings\\Tarnwell\\Audio Plug-Ins\\Emberline", u"Data/Settings/Tarnwell/Audio Plug-Ins/Emberline"},
        {"/Data///Runs//of/separators/", u"Data/Runs/of/separators"},
        {"\\Data\\\xfc"
         "ber",
         u"Data/\u00fcber"}, // an 8-bit character above 127
    };
    // The byte 0xFC is split from "ber" because b and e are hex digits and would otherwise extend
    // the escape; the 8-bit character must arrive as the name U+00FC.
    for (const Case &c : cases) {
        CString path = textOf(scratch.path());
        path.append(c.tail);
        EXPECT_TRUE(CSystem::createDirectories(path)) << c.tail;
        EXPECT_TRUE(std::filesystem::is_directory(scratch / std::filesystem::path(c.created))) << c.tail;
    }
    EXPECT_TRUE(std::filesystem::exists(scratch / "Data" / "Settings" / "kept.txt"));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(CSystemCreateDirectories, SixteenBitPathsWork) {
    ScratchFolder scratch;
    CString path = textOf(scratch.path());
    path.append(CString(u"/\u20ac/\u03a9"));
    // Appending wide text makes the whole path wide, and the assertion ensures the 16-bit branch
    // is the one under test.
    ASSERT_TRUE(path.isWide());
    EXPECT_TRUE(CSystem::createDirectories(path));
    EXPECT_TRUE(
        std::filesystem::is_directory(scratch / std::filesystem::path(u"\u20ac") / std::filesystem::path(u"\u03a9")));
}

TEST(CSystemCreateDirectories, AFileInTheWayFailsAndKeepsWhatWasMade) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "made");
    std::ofstream(scratch / "made" / "file") << "x";
    CString path = textOf(scratch.path());
    path.append("/made/file/below");
    // The chain stops at the file, and the file is not removed or replaced.
    EXPECT_FALSE(CSystem::createDirectories(path));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "made" / "file"));

    // A name no file system takes: the folder before it is made and stays.
    CString tooLong = textOf(scratch.path());
    tooLong.append("/fresh/");
    tooLong.append(std::string(300, 'n').c_str());
    // Only the last component fails, so "fresh" existing afterwards shows that folders are made
    // one at a time from the root down and nothing is rolled back.
    EXPECT_FALSE(CSystem::createDirectories(tooLong));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "fresh"));
}

TEST(CSystemCreateDirectories, APathWithANulCharacterCreatesNothing) {
    ScratchFolder scratch;
    CString path = textOf(scratch.path());
    path.append("/before");
    path.appendChar(0);
    path.append("after");
    // An empty scratch folder means the NUL is rejected before any folder is made, not treated as
    // the end of the path; otherwise "before" would exist.
    EXPECT_FALSE(CSystem::createDirectories(path));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

#ifndef _WIN32
TEST(CSystemCreateDirectories, ALeadingPairOfSeparatorsStaysAPair) {
    // On this system "//" at the start names the root, so the chain must work through it.
    ScratchFolder scratch;
    // The scratch path already starts with "/", so the result begins with "//".
    CString path("/");
    path.append(textOf(scratch.path()));
    path.append("/net/share");
    EXPECT_TRUE(CSystem::createDirectories(path));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "net" / "share"));
}
#endif

#ifdef _WIN32
constexpr int32_t kInvalidWindow = 1400; // ERROR_INVALID_WINDOW_HANDLE
#else
constexpr int32_t kInvalidWindow = 9; // EBADF
#endif

TEST(CSystemSendEvent, AFailedPostIsAnErrorWithTheSystemsNumber) {
    // The handle is an arbitrary value that is not a live target. The error holds two entries: the
    // text carrying the system error number, then the location line.
    CError *error = CSystem::sendEvent(reinterpret_cast<platform::WindowHandle>(std::uintptr_t(0x5EAD1E)), 0x1400, 1);
    ASSERT_NE(error, nullptr);
    ASSERT_EQ(error->count(), 2);
    EXPECT_EQ(narrow(*error->at(0)), "Post message error " + std::to_string(kInvalidWindow) + ".");
    const std::string location = narrow(*error->at(1));
    EXPECT_EQ(location.rfind("Sources/Core/CSystem( ", 0), 0u) << location;
    // With an empty context the location has no " // context" suffix; compare " // shared" in the
    // standard-error test.
    EXPECT_EQ(location.substr(location.size() - 2), " )") << location; // no context
    // The caller owns the returned error and must delete it.
    delete error;
}

#ifndef _WIN32
struct Delivery {
    uint32_t message = 0;
    // Starts at 99 so the test can see the word really being set to 0 on delivery.
    uintptr_t word = 99;
    intptr_t value = 0;
};

// Matches the callback signature of the POSIX message target; context is the Delivery pointer
// given at creation.
void deliver(void *context, platform::WindowHandle, uint32_t message, uintptr_t word, intptr_t value) {
    auto *d = static_cast<Delivery *>(context);
    d->message = message, d->word = word, d->value = value;
}

TEST(CSystemSendEvent, APostedEventArrivesWhenTheOwnerPumps) {
    Delivery delivery;
    platform::WindowHandle target = platform::createMessageTarget(&deliver, &delivery);
    // Success returns nullptr. The post is only queued until pumpMessages runs, which reports one
    // message delivered.
    EXPECT_EQ(CSystem::sendEvent(target, 0x1400, -7), nullptr);
    EXPECT_EQ(platform::pumpMessages(), 1u);
    EXPECT_EQ(delivery.message, 0x1400u);
    // sendEvent takes no word argument, and the word arrives as 0.
    EXPECT_EQ(delivery.word, 0u);
    EXPECT_EQ(delivery.value, -7);
    platform::destroyMessageTarget(target);
}
#endif

TEST(CSystemFatalError, TheWindowsTexts) {
    EXPECT_STREQ(CSystem::fatalErrorTitle(), "Tarnwell Application Message");
    EXPECT_EQ(narrow(CSystem::fatalErrorExplanation()),
              "An issue has happened when executing Tarnwell application.\r\n\r\n"
              "If this issue persists please contact Tarnwell support staff as soon as possible. Please copy the "
              "following information to the clipboard by selecting its text and pressing Ctrl+Insert, and send it "
              "via e-mail to support@tarnwell.example. Use Shift+Insert to insert information from the clipboard "
              "into your e-mail message.");
}

TEST(CSystemFatalError, DetailsListEveryEntryAndConsumeTheError) {
    test::DebugLogCapture capture;
    CString details("stale");
    // A null error overwrites the old text with "<no details>" and writes nothing to the log.
    CSystem::takeFatalErrorDetails(nullptr, details);
    EXPECT_EQ(narrow(details), "<no details>");
    EXPECT_TRUE(capture.lines().empty());

    CError *error =
        addError(nullptr, "Sources/Core/Application", 40, emptyString,
                 "@tarnstr_AppInit_NoSSE2 SSE2 instruction set is required, but is not available on this computer.");
    CSystem::takeFatalErrorDetails(error, details); // ASan tells if the error survives
    // The "@id " prefix is dropped from the message, and each entry ends with CRLF; the location
    // reads "file( line )".
    EXPECT_EQ(narrow(details), "SSE2 instruction set is required, but is not available on this computer.\r\n"
                               "Sources/Core/Application( 40 )\r\n");
    // Each detail line is also written to the log, without the CRLF.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"SSE2 instruction set is required, but is not available on this computer.",
                                        "Sources/Core/Application( 40 )"}));
}

TEST(CSystemFatalError, ClosingTheWindowEndsItsLoop) {
    // Closing returns 0 and posts a quit with code 0, which on POSIX waits in the queue until
    // takeQuitMessage.
    EXPECT_EQ(CSystem::errorWindowProc(nullptr, platform::windowMessageClose, 0, 0), 0);
#ifndef _WIN32
    int32_t code = -1;
    EXPECT_TRUE(platform::takeQuitMessage(code));
    EXPECT_EQ(code, 0);
#endif
}

#ifndef _WIN32
// Without a desktop the message goes to standard error and, beside the details, to the debug log.
TEST(CSystemFatalError, WithoutAWindowTheTextsGoToStandardErrorAndTheLog) {
    test::DebugLogCapture capture;
    testing::internal::CaptureStderr();
    CSystem::showFatalError(addError(nullptr, "Sources/Core/CApplication", 12, "shared", "@id Broken."));
    std::string printed = testing::internal::GetCapturedStderr();
    // On standard error every CRLF becomes LF, so the blank line between the explanation's
    // paragraphs appears as "\n\n".
    EXPECT_NE(printed.find("Tarnwell Application Message\n"), std::string::npos);
    EXPECT_NE(printed.find("An issue has happened when executing Tarnwell application.\n\nIf this issue persists"),
              std::string::npos);
    EXPECT_NE(printed.find("Broken.\nSources/Core/CApplication( 12 ) // shared\n"), std::string::npos);
    EXPECT_EQ(printed.find('\r'), std::string::npos);
    // Five lines: two detail lines, then the title, then one line per explanation paragraph, with
    // the blank line between paragraphs not logged.
    ASSERT_EQ(capture.lines().size(), 5u);
    EXPECT_EQ(capture.lines()[0], "Broken.");
    EXPECT_EQ(capture.lines()[1], "Sources/Core/CApplication( 12 ) // shared");
    EXPECT_EQ(capture.lines()[2], "Tarnwell Application Message");
    EXPECT_EQ(capture.lines()[3], "An issue has happened when executing Tarnwell application.");
    EXPECT_EQ(capture.lines()[4].rfind("If this issue persists", 0), 0u);

    testing::internal::CaptureStderr();
    // A null error still shows the window texts, with "<no details>" in place of the details.
    CSystem::showFatalError(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("<no details>"), std::string::npos);
}
#endif

TEST(CSystemModulePath, TheModulePathUsesSlashesAndItsFolderEndsWithOne) {
    // Fills the global modulePath and moduleFolder for this executable.
    CSystem::getModulePath();
    ASSERT_FALSE(modulePath.isEmpty());
    EXPECT_TRUE(modulePath.isWide());
    EXPECT_EQ(units(modulePath).find(u'\\'), std::u16string::npos);
    ASSERT_FALSE(moduleFolder.isEmpty());
    EXPECT_EQ(moduleFolder.charAt(moduleFolder.length() - 1), uint32_t('/'));
    EXPECT_TRUE(modulePath.startsWith(moduleFolder));
    // The folder is the path up to and including its last '/', so the file name left after it has
    // no '/'.
    EXPECT_EQ(units(modulePath).find(u'/', static_cast<std::size_t>(moduleFolder.length())), std::u16string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(units(modulePath))));
}

TEST(CSystemModulePath, NamesAreRecordedWithSlashes) {
    struct Case {
        std::u16string name;
        std::u16string path;
        std::u16string folder;
    } cases[] = {
        {u"C:\\Program Files\\VstPlugins\\Emberline.dll", u"C:/Program Files/VstPlugins/Emberline.dll",
         u"C:/Program Files/VstPlugins/"},
        {u"\\\\server\\plug-ins\\\u20ac\\Emberline.dll", u"//server/plug-ins/\u20ac/Emberline.dll",
         u"//server/plug-ins/\u20ac/"},
        {u"/usr/lib/vst/Emberline.so", u"/usr/lib/vst/Emberline.so", u"/usr/lib/vst/"},
        {u"Emberline.dll", u"Emberline.dll", u"/usr/lib/vst/"}, // no "/": the folder stays
    };
    for (const Case &c : cases) {
        // Backslashes become slashes, so a UNC prefix becomes "//". A name without any '/' sets
        // only the path and keeps the folder from the previous case.
        CSystem::recordModulePath(CString(c.name.c_str()));
        EXPECT_EQ(units(modulePath), c.path);
        EXPECT_EQ(units(moduleFolder), c.folder);
    }
    // Restores the real module path so later tests do not see the recorded names.
    CSystem::getModulePath();
}

TEST(CSystemClipboard, TextRoundTripsAsUnicode) {
    // The 8-bit byte 0xE9 must come back as wide text holding U+00E9.
    setClipboardText("plain 8-bit \xe9");
    CString text;
    getClipboardText(text);
    EXPECT_TRUE(text.isWide());
    EXPECT_EQ(units(text), u"plain 8-bit \u00e9");

    setClipboardText(CString(u"\u20ac and \u03a9"));
    getClipboardText(text);
    EXPECT_EQ(units(text), u"\u20ac and \u03a9");

    // Setting empty text must clear the earlier wide contents and yield an empty, narrow string.
    setClipboardText(emptyString);
    text = CString(u"stale \u20ac");
    getClipboardText(text);
    EXPECT_EQ(text.length(), 0);
    EXPECT_FALSE(text.isWide());
}

} // namespace
