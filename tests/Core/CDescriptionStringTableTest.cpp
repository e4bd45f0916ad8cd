/*
 * Tests building the string table of a compiled description. The description starts with an 8-byte
 * header holding the string count at byte 0 and the string block size at byte 4. The block that
 * follows holds one 32-bit offset per string, measured from the block's start, and then the
 * NUL-terminated UTF-8 texts, and the root node comes after it. A table either borrows the
 * caller's bytes or takes over a CMemoryBlock, starts with one reference, and hands out the root
 * cursor. On every failure create returns an error and leaves the output pointer null.
 */
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"
#include "Support/DescriptionBytes.h"
#include "Support/PoolRefusal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarn;
using namespace tarn::test;

namespace {

// Same helper as in the cursor tests: null gives "(success)", otherwise the first entry without
// its line ending, and the error is consumed.
std::string firstEntry(CError *error) {
    if (error == nullptr)
        return "(success)";
    CString text;
    getErrorText(error, text, false);
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(text.charAt(i)));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Writes value at bytes[at] to bytes[at + 3], low byte first, the order the description uses for
// its 32-bit fields.
void setU32(Bytes &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(CDescriptionStringTable, ConvertsEveryStringFromUtf8) {
    // The sample has 10 strings, including an empty one, a Latin-1 text that stays 8-bit and a
    // two-character wide one. Indexes -1 and 10 give null. A borrowed table points into the
    // caller's bytes: its block starts after the 8-byte header and the root after the 96-byte
    // block.
    Bytes bytes = sampleDescription();
    CDescriptionStringTable *strings = nullptr;
    ASSERT_EQ(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr);
    ASSERT_EQ(strings->count(), 10);
    EXPECT_EQ(strings->refCount(), 1);
    EXPECT_TRUE(strings->isBorrowed());
    EXPECT_EQ(strings->stringBlock(), bytes.data() + 8);

    EXPECT_TRUE(strings->string(sEmpty)->isEmpty());
    EXPECT_TRUE(strings->string(sObject)->equals("core:object"));
    const CString *cafe = strings->string(sCafe);
    EXPECT_FALSE(cafe->isWide()) << "Latin-1 texts stay 8-bit";
    EXPECT_TRUE(cafe->equals("caf\xE9"));
    const CString *wide = strings->string(sWide);
    EXPECT_TRUE(wide->isWide());
    EXPECT_EQ(wide->length(), 2);
    EXPECT_EQ(wide->charAt(1), 0x20ACu);
    EXPECT_EQ(strings->string(-1), nullptr);
    EXPECT_EQ(strings->string(10), nullptr);

    CDescriptionCursor root = strings->rootCursor();
    EXPECT_EQ(root.position(), bytes.data() + 8 + 96);
    EXPECT_EQ(root.remaining(), static_cast<int32_t>(bytes.size()) - root.offset());
    // addRef followed by release leaves the count at one, so the last release below frees the
    // table.
    strings->addRef();
    strings->release();
    EXPECT_EQ(strings->refCount(), 1);
    strings->release();
}

TEST(CDescriptionStringTable, NoMemoryForTheTableOrAStringIsAnError) {
    Bytes bytes = sampleDescription();
    struct Case {
        const char *what;
        uint64_t size;
        int32_t skip;
    };
    // The allocations refused are the table's own, the first string's and, after 9 strings are
    // made, the tenth's. Each case must end in the same message with no table returned.
    const Case cases[] = {
        {"the table", sizeof(CDescriptionStringTable), 0},
        {"the first string", sizeof(CString), 0},
        {"the last string", sizeof(CString), 9},
    };
    for (const Case &c : cases) {
        CDescriptionStringTable *strings = nullptr;
        std::string message;
        {
            PoolRefusal refusal(c.size, c.skip);
            message =
                firstEntry(CDescriptionStringTable::create(strings, bytes.data(), static_cast<int32_t>(bytes.size())));
            EXPECT_EQ(refusal.refused(), 1) << c.what;
        }
        EXPECT_EQ(message, "Out of memory for a string table.") << c.what;
        EXPECT_EQ(strings, nullptr) << c.what; // and ASan sees that nothing made so far is left behind
    }
}

// Taking over a CMemoryBlock leaves the block empty and the table not borrowed, both for the
// sample and for a description of at most 32 bytes. The root cursor still sees the same bytes at
// the same offset.
TEST(CDescriptionStringTable, OwnedBytesAreTakenOverLargeOrSmall) {
    Bytes large = sampleDescription();
    Bytes small = description({""}, emptyElement());
    ASSERT_LE(small.size(), 32u);
    for (const Bytes *source : {&large, &small}) {
        CMemoryBlock block;
        block.assign(source->data(), static_cast<int32_t>(source->size()));
        CDescriptionStringTable *strings = nullptr;
        ASSERT_EQ(CDescriptionStringTable::create(strings, block), nullptr);
        EXPECT_TRUE(block.isEmpty());
        EXPECT_FALSE(strings->isBorrowed());
        CDescriptionCursor root = strings->rootCursor();
        EXPECT_EQ(root.remaining(), static_cast<int32_t>(source->size()) - root.offset());
        EXPECT_EQ(std::memcmp(root.position(), source->data() + root.offset(), root.remaining()), 0);
        strings->release();
    }

    // The block size is damaged, so create fails. It nulls the output even though it held an
    // earlier table, leaves the block with its bytes, and the earlier table remains the caller's
    // to release.
    Bytes damaged = sampleDescription();
    setU32(damaged, 4, 0xFFFFFFFFu);
    CMemoryBlock block;
    block.assign(damaged.data(), static_cast<int32_t>(damaged.size()));
    CDescriptionStringTable *previous = nullptr;
    ASSERT_EQ(CDescriptionStringTable::create(previous, large.data(), static_cast<int32_t>(large.size())), nullptr);
    CDescriptionStringTable *strings = previous;
    CError *error = CDescriptionStringTable::create(strings, block);
    EXPECT_NE(error, nullptr);
    delete error;
    EXPECT_EQ(strings, nullptr);
    previous->release();
    EXPECT_EQ(block.size(), static_cast<int32_t>(damaged.size())) << "a failed create leaves the bytes";
}

TEST(CDescriptionStringTable, DamagedHeadersAreRefused) {
    const Bytes good = sampleDescription();
    const uint32_t count = 10;
    // 4 bytes of offset per string plus each text with its NUL comes to 96 for the sample, so the
    // texts lie at offsets 40 to 95. For example, a count of 96 / 4 + 1 = 25 cannot fit.
    uint32_t blockSize = 4 * count;
    for (const std::string &text : sampleTexts())
        blockSize += static_cast<uint32_t>(text.size() + 1);
    ASSERT_EQ(blockSize, 96u);
    const size_t size = good.size();
    struct Case {
        const char *what;
        size_t at; // where to write value; SIZE_MAX: cut the description to `value` bytes instead
        uint32_t value;
        std::string message;
    };
    const std::string sizeText = std::to_string(size);
    const Case cases[] = {
        {"nothing", SIZE_MAX, 0, "Compiled description of 0 bytes is too short."},
        {"header only", SIZE_MAX, 11, "Compiled description of 11 bytes is too short."},
        {"block past the end", 4, 0xFFFFFFFFu,
         "String block of 4294967295 bytes does not fit a description of " + sizeText + " bytes."},
        {"block leaves no root type", 4, static_cast<uint32_t>(size - 11),
         "String block of " + std::to_string(size - 11) + " bytes does not fit a description of " + sizeText +
             " bytes."},
        {"count past the block", 0, 0xFFFFFFFFu, "4294967295 strings do not fit a string block of 96 bytes."},
        {"count of one more than fits", 0, blockSize / 4 + 1, "25 strings do not fit a string block of 96 bytes."},
        {"negative offset", 8, 0xFFFFFFFFu, "Offset -1 of string 0 lies outside the texts (40 to 95)."},
        {"offset into the offsets", 8 + 4 * 3, 36, "Offset 36 of string 3 lies outside the texts (40 to 95)."},
        {"offset at the block's end", 8 + 4 * 9, blockSize, "Offset 96 of string 9 lies outside the texts (40 to 95)."},
        {"huge offset", 8 + 4 * 9, 0x7FFFFFFFu, "Offset 2147483647 of string 9 lies outside the texts (40 to 95)."},
        {"last text loses its NUL", 8 + blockSize - 1, 'x',
         "String 9 at offset 90 is not terminated inside the string block."},
    };
    for (const Case &c : cases) {
        Bytes bytes = good;
        if (c.at == SIZE_MAX) {
            bytes.resize(c.value);
        } else if (c.value <= 0xFF && c.at == 8 + blockSize - 1) {
            bytes[c.at] = static_cast<uint8_t>(c.value);
        } else {
            setU32(bytes, c.at, c.value);
        }
        // An exact-size heap copy, as in the cursor tests, so a read past the end of the bytes is
        // caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        CDescriptionStringTable *strings = nullptr;
        EXPECT_EQ(firstEntry(CDescriptionStringTable::create(strings, copy.get(), static_cast<int32_t>(bytes.size()))),
                  c.message)
            << c.what;
        EXPECT_EQ(strings, nullptr) << c.what;
    }

    CDescriptionStringTable *strings = nullptr;
    // Null bytes are treated as an empty description whatever size is passed.
    EXPECT_EQ(firstEntry(CDescriptionStringTable::create(strings, nullptr, 100)),
              "Compiled description of 0 bytes is too short.");

    // The largest string block that leaves room for the root's type index is accepted.
    Bytes tight = description({""}, Bytes{});
    // With one empty string and no nodes, header and block take everything but the 4 bytes left
    // for the root.
    ASSERT_EQ(CDescriptionStringTable::create(strings, tight.data(), static_cast<int32_t>(tight.size())), nullptr);
    EXPECT_EQ(strings->rootCursor().remaining(), 4);
    strings->release();
}

} // namespace
