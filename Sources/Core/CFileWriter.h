#pragma once

#include "Core/CPosOutputStream.h"
#include "Core/CString.h"
#include "Platform/File.h"

namespace tarn {

// Output stream into a file. Opened once after construction, closed by close or the destructor at the latest.
class CFileWriter : public CPosOutputStream {
public:
    CFileWriter() = default;
    // Closes the file; an error of that goes to the debug log.
    ~CFileWriter() override;
    CFileWriter(const CFileWriter &) = delete;
    CFileWriter &operator=(const CFileWriter &) = delete;

    // Opens or creates a file. Without append an existing file is emptied; with it, writing continues at its
    // end. flags as CFileReader::open. A failed open leaves the writer closed.
    CError *open(const CString &path, int32_t flags, bool append);
    // Closes the file if open and empties the file name. When closing fails, the name stays.
    CError *close();

    bool isOpen() const { return m_handle != platform::invalidFileHandle; }
    const CString &fileName() const { return m_fileName; }

    CError *write(const void *buffer, int32_t count) override;
    CError *getPosition(int64_t &position) override;
    CError *setPosition(int64_t position) override;
    CError *getSize(int64_t &size) override;

private:
    platform::FileHandle m_handle = platform::invalidFileHandle;
    CString m_fileName;
};

} // namespace tarn
