#pragma once
// Folders: where settings live, creating and testing folders, and where this module's code was loaded from.
// Folder texts come back as the system gives them (backslashes on Windows), without a trailing separator.
#include "Platform/SystemError.h"

#include <string>

namespace tarn::platform {

// The current user's application-data folder (Windows: the roaming application data; POSIX:
// $XDG_CONFIG_HOME, else ~/.config). False, and the text untouched, when the system has none.
bool userAppDataFolder(std::u16string &folder);
// The all-users application-data folder (Windows: the common application data; POSIX: the first entry of
// $XDG_CONFIG_DIRS, else /etc/xdg). False, and the text untouched, when the system has none.
bool commonAppDataFolder(std::u16string &folder);

// True when the path names an existing folder. Never changes the process's current directory.
bool folderExists(const char16_t *path);
// Creates one folder (its parent must exist). A folder that exists already counts as created; any other
// failure, a file of that name included, reports the system's error number.
SystemError createFolder(const char16_t *path);

// Full path of the executable or library that holds this code, as the system spells it. False when the
// system cannot tell.
bool modulePath(std::u16string &path);

} // namespace tarn::platform
