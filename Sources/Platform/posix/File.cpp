#include "Platform/File.h"
#include "Platform/posix/Utf8Path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::platform {

namespace {

SystemError lastError() {
    int e = errno;
    return e > 0 ? static_cast<SystemError>(e) : static_cast<SystemError>(EIO);
}

int fd(FileHandle handle) { return static_cast<int>(handle); }

} // namespace

SystemError openFile(const char16_t *path, FileMode mode, std::int32_t shareFlags, FileHandle &handle) {
    handle = invalidFileHandle;
    if (!path || !*path)
        return ENOENT;
    std::string name = toUtf8(path);
    // Non-blocking only while opening: a FIFO in place of a file must not hang the caller.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case FileMode::readExisting:
        flags |= O_RDONLY;
        break;
    case FileMode::writeTruncate:
    case FileMode::writeKeep:
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    int file;
    do
        file = ::open(name.c_str(), flags, 0666);
    while (file < 0 && errno == EINTR);
    if (file < 0)
        return lastError();

    // Windows refuses to open a folder as a file; so do we, rather than fail at the first read.
    struct stat info;
    if (::fstat(file, &info) != 0) {
        SystemError e = lastError();
        ::close(file);
        return e;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(file);
        return EISDIR;
    }
    ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);

    // Share modes as advisory locks: shared opens coexist, an exclusive open excludes and is excluded by
    // every other open of the file, in this process as in others.
    int lock = (shareFlags & fileShareExclusiveMask) ? LOCK_EX : LOCK_SH;
    int locked;
    do
        locked = ::flock(file, lock | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // A file system without these locks cannot enforce sharing; the open still succeeds there.
    if (locked != 0 && errno == EWOULDBLOCK) {
        SystemError e = lastError();
        ::close(file);
        return e;
    }

    // Emptied only now, so that an open refused for sharing leaves the file as it was.
    if (mode == FileMode::writeTruncate && ::ftruncate(file, 0) != 0) {
        SystemError e = lastError();
        ::close(file);
        return e;
    }
    if (mode == FileMode::readExisting)
        ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    handle = file;
    return 0;
}

SystemError readFile(FileHandle handle, void *buffer, std::size_t count, std::size_t &done) {
    done = 0;
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd(handle), bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

SystemError writeFile(FileHandle handle, const void *buffer, std::size_t count, std::size_t &done) {
    done = 0;
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (done < count) {
        ssize_t n = ::write(fd(handle), bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

SystemError seekFile(FileHandle handle, std::int64_t distance, SeekOrigin origin, std::int64_t &position) {
    int whence = origin == SeekOrigin::begin ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(fd(handle), static_cast<off_t>(distance), whence);
    if (result < 0)
        return lastError();
    position = static_cast<std::int64_t>(result);
    return 0;
}

SystemError fileSize(FileHandle handle, std::int64_t &size) {
    struct stat info;
    if (::fstat(fd(handle), &info) != 0)
        return lastError();
    size = static_cast<std::int64_t>(info.st_size);
    return 0;
}

SystemError closeFile(FileHandle handle) {
    // The descriptor is gone after close whatever it reports, so it is never closed twice.
    if (::close(fd(handle)) != 0 && errno != EINTR)
        return lastError();
    return 0;
}

SystemError deleteFile(const char16_t *path) {
    if (!path || !*path)
        return ENOENT;
    if (::unlink(toUtf8(path).c_str()) != 0)
        return lastError();
    return 0;
}

} // namespace tarn::platform
