/*
 * Writes files through a platform handle as a positioned output stream, using the same open and
 * close rules as the reader. open closes any earlier file, then either keeps or truncates the
 * contents, and in append mode seeks to the current end. write reports both platform failures and
 * short writes. replaceWithCompressedData fills a per-thread temporary file through the inherited
 * writeCompressedData, closes it, then lets the platform put it in place of the target. After any
 * failure that follows the temporary file's creation, it deletes that file.
 */
#include "Core/CFileWriter.h"

#include "Core/CError.h"
#include "Core/CFileReader.h"
#include "Platform/FileReplace.h"
#include "Platform/ThreadId.h"

#include <string>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CFileWriter";

CString number(platform::SystemError error) { return CString::fromInt64(error); }

} // namespace

CFileWriter::~CFileWriter() { logAndRelease(close()); }

CError *CFileWriter::open(const CString &path, int32_t flags, bool append) {
    // An earlier file is closed first; if that fails, nothing new is opened and the close error is
    // passed on.
    if (CError *error = close())
        return withLocation(error, kUnit, __LINE__);
    std::u16string nativePath = CFileReader::systemPath(path);
    platform::FileHandle handle;
    // writeKeep keeps existing contents, while writeTruncate empties them; either mode opens or
    // creates the file.
    platform::FileMode mode = append ? platform::FileMode::writeKeep : platform::FileMode::writeTruncate;
    if (platform::SystemError e = platform::openFile(nativePath.c_str(), mode, flags, handle))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_open_Error Unable to open file '%1' for %2 (error %3, flags %4).", path,
                        CString(append ? "appending" : "rewriting"), number(e), CString::fromInt(flags));
    // Set before the append steps, because getSize and setPosition use the handle and quote the
    // name in their errors.
    m_handle = handle;
    m_fileName = path;
    // Appending to a 120-byte file moves the position to 120, so the first write lands after the
    // existing bytes.
    if (append) {
        int64_t size = 0;
        CError *error = getSize(size);
        if (error == nullptr)
            error = setPosition(size);
        if (error != nullptr) {
            // The handle is closed directly and the close result is ignored, so the seek or size
            // error is the one returned and the writer ends closed with an empty name.
            platform::closeFile(m_handle);
            m_handle = platform::invalidFileHandle;
            m_fileName.resize(0, false);
            return withLocation(error, kUnit, __LINE__);
        }
    }
    return nullptr;
}

CError *CFileWriter::close() {
    if (m_handle != platform::invalidFileHandle) {
        platform::FileHandle handle = m_handle;
        // Cleared first, so a failed close still leaves the writer closed and a second close does
        // not reuse the handle.
        m_handle = platform::invalidFileHandle;
        if (platform::SystemError e = platform::closeFile(handle))
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CFileWriter_close_Error Unable to close file '%1' after writing (error %2).",
                            m_fileName, number(e));
    }
    m_fileName.resize(0, false);
    return nullptr;
}

CError *CFileWriter::write(const void *buffer, int32_t count) {
    // A zero or negative count writes nothing and succeeds.
    if (count <= 0)
        return nullptr;
    size_t done = 0;
    if (platform::SystemError e = platform::writeFile(m_handle, buffer, static_cast<size_t>(count), done))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_write_WriteError Unable to write to file '%1' (error %2).", m_fileName,
                        number(e));
    // A partial write is an error: 100 bytes requested with 60 written reports "required 100
    // bytes, written 60 bytes".
    if (done < static_cast<size_t>(count))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_write_WriteErrorCount Unable to write to file '%1' (required %2 bytes, "
                        "written %3 bytes).",
                        m_fileName, CString::fromInt(count), CString::fromInt64(static_cast<int64_t>(done)));
    return nullptr;
}

CError *CFileWriter::getPosition(int64_t &position) {
    // A seek by 0 from the current position reads the position without moving it.
    if (platform::SystemError e = platform::seekFile(m_handle, 0, platform::SeekOrigin::current, position))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_getPosition_Error Unable to get file writing position for file '%1' "
                        "(error %2).",
                        m_fileName, number(e));
    return nullptr;
}

CError *CFileWriter::setPosition(int64_t position) {
    int64_t reached;
    // Absolute seek from the start of the file; the reported position is discarded.
    if (platform::SystemError e = platform::seekFile(m_handle, position, platform::SeekOrigin::begin, reached))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_setPosition_Error Unable to set file writing position for file '%1' "
                        "(error %2).",
                        m_fileName, number(e));
    return nullptr;
}

CError *CFileWriter::getSize(int64_t &size) {
    if (platform::SystemError e = platform::fileSize(m_handle, size))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileWriter_getSize_Error Unable to get file size of file '%1' (error %2).",
                        m_fileName, number(e));
    return nullptr;
}

CString CFileWriter::temporaryPath(const CString &path) {
    // Appends the calling thread's id, so "a.dat" written from thread 42 goes through
    // "a.dat.~tmp42" and two threads replacing the same path use different temporary files.
    return path + CString(".~tmp") + CString::fromInt64(platform::currentThreadId());
}

CError *CFileWriter::replaceWithCompressedData(const CString &path, const CMemoryBlock &data, uint32_t id) {
    const CString temporary = temporaryPath(path);
    CFileWriter writer;
    // Opened with flags 0 and without append, so a temporary file left over under the same name is
    // emptied first.
    if (CError *error = writer.open(temporary, 0, false))
        return withLocation(error, kUnit, __LINE__);
    CError *error = writer.writeCompressedData(data, id);
    // A failed close may leave the contents incomplete: it fails the write as well.
    CError *closeError = writer.close();
    // The first error wins: a close error is returned only when the write succeeded, otherwise it
    // goes to the debug log.
    if (error == nullptr)
        error = closeError;
    else
        logAndRelease(closeError);
    if (error == nullptr) {
        const std::u16string target = CFileReader::systemPath(path);
        // The replacement is attempted only after the contents were written and closed without
        // error.
        if (platform::SystemError e = platform::replaceFile(CFileReader::systemPath(temporary).c_str(), target.c_str()))
            error = addError(nullptr, kUnit, __LINE__, emptyString,
                             "@tarnstr_CFileWriter_replaceWithCompressedData_ReplaceError Unable to put the new "
                             "contents in the place of file '%1' (error %2).",
                             path, number(e));
    }
    if (error != nullptr) {
        // Deletes the temporary file after a failed write, close or replace; the result of the
        // delete is not checked.
        platform::deleteFile(CFileReader::systemPath(temporary).c_str());
        return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

} // namespace tarn
