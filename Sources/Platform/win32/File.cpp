/*
 * Wraps the Win32 file calls behind the platform's FileHandle: openFile turns a FileMode into
 * CreateFileW access and disposition, and the other calls take the handle it gives until
 * closeFile. Each call returns 0 on success or a system error number, and hands its results back
 * through out parameters. Reads and writes are split into chunks so that counts larger than a
 * DWORD can still pass through.
 */
#include "Platform/File.h"
#include "Platform/win32/Win32.h"

#include <algorithm>

namespace tarn::platform {

namespace {

// Recovers the HANDLE that openFile stored in a FileHandle.
HANDLE native(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// ReadFile and WriteFile move at most a DWORD's worth at a time.
constexpr std::size_t chunkLimit = 0x40000000;

} // namespace

SystemError openFile(const char16_t *path, FileMode mode, std::int32_t shareFlags, FileHandle &handle) {
    // Set before anything else, so the caller sees invalidFileHandle on every failure path.
    handle = invalidFileHandle;
    // Any bit of fileShareExclusiveMask opens the file with no sharing; otherwise other openers
    // may read and write at the same time.
    DWORD share = (shareFlags & fileShareExclusiveMask) ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD access, disposition, attributes = FILE_ATTRIBUTE_NORMAL;
    // readExisting fails on a missing file, writeTruncate creates or empties it, and any other
    // mode opens or creates it without truncating.
    switch (mode) {
    case FileMode::readExisting:
        access = GENERIC_READ, disposition = OPEN_EXISTING, attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
        break;
    case FileMode::writeTruncate:
        access = GENERIC_WRITE, disposition = CREATE_ALWAYS;
        break;
    default:
        access = GENERIC_WRITE, disposition = OPEN_ALWAYS;
        break;
    }
    // A null path is passed on as an empty name instead of a null pointer.
    HANDLE file = ::CreateFileW(path ? wide(path) : L"", access, share, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastSystemError();
    handle = reinterpret_cast<FileHandle>(file);
    return 0;
}

SystemError readFile(FileHandle handle, void *buffer, std::size_t count, std::size_t &done) {
    done = 0;
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (done < count) {
        // Each request is capped at chunkLimit. Example: a count of 3 GiB becomes three requests
        // of 0x40000000 bytes.
        DWORD asked = static_cast<DWORD>(std::min(count - done, chunkLimit)), got = 0;
        if (!::ReadFile(native(handle), bytes + done, asked, &got, nullptr))
            return lastSystemError();
        done += got;
        // A short read is the end of the file: done holds the bytes actually read, and the result
        // is still 0.
        if (got < asked)
            break; // end of the file
    }
    return 0;
}

SystemError writeFile(FileHandle handle, const void *buffer, std::size_t count, std::size_t &done) {
    done = 0;
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (done < count) {
        DWORD asked = static_cast<DWORD>(std::min(count - done, chunkLimit)), put = 0;
        if (!::WriteFile(native(handle), bytes + done, asked, &put, nullptr))
            return lastSystemError();
        done += put;
        // A short write with no error is reported as a full disk, and done still counts the bytes
        // that were written.
        if (put < asked)
            return ERROR_HANDLE_DISK_FULL;
    }
    return 0;
}

SystemError seekFile(FileHandle handle, std::int64_t distance, SeekOrigin origin, std::int64_t &position) {
    // Any origin other than begin or current is treated as the end.
    DWORD method = origin == SeekOrigin::begin ? FILE_BEGIN : origin == SeekOrigin::current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER move, result;
    move.QuadPart = distance;
    if (!::SetFilePointerEx(native(handle), move, &result, method))
        return lastSystemError();
    // The new absolute offset from the start of the file.
    position = result.QuadPart;
    return 0;
}

SystemError fileSize(FileHandle handle, std::int64_t &size) {
    LARGE_INTEGER result;
    if (!::GetFileSizeEx(native(handle), &result))
        return lastSystemError();
    size = result.QuadPart;
    return 0;
}

SystemError closeFile(FileHandle handle) {
    if (!::CloseHandle(native(handle)))
        return lastSystemError();
    return 0;
}

SystemError deleteFile(const char16_t *path) {
    if (!::DeleteFileW(path ? wide(path) : L""))
        return lastSystemError();
    return 0;
}

} // namespace tarn::platform
