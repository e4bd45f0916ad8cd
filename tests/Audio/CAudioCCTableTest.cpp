/*
 * Tests how the controller table reads a stored "ccmap" item: a 32-bit little-endian count, then
 * entries of controller number, name length and name bytes, each name resolved to a parameter of
 * the collector beside it. The fixture builds a plugin object holding an audio environment and an
 * initialised collector. Each test writes the item to the scratch product store, then adds and
 * initialises a table, which takes the item as it stands at load. Assertions compare the filled
 * slots as "number=name" strings and count the log lines that come from the table's source.
 */
#include "Audio/CAudioCCTable.h"
#include "Audio/CAudioParamCollector.h"
#include "Core/CApplicationData.h"
#include "Core/CLocalData.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchStores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
void putU32(Bytes &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An entry is the controller, the name's length in bytes, then the name with no terminator; an
// empty name writes only the two numbers, 8 bytes.
void putEntry(Bytes &out, uint32_t controller, const std::string &name) {
    putU32(out, controller);
    putU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// A controller table in an instance tree beside its collector, loaded after the "ccmap" item (when given) was
// written to a scratch product store.
class CCTables : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        plugin = add(root, "core:object", "plugin");
        add(plugin, "audio:audio-env", "audio-env");
        collector = dynamic_cast<CAudioParamCollector *>(add(plugin, "audio:param-collector", "param-collector"));
        ASSERT_NE(collector, nullptr);
        // The collector binds to its sibling environment and is initialised before any table is
        // added, so the names a table reads can be matched to its parameters.
        ASSERT_EQ(errorMessage(collector->setAttr("env", "^audio-env", true)), "");
        ASSERT_EQ(errorMessage(collector->init()), "");
    }

    void storeItem(const Bytes &bytes) {
        CMemoryBlock block;
        block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Stored as data under the name the table itself reads, so the next load sees these bytes.
        CLocalData::get()->write(CAudioCCTable::itemName(), block, nullptr, CApplicationData::kTypeData);
    }

    // Runs init, then attributes, then children, as the object tree would; the item is read
    // somewhere in these steps.
    CAudioCCTable *load() {
        auto *table = dynamic_cast<CAudioCCTable *>(add(plugin, "audio:cctable", "cctable"));
        EXPECT_NE(table, nullptr);
        EXPECT_EQ(errorMessage(table->init()), "");
        EXPECT_EQ(errorMessage(table->initAttrs()), "");
        EXPECT_EQ(errorMessage(table->initChilds()), "");
        return table;
    }

    // Assigned controllers as "number=parameter name".
    static std::vector<std::string> assigned(const CAudioCCTable &table) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < CAudioCCTable::kSlotCount; ++i)
            if (table.slots[i] != nullptr)
                out.push_back(std::to_string(i) + "=" + str(table.slots[i]->getName()));
        return out;
    }

    // Only lines naming the table's source count, so messages from other objects never change the
    // expected error counts; callers clear logLines first.
    size_t loggedErrors() const {
        return static_cast<size_t>(std::count_if(logLines.begin(), logLines.end(), [](const std::string &line) {
            return line.find("Sources/Audio/CAudioCCTable") != std::string::npos;
        }));
    }

    ScratchStores stores;
    CObject *plugin = nullptr;
    CAudioParamCollector *collector = nullptr;
};

TEST_F(CCTables, WithoutAnItemEverySlotIsEmpty) {
    CAudioCCTable *table = load();
    EXPECT_TRUE(assigned(*table).empty());
    EXPECT_EQ(loggedErrors(), 0u);
}

TEST_F(CCTables, ItemsTable) {
    struct Case {
        const char *what;
        Bytes bytes;
        std::vector<std::string> slots;
        size_t errors;
    };
    auto item = [](uint32_t count, std::vector<std::pair<uint32_t, std::string>> entries) {
        Bytes out;
        putU32(out, count);
        for (const auto &[controller, name] : entries)
            putEntry(out, controller, name);
        return out;
    };
    // Each entry here is 4 + 4 + 8 bytes after the 4-byte count; cutting 3 bytes leaves the third
    // name short, so two entries load and one error is logged.
    Bytes cut = item(3, {{1, "plugin.a"}, {2, "plugin.b"}, {3, "plugin.c"}});
    cut.resize(cut.size() - 3);
    // 0xFFFFFFFF as a count reads as negative and loads nothing without an error, while as a
    // controller it is out of range like 128; 0 and 127 are the ends of the range that loads. Two
    // bytes cannot hold the count, giving one error.
    const Case cases[] = {
        {"two entries",
         item(2, {{1, "plugin.modMain.oversampling"}, {74, "plugin.modMain.modOutGain.gain"}}),
         {"1=plugin.modMain.oversampling", "74=plugin.modMain.modOutGain.gain"},
         0},
        {"count 0", item(0, {{1, "plugin.a"}}), {}, 0},
        {"negative count", item(0xFFFFFFFF, {{1, "plugin.a"}}), {}, 0},
        {"later entry wins", item(2, {{7, "plugin.first"}, {7, "plugin.second"}}), {"7=plugin.second"}, 0},
        {"cut in the third entry", cut, {"1=plugin.a", "2=plugin.b"}, 1},
        {"count beyond the data", item(1000, {{5, "plugin.a"}}), {"5=plugin.a"}, 1},
        {"controller out of range",
         item(4, {{128, "plugin.x"}, {0xFFFFFFFF, "plugin.y"}, {127, "plugin.z"}, {0, "plugin.w"}}),
         {"0=plugin.w", "127=plugin.z"},
         0},
        {"empty name", item(1, {{9, ""}}), {}, 0},
        {"no count", Bytes{1, 0}, {}, 1},
    };
    for (const Case &c : cases) {
        storeItem(c.bytes);
        logLines.clear();
        CAudioCCTable *table = load();
        EXPECT_EQ(assigned(*table), c.slots) << c.what;
        EXPECT_EQ(loggedErrors(), c.errors) << c.what;
        // Released so that the next case adds a fresh "cctable" under the same name.
        releaseObject(table);
    }
    // The out-of-range controllers were logged, each once.
    storeItem(item(2, {{128, "plugin.x"}, {300, "plugin.y"}}));
    logLines.clear();
    releaseObject(load());
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string &l) { return l.find("outside 0..127") != std::string::npos; }),
              2);
}

TEST_F(CCTables, NamesAreTheCollectorsParameters) {
    // Acquired before loading, so the table's lookup must return this same object for the slot
    // check to hold.
    CAudioParam *known = collector->acquireParam(CString("plugin.modMain.bypass-enable"));
    Bytes bytes;
    putU32(bytes, 1);
    putEntry(bytes, 64, "plugin.modMain.bypass-enable");
    storeItem(bytes);
    CAudioCCTable *table = load();
    EXPECT_EQ(table->slots[64], known);
}

TEST_F(CCTables, LaterWritesOfTheItemChangeNothing) {
    Bytes first;
    putU32(first, 1);
    putEntry(first, 3, "plugin.a");
    storeItem(first);
    CAudioCCTable *table = load();
    Bytes second;
    putU32(second, 1);
    putEntry(second, 4, "plugin.b");
    storeItem(second);
    EXPECT_EQ(assigned(*table), (std::vector<std::string>{"3=plugin.a"}));
    // Still subscribed until deinit; afterwards a write reaches nobody.
    table->deinit();
    storeItem(first);
}

} // namespace
} // namespace tarn::test
