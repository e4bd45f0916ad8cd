#include "Platform/FileReplace.h"
#include "Platform/posix/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tarn::platform {

namespace {

SystemError lastError() {
    int e = errno;
    return e > 0 ? static_cast<SystemError>(e) : static_cast<SystemError>(EIO);
}

// Flushes a file or folder to the disk.
SystemError flushPath(const std::string &path, int flags) {
    int file;
    do
        file = ::open(path.c_str(), flags | O_CLOEXEC);
    while (file < 0 && errno == EINTR);
    if (file < 0)
        return lastError();
    SystemError result = ::fsync(file) == 0 ? 0 : lastError();
    ::close(file);
    return result;
}

} // namespace

SystemError replaceFile(const char16_t *source, const char16_t *target) {
    if (!source || !*source || !target || !*target)
        return ENOENT;
    std::string from = toUtf8(source), to = toUtf8(target);
    // Without this the swap could reach the disk before the data, and a crash leave an empty target.
    if (SystemError e = flushPath(from, O_RDONLY))
        return e;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return lastError();
    // The folder's entry too; a file system that cannot flush folders has no need to.
    std::string::size_type slash = to.rfind('/');
    flushPath(slash == std::string::npos ? std::string(".")
              : slash == 0               ? std::string("/")
                                         : to.substr(0, slash),
              O_RDONLY | O_DIRECTORY);
    return 0;
}

} // namespace tarn::platform
