/*
 * Tests CInterfaceMessage, which writes a block of a length-prefixed event name followed by fields
 * and runs a received block on an object's event of that name. The fixture registers a
 * CMessageReceiver class in the global registry once and adds one instance under the root. run
 * passes the bytes, together with the receiver's own reader, to CInterfaceMessage::run, and the
 * handlers read their fields from that reader. The cases cover the exact block layout, inline
 * versus larger blocks, dispatch and field reading, rejection of damaged or unknown blocks, and
 * logging of a failed write.
 */
#include "Other/CInterfaceMessage.h"

#include "Core/CMemoryReader.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/DebugLogCapture.h"
#include "Support/StreamTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// A receiver of messages as the interface objects are: a message reader of its own and handlers without
// parameters that read their fields from it. "fields" reads u32, signed, double and string; "bare" reads
// nothing; "fails" reads a u32 and fails.
class CMessageReceiver : public CObject {
public:
    // Factory given to registerCreator. Attaching the class record is what makes the events added
    // in buildAttrTable reachable on the object.
    static CObject *create(CObjectClass *record) {
        auto *object = new CMessageReceiver();
        object->setClassRecord(record);
        return object;
    }
    static void buildAttrTable(CObjectClass *record) {
        // Base attributes come first, then three events. The string given to addEvent is the name
        // a block must carry, matched with exact letter case.
        CObject::buildAttrTable(record);
        record->addEvent("fields", TARN_EVENT_WRAPPER(CMessageReceiver, onFields, "tests/Other/CMessageReceiver"));
        record->addEvent("bare", TARN_EVENT_WRAPPER(CMessageReceiver, onBare, "tests/Other/CMessageReceiver"));
        record->addEvent("fails", TARN_EVENT_WRAPPER(CMessageReceiver, onFails, "tests/Other/CMessageReceiver"));
    }

    virtual CError *onFields() {
        log.push_back("fields");
        // Field order must match the writer's: u32, signed 32-bit, double, string. The first read
        // error is returned and stops the handler.
        if (CError *error = reader.readUInt32(number))
            return error;
        // The signed field is read through CInterfaceMessage's helper, not through the reader
        // directly.
        if (CError *error = CInterfaceMessage::readInt32(reader, signedNumber))
            return error;
        if (CError *error = reader.readDouble(real))
            return error;
        return reader.readString(text);
    }
    virtual CError *onBare() {
        log.push_back("bare");
        return nullptr;
    }
    virtual CError *onFails() {
        log.push_back("fails");
        uint32_t ignored;
        if (CError *error = reader.readUInt32(ignored))
            return error;
        // After a successful read the handler still fails, so a handler error can be told apart
        // from a read error.
        return addError(nullptr, "tests/Other/CMessageReceiver", 1, emptyString, "handler refused");
    }

    // run is given this reader along with the block, and the handlers read their fields from it.
    CMemoryReader reader;
    // Records each handler entered, in order, so a test can see whether dispatch happened.
    std::vector<std::string> log;
    uint32_t number = 0;
    int32_t signedNumber = 0;
    double real = 0.0;
    CString text;
};

class InterfaceMessage : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        // The registry is global and outlives each test, so the class is registered only on the
        // first SetUp.
        if (registry.findCreator("test:message-receiver") == nullptr) {
            auto *record = new CObjectClass();
            CMessageReceiver::buildAttrTable(record);
            EXPECT_EQ(CObject::registerCreator("test:message-receiver", CMessageReceiver::create, record), nullptr);
        }
        // add creates the object by its class name under root. If some other class held that name,
        // the cast would give null and the assertion would stop the test.
        receiver = dynamic_cast<CMessageReceiver *>(add(root, "test:message-receiver", "receiver"));
        ASSERT_NE(receiver, nullptr);
    }

    // Runs the bytes on the receiver; the error's entries (empty on success).
    std::vector<std::string> run(const Bytes &bytes) {
        return entries(
            CInterfaceMessage::run(*receiver, receiver->reader, bytes.data(), static_cast<int32_t>(bytes.size())));
    }

    // takeBlock moves the bytes out and leaves the message empty, as the first test checks.
    static Bytes block(CInterfaceMessage &message) {
        CMemoryBlock taken;
        message.takeBlock(taken);
        return contents(taken);
    }

    // Little-endian encoding of a 32-bit value, as the block stores integers.
    static Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    // A name or string as the block stores it: a u32 byte count, then the bytes, with no
    // terminator.
    static Bytes str8(const char *s) {
        Bytes out = u32(static_cast<uint32_t>(std::strlen(s)));
        out.insert(out.end(), s, s + std::strlen(s));
        return out;
    }
    static Bytes cat(std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    CMessageReceiver *receiver = nullptr;
};

TEST_F(InterfaceMessage, ABlockIsTheNameThenTheFieldsWithNothingAround) {
    CInterfaceMessage bare("bare");
    // The name alone: 4 length bytes plus 4 characters.
    EXPECT_EQ(bare.size(), 8);
    EXPECT_EQ(block(bare), str8("bare"));

    CInterfaceMessage message("fields");
    message.writeUInt32(7);
    message.writeInt32(-1);
    message.writeDouble(1.0);
    CString wide;
    wide.appendChar(0x20AC);
    message.writeString(wide);
    // -1 appears as 0xFFFFFFFF, 1.0 as its little-endian IEEE 754 bytes, and the euro sign as a
    // 3-byte UTF-8 string after its byte count.
    Bytes expected =
        cat({str8("fields"), u32(7), u32(0xFFFFFFFF), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {3, 0, 0, 0, 0xE2, 0x82, 0xAC}});
    EXPECT_EQ(message.size(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(block(message), expected);
    EXPECT_EQ(message.size(), 0) << "the message hands its bytes over";
}

TEST_F(InterfaceMessage, BlocksOfEverySizeComeOutWhole) {
    // Small messages stay inline in the block; long ones keep the buffer's storage or a copy of its chunks.
    for (int32_t length : {0, 20, 28, 29, 2000, 5000}) {
        SCOPED_TRACE(length);
        std::string name(static_cast<size_t>(length), 'n');
        CInterfaceMessage message(CString(name.c_str()));
        CMemoryBlock taken;
        message.takeBlock(taken);
        EXPECT_EQ(taken.size(), 4 + length);
        // Length 28 gives a 32-byte block, which is inline; 29 gives 33, which is not.
        EXPECT_EQ(taken.isInline(), 4 + length <= 32);
        EXPECT_EQ(contents(taken), str8(name.c_str()));
    }
}

TEST_F(InterfaceMessage, AReceivedMessageRunsItsHandlerWhichReadsTheFields) {
    CInterfaceMessage message("fields");
    message.writeUInt32(42);
    message.writeInt32(-1);
    message.writeDouble(-2.5);
    message.writeString("hello");
    Bytes bytes = block(message);
    bytes.insert(bytes.end(), {9, 9, 9}); // trailing bytes are ignored
    EXPECT_TRUE(run(bytes).empty());
    EXPECT_EQ(receiver->log, std::vector<std::string>{"fields"});
    EXPECT_EQ(receiver->number, 42u);
    EXPECT_EQ(receiver->signedNumber, -1);
    EXPECT_EQ(receiver->real, -2.5);
    EXPECT_EQ(text(receiver->text), "hello");

    // A block holding only a name runs a handler that reads nothing.
    EXPECT_TRUE(run(str8("bare")).empty());
    EXPECT_EQ(receiver->log.back(), "bare");
}

TEST_F(InterfaceMessage, HostileAndUnknownMessagesFailWithoutRunningAnything) {
    struct Case {
        const char *what;
        Bytes bytes;
        const char *message;
        const char *ran;
    };
    // A handler runs only when the name is read whole and found, so "ran" is empty for damaged or
    // unknown names and names the handler for faults in the payload.
    const Case cases[] = {
        {"empty block", {}, "Premature end of memory resource while reading (pos 0, count 4, size 0).", ""},
        {"cut inside the length",
         {5, 0},
         "Premature end of memory resource while reading (pos 0, count 4, size 2).",
         ""},
        {"cut inside the name", cat({u32(6), {'f', 'i'}}),
         "Premature end of memory resource while reading (pos 4, count 6, size 6).", ""},
        {"name longer than the limit", cat({u32(70000), Bytes(16, 'x')}),
         "String length 70000 too long in readString().", ""},
        {"length with the top bit", cat({u32(0x80000004), {'b', 'a', 'r', 'e'}}), "Unknown event ''.", ""},
        {"unknown name", str8("nothing"), "Unknown event 'nothing'.", ""},
        {"name in other letter case", str8("Bare"), "Unknown event 'Bare'.", ""},
        {"known name, no payload", str8("fields"),
         "Premature end of memory resource while reading (pos 10, count 4, size 10).", "fields"},
        {"payload cut inside the string", cat({str8("fields"), u32(1), u32(2), Bytes(8, 0), u32(100), {'a'}}),
         "Premature end of memory resource while reading (pos 30, count 100, size 31).", "fields"},
        {"handler error", cat({str8("fails"), u32(0)}), "handler refused", "fails"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so its first entry shows whether this case reached a
        // handler.
        receiver->log.clear();
        std::vector<std::string> error = run(c.bytes);
        ASSERT_FALSE(error.empty());
        EXPECT_EQ(error.front(), c.message);
        EXPECT_EQ(receiver->log.empty() ? "" : receiver->log.front(), std::string(c.ran));
        // The receiving object's full name and this unit's location travel with every failure.
        bool located = false;
        for (const std::string &entry : error)
            located = located || entry.find("Sources/Other/CInterfaceMessage") != std::string::npos;
        EXPECT_TRUE(located);
    }
}

TEST_F(InterfaceMessage, AFailedWriteIsLoggedAndTheMessageGoesOn) {
    DebugLogCapture log;
    CInterfaceMessage message("bare");
    // check logs the error it is given instead of failing, and later writes still land after the
    // name.
    message.check(addError(nullptr, "Sources/Core/COutputStream", 1, emptyString, "disk on fire"));
    message.check(nullptr);
    message.writeUInt32(1);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().front().find("disk on fire"), std::string::npos) << log.lines().front();
    EXPECT_EQ(block(message), cat({str8("bare"), u32(1)}));
}

} // namespace
} // namespace tarn::test
