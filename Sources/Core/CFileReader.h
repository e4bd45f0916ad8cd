#pragma once

#include "Core/CPosInputStream.h"
#include "Core/CString.h"
#include "Platform/File.h"

#include <string>

namespace tarn {

// Input stream over a file. Opened once after construction, closed by close or the destructor at the latest.
class CFileReader : public CPosInputStream {
public:
    CFileReader() = default;
    // Closes the file; an error of that goes to the debug log.
    ~CFileReader() override;
    CFileReader(const CFileReader &) = delete;
    CFileReader &operator=(const CFileReader &) = delete;

    // Opens an existing file. flags 0 lets others read and write it meanwhile; bit 0 or 1 set opens it
    // exclusively. Backslashes in the path count as slashes; the file name and the messages keep the path
    // as passed.
    CError *open(const CString &path, int32_t flags);
    // Closes the file if open and empties the file name. When closing fails, the name stays.
    CError *close();

    bool isOpen() const { return m_handle != platform::invalidFileHandle; }
    const CString &fileName() const { return m_fileName; }

    // The path as the platform's file calls take it: 16-bit, every backslash a slash.
    static std::u16string systemPath(const CString &path);

    // Moving past the end succeeds; the next read reports it.
    CError *consume(int32_t count) override;
    // Fewer bytes than asked is an error; the bytes read stay consumed.
    CError *read(void *buffer, int32_t count) override;
    CError *readStreamed(void *buffer, int32_t &count) override;
    CError *getPosition(int64_t &position) override;
    CError *setPosition(int64_t position) override;
    CError *getSize(int64_t &size) override;

private:
    platform::FileHandle m_handle = platform::invalidFileHandle;
    CString m_fileName;
};

} // namespace tarn
