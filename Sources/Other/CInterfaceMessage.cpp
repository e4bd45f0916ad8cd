/*
 * Builds and runs interface messages. The constructor writes the name first, payload writers
 * append through the same buffer and log and drop their errors through check, and takeBlock hands
 * the bytes on. On receipt, run reads that leading name and dispatches it as an event.
 */
#include "Other/CInterfaceMessage.h"

#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryReader.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CStringList.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CInterfaceMessage";

} // namespace

CInterfaceMessage::CInterfaceMessage(const CString &name) : m_buffer(CMemoryWriteBuffer::defaultChunkSize) {
    writeString(name);
}

// The location is added before logging, so the log names this unit.
void CInterfaceMessage::check(CError *error) { logAndRelease(withLocation(error, kUnit, __LINE__)); }

void CInterfaceMessage::writeUInt32(uint32_t value) { check(m_buffer.writeUInt32(value)); }

void CInterfaceMessage::writeDouble(double value) { check(m_buffer.writeDouble(value)); }

void CInterfaceMessage::writeString(const CString &text) { check(m_buffer.writeString(text)); }

void CInterfaceMessage::writeStrings(const CStringList &list) {
    // The count goes first as a signed 32-bit field, so an empty list is a single 0.
    writeInt32(list.count());
    for (const CString *text : list)
        writeString(*text);
}

void CInterfaceMessage::takeBlock(CMemoryBlock &block) { m_buffer.getContents(block, true); }

CError *CInterfaceMessage::run(CObject &receiver, CMemoryReader &reader, const void *data, int32_t size) {
    reader.setData(data, size);
    CString name;
    if (CError *error = reader.readString(name))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = receiver.runEvent(name))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CInterfaceMessage::readInt32(CInputStream &stream, int32_t &value) {
    uint32_t raw;
    if (CError *error = stream.readUInt32(raw))
        return withLocation(error, kUnit, __LINE__);
    value = static_cast<int32_t>(raw);
    return nullptr;
}

} // namespace tarn
