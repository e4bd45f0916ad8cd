/*
 * Wraps a platform file handle as a positioned input stream and turns each failing platform call
 * into a CError that names the file. The handle and the file name together are the whole state:
 * open sets both only after the platform open succeeds, and every later call uses the handle and
 * quotes the name in its messages. close clears the handle before asking the platform to close it,
 * so even a failed close leaves the reader closed. The destructor calls close and sends any error
 * to the debug log.
 */
#include "Core/CFileReader.h"

#include "Core/CError.h"

namespace tarn {

namespace {

// Source path given to addError and withLocation as the location of every entry this file adds.
const char kUnit[] = "Sources/Core/CFileReader";

// Turns a platform error code into decimal text for the %-arguments of the messages.
CString number(platform::SystemError error) { return CString::fromInt64(error); }

} // namespace

std::u16string CFileReader::systemPath(const CString &path) {
    // The string's storage width decides which platform overload gets the text, and the length is
    // passed along with it.
    return path.isWide() ? platform::systemPath(path.text16(), static_cast<size_t>(path.length()))
                         : platform::systemPath(path.text8(), static_cast<size_t>(path.length()));
}

// A destructor cannot return an error, so close's result goes to logAndRelease, which does nothing
// when it is null.
CFileReader::~CFileReader() { logAndRelease(close()); }

CError *CFileReader::open(const CString &path, int32_t flags) {
    // Opening a reader that is already open closes the earlier file first; if that close fails,
    // the new file is not opened and the close error is passed on with this location.
    if (CError *error = close())
        return withLocation(error, kUnit, __LINE__);
    std::u16string nativePath = systemPath(path);
    platform::FileHandle handle;
    if (platform::SystemError e =
            platform::openFile(nativePath.c_str(), platform::FileMode::readExisting, flags, handle))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2, flags "
                        "%3).",
                        path, number(e), CString::fromInt(flags));
    // Handle and name are stored only after success, so a failed open leaves the reader closed
    // with an empty name.
    m_handle = handle;
    m_fileName = path;
    return nullptr;
}

CError *CFileReader::close() {
    if (m_handle != platform::invalidFileHandle) {
        platform::FileHandle handle = m_handle;
        // The handle is cleared before the platform close, so after a failed close a second close
        // call does not try the same handle again.
        m_handle = platform::invalidFileHandle;
        // On failure this returns before the name is emptied, so the name stays available to
        // fileName().
        if (platform::SystemError e = platform::closeFile(handle))
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CFileReader_close_CloseError Unable to close file '%1' after reading (error "
                            "%2).",
                            m_fileName, number(e));
    }
    m_fileName.resize(0, false);
    return nullptr;
}

// Relative seek from the current position: a reader at byte 10 that consumes 6 ends at byte 16.
// The position the seek reports is not used.
CError *CFileReader::consume(int32_t count) {
    int64_t position;
    if (platform::SystemError e = platform::seekFile(m_handle, count, platform::SeekOrigin::current, position))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_consume_PosError Unable to increment file's '%1' consume position by "
                        "%2 (error %3).",
                        m_fileName, CString::fromInt(count), number(e));
    return nullptr;
}

CError *CFileReader::read(void *buffer, int32_t count) {
    // A zero or negative count reads nothing, leaves the buffer untouched and succeeds.
    if (count <= 0)
        return nullptr;
    size_t done = 0;
    if (platform::SystemError e = platform::readFile(m_handle, buffer, static_cast<size_t>(count), done))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_read_ReadError Unable to read from file '%1' (error %2).", m_fileName,
                        number(e));
    // A short read is an error: asking for 8 bytes with 5 left gives done 5 and the message
    // "required 8 bytes, read 5 bytes".
    if (done < static_cast<size_t>(count))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_read_ReadBeyondEnd Unable to read from file '%1' (required %2 bytes, "
                        "read %3 bytes).",
                        m_fileName, CString::fromInt(count), CString::fromInt64(static_cast<int64_t>(done)));
    return nullptr;
}

CError *CFileReader::readStreamed(void *buffer, int32_t &count) {
    if (count <= 0) {
        count = 0;
        return nullptr;
    }
    size_t done = 0;
    platform::SystemError e = platform::readFile(m_handle, buffer, static_cast<size_t>(count), done);
    // count is updated before the error check, so a caller also learns how many bytes arrived
    // before a failure; done never exceeds the requested count, so it fits in 32 bits.
    count = static_cast<int32_t>(done);
    if (e)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_readStreamed_ReadError Unable to read from file '%1' (error %2).",
                        m_fileName, number(e));
    return nullptr;
}

CError *CFileReader::getPosition(int64_t &position) {
    // A seek by 0 from the current position reports the position without moving it.
    if (platform::SystemError e = platform::seekFile(m_handle, 0, platform::SeekOrigin::current, position))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_getPosition_PosError Unable to get file's '%1' reading position "
                        "(error %2).",
                        m_fileName, number(e));
    return nullptr;
}

CError *CFileReader::setPosition(int64_t position) {
    int64_t reached;
    // Absolute seek from the start of the file; the position the seek reports back is discarded.
    if (platform::SystemError e = platform::seekFile(m_handle, position, platform::SeekOrigin::begin, reached))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_setPosition_PosError Unable to set file's '%1' reading position to %2 "
                        "(error %3).",
                        m_fileName, CString::fromInt64(position), number(e));
    return nullptr;
}

CError *CFileReader::getSize(int64_t &size) {
    // The size comes from the open handle, not from the path.
    if (platform::SystemError e = platform::fileSize(m_handle, size))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileReader_getSize_FileSizeError Unable to get file's '%1' size (error %2).",
                        m_fileName, number(e));
    return nullptr;
}

} // namespace tarn
