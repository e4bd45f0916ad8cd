#pragma once

#include "Core/CMemoryBlock.h"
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

    // Makes the file at path one compressed block of the data: the block goes to a temporary file beside it,
    // which then takes the file's place in one step, so that any failure leaves a former file as it was (and
    // no temporary file behind). The first error comes back.
    static CError *replaceWithCompressedData(const CString &path, const CMemoryBlock &data, uint32_t id);
    // The temporary file a replacing write of that path goes through.
    static CString temporaryPath(const CString &path);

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
