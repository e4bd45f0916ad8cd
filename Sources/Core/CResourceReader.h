#pragma once

#include "Core/CPosInputStream.h"
#include "Core/CString.h"

namespace tarn {

// One record of the embedded resource table: blob points at a u32 little-endian length N followed by the N
// bytes of content; name is NUL-terminated 8-bit text. A record with a null blob ends the table.
struct CEmbeddedResource {
    const unsigned char *blob;
    const char *name;
};

// The table that the build generates from the resource manifest.
extern "C" const CEmbeddedResource tarnEmbeddedResources[];

// The content of one embedded blob, in place.
struct CResourceEntry {
    const uint8_t *data;
    int32_t size;
};

// Reads a shipped resource by name: the embedded blob of that name when the resource index has one (read in
// place, so getData serves it), else the file of that name. Every stream operation goes to the inner stream.
class CResourceReader : public CPosInputStream {
public:
    CResourceReader() = default;
    ~CResourceReader() override;
    CResourceReader(const CResourceReader &) = delete;
    CResourceReader &operator=(const CResourceReader &) = delete;

    // Selects the embedded blob or the file of that name (whole name, case-sensitive; a relative file name
    // is resolved against the current folder). A second open replaces the first.
    CError *open(const CString &name);

    const uint8_t *getData() override;
    CError *consume(int32_t count) override;
    CError *read(void *buffer, int32_t count) override;
    CError *readStreamed(void *buffer, int32_t &count) override;
    CError *getPosition(int64_t &position) override;
    CError *setPosition(int64_t position) override;
    CError *getSize(int64_t &size) override;

    // Builds the resource index from a table, record by record; a name that occurs twice keeps the later
    // record. Start-up calls it once with the embedded table; afterwards the index is only read, from any
    // thread. An index built before is replaced.
    static void buildIndex(const CEmbeddedResource *table = tarnEmbeddedResources);
    // Empties the resource index.
    static void clearIndex();
    // The content of the embedded blob of that name, or null.
    static const CResourceEntry *findResource(const CString &name);
    // Number of names in the index.
    static int32_t indexCount();

private:
    CError *notOpen(int line) const;

    CPosInputStream *m_inner = nullptr;
};

} // namespace tarn
