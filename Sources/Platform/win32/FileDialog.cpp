/*
 * Shows the system's open, save and folder-browse dialogs, and creates the small owner window they
 * can hang from. systemFileDialog and systemFolderDialog both sort their result into chosen,
 * cancelled or failed, and pass any error code out through an optional pointer. The folder browser
 * sends its notifications through browseProcedure, which unpacks a BrowseContext that lives on
 * systemFolderDialog's stack while the dialog runs. The caller's callback can steer the browser
 * with systemSelectBrowserFolder.
 */
#include "Platform/FileDialog.h"
#include "Platform/win32/Win32.h"

#include <commdlg.h>
#include <shlobj.h>

namespace tarn::platform {

namespace {

// A null instance means the module that holds this code.
HINSTANCE moduleOf(ModuleHandle instance) { return instance ? static_cast<HINSTANCE>(instance) : thisModule(); }

// The browser hands its callback one pointer-sized datum: the caller's callback travels with the caller's data.
struct BrowseContext {
    // Receives each browser notification; when it is null, the browser gets 0.
    FolderBrowseCallback callback;
    std::intptr_t data;
};

// Runs on the dialog's thread during SHBrowseForFolderW; data is the address of the BrowseContext
// set up in systemFolderDialog.
int CALLBACK browseProcedure(HWND browser, UINT message, LPARAM longParameter, LPARAM data) {
    const BrowseContext *context = reinterpret_cast<const BrowseContext *>(data);
    if (context != nullptr && context->callback != nullptr)
        return context->callback(browser, message, longParameter, context->data);
    return 0;
}

} // namespace

WindowHandle createDialogOwnerWindow(const char16_t *className, ModuleHandle instance, std::int32_t left,
                                     std::int32_t top, SystemError *error) {
    // A topmost, zero-size popup at the given screen corner, so a dialog it owns opens in front
    // and near that point.
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, wide(className), nullptr, WS_POPUP, left, top, 0, 0, nullptr,
                                    nullptr, moduleOf(instance), nullptr);
    // Without a desktop (a headless session) the request still needs its message: a message-only window
    // carries it, and the dialog then reports that it could not open.
    if (!window)
        window = ::CreateWindowExW(0, wide(className), nullptr, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   moduleOf(instance), nullptr);
    // error is written only when both attempts have failed.
    if (!window && error)
        *error = lastSystemError();
    return window;
}

// On failure, or for a null window, both coordinates are zeroed so callers can use them as a
// default position.
bool windowScreenCorner(WindowHandle window, std::int32_t &left, std::int32_t &top) {
    RECT rect = {};
    if (window == nullptr || !::GetWindowRect(static_cast<HWND>(window), &rect)) {
        left = 0;
        top = 0;
        return false;
    }
    left = rect.left;
    top = rect.top;
    return true;
}

FileDialogOutcome systemFileDialog(const FileDialogSetup &setup, std::uint32_t *extendedError) {
    OPENFILENAMEW record = {};
    record.lStructSize = sizeof(record);
    record.hwndOwner = static_cast<HWND>(setup.owner);
    record.hInstance = moduleOf(setup.instance);
    record.lpstrFilter = wide(setup.filter);
    record.nFilterIndex = setup.filterIndex;
    record.lpstrFile = reinterpret_cast<wchar_t *>(setup.fileBuffer);
    // One character is held back from the length given to the dialog; for example, a 260-character
    // buffer is offered as 259.
    record.nMaxFile = setup.fileBufferChars > 0 ? setup.fileBufferChars - 1 : 0;
    record.lpstrInitialDir = wide(setup.startFolder);
    BOOL chosen = FALSE;
    if (setup.kind == FileDialogKind::save) {
        // Save asks before overwriting, and OFN_NOCHANGEDIR leaves the process's current directory
        // as it was.
        record.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
        chosen = ::GetSaveFileNameW(&record);
    } else {
        record.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
        // With multi-select, the buffer receives the folder followed by each selected name,
        // separated by null characters.
        if (setup.isMultiSelect)
            record.Flags |= OFN_ALLOWMULTISELECT;
        chosen = ::GetOpenFileNameW(&record);
    }
    if (chosen)
        return FileDialogOutcome::chosen;
    // A cancel leaves no extended error; anything else is a dialog that failed.
    const DWORD error = ::CommDlgExtendedError();
    if (extendedError != nullptr)
        *extendedError = error;
    return error == 0 ? FileDialogOutcome::cancelled : FileDialogOutcome::failed;
}

FileDialogOutcome systemFolderDialog(WindowHandle owner, FolderBrowseCallback callback, std::intptr_t data,
                                     char16_t *path, std::uint32_t *extendedError) {
    IMalloc *allocator = nullptr;
    const HRESULT result = ::SHGetMalloc(&allocator);
    // In this case extendedError carries the HRESULT bits rather than a dialog error code.
    if (FAILED(result) || allocator == nullptr) {
        if (extendedError != nullptr)
            *extendedError = static_cast<std::uint32_t>(result);
        return FileDialogOutcome::failed;
    }
    BrowseContext context = {callback, data};
    BROWSEINFOW browse = {};
    browse.hwndOwner = static_cast<HWND>(owner);
    browse.lpfn = &browseProcedure;
    browse.lParam = reinterpret_cast<LPARAM>(&context);
    LPITEMIDLIST item = ::SHBrowseForFolderW(&browse);
    // A null item means the browser closed without a choice.
    if (item == nullptr) {
        allocator->Release();
        return FileDialogOutcome::cancelled;
    }
    // path must hold at least MAX_PATH characters; it is emptied first so it reads as empty when
    // the item has no file-system path.
    path[0] = 0;
    ::SHGetPathFromIDListW(item, reinterpret_cast<wchar_t *>(path));
    // The shell allocates the item list, so it is freed through the shell's allocator before that
    // allocator is released.
    allocator->Free(item);
    allocator->Release();
    return FileDialogOutcome::chosen;
}

// Used from inside the folder callback; TRUE tells the browser that the last argument is a path
// string rather than an item list.
void systemSelectBrowserFolder(WindowHandle browser, const char16_t *path) {
    ::SendMessageW(static_cast<HWND>(browser), BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path));
}

} // namespace tarn::platform
