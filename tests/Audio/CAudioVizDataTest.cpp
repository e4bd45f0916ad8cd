/*
 * Checks how visualisation records are written to a byte payload and read back through
 * CAudioVizData::readRecord. readRecord takes an entry framed as a little-endian type id, a
 * payload size and the payload. Small builders make one record of each kind with distinct field
 * values; payloadOf serialises it, entryOf frames it, and describe flattens any record to text so
 * a read copy can be compared with its original. The cases cover payload sizes and offsets, the
 * inline-or-heap value storage of spectra, passing over entries of other types, the error text of
 * damaged entries, and streams that cannot report their length.
 */
#include "Audio/CAudioVizData.h"

#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tarn::test {
namespace {

// Lets a unique_ptr own the records that readRecord and the builders hand out as raw pointers.
struct RecordDeleter {
    void operator()(CAudioVizData *record) const { delete record; }
};
using RecordPtr = std::unique_ptr<CAudioVizData, RecordDeleter>;

// Writes four bytes, low byte first: 0x01020304 gives 04 03 02 01.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Fails the current test if write reports an error, and still returns whatever the buffer holds.
Bytes payloadOf(const CAudioVizData &record) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(message(record.write(buffer)), "");
    return contents(buffer);
}

// A packet entry as the collector frames it: type id, payload size, payload.
Bytes entryOf(uint32_t type, const Bytes &payload) {
    return cat({u32(type), u32(static_cast<uint32_t>(payload.size())), payload});
}

// Sets the fields every record kind writes first, which take 24 bytes judging by the sizes and
// offsets below. Seed 3, for example, gives channel 3, group -3, aux 1003 and time 0.75.
void fillBase(CAudioVizData &record, int32_t seed) {
    record.channel = seed;
    record.group = -seed;
    record.aux = 1000 + seed;
    record.time = 0.25 * seed;
    record.index = -1;
}

// Everything a record holds, as text, for comparing a record with its copy.
std::string describe(const CAudioVizData *record) {
    if (record == nullptr)
        return "null";
    // std::to_string prints doubles with six decimals, so values compare only to that precision,
    // but a -0.0 still prints with its minus sign.
    std::string out = std::to_string(record->type) + " " + std::to_string(record->channel) + " " +
                      std::to_string(record->group) + " " + std::to_string(record->aux) + " " +
                      std::to_string(record->time) + " " + std::to_string(record->index);
    if (auto *meter = dynamic_cast<const CAudioVizDataMeter *>(record))
        out += " " + std::to_string(meter->real1) + " " + std::to_string(meter->real2);
    if (auto *info = dynamic_cast<const CAudioVizDataInfo *>(record)) {
        // The wide marker makes a copy that lost its wide storage differ from its original even
        // when the characters match.
        out += " '" + text(info->text) + "' " + std::to_string(info->int1) + (info->text.isWide() ? " wide" : "");
    }
    if (auto *spectrum = dynamic_cast<const CAudioVizDataSpectrum *>(record)) {
        out += " [";
        // Only the first getValueCount values are printed, so storage beyond the count never
        // affects the comparison.
        for (int32_t i = 0; i < spectrum->getValueCount(); ++i)
            out += std::to_string(spectrum->getValues()[i]) + ",";
        out += "] " + std::to_string(spectrum->real1) + " " + std::to_string(spectrum->int1) + " " +
               std::to_string(spectrum->int2) + " " + std::to_string(spectrum->real2);
    }
    if (auto *rgb = dynamic_cast<const CAudioVizDataRGB *>(record))
        out += " " + std::to_string(rgb->red) + " " + std::to_string(rgb->green) + " " + std::to_string(rgb->blue);
    return out;
}

CAudioVizData *makeMeter() {
    auto *r = new CAudioVizDataMeter();
    fillBase(*r, 3);
    r->real1 = -6.5;
    r->real2 = 0.125;
    return r;
}

CAudioVizData *makeInfo(const char *utf8, bool wideChar) {
    auto *r = new CAudioVizDataInfo();
    fillBase(*r, 4);
    r->text.assignUtf8(utf8);
    if (wideChar)
        r->text.appendChar(0x263A);
    r->int1 = 0xDEADBEEF;
    return r;
}

// Value i is 0.5*i - 1.0, so 4 values are -1, -0.5, 0 and 0.5. The all-ones int2 and the negative
// zero in real2 check that every bit and the sign survive the round trip.
CAudioVizData *makeSpectrum(int32_t count) {
    auto *r = new CAudioVizDataSpectrum();
    fillBase(*r, 5);
    std::vector<double> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = 0.5 * i - 1.0;
    EXPECT_TRUE(r->setValues(values.data(), count));
    r->real1 = 48000.0;
    r->int1 = 7;
    r->int2 = 0xFFFFFFFF;
    r->real2 = -0.0;
    return r;
}

CAudioVizData *makeRGB() {
    auto *r = new CAudioVizDataRGB();
    fillBase(*r, 6);
    r->red = 1.0;
    r->green = 0.5;
    r->blue = 0.0;
    return r;
}

// One round-trip case: a label, a builder returning a record the test takes over, and the payload
// size that record must write.
struct RoundTrip {
    const char *what;
    std::function<CAudioVizData *()> make;
    size_t size;
};

// Sizes follow from 24 base bytes. Meter adds two doubles (40). Information adds a 4-byte length,
// the characters and a 4-byte integer, so "Bus A" gives 24+4+5+4 = 37, and the two characters of
// the wide case take 4 bytes (36). Spectrum adds a 4-byte count, 8 bytes per value and 24 bytes of
// scalars, so 1000 values give 24+4+8000+24 = 8052. Colour adds three doubles (48).
const RoundTrip roundTrips[] = {
    {"meter", makeMeter, 40},
    {"information, empty text", [] { return makeInfo("", false); }, 32},
    {"information, 8-bit text", [] { return makeInfo("Bus A", false); }, 37},
    {"information, text above 255", [] { return makeInfo("x", true); }, 36},
    {"spectrum, no values", [] { return makeSpectrum(0); }, 52},
    {"spectrum, 4 values", [] { return makeSpectrum(4); }, 84},
    {"spectrum, 5 values", [] { return makeSpectrum(5); }, 92},
    {"spectrum, 1000 values", [] { return makeSpectrum(1000); }, 8052},
    {"colour", makeRGB, 48},
};

TEST(VizData, EveryTypeRoundTripsThroughItsEntryAtItsSize) {
    for (const RoundTrip &c : roundTrips) {
        SCOPED_TRACE(c.what);
        RecordPtr original(c.make());
        Bytes payload = payloadOf(*original);
        EXPECT_EQ(payload.size(), c.size);
        // Trailing bytes belong to the next entry: the factory stops after the payload.
        Bytes packet = cat({entryOf(original->type, payload), u32(0xABCD)});
        CMemoryReader reader(packet.data(), static_cast<int32_t>(packet.size()));
        CAudioVizData *copy = nullptr;
        EXPECT_EQ(message(CAudioVizData::readRecord(reader, copy)), "");
        RecordPtr owned(copy);
        EXPECT_EQ(describe(copy), describe(original.get()));
        int64_t position = 0;
        // The error returned by getPosition is deleted at once; delete on a null pointer does
        // nothing.
        delete reader.getPosition(position);
        // The reader must sit right after the 8-byte header and the payload, leaving the trailing
        // 0xABCD word for the next entry.
        EXPECT_EQ(position, static_cast<int64_t>(8 + c.size));
        if (auto *spectrum = dynamic_cast<CAudioVizDataSpectrum *>(copy)) {
            // The copy chooses its storage from the count it read, not from how the original was
            // built.
            EXPECT_EQ(spectrum->isInline(), spectrum->getValueCount() <= CAudioVizDataSpectrum::kInlineValues);
        }
    }
}

TEST(VizData, PayloadsLieAtTheirOffsets) {
    CAudioVizDataInfo info;
    info.channel = -1;
    info.group = 2;
    info.aux = 0x01020304;
    info.time = 1.0;
    info.index = 9;
    info.text.assign("ab");
    info.int1 = 5;
    // Expected bytes in order: channel -1 as FFFFFFFF, group, aux, time 1.0 as a little-endian
    // double, index, then the text length 2, its two bytes and int1.
    Bytes expected = cat(
        {u32(0xFFFFFFFF), u32(2), u32(0x01020304), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, u32(9), u32(2), {'a', 'b'}, u32(5)});
    EXPECT_EQ(payloadOf(info), expected);

    RecordPtr spectrum(makeSpectrum(2));
    Bytes bytes = payloadOf(*spectrum);
    ASSERT_EQ(bytes.size(), 68u);
    uint32_t count;
    double second;
    uint32_t int2;
    // In a 2-value spectrum the count sits at 24, right after the base fields. Values start at 28,
    // so the second one is at 36. int2 follows both values, real1 and int1: 28 + 16 + 8 + 4 = 56.
    std::memcpy(&count, bytes.data() + 24, 4);
    std::memcpy(&second, bytes.data() + 36, 8);
    std::memcpy(&int2, bytes.data() + 28 + 16 + 12, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(second, -0.5);
    EXPECT_EQ(int2, 0xFFFFFFFFu);
}

TEST(VizData, SpectrumStorageFollowsTheCountItReads) {
    CAudioVizDataSpectrum record;
    // A fresh spectrum holds no values and no storage pointer.
    EXPECT_EQ(record.getValues(), nullptr);
    EXPECT_EQ(record.getValueCount(), 0);
    struct Step {
        int32_t count;
        bool inlineStorage;
    };
    // Growing and shrinking in turn: a heap block is freed before new values are read (AddressSanitizer
    // reports a block that is not).
    for (Step step : {Step{10, false}, Step{3, true}, Step{5, false}, Step{4, true}, Step{0, true}, Step{6, false}}) {
        SCOPED_TRACE(step.count);
        // The expectations put the inline limit between 4 and 5 values: counts 0, 3 and 4 stay
        // inline, while 5, 6 and 10 go to the heap. The same record is read each time, so its
        // storage switches both ways.
        RecordPtr source(makeSpectrum(step.count));
        Bytes payload = payloadOf(*source);
        CMemoryReader reader(payload.data(), static_cast<int32_t>(payload.size()));
        // read takes a bare payload without the 8-byte entry header.
        EXPECT_EQ(message(record.read(reader)), "");
        EXPECT_EQ(record.getValueCount(), step.count);
        EXPECT_EQ(record.isInline(), step.inlineStorage);
        EXPECT_EQ(describe(&record), describe(source.get()));
    }
}

TEST(VizData, EntriesOfOtherTypesArePassedOverByTheirSize) {
    for (uint32_t type : {2u, 5u, 7u, 0xFFFFFFFFu}) {
        for (uint32_t size : {0u, 12u, 33u, 100000u}) {
            SCOPED_TRACE(std::to_string(type) + " size " + std::to_string(size));
            // The trailing zero word must stay unread, which proves the skip stops at exactly the
            // declared size.
            Bytes packet = cat({u32(type), u32(size), Bytes(size, 0x5A), u32(0)});
            CMemoryReader reader(packet.data(), static_cast<int32_t>(packet.size()));
            // For an entry of no known type, readRecord deletes the record the caller still holds
            // and leaves the pointer null.
            CAudioVizData *held = makeMeter();
            EXPECT_EQ(message(CAudioVizData::readRecord(reader, held)), "");
            EXPECT_EQ(held, nullptr) << "the record held before is deleted";
            int64_t position = 0;
            delete reader.getPosition(position);
            EXPECT_EQ(position, 8 + static_cast<int64_t>(size));
        }
    }
}

TEST(VizData, AKnownTypeReadsItsWholePayloadWhateverTheSizeSays) {
    RecordPtr meter(makeMeter());
    // Type 0 is a meter whose header claims only 8 bytes. The reader still takes the full 40-byte
    // payload and ends at 48, so the size field is not used for a known type.
    Bytes packet = cat({u32(0), u32(8), payloadOf(*meter)});
    CMemoryReader reader(packet.data(), static_cast<int32_t>(packet.size()));
    CAudioVizData *copy = nullptr;
    EXPECT_EQ(message(CAudioVizData::readRecord(reader, copy)), "");
    RecordPtr owned(copy);
    EXPECT_EQ(describe(copy), describe(meter.get()));
    int64_t position = 0;
    delete reader.getPosition(position);
    EXPECT_EQ(position, 48);
}

TEST(VizData, ADamagedEntryFailsAndLeavesTheCallersRecord) {
    RecordPtr spectrum(makeSpectrum(6));
    Bytes spectrumEntry = entryOf(3, payloadOf(*spectrum));
    RecordPtr info(makeInfo("text", false));
    Bytes infoEntry = entryOf(1, payloadOf(*info));

    struct Case {
        std::string what;
        Bytes bytes;
        const char *message;
    };
    // Positions in the messages count from the entry's start. The meter case fails reading real2
    // at 8+32 = 40 of 44 bytes. A 6-value spectrum cut to 60 bytes has 24 bytes left after header,
    // base fields and count, short of 48 value bytes; cut by one byte, it fails on real2 at 100 of
    // 107. The information case stops at 36 with two of four text bytes present. A count of
    // 0x10000000 needs 2^31 bytes and is refused before the remaining-bytes check, as is a type-9
    // size of 2^31 or more.
    std::vector<Case> cases = {
        {"no type id", {1, 0}, "Premature end of memory resource while reading (pos 0, count 4, size 2)."},
        {"no size", u32(0), "Premature end of memory resource while reading (pos 4, count 4, size 4)."},
        {"meter without real2", Bytes(entryOf(0, Bytes(36, 0))),
         "Premature end of memory resource while reading (pos 40, count 8, size 44)."},
        {"spectrum cut in its values", Bytes(spectrumEntry.begin(), spectrumEntry.begin() + 60),
         "Visualisation data of 48 bytes reaches past the 24 bytes left."},
        {"spectrum cut in its scalars", Bytes(spectrumEntry.begin(), spectrumEntry.end() - 1),
         "Premature end of memory resource while reading (pos 100, count 8, size 107)."},
        {"spectrum count of 2^32 - 1", cat({u32(3), u32(0), Bytes(24, 0), u32(0xFFFFFFFF)}),
         "Spectrum value count 4294967295 too large."},
        {"spectrum count whose bytes pass 2^31", cat({u32(3), u32(0), Bytes(24, 0), u32(0x10000000)}),
         "Spectrum value count 268435456 too large."},
        {"spectrum count past the data", cat({u32(3), u32(0), Bytes(24, 0), u32(1000), Bytes(100, 0)}),
         "Visualisation data of 8000 bytes reaches past the 100 bytes left."},
        {"information text cut", Bytes(infoEntry.begin(), infoEntry.begin() + 38),
         "Premature end of memory resource while reading (pos 36, count 4, size 38)."},
        {"information text too long", cat({u32(1), u32(0), Bytes(24, 0), u32(61441), Bytes(10, 'x')}),
         "String length 61441 too long in readString()."},
        {"other type, size from 2^31", cat({u32(9), u32(0x80000000), Bytes(16, 0)}),
         "Visualisation record size 2147483648 too large."},
        {"other type, size past the data", cat({u32(9), u32(1000), Bytes(16, 0)}),
         "Visualisation data of 1000 bytes reaches past the 16 bytes left."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryReader reader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        CAudioVizData *held = makeRGB();
        const std::string before = describe(held);
        // entries lists the error chain: its first entry is the message, and its last names the
        // source file that raised it.
        std::vector<std::string> error = entries(CAudioVizData::readRecord(reader, held));
        ASSERT_FALSE(error.empty());
        EXPECT_EQ(error.front(), c.message);
        EXPECT_NE(error.back().find("Sources/Audio/CAudioVizData"), std::string::npos) << error.back();
        // A failing read leaves the caller's pointer and record as they were, so the test can
        // still delete it.
        EXPECT_EQ(describe(held), before);
        delete held;
    }
}

TEST(VizData, AHostileSpectrumCountKeepsTheValuesItHeld) {
    CAudioVizDataSpectrum record;
    RecordPtr source(makeSpectrum(7));
    Bytes good = payloadOf(*source);
    CMemoryReader reader(good.data(), static_cast<int32_t>(good.size()));
    ASSERT_EQ(message(record.read(reader)), "");
    // 0x0FFFFFFF values need 2147483640 bytes, which still fits a signed 32-bit size. The refusal
    // therefore comes from the remaining-bytes check, not from the count limit.
    Bytes hostile = cat({Bytes(24, 0), u32(0x0FFFFFFF), Bytes(64, 0)});
    CMemoryReader hostileReader(hostile.data(), static_cast<int32_t>(hostile.size()));
    EXPECT_EQ(message(record.read(hostileReader)),
              "Visualisation data of 2147483640 bytes reaches past the 64 bytes left.");
    EXPECT_EQ(record.getValueCount(), 7) << "checked before any storage was touched";
    // Value 6 of the earlier 7-value read is 0.5*6 - 1.0 = 2.0.
    EXPECT_EQ(record.getValues()[6], 2.0);
}

// A stream that cannot tell its length or position, handing out its bytes in pieces of at most 1000.
class CTrickleStream : public CInputStream {
public:
    // Keeps its own copy of the bytes, with a read position starting at 0.
    explicit CTrickleStream(const Bytes &bytes) : m_bytes(bytes) {}
    // Skips bytes by reading them into a throwaway buffer; a negative count gives an empty buffer,
    // and read then refuses it.
    CError *consume(int32_t count) override {
        Bytes scratch(static_cast<size_t>(std::max(count, 0)));
        return read(scratch.data(), count);
    }
    CError *read(void *buffer, int32_t count) override {
        // The position never passes the size, so the subtraction cannot wrap. A request larger
        // than what is left fails without consuming anything.
        if (count < 0 || static_cast<size_t>(count) > m_bytes.size() - m_position)
            return addError(nullptr, "tests/CTrickleStream", 1, emptyString, "trickle ran dry");
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(count));
        m_position += static_cast<size_t>(count);
        return nullptr;
    }

private:
    Bytes m_bytes;
    size_t m_position = 0;
};

TEST(VizData, StreamsWithoutALengthGrowTheValuesOnlyWithBytesThatArrive) {
    // 20000 values take 160000 bytes, read through a stream that offers no length to check
    // against.
    RecordPtr large(makeSpectrum(20000));
    Bytes payload = payloadOf(*large);
    CTrickleStream stream(entryOf(3, payload));
    CAudioVizData *copy = nullptr;
    EXPECT_EQ(message(CAudioVizData::readRecord(stream, copy)), "");
    RecordPtr owned(copy);
    EXPECT_EQ(describe(copy), describe(large.get()));

    // A count of 2^28 - 1 values on a stream that holds 100 bytes fails at the end of its data.
    CTrickleStream hostile(cat({u32(3), u32(0), Bytes(24, 0), u32(0x0FFFFFFF), Bytes(100, 0)}));
    CAudioVizData *held = nullptr;
    // The failure is the stream's own, raised when its data runs out while the values are read;
    // the up-front size check used with the memory reader does not apply here.
    EXPECT_EQ(message(CAudioVizData::readRecord(hostile, held)), "trickle ran dry");
    EXPECT_EQ(held, nullptr);

    // The type-8 entry of 70000 bytes is skipped through consume, then the zero-size type-2 entry
    // after it; neither leaves a record behind.
    CTrickleStream skipped(cat({u32(8), u32(70000), Bytes(70000, 1), u32(2), u32(0)}));
    EXPECT_EQ(message(CAudioVizData::readRecord(skipped, held)), "");
    EXPECT_EQ(message(CAudioVizData::readRecord(skipped, held)), "");
    EXPECT_EQ(held, nullptr);
}

} // namespace
} // namespace tarn::test
