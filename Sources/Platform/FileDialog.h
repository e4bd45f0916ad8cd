#pragma once
// The system's open-file, save-file and folder dialogs, and the hidden window that owns one of them.
//
// Windows: the common dialogs and the shell's folder browser, modal on the calling thread.
// POSIX: there is no dialog; a dialog that is not scripted fails to open.
// On both, a script of answers (below) can stand in for the user: while it is on, no system dialog is shown
// and each dialog takes the next answer (none left: cancelled). What the last dialog was given, scripted or
// the system's, is kept for inspection. Tests and tools use it; the script is process-wide and meant for one
// thread.
#include "Platform/SystemError.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"

#include <cstdint>
#include <string>

namespace tarn::platform {

// The owner window of one dialog: topmost, of the popup style, size 0, placed at (left, top) of the screen so
// that the dialog opens beside the window it is for; no title, parent or menu. Null on failure, with the
// system's error number in *error.
WindowHandle createDialogOwnerWindow(const char16_t *className, ModuleHandle instance, std::int32_t left,
                                     std::int32_t top, SystemError *error);
// The screen position of a window's top-left corner; false, and (0, 0), when it is not known.
bool windowScreenCorner(WindowHandle window, std::int32_t &left, std::int32_t &top);

enum class FileDialogKind { open, save, folder };
enum class FileDialogOutcome { chosen, cancelled, failed };

struct FileDialogSetup {
    FileDialogKind kind = FileDialogKind::open; // open or save
    WindowHandle owner = nullptr;
    ModuleHandle instance = nullptr;
    // Description and pattern texts, each ended by a NUL, and one more NUL after the last; null: none.
    const char16_t *filter = nullptr;
    std::uint32_t filterIndex = 0; // counted from 1; 0 leaves the first filter selected
    // Holds the proposed name (NUL-terminated) and receives the choice; the dialog may use one character
    // less than the buffer holds. Several chosen files come as the folder, then each name, each ended by a
    // NUL, and a final NUL.
    char16_t *fileBuffer = nullptr;
    std::uint32_t fileBufferChars = 0;
    const char16_t *startFolder = nullptr; // null: none
    bool isMultiSelect = false;
};

// Shows the open or save dialog. failed: the dialog could not open or run; *extendedError (when given) says
// why. A cancel is not a failure.
FileDialogOutcome showFileDialog(const FileDialogSetup &setup, std::uint32_t *extendedError);

// Folder browser. The callback receives the browser's notifications; on folderBrowserInitialized it may
// preselect a folder with selectBrowserFolder. path receives the chosen folder (kMaxFolderChars with the NUL).
inline constexpr std::uint32_t folderBrowserInitialized = 1;
inline constexpr std::int32_t kMaxFolderChars = 260;
using FolderBrowseCallback = int (*)(WindowHandle browser, std::uint32_t message, std::intptr_t longParameter,
                                     std::intptr_t data);
FileDialogOutcome showFolderDialog(WindowHandle owner, FolderBrowseCallback callback, std::intptr_t data,
                                   char16_t *path, std::uint32_t *extendedError);
// Inside the callback: makes the browser show the folder (wide text, so that every character survives).
void selectBrowserFolder(WindowHandle browser, const char16_t *path);

// --- the script of answers ---

struct FileDialogAnswer {
    FileDialogOutcome outcome = FileDialogOutcome::cancelled;
    // chosen: what the dialog returns, pieces separated by NUL characters (the folder, then the names, for
    // several files).
    std::u16string text;
    std::uint32_t extendedError = 0; // failed: the reason reported
};

// What the last dialog was given.
struct FileDialogShown {
    FileDialogKind kind = FileDialogKind::open;
    std::u16string filter; // with its NULs, up to and including the final one
    std::uint32_t filterIndex = 0;
    std::u16string fileName;         // the buffer's text as given
    std::uint32_t fileNameChars = 0; // the characters the dialog was allowed
    bool hasStartFolder = false;
    std::u16string startFolder;
    bool isMultiSelect = false;
    bool hasSelectedFolder = false; // folder browser: what the callback preselected
    std::u16string selectedFolder;
};

// On: dialogs take their answers from the script; off: the system's dialogs again, and the script is emptied.
void setFileDialogScript(bool on);
bool isFileDialogScriptOn();
void pushFileDialogAnswer(const FileDialogAnswer &answer);
// False when no dialog ran since the script was last switched on or off.
bool lastFileDialogShown(FileDialogShown &shown);

// The backend's own dialogs, used while the script is off.
FileDialogOutcome systemFileDialog(const FileDialogSetup &setup, std::uint32_t *extendedError);
FileDialogOutcome systemFolderDialog(WindowHandle owner, FolderBrowseCallback callback, std::intptr_t data,
                                     char16_t *path, std::uint32_t *extendedError);
void systemSelectBrowserFolder(WindowHandle browser, const char16_t *path);

} // namespace tarn::platform
