/*
 * Serves named resources either from a process-wide index of blobs built into the program or from
 * files. buildIndex fills the index, while findResource and indexCount read it. open looks there
 * first: it wraps a found blob in a CMemoryReader over its bytes, and otherwise opens a
 * CFileReader of that name. Every stream method then forwards to that inner reader, returning
 * notOpen before any open and adding this unit and line to the inner reader's errors. The index
 * must be built before open for a blob to be found.
 */
#include "Core/CResourceReader.h"

#include "Core/ByteOrder.h"
#include "Core/CError.h"
#include "Core/CFileReader.h"
#include "Core/CMemoryReader.h"
#include "Core/CTreeMap.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CResourceReader";

using ResourceIndex = CTreeMap<CString, CResourceEntry>;

// A function-local static, constructed on first use whatever the static initialisation order;
// every static member reaches the index only through here.
ResourceIndex &resourceIndex() {
    static ResourceIndex index;
    return index;
}

} // namespace

void CResourceReader::buildIndex(const CEmbeddedResource *table) {
    // Clearing first makes a second build replace the old index rather than merge with it.
    clearIndex();
    ResourceIndex &index = resourceIndex();
    for (const CEmbeddedResource *record = table; record->blob != nullptr; ++record) {
        const unsigned char *b = record->blob;
        // The first four bytes hold the content length, little-endian, and the content starts
        // right after them; e.g. a blob beginning 04 00 00 00 gives an entry of size 4 at b + 4.
        const uint32_t length = loadLE32(b);
        // findOrInsert hands back the existing node for a repeated name, so assigning its value
        // lets the later record win.
        index.findOrInsert(CString(record->name))->value = {b + 4, static_cast<int32_t>(length)};
    }
}

void CResourceReader::clearIndex() { resourceIndex().clear(); }

const CResourceEntry *CResourceReader::findResource(const CString &name) {
    ResourceIndex::Node *node = resourceIndex().find(name);
    return node != nullptr ? &node->value : nullptr;
}

int32_t CResourceReader::indexCount() { return resourceIndex().count(); }

CResourceReader::~CResourceReader() { delete m_inner; }

CError *CResourceReader::open(const CString &name) {
    // The previous inner reader is released first, so each open starts from nothing.
    delete m_inner;
    m_inner = nullptr;
    // An embedded blob of that name takes precedence over a file of the same name, and the memory
    // reader reads the blob in place.
    if (const CResourceEntry *entry = findResource(name)) {
        m_inner = new CMemoryReader(entry->data, entry->size);
        return m_inner != nullptr ? nullptr : notOpen(__LINE__);
    }
    auto *file = new CFileReader;
    if (file == nullptr)
        return notOpen(__LINE__);
    m_inner = file;
    // The file reader's error is returned with this unit and line added.
    if (CError *error = file->open(name, 0))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// Raised by each forwarding method when there is no inner reader, carrying the caller's line.
CError *CResourceReader::notOpen(int line) const {
    return addError(nullptr, kUnit, line, emptyString,
                    "@tarnstr_CResourceReader_NotOpen No resource has been opened for reading.");
}

// Null before any open; otherwise whatever the inner reader gives, which for an embedded resource
// is the blob's content.
const uint8_t *CResourceReader::getData() { return m_inner != nullptr ? m_inner->getData() : nullptr; }

// Each forwarder from here on follows the same pattern: notOpen without an inner reader, otherwise
// the inner reader's error with this unit's location added, or null on success.
CError *CResourceReader::consume(int32_t count) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->consume(count))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CResourceReader::read(void *buffer, int32_t count) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->read(buffer, count))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CResourceReader::readStreamed(void *buffer, int32_t &count) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->readStreamed(buffer, count))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CResourceReader::getPosition(int64_t &position) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->getPosition(position))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CResourceReader::setPosition(int64_t position) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->setPosition(position))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CResourceReader::getSize(int64_t &size) {
    if (m_inner == nullptr)
        return notOpen(__LINE__);
    if (CError *error = m_inner->getSize(size))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
