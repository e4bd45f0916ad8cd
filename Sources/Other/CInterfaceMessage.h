#pragma once
// One message between the engine side of an instance and one of its editors: a self-contained byte block
// holding the message name as a stream string, then the payload fields in their stream encodings. There is
// no length, count, version or sender field: one block is one message and its end ends it.
//
// Sending: a CInterfaceMessage is built with the name, the payload is written through it, and takeBlock hands
// the bytes over as a block for the connector. A write that fails is logged and dropped, and building goes on:
// a message is always handed on, as far as it was written.
//
// Receiving: the connector points the receiving object's message reader at the block and runs the message:
// the name becomes an event of the receiver's class (its handlers take no parameters), and the handler reads
// its fields from the same reader. Bytes after the last field a handler reads are ignored.
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"

#include <cstdint>

namespace tarn {

class CError;
class CInputStream;
class CMemoryReader;
class CObject;
class CString;
class CStringList;

class CInterfaceMessage {
public:
    // A message of that name, with no payload yet.
    explicit CInterfaceMessage(const CString &name);
    CInterfaceMessage(const CInterfaceMessage &) = delete;
    CInterfaceMessage &operator=(const CInterfaceMessage &) = delete;

    // Payload fields. -1 travels as 0xFFFFFFFF and is read back signed with readInt32.
    void writeUInt32(uint32_t value);
    void writeInt32(int32_t value) { writeUInt32(static_cast<uint32_t>(value)); }
    void writeDouble(double value);
    void writeString(const CString &text);
    // A list: its count, then each string.
    void writeStrings(const CStringList &list);
    // The payload stream, for fields with writers of their own (snapshots, descriptions, presets, banks);
    // pass their result to check.
    COutputStream &stream() { return m_buffer; }
    // Logs a failed write and drops the error; the message goes on.
    void check(CError *error);

    // Moves the message's bytes into the block; the message is empty afterwards.
    void takeBlock(CMemoryBlock &block);
    // The number of bytes written so far.
    int32_t size() const { return m_buffer.size(); }

    // Runs one message on a receiving object: points the reader at the bytes (position 0), reads the name and
    // runs it as an event of the receiver's class. A name that does not read, or that is not in the class's
    // table ("Unknown event '%1'."), fails and runs nothing; a handler's error is passed on.
    static CError *run(CObject &receiver, CMemoryReader &reader, const void *data, int32_t size);

    // A 32-bit payload field read as signed (0xFFFFFFFF gives -1). A failure leaves value unchanged.
    static CError *readInt32(CInputStream &stream, int32_t &value);

private:
    CMemoryWriteBuffer m_buffer;
};

} // namespace tarn
