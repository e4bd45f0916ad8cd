/*
 * Finds the per-user and system-wide configuration folders by the XDG base directory rules, checks
 * and creates folders, and locates the file of the running module. Paths go to the system calls as
 * UTF-8 and come back as UTF-16. The per-user folder falls back from XDG_CONFIG_HOME to
 * $HOME/.config, and $HOME falls back to the password database.
 */
#include "Platform/Folders.h"
#include "Platform/posix/Utf8Path.h"

#include <cerrno>
#include <errno.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarn::platform {

namespace {

bool isAbsolute(const char *path) { return path && path[0] == '/'; }

// HOME when it is absolute, otherwise the home directory from the user's password entry; empty
// when neither gives an absolute path.
std::string homeFolder() {
    const char *home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no limit (-1), and 16384 bytes then serves as the buffer size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry, *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        isAbsolute(found->pw_dir))
        return found->pw_dir;
    return std::string();
}

std::string withoutTrailingSlashes(std::string path) {
    // A lone "/" is kept: "/home/u//" becomes "/home/u", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool userAppDataFolder(std::u16string &folder) {
    // Relative values are to be ignored, as the base directory convention says.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string path;
    if (isAbsolute(config)) {
        path = config;
    } else {
        std::string home = homeFolder();
        if (home.empty())
            return false;
        // HOME "/home/u/" gives "/home/u/.config".
        path = withoutTrailingSlashes(home) + "/.config";
    }
    folder = fromUtf8(withoutTrailingSlashes(path).c_str());
    return true;
}

bool commonAppDataFolder(std::u16string &folder) {
    std::string path = "/etc/xdg";
    if (const char *dirs = std::getenv("XDG_CONFIG_DIRS")) {
        // Only the first entry of the colon-separated list counts: "/opt/xdg:/etc/xdg" gives
        // "/opt/xdg", and a relative first entry keeps the default.
        std::string first(dirs, std::strcspn(dirs, ":"));
        if (isAbsolute(first.c_str()))
            path = first;
    }
    folder = fromUtf8(withoutTrailingSlashes(path).c_str());
    return true;
}

bool folderExists(const char16_t *path) {
    if (!path || !*path)
        return false;
    struct stat info;
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

SystemError createFolder(const char16_t *path) {
    if (!path || !*path)
        return ENOENT;
    std::string name = toUtf8(path);
    if (::mkdir(name.c_str(), 0777) == 0)
        return 0;
    int e = errno;
    struct stat info;
    // A folder that already exists counts as created; a file of that name keeps EEXIST.
    if (e == EEXIST && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return 0;
    return e > 0 ? static_cast<SystemError>(e) : static_cast<SystemError>(EIO);
}

bool modulePath(std::u16string &path) {
    Dl_info info;
    // The address of this very function names the module that holds it, whether that is the main
    // program or a shared library.
    if (!::dladdr(reinterpret_cast<void *>(&modulePath), &info) || !info.dli_fname)
        return false;
    std::string name = info.dli_fname;
    // The main program is reported by the name it was started with, which may be relative or bare; the
    // kernel knows its real path.
    if (name.empty() || name == program_invocation_name) {
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        if (n > 0)
            name.assign(buffer.data(), static_cast<std::size_t>(n));
        else if (name.empty())
            return false;
    }
    if (!isAbsolute(name.c_str())) {
        char *resolved = ::realpath(name.c_str(), nullptr);
        if (!resolved)
            return false;
        name = resolved;
        std::free(resolved);
    }
    path = fromUtf8(name.c_str());
    return true;
}

} // namespace tarn::platform
