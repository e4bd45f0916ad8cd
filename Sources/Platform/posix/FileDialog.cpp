#include "Platform/FileDialog.h"

namespace tarn::platform {

namespace {

// The number the system's dialogs report for a dialog that could not be created.
constexpr std::uint32_t kDialogFailure = 0xFFFF;

} // namespace

WindowHandle createDialogOwnerWindow(const char16_t *className, ModuleHandle instance, std::int32_t, std::int32_t,
                                     SystemError *error) {
    // Headless windows have no position.
    return createHiddenWindow(className, instance, error);
}

bool windowScreenCorner(WindowHandle, std::int32_t &left, std::int32_t &top) {
    left = 0;
    top = 0;
    return false;
}

FileDialogOutcome systemFileDialog(const FileDialogSetup &, std::uint32_t *extendedError) {
    if (extendedError != nullptr)
        *extendedError = kDialogFailure;
    return FileDialogOutcome::failed;
}

FileDialogOutcome systemFolderDialog(WindowHandle, FolderBrowseCallback, std::intptr_t, char16_t *,
                                     std::uint32_t *extendedError) {
    if (extendedError != nullptr)
        *extendedError = kDialogFailure;
    return FileDialogOutcome::failed;
}

void systemSelectBrowserFolder(WindowHandle, const char16_t *) {}

} // namespace tarn::platform
