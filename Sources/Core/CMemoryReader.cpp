/*
 * Reads from a borrowed byte range by position. read and consume demand the full count and
 * otherwise fail, reporting position, count and size. readStreamed instead clips the count to what
 * remains and never fails. setPosition accepts 0 through size, so the end itself is a valid
 * position, where getData returns null.
 */
#include "Core/CMemoryReader.h"

#include "Core/CError.h"
#include "Core/CString.h"

#include <cstring>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Core/CMemoryReader";

// The three numbers fill %1, %2 and %3 of the message.
CError *endOfData(int line, const char *message, int32_t position, int32_t count, int32_t size) {
    return addError(nullptr, kUnit, line, emptyString, message, CString::fromInt(position), CString::fromInt(count),
                    CString::fromInt(size));
}

} // namespace

void CMemoryReader::setData(const void *data, int32_t size) {
    m_data = static_cast<const uint8_t *>(data);
    // A negative size is clamped to 0, so remaining can never report bytes that are not there.
    m_size = size < 0 ? 0 : size;
    m_position = 0;
}

int64_t CMemoryReader::remaining() const {
    // Computed in 64 bits so the subtraction cannot overflow; with size 10 and position 12, left
    // is -2 and the result is 0.
    int64_t left = static_cast<int64_t>(m_size) - m_position;
    return m_position < 0 || left < 0 ? 0 : left;
}

const uint8_t *CMemoryReader::getData() {
    // Null at the end, e.g. size 10 and position 10, and always for an empty reader.
    return m_position >= 0 && m_position < m_size ? m_data + m_position : nullptr;
}

CError *CMemoryReader::consume(int32_t count) {
    // With size 10, position 8 and count 3, remaining is 2, so this fails and the position stays
    // 8.
    if (count < 0 || m_position < 0 || count > remaining())
        return endOfData(__LINE__,
                         "@tarnstr_CMemoryReader_consume_EOF Premature end of memory resource while consuming "
                         "(pos %1, count %2, size %3).",
                         m_position, count, m_size);
    m_position += count;
    return nullptr;
}

CError *CMemoryReader::read(void *buffer, int32_t count) {
    if (count < 0 || m_position < 0 || count > remaining())
        return endOfData(__LINE__,
                         "@tarnstr_CMemoryReader_read_EOF Premature end of memory resource while reading "
                         "(pos %1, count %2, size %3).",
                         m_position, count, m_size);
    // A zero count skips memcpy, so a null buffer or data pointer is never passed to it.
    if (count > 0) {
        std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
        m_position += count;
    }
    return nullptr;
}

CError *CMemoryReader::readStreamed(void *buffer, int32_t &count) {
    int64_t left = remaining();
    if (count < 0)
        count = 0;
    // With size 10, position 8 and a request of 5, count becomes 2 and the position 10; the next
    // call returns count 0, which CInputZipStream::refill reads as exhausted.
    if (count > left)
        count = static_cast<int32_t>(left);
    if (count > 0) {
        std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
        m_position += count;
    }
    return nullptr;
}

CError *CMemoryReader::getPosition(int64_t &position) {
    position = m_position;
    return nullptr;
}

CError *CMemoryReader::setPosition(int64_t position) {
    if (position < 0 || position > m_size)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CMemoryReader_setPosition_seek Positioning beyond memory resource end "
                        "(newpos %1, size %2).",
                        CString::fromInt64(position), CString::fromInt(m_size));
    // The cast keeps the value, because position is at most m_size.
    m_position = static_cast<int32_t>(position);
    return nullptr;
}

CError *CMemoryReader::getSize(int64_t &size) {
    size = m_size;
    return nullptr;
}

} // namespace tarn
