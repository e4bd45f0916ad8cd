#pragma once
// Files through operating-system handles: the calls under the file streams. Paths are NUL-terminated 16-bit
// texts; the POSIX backend passes them on as UTF-8. Every call reports the system's error number, 0 on
// success; a failed call never reports 0.
#include "Platform/SystemError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarn::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle invalidFileHandle = -1;

enum class FileMode {
    readExisting,  // read; the file must exist; opened with the sequential-scan hint
    writeTruncate, // write; created, or emptied when it exists
    writeKeep,     // write; created, or kept as it is when it exists; the position starts at 0
};

enum class SeekOrigin { begin, current, end };

// Share flags: 0 lets other opens read and write the file at the same time; bit 0 or bit 1 set opens it
// exclusively, so that an open while another handle is held fails either way round.
inline constexpr std::int32_t fileShareExclusiveMask = 3;

// A copy of a path as a NUL-terminated 16-bit text with every backslash turned into "/"; 8-bit characters
// become the 16-bit units of the same value. A path holding a NUL character gives the empty text, which
// names no file, rather than a shorter path.
std::u16string systemPath(const char *chars, std::size_t length);
std::u16string systemPath(const char16_t *chars, std::size_t length);

SystemError openFile(const char16_t *path, FileMode mode, std::int32_t shareFlags, FileHandle &handle);
// Reads up to count bytes; fewer only at the end of the file (0 there).
SystemError readFile(FileHandle handle, void *buffer, std::size_t count, std::size_t &done);
// Writes count bytes; done tells how many went out before a failure.
SystemError writeFile(FileHandle handle, const void *buffer, std::size_t count, std::size_t &done);
// Moves the position and reports the new one; moving past the end is allowed.
SystemError seekFile(FileHandle handle, std::int64_t distance, SeekOrigin origin, std::int64_t &position);
SystemError fileSize(FileHandle handle, std::int64_t &size);
SystemError closeFile(FileHandle handle);
// Deletes a file; a missing file reports the not-found number.
SystemError deleteFile(const char16_t *path);

} // namespace tarn::platform
