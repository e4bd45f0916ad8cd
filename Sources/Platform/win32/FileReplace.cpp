#include "Platform/FileReplace.h"
#include "Platform/win32/Win32.h"

namespace tarn::platform {

SystemError replaceFile(const char16_t *source, const char16_t *target) {
    if (!source || !*source || !target || !*target)
        return ERROR_FILE_NOT_FOUND;
    // Without this the swap could reach the disk before the data, and a crash leave an empty target.
    HANDLE file = ::CreateFileW(wide(source), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastSystemError();
    BOOL flushed = ::FlushFileBuffers(file);
    SystemError flushError = flushed ? 0 : lastSystemError();
    ::CloseHandle(file);
    if (!flushed)
        return flushError;
    // A target that another process holds open without delete sharing cannot be replaced until it lets go;
    // readers of settings hold them for a moment only.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(wide(source), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        SystemError e = lastSystemError();
        if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) || attempt == 9)
            return e;
        ::Sleep(10);
    }
}

} // namespace tarn::platform
