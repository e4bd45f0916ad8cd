/*
 * Finds the per-user and shared application-data folders and this module's own file path, and
 * checks for or creates folders. The queries return a bool and fill the UTF-16 string only on
 * success. createFolder returns a system error number and treats a folder that already exists as
 * success.
 */
#include "Platform/Folders.h"
#include "Platform/win32/Win32.h"

#include <shlobj.h>
#include <vector>

namespace tarn::platform {

namespace {

// Any result other than S_OK, including other success codes, counts as failure and leaves folder
// unchanged.
bool shellFolder(int csidl, std::u16string &folder) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
        return false;
    folder.assign(reinterpret_cast<const char16_t *>(buffer));
    return true;
}

} // namespace

bool userAppDataFolder(std::u16string &folder) { return shellFolder(CSIDL_APPDATA, folder); }

bool commonAppDataFolder(std::u16string &folder) { return shellFolder(CSIDL_COMMON_APPDATA, folder); }

bool folderExists(const char16_t *path) {
    if (!path || !*path)
        return false;
    DWORD attributes = ::GetFileAttributesW(wide(path));
    // A file at the path gives false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SystemError createFolder(const char16_t *path) {
    if (!path || !*path)
        return ERROR_PATH_NOT_FOUND;
    if (::CreateDirectoryW(wide(path), nullptr))
        return 0;
    SystemError e = lastSystemError();
    // ERROR_ALREADY_EXISTS also comes back when a file has that name; only an existing folder
    // turns it into success.
    if (e == ERROR_ALREADY_EXISTS && folderExists(path))
        return 0;
    return e;
}

bool modulePath(std::u16string &path) {
    HMODULE module = thisModule();
    if (!module)
        return false;
    // A name that fills the buffer may have been cut: try again with a larger one.
    for (DWORD size = 512; size <= 32768; size *= 2) {
        std::vector<wchar_t> buffer(size);
        DWORD n = ::GetModuleFileNameW(module, buffer.data(), size);
        if (n == 0)
            return false;
        // When n equals size, the name filled the whole buffer and may have been cut, so the loop
        // tries the next size.
        if (n < size) {
            path.assign(reinterpret_cast<const char16_t *>(buffer.data()), n);
            return true;
        }
    }
    return false;
}

} // namespace tarn::platform
