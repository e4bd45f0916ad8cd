// File dialogs with scripted answers in place of the user: what the dialog is given (name, filters, start
// folder), the result event the requesting view's listeners hear, the remembered folder, and the requests
// that end without a result.
#include "UI/CFileDialog.h"

#include "Core/CApplicationData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Platform/FileDialog.h"
#include "Support/DebugLogCapture.h"
#include "Support/ScratchStores.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using platform::FileDialogAnswer;
using platform::FileDialogOutcome;
using platform::FileDialogShown;

FileDialogAnswer chosen(const std::u16string &text) {
    FileDialogAnswer answer;
    answer.outcome = FileDialogOutcome::chosen;
    answer.text = text;
    return answer;
}

// A default answer is a cancel.
FileDialogAnswer cancelled() { return FileDialogAnswer(); }

// A failure carries the extended error code, which is written to the log.
FileDialogAnswer failed(uint32_t error) {
    FileDialogAnswer answer;
    answer.outcome = FileDialogOutcome::failed;
    answer.extendedError = error;
    return answer;
}

// A text of the dialog with each NUL shown as '|'.
std::string shownText(const std::u16string &text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c == 0 ? '|' : c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

class FileDialogTest : public Views {
protected:
    // The listener records each "chosen" event of main.button, and the scripted dialog takes its
    // answers from the queue that run fills.
    void SetUp() override {
        Views::SetUp();
        ASSERT_EQ(load({view("button")}), "");
        ASSERT_EQ(errorMessage(dialog.init("Tarnwell Dialog Test ")), "");
        listener = add(root, "test:recorder", "listener");
        listener->listenObject("main.button", "chosen", "echo");
        platform::setFileDialogScript(true);
    }
    // Script mode is switched off again, so it does not reach other tests.
    void TearDown() override {
        platform::setFileDialogScript(false);
        Views::TearDown();
    }

    // The event name "chosen" is the one the fixture's listener hears.
    static CFileDialog::CRequest request(int32_t mode) {
        CFileDialog::CRequest r;
        r.mode = mode;
        r.eventName = "chosen";
        return r;
    }

    // Runs one request with the answers; the posted result without the delivery's own keys, or "no result".
    std::string run(const CFileDialog::CRequest &r, std::vector<FileDialogAnswer> answers = {}) {
        for (const FileDialogAnswer &answer : answers)
            platform::pushFileDialogAnswer(answer);
        bridge.posts.clear();
        CError *error = dialog.createDialog(at("main.button"), r);
        EXPECT_EQ(errorMessage(error), "");
        EXPECT_EQ(dialog.pendingCount(), 1);
        EXPECT_TRUE(pumpUntil([this] { return dialog.pendingCount() == 0; }));
        if (bridge.posts.empty())
            return "no result";
        EXPECT_EQ(bridge.posts.size(), 1u);
        std::string out;
        const std::string &posted = bridge.posts.front();
        for (size_t at = 0; at < posted.size();) {
            const size_t end = posted.find(';', at);
            const std::string entry = posted.substr(at, end - at);
            if (entry.rfind("listener", 0) != 0)
                out += entry + ";";
            at = end + 1;
        }
        return out;
    }

    // The last dialog that was shown, with what it was given; the test fails if no dialog was
    // shown.
    FileDialogShown shown() {
        FileDialogShown s;
        EXPECT_TRUE(platform::lastFileDialogShown(s));
        return s;
    }

    ScratchStores stores;
    CFileDialog dialog;
    CObject *listener = nullptr;
};

TEST_F(FileDialogTest, ASaveNameLosesTheCharactersNoFileNameMayHold) {
    CFileDialog::CRequest r = request(CFileDialog::kModeSave);
    r.fileName = "a/b*c?";
    run(r);
    // In a save name, '/', '*' and '?' each become a space.
    EXPECT_EQ(shownText(shown().fileName), "a b c ");
    r.fileName = "x:y|z\\w\"<>.cpf";
    run(r);
    // ':' stays, while '|', '\\', '"', '<' and '>' each become a space.
    EXPECT_EQ(shownText(shown().fileName), "x:y z w   .cpf");
    // An open dialog takes the name as it is.
    r.mode = CFileDialog::kModeOpen;
    r.fileName = "a/b*c?";
    run(r);
    EXPECT_EQ(shownText(shown().fileName), "a/b*c?");
    EXPECT_FALSE(shown().isMultiSelect);
    EXPECT_EQ(shown().kind, platform::FileDialogKind::open);
}

TEST_F(FileDialogTest, FiltersAreListedInKeyOrderWithTheDefaultExtensionsFilterSelected) {
    CFileDialog::CRequest r = request(CFileDialog::kModeSave);
    r.filters.findOrInsert("cbf")->value = "Compressed bank files";
    // No default extension: the first filter's extension, which completes a bare name.
    EXPECT_EQ(run(r, {chosen(u"D:\\Mine")}),
              "event-name=chosen;extension=cbf;filename=Mine.cbf;path=D:/;sender=main.button;");
    // Each filter is "<description> (*.<ext>)", a NUL and "*.<ext>", followed by a NUL, and one
    // more NUL ends the text.
    EXPECT_EQ(shownText(shown().filter), "Compressed bank files (*.cbf)|*.cbf||");
    // The filter index counts from 1. Filters are listed in key order, so with "cpf" as default
    // its filter is second and the index is 2. A default extension with no filter ("wav") gives 0.
    EXPECT_EQ(shown().filterIndex, 1u);
    EXPECT_EQ(shown().kind, platform::FileDialogKind::save);

    r.filters.findOrInsert("cpf")->value = "Compressed preset files";
    r.defaultExtension = "cpf";
    run(r);
    EXPECT_EQ(shownText(shown().filter), "Compressed bank files (*.cbf)|*.cbf|Compressed preset files (*.cpf)|*.cpf||");
    EXPECT_EQ(shown().filterIndex, 2u);
    r.defaultExtension = "wav";
    run(r);
    EXPECT_EQ(shown().filterIndex, 0u);
    // Without filters the text is the final terminator alone.
    run(request(CFileDialog::kModeOpen));
    EXPECT_EQ(shownText(shown().filter), "|");
}

TEST_F(FileDialogTest, FiltersBeyondTheDialogsTextAreLeftOut) {
    CFileDialog::CRequest r = request(CFileDialog::kModeOpen);
    // Each filter takes 1 + 5 + 10 + 1 + 5 + 1... characters: "<desc> (*.eNN)", NUL, "*.eNN", NUL.
    const std::string description(100, 'd');
    // Thirty filters, e10 to e39, all with a 100-character description, so each takes the same
    // length.
    for (int i = 10; i < 40; ++i)
        r.filters.findOrInsert(("e" + std::to_string(i)).c_str())->value = description.c_str();
    r.defaultExtension = "e39";
    run(r);
    const std::string text = shownText(shown().filter);
    // 100 + 8 + 1 + 5 + 1 = 115 characters per filter: 17 fit with the final terminator, the 18th would not.
    EXPECT_EQ(text.size(), 17u * 115u + 1u);
    EXPECT_LE(text.size(), 2048u);
    // The included filters are e10 to e26; e27 would not fit, and the default e39 is among those
    // left out.
    EXPECT_EQ(text.substr(text.size() - 7), "*.e26||");
    // The default extension's filter was left out: none is selected.
    EXPECT_EQ(shown().filterIndex, 0u);
}

TEST_F(FileDialogTest, AProposedNameIsCutToWhatTheDialogMayUse) {
    CFileDialog::CRequest r = request(CFileDialog::kModeSave);
    // A 600-character name is cut to 519 characters, and the dialog is told the same count of
    // characters.
    r.fileName = std::string(600, 'n').c_str();
    run(r);
    EXPECT_EQ(shown().fileName.size(), 519u);
    EXPECT_EQ(shown().fileNameChars, 519u);
}

// One result case: the request's mode, multi-select flag and default extension, the dialog's
// answer, and the result entries run should return.
struct ResultCase {
    const char *name;
    int32_t mode;
    bool isMultiSelect;
    const char *defaultExtension;
    std::u16string answer;
    const char *result;
};

class FileDialogResult : public FileDialogTest, public ::testing::WithParamInterface<ResultCase> {};

// The request's attributes, here kind=bank, are passed on into the result event.
TEST_P(FileDialogResult, NamesTheChoiceInTheResultEvent) {
    const ResultCase &c = GetParam();
    CFileDialog::CRequest r = request(c.mode);
    r.isMultiSelect = c.isMultiSelect;
    r.defaultExtension = c.defaultExtension;
    r.attributes.findOrInsert("kind")->value.setFromText("bank");
    EXPECT_EQ(run(r, {chosen(c.answer)}), c.result);
}

using namespace std::string_literals;

// Backslashes become '/', and a file's folder keeps a trailing '/'. A name without an extension
// gets the default one, and a bare name gives an empty path. A multi-select answer is the folder
// and then each name, separated by NULs; "b" gets the default "cbf", and every name gets numbered
// keys and a filecount, even a single one. A folder choice gives the folder without a trailing '/'
// and an empty file name and extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogResult,
    ::testing::Values(
        ResultCase{"OpenOne", CFileDialog::kModeOpen, false, "", u"D:\\Presets\\My.cbf",
                   "event-name=chosen;extension=cbf;filename=My.cbf;kind=bank;path=D:/Presets/;sender=main.button;"},
        ResultCase{"SaveWithoutExtension", CFileDialog::kModeSave, false, "cpf", u"D:\\Presets\\Mine",
                   "event-name=chosen;extension=cpf;filename=Mine.cpf;kind=bank;path=D:/Presets/;"
                   "sender=main.button;"},
        ResultCase{"NameWithoutFolder", CFileDialog::kModeSave, false, "", u"Mine.cpf",
                   "event-name=chosen;extension=cpf;filename=Mine.cpf;kind=bank;path=;sender=main.button;"},
        ResultCase{"SeveralFiles", CFileDialog::kModeOpen, true, "cbf", u"D:\\P\0a.cbf\0b"s,
                   "event-name=chosen;extension1=cbf;extension2=cbf;filecount=2;filename1=a.cbf;filename2=b.cbf;"
                   "kind=bank;path=D:/P/;sender=main.button;"},
        ResultCase{"OneFileOfSeveralAllowed", CFileDialog::kModeOpen, true, "cbf", u"D:\\P\\a.cpf",
                   "event-name=chosen;extension1=cpf;filecount=1;filename1=a.cpf;kind=bank;path=D:/P/;"
                   "sender=main.button;"},
        ResultCase{"Folder", CFileDialog::kModeFolder, false, "cbf", u"D:\\Presets",
                   "event-name=chosen;extension=;filename=;kind=bank;path=D:/Presets;sender=main.button;"}),
    [](const ::testing::TestParamInfo<ResultCase> &info) { return std::string(info.param.name); });

TEST_F(FileDialogTest, TheRememberedFolderStartsTheNextRequest) {
    CFileDialog::CRequest r = request(CFileDialog::kModeOpen);
    // The request names the settings item that remembers the folder, and r.folder is used only
    // while that item holds none.
    r.folderItemName = "defpath-bank";
    r.folder = "C:/Start";
    run(r, {chosen(u"D:\\Presets\\My.cbf")});
    EXPECT_EQ(shownText(shown().startFolder), "C:/Start");

    CMemoryBlock data;
    // The chosen file's folder is stored in the item as a string, with its trailing '/'.
    CLocalData::get()->read("defpath-bank", data, CApplicationData::kTypeData, true);
    CMemoryReader reader(data.data(), data.size());
    CString stored;
    ASSERT_EQ(errorMessage(reader.readString(stored)), "");
    EXPECT_EQ(str(stored), "D:/Presets/");

    r.folder = "E:/Elsewhere";
    // The second request starts in the stored folder and not in "E:/Elsewhere". No answer is
    // queued, so it ends without a result.
    EXPECT_EQ(run(r), "no result");
    EXPECT_TRUE(shown().hasStartFolder);
    EXPECT_EQ(shownText(shown().startFolder), "D:/Presets/");
    // The folder browser is shown the same folder, in the system's separators.
    r.mode = CFileDialog::kModeFolder;
    // The folder browser gets the stored folder as its selection, with '\\' separators.
    run(r);
    EXPECT_TRUE(shown().hasSelectedFolder);
    EXPECT_EQ(shownText(shown().selectedFolder), "D:\\Presets\\");
}

TEST_F(FileDialogTest, ADamagedFolderItemIsLoggedAndPassedOver) {
    // A string length far beyond the item's bytes.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x7F};
    CMemoryBlock damaged;
    damaged.assign(bytes, 4);
    // Written with the same type that the dialog reads the item as.
    CLocalData::get()->write("defpath-preset", damaged, nullptr, CApplicationData::kTypeData);
    CFileDialog::CRequest r = request(CFileDialog::kModeOpen);
    r.folderItemName = "defpath-preset";
    r.folder = "C:/Start";
    DebugLogCapture log;
    // The item that does not read is logged and passed over: the request starts in r.folder and
    // still delivers its result.
    EXPECT_EQ(run(r, {chosen(u"D:\\P\\x.cpf")}),
              "event-name=chosen;extension=cpf;filename=x.cpf;path=D:/P/;sender=main.button;");
    EXPECT_EQ(shownText(shown().startFolder), "C:/Start");
    bool logged = false;
    for (const std::string &line : log.lines())
        logged = logged || line.find("Settings item 'defpath-preset'") != std::string::npos;
    EXPECT_TRUE(logged);
    // The result replaced the damaged item.
    run(r);
    EXPECT_EQ(shownText(shown().startFolder), "D:/P/");
}

TEST_F(FileDialogTest, StartFoldersThatAreNoneOrTooLongAreNotGiven) {
    CFileDialog::CRequest r = request(CFileDialog::kModeOpen);
    // A request keeps the default folder "." and gets no start folder, and an empty folder gives
    // none either.
    run(r);
    EXPECT_FALSE(shown().hasStartFolder);
    r.folder = "";
    run(r);
    EXPECT_FALSE(shown().hasStartFolder);
    // The next folder, at 260 characters, is one too many and is not given; in folder mode the
    // same folder is not given as the selection.
    r.folder = ("C:/" + std::string(256, 'f')).c_str(); // 259 characters: fits with its terminator
    run(r);
    EXPECT_TRUE(shown().hasStartFolder);
    r.folder = ("C:/" + std::string(257, 'f')).c_str();
    run(r);
    EXPECT_FALSE(shown().hasStartFolder);
    r.mode = CFileDialog::kModeFolder;
    run(r);
    EXPECT_FALSE(shown().hasSelectedFolder);
}

TEST_F(FileDialogTest, ACancelLeavesNothingAndAFailureIsLogged) {
    DebugLogCapture log;
    // A cancel, in the open and in the folder mode, ends without a result and writes nothing to
    // the log.
    EXPECT_EQ(run(request(CFileDialog::kModeOpen), {cancelled()}), "no result");
    EXPECT_EQ(run(request(CFileDialog::kModeFolder), {cancelled()}), "no result");
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    // The failure's extended error 0x3002 is logged in decimal, 12290.
    EXPECT_EQ(run(request(CFileDialog::kModeSave), {failed(0x3002)}), "no result");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), "The file dialog failed (error 12290).");
    // An empty choice is no choice.
    EXPECT_EQ(run(request(CFileDialog::kModeOpen), {chosen(u"")}), "no result");
}

TEST_F(FileDialogTest, AnInvalidModeIsLoggedAndTheRequestRemoved) {
    DebugLogCapture log;
    // Mode 7 is none of the three modes. The request is logged, no dialog is shown, and run still
    // sees nothing pending afterwards.
    EXPECT_EQ(run(request(7)), "no result");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), "Invalid file dialog mode.");
    FileDialogShown s;
    EXPECT_FALSE(platform::lastFileDialogShown(s));
}

TEST_F(FileDialogTest, AnUnknownIdDoesNothing) {
    // An id with no request behind it: handleEvent returns null, and sendResult shows nothing and
    // posts nothing.
    EXPECT_EQ(dialog.handleEvent(12345), nullptr);
    dialog.sendResult(12345, CStringList());
    FileDialogShown s;
    EXPECT_FALSE(platform::lastFileDialogShown(s));
    EXPECT_TRUE(bridge.posts.empty());
}

TEST_F(FileDialogTest, ARequestIsCopiedDeeply) {
    CFileDialog::CRequest r = request(CFileDialog::kModeOpen);
    r.folder = "C:/x";
    r.filters.findOrInsert("cbf")->value = "Banks";
    r.attributes.findOrInsert("n")->value.setInt(3);
    // After the copy, changes to the source's filters and attributes do not reach the copy. The
    // copied attribute keeps its integer type and value, and a default request's folder is ".".
    CFileDialog::CRequest copy(r);
    r.filters.findOrInsert("cbf")->value = "Changed";
    r.attributes.findOrInsert("n")->value.setInt(4);
    EXPECT_EQ(str(copy.filters.find("cbf")->value), "Banks");
    EXPECT_EQ(copy.attributes.find("n")->value.type(), CAttrValue::typeInt);
    EXPECT_EQ(copy.attributes.find("n")->value.getInt(), 3);
    EXPECT_EQ(str(CFileDialog::CRequest().folder), ".");
}

} // namespace
} // namespace tarn::test

namespace tarn::test {
namespace {

TEST_F(FileDialogTest, AResultForAServerThatIsGoneIsDroppedWithItsRequest) {
    // Without a view there is no notification server to reach: the choice goes nowhere, the request ends.
    platform::pushFileDialogAnswer(chosen(u"D:\\P\\a.cbf"));
    // createDialog accepts a null view, and the request is still removed once it has run, without
    // any post.
    ASSERT_EQ(errorMessage(dialog.createDialog(nullptr, request(CFileDialog::kModeOpen))), "");
    EXPECT_TRUE(pumpUntil([this] { return dialog.pendingCount() == 0; }));
    EXPECT_TRUE(bridge.posts.empty());
}

} // namespace
} // namespace tarn::test
