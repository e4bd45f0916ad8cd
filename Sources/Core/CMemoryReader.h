#pragma once

#include "Core/CPosInputStream.h"

namespace tarn {

// Input stream over a borrowed byte range (a memory block's contents, an embedded resource, a received
// message). The bytes belong to whoever built the reader and must outlive it. Every count and position is
// checked against the size before a byte is touched, so no request reads outside the range.
class CMemoryReader : public CPosInputStream {
public:
    CMemoryReader() = default;
    CMemoryReader(const void *data, int32_t size) { setData(data, size); }

    // Points the reader at other bytes, at position 0. A negative size counts as 0.
    void setData(const void *data, int32_t size);

    const uint8_t *getData() override;
    CError *consume(int32_t count) override;
    CError *read(void *buffer, int32_t count) override;
    CError *readStreamed(void *buffer, int32_t &count) override;
    CError *getPosition(int64_t &position) override;
    CError *setPosition(int64_t position) override;
    CError *getSize(int64_t &size) override;

private:
    // Bytes between the position and the end; 0 when the position stands at or past the end.
    int64_t remaining() const;

    const uint8_t *m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_position = 0;
};

} // namespace tarn
