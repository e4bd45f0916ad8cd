/*
 * Tests the binary save and load of single audio presets and preset banks by comparing saved bytes
 * with layouts built by hand, and by feeding cut or damaged streams to load. The helpers write
 * every number low byte first, text as a 32-bit byte count followed by its bytes, and doubles as
 * their 64-bit pattern. valueBlock builds the numeric storage block that parameter entries hold.
 * saved and loadBytes wrap save and load around in-memory buffers, so each test reads as bytes in
 * and bytes out. Beyond the format, the tests cover failures that must leave the target unchanged,
 * copying, name splitting, compatibility checks driven by routing entries, bank lists, compressed
 * files and the embedded factory data.
 */
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"

#include <gtest/gtest.h>

#include "Core/CApplicationData.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace tarn {
namespace {

using test::Bytes;

// Writes the low byte first, so 0x80000001 becomes 01 00 00 80, the order load reads back.
void put32(Bytes &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// There is no terminator: "Imax" becomes 04 00 00 00 followed by the four characters, and an empty
// string is just four zero bytes.
void putText(Bytes &bytes, const std::string &text) {
    put32(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void putDouble(Bytes &bytes, double v) {
    uint64_t bits;
    // memcpy takes the double's bit pattern without breaking aliasing rules, and the bytes then go
    // out low byte first like put32.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// A value block as parameters write it: the definition name, then a storage block of one numeric group.
Bytes valueBlock(const std::string &definition, std::initializer_list<double> values) {
    Bytes bytes;
    putText(bytes, definition);
    put32(bytes, 1); // version
    put32(bytes, 1); // element size
    put32(bytes, 0); // numeric
    put32(bytes, 1); // one group
    // The single group holds the count of values and then 8 bytes per value, so {0.5, 8.0} adds 4
    // + 16 bytes after the 16-byte header.
    put32(bytes, static_cast<uint32_t>(values.size()));
    for (double v : values)
        putDouble(bytes, v);
    return bytes;
}

void setEntry(CAudioPreset &preset, const char *key, const Bytes &value) {
    // Sets the preset's entry for key to the bytes of value; tests use it both for value blocks
    // and for raw bytes that are not value blocks.
    preset.acquireEntry(CString(key)).assign(value.data(), static_cast<int32_t>(value.size()));
}

template <class T>
Bytes saved(const T &object) {
    CMemoryWriteBuffer buffer;
    // A failed save shows up as a test failure here, but the bytes written so far are still
    // returned.
    EXPECT_EQ(object.save(buffer), nullptr);
    return test::contents(buffer);
}

template <class T>
CError *loadBytes(T &object, const Bytes &bytes) {
    // Returns load's error, or nullptr on success, so callers can check either the pointer or its
    // message.
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return object.load(reader);
}

std::vector<std::string> keys(const CAudioPreset &preset) {
    std::vector<std::string> out;
    for (const auto &entry : preset.entries)
        out.push_back(test::text(entry.key));
    return out;
}

// A bank of three presets with a few entries each, of different sizes.
void fillBank(CAudioPresetBank &bank) {
    bank.name = CString("Bank");
    // Each name has a prefix before the first colon, which splitPresetName separates from the
    // visible part.
    const char *names[] = {"818w:Default", "818w:Dense Lows", "818w:Crispy Highs"};
    for (int i = 0; i < 3; ++i) {
        CAudioPreset *preset = bank.append(CString(names[i]));
        setEntry(*preset, "modOutGain.gain", valueBlock("audio.modMain.modOutGain.gain", {1.0 + i}));
        setEntry(*preset, "oversampling", valueBlock("audio.modMain.oversampling", {2}));
        // Preset 0 gets two entries and presets 1 and 2 get three, so the presets differ in size
        // and position within the saved bank.
        if (i > 0)
            setEntry(*preset, "modEmberline.em-gain", valueBlock("audio.modMain.modEmberline.em-gain", {0.5, 4.0 * i}));
    }
}

TEST(CAudioPresetTest, WritesEntriesInCharacterCodeOrder) {
    CAudioPreset preset(CString("TWKR:12AX7"));
    // The keys are set as x, Imax, kG1 but saved as Imax, kG1, x. 'I' (73) sorts before 'k' (107),
    // and 'k' before 'x' (120), so upper case sorts before lower case.
    setEntry(preset, "x", {1});
    setEntry(preset, "Imax", {2, 3});
    setEntry(preset, "kG1", {});

    // Layout: the name, the entry count, then for each entry its key text, a 32-bit block size and
    // the block's bytes. The empty kG1 block writes only its size, 0.
    Bytes expected;
    putText(expected, "TWKR:12AX7");
    put32(expected, 3);
    putText(expected, "Imax");
    put32(expected, 2);
    expected.push_back(2);
    expected.push_back(3);
    putText(expected, "kG1");
    put32(expected, 0);
    putText(expected, "x");
    put32(expected, 1);
    expected.push_back(1);
    EXPECT_EQ(saved(preset), expected);
}

TEST(CAudioPresetTest, LoadingReplacesNameAndEntriesAndTheLaterOfTwoKeysWins) {
    Bytes stream;
    putText(stream, "TWKR:6DJ8");
    // Three entries are declared, but the key mu appears twice, so load ends with two entries and
    // mu holds the later value.
    put32(stream, 3);
    putText(stream, "mu");
    putText(stream, "first");
    putText(stream, "x");
    putText(stream, "xx");
    putText(stream, "mu");
    putText(stream, "second");

    CAudioPreset preset(CString("old"));
    // Imin exists only before loading; its absence afterwards shows that load replaces the entries
    // rather than merging into them.
    setEntry(preset, "Imin", {9});
    ASSERT_EQ(loadBytes(preset, stream), nullptr);
    EXPECT_EQ(test::text(preset.name), "TWKR:6DJ8");
    EXPECT_EQ(keys(preset), (std::vector<std::string>{"mu", "x"}));
    const CMemoryBlock *mu = preset.findEntry(CString("mu"));
    ASSERT_NE(mu, nullptr);
    EXPECT_EQ(test::contents(*mu), (Bytes{'s', 'e', 'c', 'o', 'n', 'd'}));
}

TEST(CAudioPresetTest, AnEntryCountWithTheTopBitSetReadsAsNoEntries) {
    Bytes stream;
    putText(stream, "818w:Empty");
    // Read as a signed count, 0x80000001 is negative. Load takes that as no entries and succeeds,
    // yet still takes the name and drops the old gain entry.
    put32(stream, 0x80000001u);
    CAudioPreset preset;
    setEntry(preset, "gain", {1});
    ASSERT_EQ(loadBytes(preset, stream), nullptr);
    EXPECT_EQ(test::text(preset.name), "818w:Empty");
    EXPECT_TRUE(preset.entries.isEmpty());
}

TEST(CAudioPresetTest, DamagedPresetStreamsFailAndChangeNothing) {
    CAudioPreset source(CString("818w:Solidify"));
    setEntry(source, "modOutGain.gain", valueBlock("audio.modMain.modOutGain.gain", {0.9}));
    setEntry(source, "oversampling", valueBlock("audio.modMain.oversampling", {2}));
    const Bytes good = saved(source);

    CAudioPreset target(CString("818w:Before"));
    setEntry(target, "kept", {7});
    const Bytes before = saved(target);

    // Cut short at every length.
    for (size_t n = 0; n < good.size(); ++n) {
        // Each prefix that is shorter than the whole stream must fail with a message. ASSERT stops
        // at the first length that alters the target, and << n reports that length.
        Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(test::message(loadBytes(target, cut)).empty()) << n;
        ASSERT_EQ(saved(target), before) << n;
    }

    struct Case {
        const char *what;
        Bytes bytes;
        const char *message;
    };
    Bytes manyEntries;
    putText(manyEntries, "818w:Huge");
    // After the count there are 9 bytes left: the 5-byte text "a" plus a 4-byte block size. That
    // is the "9 bytes left" in the expected message.
    put32(manyEntries, 0x7FFFFFFF);
    putText(manyEntries, "a");
    put32(manyEntries, 0);
    Bytes hugeBlock;
    putText(hugeBlock, "818w:Huge");
    put32(hugeBlock, 1);
    putText(hugeBlock, "a");
    // This declares a block of 0xFFFFFFF0 bytes but only 16 follow. The case gives an empty
    // expected message, so only a failure is required.
    put32(hugeBlock, 0xFFFFFFF0u);
    hugeBlock.insert(hugeBlock.end(), 16, 0);
    const Case cases[] = {
        {"entry count beyond the data", manyEntries,
         "Preset '818w:Huge' declares 2147483647 entries, more than the 9 bytes left can hold."},
        {"value block beyond the data", hugeBlock, ""},
    };
    for (const Case &c : cases) {
        std::string message = test::message(loadBytes(target, c.bytes));
        EXPECT_FALSE(message.empty()) << c.what;
        // An empty expected message means any non-empty message passes, and the byte comparison
        // below still applies.
        if (*c.message != 0) {
            EXPECT_EQ(message, c.message) << c.what;
        }
        EXPECT_EQ(saved(target), before) << c.what;
    }
}

TEST(CAudioPresetTest, CopyTakesNameWidthAndEveryEntry) {
    // The name holds non-ASCII characters, and copyFrom must keep the wide form as well as every
    // entry.
    CAudioPreset source(CString(u"818w:Wärme \u2192"));
    setEntry(source, "a", {1});
    setEntry(source, "b", {2, 3});
    CAudioPreset copy(CString("x"));
    setEntry(copy, "c", {4});
    // Copying drops the target's own name "x" and its entry c, so the saved bytes match the source
    // exactly.
    copy.copyFrom(source);
    EXPECT_TRUE(copy.name.isWide());
    EXPECT_EQ(saved(copy), saved(source));

    // clear empties the entries but keeps the name, which still compares equal to the source's
    // name.
    copy.clear();
    EXPECT_TRUE(copy.entries.isEmpty());
    EXPECT_TRUE(copy.name == source.name);
}

TEST(CAudioPresetTest, SplitsFullNamesAtTheFirstColon) {
    struct Case {
        const char *full, *prefix, *visible;
    } cases[] = {
        {"818w:Default", "818w", "Default"},
        {"TWKR:12AX7:a", "TWKR", "12AX7:a"},
        {"Default", "", "Default"},
        {"", "", ""},
        {"818w:", "818w", ""},
        {":x", "", "x"},
    };
    for (const Case &c : cases) {
        // Both outputs start as "junk", so each case proves that both are overwritten, including
        // with empty text.
        CString prefix("junk"), visible("junk");
        // Only the first colon splits: "TWKR:12AX7:a" keeps its second colon in the visible part.
        // Without a colon the prefix is empty and the whole name is visible.
        splitPresetName(CString(c.full), prefix, visible);
        EXPECT_EQ(test::text(prefix), c.prefix) << c.full;
        EXPECT_EQ(test::text(visible), c.visible) << c.full;
    }
}

TEST(CAudioPresetTest, CompatibilityFollowsTheRoutingEntries) {
    struct Case {
        const char *key;
        std::initializer_list<double> values;
        bool needsMidSide, needsSideChain;
    } cases[] = {
        {"gain", {1, 2}, false, false},           {"sidechain", {0, 1, 2, 3}, false, false},
        {"sidechain", {1, 0}, false, true},       {"sidechain", {0.4, 1.4999}, false, false},
        {"sidechain-mute", {0, 0}, false, false}, {"sidechain-mute", {0, 1}, false, true},
        {"ms-pairs", {0.4}, false, false},        {"ms-pairs", {-0.5}, true, false},
        {"ms-pairs", {}, false, false},
    };
    for (const Case &c : cases) {
        CAudioPreset preset;
        // Each case holds one entry as a value block. With both features available every preset is
        // compatible; taking one feature away fails only for the cases flagged as needing it.
        setEntry(preset, c.key, valueBlock("audio.x", c.values));
        EXPECT_TRUE(preset.isCompatible(true, true)) << c.key;
        EXPECT_EQ(preset.isCompatible(false, true), !c.needsMidSide) << c.key;
        EXPECT_EQ(preset.isCompatible(true, false), !c.needsSideChain) << c.key;
    }
    // An entry that does not read needs nothing.
    CAudioPreset damaged;
    // These three raw bytes are not a value block, so the entry cannot be read. It then counts as
    // using no feature, and the preset is compatible even with both features off.
    setEntry(damaged, "ms-pairs", {1, 0, 0});
    EXPECT_TRUE(damaged.isCompatible(false, false));
    EXPECT_FALSE(CAudioPreset::entryUsesFeature(*damaged.findEntry(CString("ms-pairs")), 0));
}

TEST(CAudioPresetBankTest, RoundTripIsByteIdentical) {
    CAudioPresetBank bank;
    fillBank(bank);
    // Saving, loading and saving again must give identical bytes, which checks every field of the
    // bank and its presets.
    const Bytes first = saved(bank);
    CAudioPresetBank back;
    ASSERT_EQ(loadBytes(back, first), nullptr);
    EXPECT_EQ(back.count(), 3);
    EXPECT_EQ(test::text(back.name), "Bank");
    EXPECT_EQ(saved(back), first);
}

TEST(CAudioPresetBankTest, LoadingKeepsThePresetObjectsAtFilledIndices) {
    CAudioPresetBank source;
    fillBank(source);
    CAudioPresetBank bank;
    // The bank first holds five presets, and their pointers are recorded. After loading a
    // three-preset bank, slots 0 to 2 must still be the same objects with new contents.
    std::vector<CAudioPreset *> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(bank.append(CString(("old" + std::to_string(i)).c_str())));
    ASSERT_EQ(loadBytes(bank, saved(source)), nullptr);
    ASSERT_EQ(bank.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bank.at(i), objects[i]) << i;
    EXPECT_EQ(saved(bank), saved(source));

    // Growing again appends new presets after the kept ones.
    CAudioPresetBank two;
    two.append(CString("a"));
    CAudioPreset *firstObject = two.at(0);
    ASSERT_EQ(loadBytes(two, saved(source)), nullptr);
    // Loading three presets into a one-preset bank keeps the object at index 0 and appends the
    // other two.
    EXPECT_EQ(two.at(0), firstObject);
    EXPECT_EQ(saved(two), saved(source));
}

TEST(CAudioPresetBankTest, CopyOfAnEmptyBankLeavesAnEmptyBankWithItsName) {
    CAudioPresetBank bank;
    fillBank(bank);
    CAudioPresetBank empty(CString("Session Bank"));
    // Copying from an empty bank removes all presets and takes the empty bank's name.
    bank.copyFrom(empty);
    EXPECT_EQ(bank.count(), 0);
    EXPECT_EQ(test::text(bank.name), "Session Bank");

    CAudioPresetBank source;
    fillBank(source);
    bank.copyFrom(source);
    EXPECT_EQ(saved(bank), saved(source));
}

TEST(CAudioPresetBankTest, DamagedBankStreamsFailAndChangeNothing) {
    CAudioPresetBank source;
    fillBank(source);
    const Bytes good = saved(source);
    // The target's saved bytes are taken as a baseline, so every failing load below can be checked
    // against it byte for byte.
    CAudioPresetBank target(CString("Session Bank"));
    target.append(CString("818w:Kept"));
    const Bytes before = saved(target);

    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_FALSE(test::message(loadBytes(target, cut)).empty()) << n;
        ASSERT_EQ(saved(target), before) << n;
    }

    Bytes many;
    putText(many, "Bank");
    // 100000 presets are declared with only 64 zero bytes behind the count.
    put32(many, 100000);
    many.insert(many.end(), 64, 0);
    Bytes negative;
    putText(negative, "Bank");
    // 0xFFFFFFFF is reported as an invalid count, and the message shows it as an unsigned number.
    put32(negative, 0xFFFFFFFFu);
    Bytes hugeEntries = good;
    // The first preset's entry count, behind the bank's name and count and the preset's name.
    const size_t countAt = 4 + 4 + 4 + 4 + std::strlen("818w:Default");
    // Low byte first, FF FF FF 7F is 0x7FFFFFFF, a first-preset entry count far larger than the
    // data that follows.
    hugeEntries[countAt] = hugeEntries[countAt + 1] = hugeEntries[countAt + 2] = 0xFF;
    hugeEntries[countAt + 3] = 0x7F;
    struct Case {
        const char *what;
        // This is a reference to the local vectors, so the cases hold no copies and must not
        // outlive them.
        const Bytes &bytes;
        const char *message;
    } cases[] = {
        {"preset count beyond the data", many, "'Bank' declares 100000 presets, more than the 64 bytes left can hold."},
        {"negative preset count", negative, "Invalid preset count 4294967295 in 'Bank'."},
        {"entry count beyond the data", hugeEntries, ""},
    };
    for (const Case &c : cases) {
        std::string message = test::message(loadBytes(target, c.bytes));
        if (*c.message != 0)
            EXPECT_EQ(message, c.message) << c.what;
        else
            EXPECT_NE(message.find("entries, more than the"), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(saved(target), before) << c.what;
    }
}

TEST(CAudioPresetBankTest, PresetListsHoldBanksBehindACount) {
    CAudioPresetBank first, second(CString("Second"));
    fillBank(first);
    second.append(CString("TWKR:5842"));
    const CAudioPresetBank *banks[] = {&first, &second};
    CMemoryWriteBuffer buffer;
    // The two banks are written behind a count, and readList must return them in the same order
    // with the same bytes.
    ASSERT_EQ(CAudioPresetBank::writeList(buffer, banks, 2), nullptr);
    const Bytes list = test::contents(buffer);

    COwningArray<CAudioPresetBank> all;
    CMemoryReader reader(list.data(), static_cast<int32_t>(list.size()));
    ASSERT_EQ(CAudioPresetBank::readList(reader, all), nullptr);
    ASSERT_EQ(all.count(), 2);
    EXPECT_EQ(saved(*all[0]), saved(first));
    EXPECT_EQ(saved(*all[1]), saved(second));

    CAudioPresetBank user;
    bool found = false;
    CMemoryReader again(list.data(), static_cast<int32_t>(list.size()));
    // Only the first bank of the list is loaded into user, and found reports that the list held
    // one.
    ASSERT_EQ(CAudioPresetBank::readFirstOfList(again, user, found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(saved(user), saved(first));

    // A count of 0 or with the top bit set holds no bank; a damaged list leaves the array alone.
    for (uint32_t count : {0u, 0x80000000u}) {
        Bytes none;
        put32(none, count);
        CMemoryReader r(none.data(), static_cast<int32_t>(none.size()));
        // A list that holds no bank returns no error, clears found and leaves user as it was.
        ASSERT_EQ(CAudioPresetBank::readFirstOfList(r, user, found), nullptr);
        EXPECT_FALSE(found);
        EXPECT_EQ(saved(user), saved(first));
    }
    // Dropping the last 3 bytes damages the second bank. readList then fails, and all keeps the
    // two banks it already held.
    Bytes cut(list.begin(), list.end() - 3);
    CMemoryReader r(cut.data(), static_cast<int32_t>(cut.size()));
    EXPECT_FALSE(test::message(CAudioPresetBank::readList(r, all)).empty());
    EXPECT_EQ(all.count(), 2);
}

TEST(CAudioPresetBankTest, FilesAreCompressedBlocksOfTheirOwnKind) {
    test::ScratchFolder scratch;
    CAudioPresetBank bank;
    fillBank(bank);
    const Bytes bankBytes = saved(bank);
    const Bytes presetBytes = saved(*bank.at(1));

    // Writes bytes as one compressed block tagged with id to a scratch file and returns its path;
    // the checks inside show open, write and close failures.
    auto writeBlock = [&](const char *name, const Bytes &bytes, uint32_t id) {
        CFileWriter writer;
        CString path(scratch.text(name).c_str());
        EXPECT_EQ(writer.open(path, 0, false), nullptr);
        CMemoryBlock block;
        block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(writer.writeCompressedData(block, id), nullptr);
        EXPECT_EQ(writer.close(), nullptr);
        return path;
    };
    const CString bankFile = writeBlock("bank.cbf", bankBytes, CAudioPresetBank::kBlockId);
    // A single preset file uses a different id from a bank file, and each loader checks the id.
    const CString presetFile = writeBlock("preset.cpf", presetBytes, CApplicationData::kTypePreset);

    CAudioPresetBank back;
    ASSERT_EQ(back.loadResource(bankFile), nullptr);
    EXPECT_EQ(saved(back), bankBytes);
    CAudioPreset preset;
    ASSERT_EQ(preset.loadFile(presetFile), nullptr);
    EXPECT_EQ(saved(preset), presetBytes);

    // The other kind of block, or no file at all, fails and leaves them as they were.
    EXPECT_NE(test::message(back.loadResource(presetFile)).find("Invalid ID encountered"), std::string::npos);
    EXPECT_NE(test::message(preset.loadFile(bankFile)).find("Invalid ID encountered"), std::string::npos);
    EXPECT_NE(test::message(preset.loadFile(CString(scratch.text("missing.cpf").c_str()))).find("Unable to open"),
              std::string::npos);
    // None of the failed loads changed back or preset.
    EXPECT_EQ(saved(back), bankBytes);
    EXPECT_EQ(saved(preset), presetBytes);
}

// The factory data embedded in the library: read back and written again, both give their embedded bytes.
TEST(CAudioPresetBankTest, TheEmbeddedFactoryDataReadsBackToItsOwnBytes) {
    // The resource index is built first, so the embedded data can then be opened by name.
    CResourceReader::buildIndex();
    // Opens a named embedded resource and inflates its block with the given id. Any error shows as
    // a non-empty message, and the raw bytes are returned.
    auto inflated = [](const char *name, uint32_t id) {
        CResourceReader reader;
        CMemoryBlock block;
        EXPECT_EQ(test::message(reader.open(CString(name))), "");
        EXPECT_EQ(test::message(reader.readCompressedData(block, id)), "");
        return test::contents(block);
    };

    const Bytes factoryBytes = inflated("FactoryROM.cbf", CAudioPresetBank::kBlockId);
    // The inflated sizes pin the embedded data, so a change to it shows up here.
    EXPECT_EQ(factoryBytes.size(), 8478u);
    CAudioPresetBank factory;
    ASSERT_EQ(test::message(factory.loadResource(CString("FactoryROM.cbf"))), "");
    EXPECT_EQ(test::text(factory.name), "Bank");
    ASSERT_EQ(factory.count(), 8);
    EXPECT_EQ(test::text(factory.at(0)->name), "818w:Default");
    EXPECT_EQ(test::text(factory.at(7)->name), "818w:Crispy Highs");
    // Every factory preset holds 11 entries.
    for (const CAudioPreset *preset : factory.presets)
        EXPECT_EQ(preset->entries.count(), 11) << test::text(preset->name);
    EXPECT_EQ(saved(factory), factoryBytes);

    // The embedded preset list is a list block holding one bank, read with readList rather than as
    // a single bank.
    const Bytes listBytes = inflated("AppDataLocal_dedoz-presets", CApplicationData::kTypeList);
    EXPECT_EQ(listBytes.size(), 7010u);
    COwningArray<CAudioPresetBank> banks;
    CMemoryReader reader(listBytes.data(), static_cast<int32_t>(listBytes.size()));
    ASSERT_EQ(test::message(CAudioPresetBank::readList(reader, banks)), "");
    ASSERT_EQ(banks.count(), 1);
    ASSERT_EQ(banks[0]->count(), 7);
    EXPECT_EQ(test::text(banks[0]->at(0)->name), "TWKR:5842");
    EXPECT_EQ(test::text(banks[0]->at(6)->name), "TWKR:7250");
    const CAudioPresetBank *list[] = {banks[0]};
    CMemoryWriteBuffer again;
    ASSERT_EQ(CAudioPresetBank::writeList(again, list, 1), nullptr);
    // Writing the list back gives the embedded bytes again, so nothing is lost or reordered on the
    // way through.
    EXPECT_EQ(test::contents(again), listBytes);
}

} // namespace
} // namespace tarn
