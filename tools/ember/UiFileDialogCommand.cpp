// ember ui file-dialog: runs one file-dialog request of a headless view and lists the attributes of the result
// event the view's listeners would hear. The user's answer is given on the command line (a choice, a cancel or
// a failure); without one, a build with real windows (Windows) shows the system's dialog to a user, and the
// headless build takes it as a cancel.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "HeadlessUi.h"
#include "ToolText.h"

#include "Core/CApplicationData.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CObject.h"
#include "Core/CObjectEventBridge.h"
#include "Core/DebugLog.h"
#include "Platform/FileDialog.h"
#include "Platform/Window.h"
#include "UI/CFileDialog.h"
#include "UI/CView.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tarn;
using ember::fromUtf8;
using ember::utf8;

// Builds the option table only. parseOptions later walks the given options and checks the values
// this table cannot, so every name declared here needs a branch there; otherwise it is refused as
// "not an option of this command".
ember::COptionParser dialogOptions() {
    ember::COptionParser options("ember ui file-dialog");
    options.requiredOption("--mode", "open|save|folder", "the kind of dialog");
    options.option("--folder", "F", "the folder it starts in");
    options.option("--name", "N", "the file name it offers");
    options.repeated("--filter", "EXT=DESC", "a file type it offers");
    options.option("--default-ext", "E", "the extension a name without one gets");
    options.flag("--multi", "several files may be chosen");
    options.option("--folder-item", "NAME", "the stored item that remembers the folder (with --settings)");
    options.option("--settings", "DIR", "the settings folder the remembered folder is read from and written to");
    options.repeated("--answer", "TEXT", "what the headless dialog answers");
    options.flag("--cancel", "the headless dialog is cancelled");
    options.option("--fail", "CODE", "the headless dialog fails with that code");
    options.flag("--show-request", "prints the request the dialog got");
    return options;
}

// Every failure of this command is reported under the same command name through failWith, and its
// return value becomes the exit code.
int fail(CError *error) { return ember::failWith("ember ui file-dialog", error); }

// Keeps what the notification server posts; the listeners never run here.
class CKeepingBridge : public CObjectEventBridge {
public:
    // Turns one posted parameter set into a block of "key=value" lines and leaves out each key
    // starting with "listener". Returning no error counts the post as delivered. For example,
    // {listener=v, path=a.txt} becomes "path=a.txt\n".
    CError *post(const CAttrMap &params) override {
        std::string text;
        for (const auto &entry : params) {
            const std::string key = utf8(entry.key);
            // rfind from position 0 only tests the prefix, so "listener-id" is dropped but
            // "my-listener" is kept.
            if (key.rfind("listener", 0) != 0)
                text += key + "=" + utf8(entry.value.getText()) + "\n";
        }
        posts.push_back(text);
        return nullptr;
    }
    // Holds one text block per post, in posting order; runUiFileDialog prints them after the run,
    // or "no result" when there are none.
    std::vector<std::string> posts;
};

// This is the debug log hook: each line gets a "log: " prefix so it stands apart from the result
// lines.
void printLogLine(void *, const CString &line) { std::printf("log: %s\n", utf8(line).c_str()); }

// Converts UTF-8 into the 16-bit text a dialog answer carries. widen makes the CString hold 16-bit
// units, which are then read through text16 for length units.
std::u16string wide(const std::string &text) {
    CString string = fromUtf8(text);
    string.widen();
    return std::u16string(string.text16(), static_cast<size_t>(string.length()));
}

// The dialog's texts: each NUL shown as '|'.
std::string shown(const std::u16string &text) {
    CString string;
    for (char16_t c : text)
        string.appendChar(c == 0 ? '|' : c);
    return utf8(string);
}

// Prints what the platform layer recorded for the last dialog it showed. kinds is indexed by the
// integer value of s.kind, so its entries must stay in the same order as FileDialogKind.
void showRequest() {
    platform::FileDialogShown s;
    if (!platform::lastFileDialogShown(s)) {
        std::printf("no dialog\n");
        return;
    }
    static const char *const kinds[] = {"open", "save", "folder"};
    std::printf("dialog %s\n", kinds[static_cast<int>(s.kind)]);
    // An open or save dialog reports its filter, name, multi-select and start folder; a folder
    // dialog reports only its preselected folder.
    if (s.kind != platform::FileDialogKind::folder) {
        std::printf("filter %s\n", shown(s.filter).c_str());
        std::printf("filter-index %u\n", static_cast<unsigned>(s.filterIndex));
        std::printf("name %s (%u characters allowed)\n", shown(s.fileName).c_str(),
                    static_cast<unsigned>(s.fileNameChars));
        std::printf("multi %s\n", s.isMultiSelect ? "yes" : "no");
        if (s.hasStartFolder)
            std::printf("start-folder %s\n", shown(s.startFolder).c_str());
        else
            std::printf("no start-folder\n");
    } else if (s.hasSelectedFolder) {
        std::printf("selected-folder %s\n", shown(s.selectedFolder).c_str());
    } else {
        std::printf("no selected-folder\n");
    }
}

// request is passed to createDialog as it stands. hasMode records that --mode was given at all,
// since request.mode already holds a value without it. failCode matters only when fails is set.
struct Options {
    CFileDialog::CRequest request;
    bool hasMode = false;
    std::vector<std::string> answer;
    bool fails = false;
    bool cancels = false;
    uint32_t failCode = 0;
    bool showRequest = false;
    const char *settings = nullptr;
};

// Walks the options in the order given, so a later --name or --folder overwrites an earlier one.
// It stops at the first problem and returns false with problem set. The three flags come first and
// continue, since they carry no value.
bool parseOptions(const ember::COptionParser &parsed, Options &options, std::string &problem) {
    for (int32_t i = 0; i < parsed.givenCount(); ++i) {
        const char *name = parsed.givenName(i);
        const char *value = parsed.givenValue(i);
        if (std::strcmp(name, "--multi") == 0) {
            options.request.isMultiSelect = true;
            continue;
        }
        if (std::strcmp(name, "--show-request") == 0) {
            options.showRequest = true;
            continue;
        }
        if (std::strcmp(name, "--cancel") == 0) {
            options.cancels = true;
            continue;
        }
        if (std::strcmp(name, "--mode") == 0) {
            options.hasMode = true;
            // An unknown mode only sets problem; the check after the branches then ends the walk.
            if (std::strcmp(value, "open") == 0)
                options.request.mode = CFileDialog::kModeOpen;
            else if (std::strcmp(value, "save") == 0)
                options.request.mode = CFileDialog::kModeSave;
            else if (std::strcmp(value, "folder") == 0)
                options.request.mode = CFileDialog::kModeFolder;
            else
                problem = ember::COptionParser::refusal(name, value, "the mode is open, save or folder");
        } else if (std::strcmp(name, "--folder") == 0) {
            options.request.folder = fromUtf8(value);
        } else if (std::strcmp(name, "--name") == 0) {
            options.request.fileName = fromUtf8(value);
        } else if (std::strcmp(name, "--filter") == 0) {
            // Splits at the first '=', so "txt=Text = plain" gives the extension "txt" and the
            // description "Text = plain". findOrInsert means a repeated extension keeps the last
            // description given.
            const char *equals = std::strchr(value, '=');
            if (equals == nullptr) {
                problem = ember::COptionParser::refusal(name, value, "a filter reads EXT=DESC");
                return false;
            }
            options.request.filters.findOrInsert(fromUtf8(std::string(value, equals)))->value = fromUtf8(equals + 1);
        } else if (std::strcmp(name, "--default-ext") == 0) {
            options.request.defaultExtension = fromUtf8(value);
        } else if (std::strcmp(name, "--folder-item") == 0) {
            options.request.folderItemName = fromUtf8(value);
        } else if (std::strcmp(name, "--settings") == 0) {
            options.settings = value;
        } else if (std::strcmp(name, "--answer") == 0) {
            options.answer.push_back(value);
        } else if (std::strcmp(name, "--fail") == 0) {
            char *end = nullptr;
            // Base 0 accepts decimal, 0x hex and leading-zero octal, so "0x10" and "16" give the
            // same code. end must reach the terminating NUL, so "12abc" is refused.
            options.failCode = static_cast<uint32_t>(std::strtoul(value, &end, 0));
            if (end == value || *end != '\0')
                problem = ember::COptionParser::refusal(name, value, "an error code is a whole number");
            options.fails = true;
        } else {
            problem = ember::COptionParser::refusal(name, value, "not an option of this command");
        }
        if (!problem.empty())
            return false;
    }
    // A remembered folder is read and written only in a settings folder of the caller's, never the user's.
    if (!options.hasMode)
        problem = "missing --mode open|save|folder";
    else if (!options.request.folderItemName.isEmpty() && options.settings == nullptr)
        problem = "--folder-item comes with --settings (the user's settings are never written)";
    // Both final checks run only after every option was accepted.
    return problem.empty();
}

// Adds the UI services and two root views, "view" and "listener", and subscribes the listener to
// the view's "file-chosen" event. It then opens the request on the view and pumps messages until
// no dialog is pending.
CError *run(CObject *root, Options &options) {
    if (CError *error = ember::addUiServices(root))
        return error;
    // made[0] is the view the dialog belongs to; made[1] only listens, so the posted result is
    // addressed to it.
    CObject *made[2] = {nullptr, nullptr};
    if (CError *error = root->addChild(&made[0], "ui:view", "view", false))
        return error;
    if (CError *error = root->addChild(&made[1], "ui:view", "listener", false))
        return error;
    for (CObject *object : made) {
        // Each stands alone: a root view, without a window.
        if (CError *error = object->setAttr("is-root-view", "true", false))
            return error;
        if (CError *error = ember::initMade(object))
            return error;
    }
    // Setting the event name here overrides anything in the request, keeping it equal to the name
    // listenObject subscribes to below.
    options.request.eventName = "file-chosen";
    made[1]->listenObject(made[0]->getFullName(), "file-chosen", "popup-result");
    CView *view = dynamic_cast<CView *>(made[0]);
    // From here on the debug log is part of the answer: a dialog that failed says why.
    setDebugLogHook(&printLogLine, nullptr);
    CError *error = fileDialog.createDialog(view, options.request);
    // Each round waits with waitForMessages(10) and then pumps. After 100 rounds the loop gives up
    // even if a dialog is still pending, and run still returns no error.
    for (int round = 0; error == nullptr && round < 100 && fileDialog.pendingCount() > 0; ++round) {
        platform::waitForMessages(10);
        platform::pumpMessages();
    }
    // The hook is removed before returning, so error text and printed posts carry no "log: "
    // prefix.
    setDebugLogHook(nullptr, nullptr);
    return error;
}

} // namespace

namespace ember {

// Works in this order: parse argv, check the options, fill the class registry, initialise the
// dialog service, point the stores at the settings folder, set the script mode and queue the
// answer, then run and print. Finally it releases the tree and undoes the global settings.
int runUiFileDialog(int argc, char **argv) {
    COptionParser parsed = dialogOptions();
    // Skips argv[0] and argv[1], the words "ui" and "file-dialog".
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    Options options;
    std::string problem;
    if (!parseOptions(parsed, options, problem))
        return parsed.usageError(problem);
    if (CError *error = CClassRegistry::global().fill())
        return fail(error);
    // The class exists when the library's start-up has run; registering it again is accepted.
    if (CError *error = fileDialog.init("Tarnwell Emberline vst "))
        return fail(error);
    // The stores are given the address of folders and are pointed back to nullptr at the end,
    // before folders goes out of scope.
    CAppDataBaseFolders folders;
    if (options.settings != nullptr) {
        const std::string base = options.settings;
        folders.user = fromUtf8(base + "/user");
        folders.common = fromUtf8(base + "/common");
        folders.module = fromUtf8(base + "/module/");
        CGlobalData::get()->setBaseFolders(&folders);
        CLocalData::get()->setBaseFolders(&folders);
    }
    // Only an answer of the user's own is not scripted.
    const bool isScripted =
        !platform::windowsAreVisible() || options.fails || options.cancels || !options.answer.empty();
    platform::setFileDialogScript(isScripted);
    // --fail takes precedence over --answer when both are given, since only one answer is pushed.
    if (options.fails) {
        platform::FileDialogAnswer answer;
        answer.outcome = platform::FileDialogOutcome::failed;
        answer.extendedError = options.failCode;
        platform::pushFileDialogAnswer(answer);
    } else if (!options.answer.empty()) {
        platform::FileDialogAnswer answer;
        answer.outcome = platform::FileDialogOutcome::chosen;
        // Several --answer values become one text with a NUL between them, so "a.txt" and "b.txt"
        // give "a.txt\0b.txt".
        for (size_t i = 0; i < options.answer.size(); ++i) {
            if (i > 0)
                answer.text.push_back(0);
            answer.text += wide(options.answer[i]);
        }
        platform::pushFileDialogAnswer(answer);
    }

    // The bridge receives the tree's posts and is declared before root, which is released before
    // the function returns.
    CKeepingBridge bridge;
    CObject *root = ember::newTreeRoot(bridge);
    int result = 0;
    // Posts are printed only when run succeeds; on error only the failure is reported.
    if (CError *error = run(root, options)) {
        result = fail(error);
    } else {
        if (options.showRequest)
            showRequest();
        if (bridge.posts.empty())
            std::printf("no result\n");
        for (const std::string &post : bridge.posts)
            std::printf("%s", post.c_str());
    }
    releaseObject(root);
    // Script mode is switched off after the tree is released, so later dialogs in this process are
    // not scripted.
    platform::setFileDialogScript(false);
    if (options.settings != nullptr) {
        CGlobalData::get()->setBaseFolders(nullptr);
        CLocalData::get()->setBaseFolders(nullptr);
    }
    return result;
}

} // namespace ember
