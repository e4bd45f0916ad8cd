/*
 * Tests the storage of grouped double values, where each group is a run of elements of elementSize
 * components and a default block pads gaps. Values change only through CAudioParamChange objects
 * whose shape (version, element size, data type, single-group and single-element flags) must match
 * the storage. The tests also cover the little-endian save/load block, string elements kept as
 * keys into the storage's own item set, clamping, defaults from a CAudioParamInfo, and the
 * separate message form written and read by the static write/read pair. The helpers build expected
 * bytes by hand, round-trip through memory buffers and read groups back as vectors.
 */
#include "Audio/CAudioParamStorage.h"

#include <gtest/gtest.h>

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamInfo.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/StreamTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarn {
namespace {

using test::Bytes;

// Appends v as four bytes, least significant first, the byte order every expected block here uses.
void put32(Bytes &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// memcpy takes the IEEE bit pattern of v without aliasing issues, then it is emitted low byte
// first; 1.0 becomes 00 00 00 00 00 00 F0 3F.
void putDouble(Bytes &bytes, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// A text is a 32-bit byte length followed by the bytes, with no terminator.
void putText(Bytes &bytes, const char *text) {
    put32(bytes, static_cast<uint32_t>(std::strlen(text)));
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// Group -1 saves every group; a group number saves just that one. Any save error fails the calling
// test here.
Bytes saved(const CAudioParamStorage &storage, int32_t group) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(storage.save(buffer, group), nullptr);
    return test::contents(buffer);
}

CError *loadBytes(CAudioParamStorage &storage, const Bytes &bytes) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return storage.load(reader);
}

// A change of the storage's own shape.
CAudioParamChange changeFor(const CAudioParamStorage &storage, int32_t group, int32_t first,
                            const std::vector<double> &values, bool replacing, const CAudioParamData *items = nullptr) {
    // copyShapeTo makes the change match the storage's shape, so only the position, run and
    // replace flag set below differ between callers.
    CAudioParamChange change;
    storage.copyShapeTo(change);
    change.group = group;
    change.firstElement = first;
    // Values are counted in components, so 4 values at element size 2 give 2 elements; the guard
    // avoids dividing by a zero element size.
    change.elementCount = static_cast<int32_t>(values.size()) / (change.elementSize > 0 ? change.elementSize : 1);
    change.isReplacing = replacing;
    // An empty vector passes null values, which the "empties" cases rely on.
    change.values = values.empty() ? nullptr : values.data();
    change.dataSet = items;
    return change;
}

std::vector<double> group(const CAudioParamStorage &storage, int32_t g) {
    const double *values = storage.getValues(g);
    // The group's length in doubles is elements times components; a null pointer from getValues
    // reads as an empty group.
    int32_t n = storage.getElementCount(g) * storage.getElementSize();
    return values ? std::vector<double>(values, values + n) : std::vector<double>();
}

std::vector<std::string> texts(const CAudioParamStorage &storage, int32_t g) {
    std::vector<std::string> out;
    for (double v : group(storage, g)) {
        int32_t key = 0;
        // Each stored value of a string group must decode to an item key, whose text is then
        // looked up in the storage's items.
        EXPECT_TRUE(CAudioParamData::keyFromValue(v, key));
        out.push_back(test::text(storage.getItems().getString(key)));
    }
    return out;
}

// A numeric storage with defaults {10, 20, 30} (one component per element) and the given groups.
void numeric(CAudioParamStorage &storage, std::vector<std::vector<double>> groups, int32_t size = 1) {
    // Each group in groups is then written whole by a replacing change at element 0, so group g
    // ends up exactly as given.
    storage.reset(size, 0, 0, 0, 1);
    std::vector<double> defaults{10, 20, 30};
    // Element size 2 uses the two-component defaults, giving two default elements: (10, 11) and
    // (20, 21).
    if (size == 2)
        defaults = {10, 11, 20, 21};
    storage.setDefaults(static_cast<int32_t>(defaults.size()), defaults.data(), nullptr);
    for (size_t g = 0; g < groups.size(); ++g)
        storage.applyChange(changeFor(storage, static_cast<int32_t>(g), 0, groups[g], true));
}

// String block layout traced from the bytes: version, element size, data type, group count, item
// count, then one key/type/text record per item, then per group the element count and its keys.
// Here that is seven 1s, the text and the words 1, 1, totalling 7*4 + 4 + 16 + 2*4 = 56 bytes. The
// numeric block has no item section: version 1, size 1, type 0, one group, count 1, then the
// double 1.0.
TEST(CAudioParamStorageTest, TheStorageBlocksOfTheTwoExamples) {
    CAudioParamStorage text;
    text.reset(1, 1, 1, 0, 1);
    CAudioParamData items;
    std::vector<double> key{static_cast<double>(items.addString("Unnamed instance"))};
    text.applyChange(changeFor(text, CAudioParamChange::kAllGroups, 0, key, true, &items));
    Bytes expected;
    for (uint32_t v : {1u, 1u, 1u, 1u, 1u, 1u, 1u})
        put32(expected, v);
    putText(expected, "Unnamed instance");
    put32(expected, 1), put32(expected, 1);
    EXPECT_EQ(expected.size(), 56u);
    EXPECT_EQ(saved(text, -1), expected);

    CAudioParamStorage number;
    number.reset(1, 0, 1, 0, 1);
    std::vector<double> one{1.0};
    number.applyChange(changeFor(number, CAudioParamChange::kAllGroups, 0, one, true));
    EXPECT_EQ(saved(number, -1),
              (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(CAudioParamStorageTest, ChangesWithoutMatchingShapeAreIgnored) {
    // A storage that was never reset takes no change, even a well-formed one, and stays
    // uninitialised with zero groups.
    CAudioParamStorage never;
    CAudioParamChange change;
    change.elementSize = 1;
    std::vector<double> v{5};
    change.elementCount = 1;
    change.values = v.data();
    never.applyChange(change);
    EXPECT_FALSE(never.isInitialised());
    EXPECT_EQ(never.getGroupCount(), 0);

    CAudioParamStorage storage;
    numeric(storage, {{1, 2}});
    // Every case alters one shape field or pushes a position out of range from an otherwise valid
    // change; group 0 must stay {1, 2}. The 1 << 30 group must neither grow the group count nor be
    // applied.
    struct Case {
        const char *name;
        void (*alter)(CAudioParamChange &);
    } cases[] = {
        {"version", [](CAudioParamChange &c) { c.definitionVersion = 2; }},
        {"element size", [](CAudioParamChange &c) { c.elementSize = 2; }},
        {"data type", [](CAudioParamChange &c) { c.dataType = 1; }},
        {"single group", [](CAudioParamChange &c) { c.isSingleGroup = 1; }},
        {"single element", [](CAudioParamChange &c) { c.isSingleElement = 1; }},
        {"negative group", [](CAudioParamChange &c) { c.group = -1; }},
        {"negative first", [](CAudioParamChange &c) { c.firstElement = -1; }},
        {"negative count", [](CAudioParamChange &c) { c.elementCount = -1; }},
        {"huge first element", [](CAudioParamChange &c) { c.firstElement = 0x7FFFFFFF; }},
        {"huge group", [](CAudioParamChange &c) { c.group = 1 << 30; }},
    };
    std::vector<double> values{7, 8};
    for (const Case &c : cases) {
        CAudioParamChange change = changeFor(storage, 0, 0, values, true);
        c.alter(change);
        storage.applyChange(change);
        EXPECT_EQ(group(storage, 0), (std::vector<double>{1, 2})) << c.name;
        EXPECT_EQ(storage.getGroupCount(), 1) << c.name;
    }
}

TEST(CAudioParamStorageTest, GroupsAndElementsAsTheChangesSay) {
    // Gaps are padded from the default block by element index, wrapping around it: in "gap from
    // defaults" index 2 takes 30 and index 3 takes the default at 3 mod 3, which is 10. Skipped
    // groups are created empty. A replacing change cuts the group after its run, while a
    // non-replacing one keeps the tail.
    struct Case {
        const char *name;
        std::vector<std::vector<double>> before;
        int32_t group;
        int32_t first;
        std::vector<double> values;
        bool replacing;
        std::vector<std::vector<double>> after;
    } cases[] = {
        {"new groups between", {{1}, {2}}, 5, 0, {9}, false, {{1}, {2}, {}, {}, {}, {9}}},
        {"gap from defaults", {{1, 2}}, 0, 4, {9}, false, {{1, 2, 30, 10, 9}}},
        {"exact count cuts", {{1, 2, 3, 4, 5}}, 0, 0, {9}, true, {{9}}},
        {"without the flag the rest stays", {{1, 2, 3, 4, 5}}, 0, 0, {9}, false, {{9, 2, 3, 4, 5}}},
        {"writing past the end grows", {{1, 2}}, 0, 1, {8, 9}, false, {{1, 8, 9}}},
        {"empty replacing change empties", {{1, 2}}, 0, 0, {}, true, {{}}},
        {"gap into an empty group", {{}}, 0, 2, {9}, false, {{10, 20, 9}}},
    };
    for (const Case &c : cases) {
        CAudioParamStorage storage;
        numeric(storage, c.before);
        storage.applyChange(changeFor(storage, c.group, c.first, c.values, c.replacing));
        ASSERT_EQ(storage.getGroupCount(), static_cast<int32_t>(c.after.size())) << c.name;
        for (size_t g = 0; g < c.after.size(); ++g)
            EXPECT_EQ(group(storage, static_cast<int32_t>(g)), c.after[g]) << c.name << " group " << g;
    }
}

TEST(CAudioParamStorageTest, AChangeForAllGroupsLeavesOneGroupAndTheDefaultBlock) {
    CAudioParamStorage storage;
    numeric(storage, {{1}, {2}, {3}});
    std::vector<double> values{4, 5, 6};
    // A change for all groups collapses the storage to one group holding the values, makes those
    // values the default block and adopts the change's version and single-group flag.
    CAudioParamChange change = changeFor(storage, CAudioParamChange::kAllGroups, 0, values, false);
    change.definitionVersion = 7;
    change.isSingleGroup = 1;
    storage.applyChange(change);
    EXPECT_EQ(storage.getGroupCount(), 1);
    EXPECT_EQ(group(storage, 0), values);
    EXPECT_EQ(std::vector<double>(storage.getDefaultValues(), storage.getDefaultValues() + storage.getDefaultCount()),
              values);
    EXPECT_EQ(storage.getDefinitionVersion(), 7u);
    EXPECT_EQ(storage.isSingleGroup(), 1);

    // The change may carry the snapshot's own default block.
    CAudioParamChange own = changeFor(storage, CAudioParamChange::kAllGroups, 0, {}, true);
    // The values point into the storage's own default block, so applying must cope with source and
    // destination being the same memory; group 0 must keep the same values.
    own.elementCount = storage.getDefaultElementCount();
    own.values = storage.getDefaultValues();
    storage.applyChange(own);
    EXPECT_EQ(group(storage, 0), values);
}

TEST(CAudioParamStorageTest, AChangeIsHeldExactlyWhenApplyingItWouldChangeNothing) {
    // Defaults {10, 20, 30}. Each change against what applying it does.
    constexpr int32_t kAll = CAudioParamChange::kAllGroups;
    // Each case's held flag must match whether applying the change leaves both the saved bytes and
    // the default block unchanged. For example, padding {1} to index 2 with 30 adds an element 20
    // and is not held. A kAllGroups change is held only if it leaves a single group equal to both
    // the values and the defaults.
    struct Case {
        const char *name;
        std::vector<std::vector<double>> before;
        int32_t group;
        int32_t first;
        std::vector<double> values;
        bool replacing;
        bool held;
    } cases[] = {
        {"the same run", {{1, 2}, {3}}, 0, 0, {1, 2}, true, true},
        {"the same element inside the group", {{1, 2}, {3}}, 0, 1, {2}, false, true},
        {"another value", {{1, 2}, {3}}, 0, 1, {2.5}, false, false},
        {"a cut", {{1, 2}, {3}}, 0, 0, {1}, true, false},
        {"growth", {{1, 2}, {3}}, 0, 0, {1, 2, 30}, false, false},
        {"padding from the defaults", {{1}, {3}}, 0, 2, {30}, false, false},
        {"a new group", {{1, 2}, {3}}, 2, 0, {}, false, false},
        {"negative zero is another value", {{0.0}}, 0, 0, {-0.0}, true, false},
        {"an empty replacing change of an empty group", {{}}, 0, 0, {}, true, true},
        {"every group, one group left with them", {{10, 20, 30}}, kAll, 0, {10, 20, 30}, false, true},
        {"every group, a second group dropped", {{10, 20, 30}, {3}}, kAll, 0, {10, 20, 30}, false, false},
        {"every group, other defaults", {{1, 2}}, kAll, 0, {1, 2}, true, false},
    };
    // The comparison covers every group and the default block, so a held change may be skipped
    // without any visible difference.
    for (const Case &c : cases) {
        CAudioParamStorage storage;
        numeric(storage, c.before);
        const CAudioParamChange change = changeFor(storage, c.group, c.first, c.values, c.replacing);
        EXPECT_EQ(storage.holdsChange(change), c.held) << c.name;
        const Bytes before = saved(storage, -1);
        const std::vector<double> defaults(storage.getDefaultValues(),
                                           storage.getDefaultValues() + storage.getDefaultCount());
        storage.applyChange(change);
        const bool unchanged = saved(storage, -1) == before &&
                               std::vector<double>(storage.getDefaultValues(),
                                                   storage.getDefaultValues() + storage.getDefaultCount()) == defaults;
        EXPECT_EQ(unchanged, c.held) << c.name;
    }

    // Another shape is never held; neither are string values, which are not compared.
    CAudioParamStorage storage;
    numeric(storage, {{1}});
    CAudioParamChange other = changeFor(storage, 0, 0, {1}, true);
    // Bumping only the version is enough to make the shapes differ.
    ++other.definitionVersion;
    EXPECT_FALSE(storage.holdsChange(other));
    CAudioParamStorage strings;
    strings.reset(1, 1, 0, 0, 1);
    CAudioParamData sender;
    const std::vector<double> keys{static_cast<double>(sender.addString("a"))};
    strings.applyChange(changeFor(strings, 0, 0, keys, true, &sender));
    // Even re-sending the very keys just stored reads as not held for a string group.
    EXPECT_FALSE(strings.holdsChange(changeFor(strings, 0, 0, keys, true, &sender)));
}

TEST(CAudioParamStorageTest, StringElementsOwnTheirItems) {
    CAudioParamStorage storage;
    storage.reset(1, 1, 0, 0, 1);
    CAudioParamData sender;
    std::vector<double> keys{static_cast<double>(sender.addString("a")), static_cast<double>(sender.addString("b"))};
    // The storage copies the sender's items instead of referring to the sender's keys, so item
    // counts below count storage-side copies.
    storage.applyChange(changeFor(storage, CAudioParamChange::kAllGroups, 0, keys, true, &sender));
    // Default block a, b; group 0 a, b: four items.
    EXPECT_EQ(storage.getItems().count(), 4);
    EXPECT_EQ(texts(storage, 0), (std::vector<std::string>{"a", "b"}));

    std::vector<double> c{static_cast<double>(sender.addString("c"))};
    // Replacing element 1 swaps item b for c, so the count stays 4; the next change replaces from
    // element 0 with a single element, cutting the group to {c} and freeing a and the old c.
    storage.applyChange(changeFor(storage, 0, 1, c, true, &sender));
    EXPECT_EQ(texts(storage, 0), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(storage.getItems().count(), 4);
    storage.applyChange(changeFor(storage, 0, 0, c, true, &sender));
    EXPECT_EQ(texts(storage, 0), (std::vector<std::string>{"c"}));
    EXPECT_EQ(storage.getItems().count(), 3);
    // Padding copies default items.
    storage.applyChange(changeFor(storage, 2, 1, c, false, &sender));
    EXPECT_EQ(texts(storage, 2), (std::vector<std::string>{"a", "c"}));
    // Group 2 is padded at element 0 with a copy of default item a and gets a copy of c, adding
    // two items to reach 5. setGroupCount(1) then frees the items of the dropped groups, back to
    // 3.
    EXPECT_EQ(storage.getItems().count(), 5);
    storage.setGroupCount(1);
    EXPECT_EQ(storage.getItems().count(), 3);
    // A value that is no key, or a key the sender lacks, stores an empty text.
    std::vector<double> bad{std::numeric_limits<double>::quiet_NaN(), 1e12, 77};
    // NaN, 1e12 and 77 each still store a new empty item, so group 0 holds three items next to the
    // two default ones.
    storage.applyChange(changeFor(storage, 0, 0, bad, true, &sender));
    EXPECT_EQ(texts(storage, 0), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(storage.getItems().count(), 5);
    // A change carrying the group's own values and items.
    storage.applyChange(changeFor(storage, 0, 0, {}, true));
    // The empty replacing change frees group 0's items first, leaving only the two default items.
    std::vector<double> own = group(storage, 0);
    ASSERT_TRUE(own.empty());
    storage.applyChange(changeFor(storage, 0, 0, c, true, &sender));
    own = group(storage, 0);
    // Values and items both come from the storage itself; the result must still be c with three
    // items, so no item is freed before it is copied.
    storage.applyChange(changeFor(storage, 0, 0, own, true, &storage.getItems()));
    EXPECT_EQ(texts(storage, 0), (std::vector<std::string>{"c"}));
    EXPECT_EQ(storage.getItems().count(), 3);
}

TEST(CAudioParamStorageTest, SavingRenumbersItemsOnePerElement) {
    CAudioParamStorage storage;
    storage.reset(1, 1, 0, 0, 1);
    CAudioParamData sender;
    // Both elements share one sender key, yet the saved block has two items, keyed 1 and 2, one
    // per element, and the group's keys read 1, 2.
    double same = sender.addString("x");
    std::vector<double> keys{same, same};
    storage.applyChange(changeFor(storage, CAudioParamChange::kAllGroups, 0, keys, true, &sender));
    Bytes expected;
    for (uint32_t v : {1u, 1u, 1u, 1u, 2u})
        put32(expected, v);
    put32(expected, 1), put32(expected, 1), putText(expected, "x");
    put32(expected, 2), put32(expected, 1), putText(expected, "x");
    put32(expected, 2), put32(expected, 1), put32(expected, 2);
    EXPECT_EQ(saved(storage, -1), expected);
}

TEST(CAudioParamStorageTest, SaveAndLoadReproduceTheValues) {
    CAudioParamStorage numbers;
    // Element size 2: group 0 holds two elements, group 1 none and group 2 one.
    numeric(numbers, {{1, 2, 3, 4}, {}, {5, 6}}, 2);
    CAudioParamStorage target;
    numeric(target, {{9}}, 2);
    // Loading replaces the target's own group and default block with the saved ones, including
    // four default components.
    ASSERT_EQ(loadBytes(target, saved(numbers, -1)), nullptr);
    ASSERT_EQ(target.getGroupCount(), 3);
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(group(target, g), group(numbers, g));
    EXPECT_EQ(target.getDefaultCount(), 4);

    CAudioParamStorage oneGroup;
    numeric(oneGroup, {}, 2);
    // Saving group 2 yields a one-group block that loads as group 0; saving group 7, which does
    // not exist, yields one empty group.
    ASSERT_EQ(loadBytes(oneGroup, saved(numbers, 2)), nullptr);
    ASSERT_EQ(oneGroup.getGroupCount(), 1);
    EXPECT_EQ(group(oneGroup, 0), (std::vector<double>{5, 6}));
    ASSERT_EQ(loadBytes(oneGroup, saved(numbers, 7)), nullptr);
    ASSERT_EQ(oneGroup.getGroupCount(), 1);
    EXPECT_EQ(oneGroup.getElementCount(0), 0);

    CAudioParamStorage strings;
    strings.reset(1, 2, 0, 0, 1);
    CAudioParamData sender;
    std::vector<double> keys{static_cast<double>(sender.addRaw()), static_cast<double>(sender.addRaw())};
    strings.applyChange(changeFor(strings, CAudioParamChange::kAllGroups, 0, keys, true, &sender));
    strings.applyChange(changeFor(strings, 1, 0, {keys[0]}, true, &sender));
    CAudioParamStorage stringTarget;
    stringTarget.reset(1, 2, 0, 0, 1);
    stringTarget.applyChange(changeFor(stringTarget, 4, 0, {keys[0]}, true, &sender));
    // The loaded groups and items replace those of the target, including its group 4, and saving
    // the target reproduces the source's bytes exactly.
    ASSERT_EQ(loadBytes(stringTarget, saved(strings, -1)), nullptr);
    EXPECT_EQ(stringTarget.getGroupCount(), 2);
    EXPECT_EQ(stringTarget.getElementCount(0), 2);
    EXPECT_EQ(stringTarget.getElementCount(1), 1);
    EXPECT_EQ(stringTarget.getItems().count(), 3);
    EXPECT_EQ(saved(stringTarget, -1), saved(strings, -1));
}

TEST(CAudioParamStorageTest, DamagedBlocksFailAndChangeNothing) {
    auto header = [](uint32_t version, uint32_t size, uint32_t type, uint32_t groups) {
        Bytes b;
        put32(b, version), put32(b, size), put32(b, type), put32(b, groups);
        return b;
    };
    // Each header is version, element size, data type and group count, the same order as the saved
    // blocks.
    Bytes version2 = header(2, 1, 0, 1);
    Bytes wrongSize = header(1, 2, 0, 1);
    Bytes groupsZero = header(1, 1, 0, 0);
    Bytes hugeGroups = header(1, 1, 0, 0xFFFFFFFF);
    Bytes manyGroups = header(1, 1, 0, 60000);
    Bytes hugeElements = header(1, 1, 0, 1);
    put32(hugeElements, 0x7FFFFFFF);
    Bytes negativeElements = header(1, 1, 0, 1);
    put32(negativeElements, 0xFFFFFFFF);
    Bytes shortValues = header(1, 1, 0, 2);
    // Two groups: the first has one value, while the second claims three values but supplies only
    // one.
    put32(shortValues, 1), putDouble(shortValues, 4.0), put32(shortValues, 3), putDouble(shortValues, 5.0);

    // Every failure must leave the storage's groups as they were before the load, so nothing is
    // applied until the whole block has been read. Where a message is null, only the failure is
    // checked, for example 60000 groups with no bytes following.
    struct Case {
        const char *name;
        const Bytes *bytes;
        const char *message;
    } cases[] = {
        {"version", &version2, "Unsupported data set version 2."},
        {"format", &wrongSize, "Unsupported storage format (esize=2, dtype=0; should be: esize=1, dtype=0)."},
        {"huge group count", &hugeGroups, "Group count 4294967295 out of range."},
        {"groups without data", &manyGroups, nullptr},
        {"huge element count", &hugeElements, "Value count 2147483647 out of range."},
        {"negative element count", &negativeElements, "Value count 4294967295 out of range."},
        {"values cut short", &shortValues, nullptr},
    };
    for (const Case &c : cases) {
        CAudioParamStorage storage;
        numeric(storage, {{1, 2}, {3}});
        CError *error = loadBytes(storage, *c.bytes);
        ASSERT_NE(error, nullptr) << c.name;
        std::string message = test::message(error);
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.name;
        }
        ASSERT_EQ(storage.getGroupCount(), 2) << c.name;
        EXPECT_EQ(group(storage, 0), (std::vector<double>{1, 2})) << c.name;
        EXPECT_EQ(group(storage, 1), (std::vector<double>{3})) << c.name;
    }

    CAudioParamStorage storage;
    numeric(storage, {{1, 2}, {3}});
    // A zero group count is valid and loads as a storage with no groups.
    ASSERT_EQ(loadBytes(storage, groupsZero), nullptr);
    EXPECT_EQ(storage.getGroupCount(), 0);
}

TEST(CAudioParamStorageTest, DamagedStringBlocksFailAndChangeNothing) {
    auto header = [](uint32_t groups) {
        Bytes b;
        put32(b, 1), put32(b, 1), put32(b, 1), put32(b, groups);
        return b;
    };
    Bytes missingKey = header(1);
    put32(missingKey, 1), put32(missingKey, 1), put32(missingKey, 1), putText(missingKey, "a");
    // After the single item with key 1, the group's one element refers to key 2, which the block
    // never defines.
    put32(missingKey, 1), put32(missingKey, 2);
    Bytes badItem = header(1);
    put32(badItem, 1), put32(badItem, 1), put32(badItem, 9), putText(badItem, "a");
    put32(badItem, 1), put32(badItem, 1);
    Bytes cutText = header(1);
    // The text claims 50 bytes but only one follows.
    put32(cutText, 1), put32(cutText, 1), put32(cutText, 1), put32(cutText, 50), cutText.push_back('a');

    // A failed load of a string block must keep both the old element and both of its items: the
    // default item and the group item.
    struct Case {
        const char *name;
        const Bytes *bytes;
        const char *message;
    } cases[] = {
        {"key without item", &missingKey, "Item key 2 not found."},
        {"unknown item type", &badItem, "Unknown data type 9 encountered"},
        {"text cut short", &cutText, nullptr},
    };
    for (const Case &c : cases) {
        CAudioParamStorage storage;
        storage.reset(1, 1, 0, 0, 1);
        CAudioParamData sender;
        std::vector<double> keys{static_cast<double>(sender.addString("keep"))};
        storage.applyChange(changeFor(storage, CAudioParamChange::kAllGroups, 0, keys, true, &sender));
        CError *error = loadBytes(storage, *c.bytes);
        ASSERT_NE(error, nullptr) << c.name;
        std::string message = test::message(error);
        if (c.message) {
            EXPECT_EQ(message, c.message) << c.name;
        }
        EXPECT_EQ(texts(storage, 0), std::vector<std::string>{"keep"}) << c.name;
        EXPECT_EQ(storage.getItems().count(), 2) << c.name;
    }
}

TEST(CAudioParamStorageTest, ClampingUsesTheLargerBoundAsUpperOne) {
    CAudioParamInfo info;
    info.elementSize = 2;
    info.minValues.append(0), info.minValues.append(5);
    info.maxValues.append(1), info.maxValues.append(-5);
    CAudioParamStorage storage;
    // Element size 2 with component bounds {0, 1} and {5, -5}. The larger bound is the upper one,
    // so component 1 is clamped to [-5, 5]. Traced: (-1, 6) becomes (0, 5), (0.5, -7) becomes
    // (0.5, -5), and (NaN, 2) becomes (0, 2), so NaN takes the lower bound.
    numeric(storage, {{-1, 6, 0.5, -7, std::numeric_limits<double>::quiet_NaN(), 2}}, 2);
    storage.clampToRange(info);
    EXPECT_EQ(group(storage, 0), (std::vector<double>{0, 5, 0.5, -5, 0, 2}));
}

TEST(CAudioParamStorageTest, DefaultsFromADescription) {
    CAudioParamInfo info;
    info.elementSize = 1;
    info.definitionVersion = 3;
    info.isSingleElement = 1;
    for (std::vector<double> row : {std::vector<double>{1, 2, 3}, std::vector<double>{4}, std::vector<double>{5, 6}}) {
        auto *array = info.defaultGroups.appendNew();
        for (double v : row)
            array->append(v);
    }
    CAudioParamStorage storage;
    // Each default row becomes one group and the description's version and single-element flag are
    // copied. The default block holds three values here, the length of the first row.
    storage.initDefaults(info, -1, -1);
    EXPECT_EQ(storage.getDefinitionVersion(), 3u);
    EXPECT_EQ(storage.isSingleElement(), 1);
    ASSERT_EQ(storage.getGroupCount(), 3);
    EXPECT_EQ(group(storage, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(group(storage, 1), (std::vector<double>{4}));
    EXPECT_EQ(group(storage, 2), (std::vector<double>{5, 6}));
    EXPECT_EQ(storage.getDefaultCount(), 3);

    // With arguments 2 and 0 the three groups remain, but group 0 is left empty and group 2 keeps
    // only its first value.
    storage.initDefaults(info, 2, 0);
    ASSERT_EQ(storage.getGroupCount(), 3);
    EXPECT_EQ(storage.getElementCount(0), 0);
    EXPECT_EQ(group(storage, 2), (std::vector<double>{5}));
}

TEST(CAudioParamStorageTest, TheMessageFormRoundTrips) {
    CAudioParamData items;
    std::vector<double> keys{static_cast<double>(items.addString("p")), static_cast<double>(items.addString("q"))};
    items.removeItem(static_cast<int32_t>(keys[0]));
    keys[0] = items.addString("r");
    CAudioParamChange change;
    change.group = 3;
    change.firstElement = 1;
    change.elementCount = 2;
    change.isReplacing = 1;
    change.elementSize = 1;
    change.dataType = 1;
    change.isSingleElement = 1;
    change.definitionVersion = 6;
    change.values = keys.data();
    change.dataSet = &items;
    CMemoryWriteBuffer buffer;
    ASSERT_EQ(CAudioParamStorage::write(change, buffer), nullptr);
    Bytes bytes = test::contents(buffer);
    Bytes expected;
    // The message is nine 32-bit fields: group, first element, count, replace flag, element size,
    // data type, two flag words and version. Since the values are strings, the keys follow as
    // 32-bit words, then the item count and one key/type/text record per item. The item removed
    // before the change was sent does not appear.
    for (uint32_t v : {3u, 1u, 2u, 1u, 1u, 1u, 0u, 1u, 6u, 1u, 2u, 2u})
        put32(expected, v);
    put32(expected, 1), put32(expected, 1), putText(expected, "r");
    put32(expected, 2), put32(expected, 1), putText(expected, "q");
    EXPECT_EQ(bytes, expected);

    CAudioParamStorage::CChangeHolder holder;
    CAudioParamChange read;
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The keys read back point into the holder's items, so the holder must outlive any use of
    // read.
    ASSERT_EQ(CAudioParamStorage::read(holder, reader, read), nullptr);
    EXPECT_EQ(read.group, 3);
    EXPECT_EQ(read.firstElement, 1);
    EXPECT_EQ(read.elementCount, 2);
    EXPECT_TRUE(read.hasShapeOf(change));
    EXPECT_EQ(read.dataSet, &holder.items);
    EXPECT_EQ(test::text(holder.items.getString(static_cast<int32_t>(read.values[0]))), "r");
    EXPECT_EQ(test::text(holder.items.getString(static_cast<int32_t>(read.values[1]))), "q");

    std::vector<double> numbers{1.5, -2.5};
    CAudioParamChange numeric;
    numeric.group = CAudioParamChange::kAllGroups;
    numeric.elementCount = 1;
    numeric.elementSize = 2;
    numeric.values = numbers.data();
    CMemoryWriteBuffer numericBuffer;
    ASSERT_EQ(CAudioParamStorage::write(numeric, numericBuffer), nullptr);
    Bytes numericBytes = test::contents(numericBuffer);
    // Numeric values follow the nine fields as doubles, with no key or item section: 36 + 2*8
    // bytes.
    EXPECT_EQ(numericBytes.size(), 9u * 4 + 16);
    CMemoryReader numericReader(numericBytes.data(), static_cast<int32_t>(numericBytes.size()));
    ASSERT_EQ(CAudioParamStorage::read(holder, numericReader, read), nullptr);
    // A change written for all groups reads back with group 9999.
    EXPECT_EQ(read.group, 9999);
    EXPECT_EQ(std::vector<double>(read.values, read.values + 2), numbers);
}

TEST(CAudioParamStorageTest, DamagedMessagesFail) {
    auto fields = [](uint32_t count, uint32_t size, uint32_t type) {
        Bytes b;
        // Only the count, element size and data type differ from zero in these nine fields.
        for (uint32_t v : {0u, 0u, count, 0u, size, type, 0u, 0u, 0u})
            put32(b, v);
        return b;
    };
    Bytes huge = fields(0x40000000, 1, 0);
    Bytes negative = fields(0xFFFFFFFF, 1, 0);
    Bytes cut = fields(2, 1, 0);
    putDouble(cut, 1.0);
    Bytes missing = fields(1, 1, 1);
    // A string message with one key, 5, but an item count of 0.
    put32(missing, 5), put32(missing, 0);
    const Bytes *cases[] = {&huge, &negative, &cut, &missing};
    for (const Bytes *bytes : cases) {
        CAudioParamStorage::CChangeHolder holder;
        CAudioParamChange read;
        read.group = 42;
        CMemoryReader reader(bytes->data(), static_cast<int32_t>(bytes->size()));
        // The caller owns the returned error and deletes it. A failed read must leave the output
        // change untouched, which the group of 42 checks.
        CError *error = CAudioParamStorage::read(holder, reader, read);
        EXPECT_NE(error, nullptr);
        delete error;
        EXPECT_EQ(read.group, 42);
    }
}

} // namespace
} // namespace tarn
