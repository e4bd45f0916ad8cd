// Damaged and hostile palette and brush-set files: each fails with a clear error, from memory and from a
// file, without reading outside its bytes or allocating what its counts claim.
#include "Core/CFileReader.h"
#include "Core/CMemoryReader.h"
#include "Other/CBrushSet.h"
#include "Other/CPalette.h"
#include "Support/GraphicDataBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"
#include "Support/UIScaleOverride.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>

namespace tarn::test {
namespace {

// Feeds damaged palette and brush-set byte streams to the readers, once from memory and once from
// a file, and checks that each read fails with the expected message. hostileCases builds the table
// of faults, shaping bytes with withTail, cut and rawBrushSet. For each case the test reads the
// bytes through a CMemoryReader, then writes them to one scratch file and reads them again through
// a CFileReader. Both results go to expectFailure, which checks where the error entries come from.
// Where the two streams report the same fault differently, a case carries a separate message for
// each.
enum class Kind { palette, brushes };

// The streams' own end-of-data messages.
const char *const kMemoryEnd = "Premature end of memory resource";
const char *const kFileEnd = "Unable to read from file";

// Takes the bytes by value and appends each word with put32 in the given order, so the caller's
// buffer stays unchanged.
DataBytes withTail(DataBytes bytes, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words)
        put32(bytes, word);
    return bytes;
}

// drop must be at most bytes.size(); the returned copy simply loses its last drop bytes.
DataBytes cut(DataBytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// One variant as it stands in the file: the table's declared length and how many bytes actually follow.
struct RawVariant {
    uint32_t stampSize;
    double centreOffset;
    uint32_t declared;
    // May be smaller than declared to end the stream inside a table; seededStamps fills exactly
    // this many bytes.
    size_t present;
};

// Writes two words of 1, the size, the sub-pixel bits, the scale count and the scales, then each
// variant in turn. Variants get no count of their own, so passing fewer variants than scales ends
// the stream early.
DataBytes rawBrushSet(double size, uint32_t bits, const std::vector<double> &scales,
                      const std::vector<RawVariant> &variants) {
    DataBytes bytes;
    put32(bytes, 1);
    put32(bytes, 1);
    putDouble(bytes, size);
    put32(bytes, bits);
    put32(bytes, static_cast<uint32_t>(scales.size()));
    for (double scale : scales)
        putDouble(bytes, scale);
    for (const RawVariant &v : variants) {
        put32(bytes, v.stampSize);
        putDouble(bytes, v.centreOffset);
        put32(bytes, v.declared);
        std::vector<uint8_t> stamps = seededStamps(v.present, 1);
        bytes.insert(bytes.end(), stamps.begin(), stamps.end());
    }
    return bytes;
}

// b = 2, k = 1: sixteen stamps of one byte.
const RawVariant kGood = {1, 0.5, 16, 16};

struct Case {
    const char *fault;
    Kind kind;
    DataBytes bytes;
    const char *memoryMessage; // a part of the first entry when read from memory
    const char *fileMessage;   // the same when read from a file
};

std::vector<Case> hostileCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    DataBytes palette = paletteBytes({{"Default", 1.0, 1}}, {{"Alarm", 32}});
    // Cutting these bytes leaves the prefix that stops just before the gradient count, so withTail
    // can append a hostile count in its place.
    const size_t paletteColours = palette.size() - (4 + 4 + 5 + 4); // up to the gradient count
    DataBytes coloursOnly(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(paletteColours));
    DataBytes versionOnly;
    put32(versionOnly, 1);
    // Declares 0xFFFFFFFF colours but supplies one record, so the reader runs out while reading
    // the second.
    DataBytes oneRecord = withTail(versionOnly, {0xFFFFFFFFu});
    putColorRecord(oneRecord, {"Default", 1.0, 1});
    // One colour whose name length word is 61441; the reader must reject it from the length alone,
    // before reading any text.
    DataBytes longName = withTail(versionOnly, {1, 61441});
    DataBytes shortRamp = withTail(versionOnly, {1});
    putColorRecord(shortRamp, {"Default", 1.0, 1});
    // Assumes one colour record is longer than 700 bytes, so the stream ends inside its ramp
    // rather than before it.
    shortRamp.resize(shortRamp.size() - 700);

    // One brush of size 1.0 with 2 sub-pixel bits claims 0xFFFFFFFF scales, but only two doubles
    // follow.
    DataBytes manyScales = withTail(versionOnly, {1});
    putDouble(manyScales, 1.0);
    put32(manyScales, 2);
    put32(manyScales, 0xFFFFFFFFu);
    putDouble(manyScales, 1.0);
    putDouble(manyScales, 0.8);

    // Worked sizes: with b = 2 and k = 2 a table must be 2^(2·2) · 2·2 = 64 bytes, so 63 and 65
    // fail. 65536² is 2^32, past 32 bits. 46341² = 2147488281 passes 2^31, and b = 15 with k = 1
    // matches 1u << 30 while only 10 bytes follow. For these large tables the memory reader
    // compares the length with the bytes left, whereas the file reader may only hit the end of the
    // file.
    return {
        {"palette version cut short", Kind::palette, {1, 0}, kMemoryEnd, kFileEnd},
        {"palette colour count beyond the data", Kind::palette, withTail(versionOnly, {0xFFFFFFFFu}), kMemoryEnd,
         kFileEnd},
        {"palette colour count beyond the data after one record", Kind::palette, oneRecord, kMemoryEnd, kFileEnd},
        {"palette colour name longer than any text", Kind::palette, longName, "String length 61441 too long",
         "String length 61441 too long"},
        {"palette ramp cut short", Kind::palette, shortRamp, kMemoryEnd, kFileEnd},
        {"palette gradient count beyond the data", Kind::palette, withTail(coloursOnly, {0xFFFFFFFFu}), kMemoryEnd,
         kFileEnd},
        {"palette gradient steps cut short", Kind::palette, cut(palette, 2), kMemoryEnd, kFileEnd},

        {"brush count beyond the data", Kind::brushes, withTail(versionOnly, {0xFFFFFFFFu}), kMemoryEnd, kFileEnd},
        {"brush variant count beyond the data", Kind::brushes, manyScales, kMemoryEnd, kFileEnd},
        {"sub-pixel bits 23", Kind::brushes, rawBrushSet(1.0, 23, {1.0}, {kGood}),
         "Brush sub-pixel bits 23 exceed the limit of 22.", "Brush sub-pixel bits 23 exceed the limit of 22."},
        {"sub-pixel bits 2^32 - 1", Kind::brushes, rawBrushSet(1.0, 0xFFFFFFFFu, {1.0}, {kGood}),
         "sub-pixel bits 4294967295 exceed", "sub-pixel bits 4294967295 exceed"},
        {"stamp table one byte short", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{2, 0.5, 63, 63}}),
         "Brush stamp table of 63 bytes does not hold 2^(2 x 2) stamps of 2 x 2 bytes.",
         "Brush stamp table of 63 bytes does not hold 2^(2 x 2) stamps of 2 x 2 bytes."},
        {"stamp table one byte long", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{2, 0.5, 65, 65}}),
         "stamp table of 65 bytes does not hold", "stamp table of 65 bytes does not hold"},
        {"stamp size 2^31 (negative)", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{0x80000000u, 0.5, 0, 0}}),
         "Brush stamp size 2147483648 is out of range.", "Brush stamp size 2147483648 is out of range."},
        {"stamp size 2^32 - 1", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{0xFFFFFFFFu, 0.5, 0, 0}}),
         "stamp size 4294967295 is out of range", "stamp size 4294967295 is out of range"},
        {"k x k beyond 32 bits", Kind::brushes, rawBrushSet(1.0, 0, {1.0}, {{65536, 0.5, 0, 0}}),
         "does not hold 2^(2 x 0) stamps of 65536 x 65536", "does not hold 2^(2 x 0) stamps of 65536 x 65536"},
        {"2^44 stamps", Kind::brushes, rawBrushSet(1.0, 22, {1.0}, {{1, 0.5, 0, 0}}), "does not hold 2^(2 x 22) stamps",
         "does not hold 2^(2 x 22) stamps"},
        {"matching table beyond 2^31 bytes", Kind::brushes, rawBrushSet(1.0, 0, {1.0}, {{46341, 0.5, 2147488281u, 0}}),
         "Brush stamp table of 2147488281 bytes is too large.", kFileEnd},
        {"matching 1 GiB table absent (kept variant)", Kind::brushes,
         rawBrushSet(1.0, 15, {1.0}, {{1, 0.5, 1u << 30, 10}}), "is longer than the 10 bytes left", kFileEnd},
        {"matching 1 GiB table absent (other variant)", Kind::brushes,
         rawBrushSet(1.0, 15, {0.8, 1.0}, {{1, 0.5, 1u << 30, 10}}), "is longer than the 10 bytes left",
         "is longer than the 10 bytes left"},
        {"kept stamps cut short", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{1, 0.5, 16, 10}}),
         "Brush stamp table of 16 bytes is longer than the 10 bytes left.", kFileEnd},
        {"last other variant's stamps cut short", Kind::brushes,
         rawBrushSet(1.0, 2, {1.0, 1.25}, {kGood, {1, 0.5, 16, 10}}),
         "Brush stamp table of 16 bytes is longer than the 10 bytes left.",
         "Brush stamp table of 16 bytes is longer than the 10 bytes left."},
        {"other variant's table does not match", Kind::brushes,
         rawBrushSet(1.0, 2, {0.8, 1.0}, {{2, 0.5, 60, 60}, kGood}), "stamp table of 60 bytes does not hold",
         "stamp table of 60 bytes does not hold"},
        {"size not a number", Kind::brushes, rawBrushSet(nan, 2, {1.0}, {kGood}), "Brush size is not a finite number.",
         "Brush size is not a finite number."},
        {"centre offset infinite", Kind::brushes, rawBrushSet(1.0, 2, {1.0}, {{1, infinity, 16, 16}}),
         "Brush centre offset is not a finite number.", "Brush centre offset is not a finite number."},
    };
}

// Returns a new, empty data set of the requested kind, owned by the caller.
std::unique_ptr<CDataSet> make(Kind kind) {
    if (kind == Kind::palette)
        return std::unique_ptr<CDataSet>(new CPalette());
    return std::unique_ptr<CDataSet>(new CBrushSet());
}

// The flattened error must have at least two entries. The first must contain the message and the
// last must name the reading unit's source. For brushes, some entry must also come from the
// single-brush reader.
void expectFailure(const Case &c, CError *error, const char *message) {
    std::vector<std::string> all = entries(error);
    ASSERT_GE(all.size(), 2u) << "no error";
    EXPECT_NE(all.front().find(message), std::string::npos) << all.front();
    const std::string unit = c.kind == Kind::palette ? "Sources/Other/CPalette( " : "Sources/Other/CBrushSet( ";
    // rfind with position 0 checks only for a prefix, so the call's position in the source does
    // not matter.
    EXPECT_EQ(all.back().rfind(unit, 0), 0u) << all.back();
    if (c.kind == Kind::brushes) {
        bool brushLocation = false;
        for (const std::string &entry : all)
            brushLocation |= entry.rfind("Sources/Other/CBrush( ", 0) == 0;
        EXPECT_TRUE(brushLocation);
    }
}

TEST(HostileGraphicDataTest, EveryFaultFailsWithAnErrorFromMemoryAndFromAFile) {
    // Pins the UI scale to 1.0, which decides the kept variant: the "kept variant" cases rely on
    // the variant at scale 1.0 being the one that is read.
    UIScaleOverride scale(1.0);
    ScratchFolder folder;
    for (const Case &c : hostileCases()) {
        SCOPED_TRACE(c.fault);
        {
            std::unique_ptr<CDataSet> set = make(c.kind);
            // The buffer length is narrowed to int32_t, which holds for every byte buffer this
            // table builds.
            CMemoryReader reader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
            expectFailure(c, set->read(reader), c.memoryMessage);
        }
        {
            // Every case reuses one path; truncation discards the previous case's bytes.
            const std::string path = (folder / "hostile.dat").string();
            // The temporary stream is flushed and closed at the end of the statement, so the file
            // is complete before CFileReader opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char *>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
            std::unique_ptr<CDataSet> set = make(c.kind);
            CFileReader reader;
            // The open itself must succeed with no error entries, so any failure comes from read
            // alone.
            ASSERT_EQ(entries(reader.open(path.c_str(), 0)), std::vector<std::string>{});
            expectFailure(c, set->read(reader), c.fileMessage);
        }
    }
}

} // namespace
} // namespace tarn::test
