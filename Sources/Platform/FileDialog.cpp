/*
 * Stands a process-wide script of answers in for the system's file and folder dialogs, and records
 * what each dialog was given. One Script holds the on flag, the answer queue and the last setup
 * under its mutex. Each dialog call records its setup under the lock. It then either hands off to
 * the system backend with the lock released, or takes the next queued answer and writes it into
 * the caller's buffer as the system dialog would.
 */
#include "Platform/FileDialog.h"

#include <deque>
#include <mutex>

namespace tarn::platform {

namespace {

struct Script {
    std::mutex lock;
    bool isOn = false;
    std::deque<FileDialogAnswer> answers;
    bool hasShown = false;
    FileDialogShown shown;
};

Script &script() {
    static Script instance;
    return instance;
}

std::u16string filterText(const char16_t *filter) {
    std::u16string text;
    if (filter == nullptr)
        return text;
    // Pairs of NUL-terminated texts up to an empty one; the final NUL is part of the text.
    for (const char16_t *p = filter;; ++p) {
        // Copies up to and including a NUL that follows another NUL or opens the filter:
        // u"A\0*.a\0\0" gives all 8 units, and u"\0" gives one.
        text.push_back(*p);
        if (*p == 0 && (p == filter || p[-1] == 0))
            break;
    }
    return text;
}

// With no answer left this returns the default answer, which is cancelled with empty text.
FileDialogAnswer nextAnswer(Script &s) {
    FileDialogAnswer answer;
    if (!s.answers.empty()) {
        answer = s.answers.front();
        s.answers.pop_front();
    }
    return answer;
}

// Keeps what a dialog is given, scripted or the system's. The script's lock is held.
void recordShown(Script &s, const FileDialogSetup &setup) {
    s.hasShown = true;
    s.shown = FileDialogShown();
    s.shown.kind = setup.kind;
    s.shown.filter = filterText(setup.filter);
    s.shown.filterIndex = setup.filterIndex;
    if (setup.fileBuffer != nullptr)
        s.shown.fileName = setup.fileBuffer;
    // The dialog may use one character less than the buffer: 260 characters allow 259, and a
    // zero-sized buffer allows 0 rather than wrapping.
    s.shown.fileNameChars = setup.fileBufferChars > 0 ? setup.fileBufferChars - 1 : 0;
    s.shown.hasStartFolder = setup.startFolder != nullptr;
    if (setup.startFolder != nullptr)
        s.shown.startFolder = setup.startFolder;
    s.shown.isMultiSelect = setup.isMultiSelect;
}

} // namespace

void setFileDialogScript(bool on) {
    Script &s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    // Switching on or off both empty the queue and the record, so answers must be pushed after
    // switching on.
    s.isOn = on;
    s.answers.clear();
    s.hasShown = false;
    s.shown = FileDialogShown();
}

bool isFileDialogScriptOn() {
    Script &s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.isOn;
}

void pushFileDialogAnswer(const FileDialogAnswer &answer) {
    Script &s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    s.answers.push_back(answer);
}

bool lastFileDialogShown(FileDialogShown &shown) {
    Script &s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    shown = s.shown;
    return s.hasShown;
}

FileDialogOutcome showFileDialog(const FileDialogSetup &setup, std::uint32_t *extendedError) {
    if (extendedError != nullptr)
        *extendedError = 0;
    Script &s = script();
    FileDialogAnswer answer;
    bool isScripted = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        recordShown(s, setup);
        isScripted = s.isOn;
        if (isScripted)
            answer = nextAnswer(s);
    }
    // The system's dialog is modal: it runs without the lock.
    if (!isScripted)
        return systemFileDialog(setup, extendedError);
    // Only a failed answer reports its extendedError; a cancelled one leaves the 0 set above.
    if (answer.outcome == FileDialogOutcome::failed && extendedError != nullptr)
        *extendedError = answer.extendedError;
    if (answer.outcome != FileDialogOutcome::chosen)
        return answer.outcome;
    // As the system's dialog: an answer that does not fit the buffer with its final NUL fails.
    if (setup.fileBuffer == nullptr || answer.text.size() + 2 > setup.fileBufferChars) {
        if (extendedError != nullptr)
            *extendedError = 0x3003; // the buffer is too small
        return FileDialogOutcome::failed;
    }
    // Reached only when the text plus two NULs fits: with 8 characters, 6 units fit (NULs at 6 and
    // 7), while 7 units fail.
    answer.text.copy(setup.fileBuffer, answer.text.size());
    setup.fileBuffer[answer.text.size()] = 0;
    // The second NUL ends the list of pieces, like the final NUL of a multi-file answer.
    setup.fileBuffer[answer.text.size() + 1] = 0;
    return FileDialogOutcome::chosen;
}

FileDialogOutcome showFolderDialog(WindowHandle owner, FolderBrowseCallback callback, std::intptr_t data,
                                   char16_t *path, std::uint32_t *extendedError) {
    if (extendedError != nullptr)
        *extendedError = 0;
    Script &s = script();
    bool isScripted = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.hasShown = true;
        s.shown = FileDialogShown();
        s.shown.kind = FileDialogKind::folder;
        isScripted = s.isOn;
    }
    // In the scripted path the callback is called after the lock is released, because
    // selectBrowserFolder, which it may call, takes the same lock.
    if (!isScripted)
        return systemFolderDialog(owner, callback, data, path, extendedError);
    // The browser tells its callback that it is up, which may preselect a folder.
    if (callback != nullptr)
        callback(owner, folderBrowserInitialized, 0, data);
    FileDialogAnswer answer;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        answer = nextAnswer(s);
    }
    if (answer.outcome == FileDialogOutcome::failed && extendedError != nullptr)
        *extendedError = answer.extendedError;
    if (answer.outcome != FileDialogOutcome::chosen)
        return answer.outcome;
    // Longer answers are cut to 259 units so that the NUL still fits in kMaxFolderChars.
    const size_t length = answer.text.size() < static_cast<size_t>(kMaxFolderChars - 1)
                              ? answer.text.size()
                              : static_cast<size_t>(kMaxFolderChars - 1);
    answer.text.copy(path, length);
    path[length] = 0;
    return FileDialogOutcome::chosen;
}

void selectBrowserFolder(WindowHandle browser, const char16_t *path) {
    Script &s = script();
    bool isScripted = false;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        // The folder is recorded whether or not the script is on, so a system browser's
        // preselection is kept too; a null path is recorded as empty text.
        s.shown.hasSelectedFolder = true;
        s.shown.selectedFolder = path != nullptr ? path : u"";
        isScripted = s.isOn;
    }
    if (!isScripted)
        systemSelectBrowserFolder(browser, path);
}

} // namespace tarn::platform
