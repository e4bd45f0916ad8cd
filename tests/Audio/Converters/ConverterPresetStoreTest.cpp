/*
 * Checks where the preset converter of a description gets its names: a compressed preset list
 * written into a scratch local or global store folder, or, failing that, a list found through the
 * resource index. Tests write lists with listOf and writeItem, then load puts a fresh
 * "audio:cvt-preset" element naming a store into the shared tree and returns the converter. shown
 * formats a value over a 0..12 range. SetUp must build the resource index and the scratch stores
 * before any load.
 */
#include "Audio/CAudioPresetBank.h"
#include "Audio/Converters/CAudioParamConverterPreset.h"
#include "Support/ConverterTestSupport.h"
#include "Core/CApplicationData.h"
#include "Core/CFileWriter.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CResourceReader.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"
#include "Support/PresetBytes.h"
#include "Support/ScratchStores.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// A stored preset list of one bank whose presets carry the names (and no entries).
PresetBytes listOf(const std::vector<std::string> &names, uint32_t bankCount = 1) {
    // Layout: the bank count, then for one bank an empty bank name, the preset count and each
    // preset's stream with no entries; the names always go into a single bank, whatever count is
    // written.
    PresetBytes bytes;
    put32(bytes, bankCount);
    // A count of 0 writes a list with no banks at all, as the "empty-list" case needs.
    if (bankCount == 0)
        return bytes;
    putText(bytes, "");
    put32(bytes, static_cast<uint32_t>(names.size()));
    for (const std::string &name : names) {
        PresetBytes preset = presetStream(name, {});
        bytes.insert(bytes.end(), preset.begin(), preset.end());
    }
    return bytes;
}

void writeItem(const std::filesystem::path &path, const PresetBytes &bytes) {
    std::filesystem::create_directories(path.parent_path());
    CFileWriter writer;
    // An ASSERT in this void helper returns from the helper only; the calling test goes on and
    // fails later on the missing list.
    ASSERT_EQ(errorMessage(writer.open(CString(path.u16string().c_str()), 0, false)), "");
    CMemoryBlock block;
    block.assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(errorMessage(writer.writeCompressedData(block, CApplicationData::kTypeList)), "");
    ASSERT_EQ(errorMessage(writer.close()), "");
}

Names entries(const CStringList &list) {
    Names out;
    for (const CString *name : list)
        out.push_back(text8(*name));
    return out;
}

// The preset converter of a description, reading its stored list when it loads.
class ConverterPresetStore : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        CResourceReader::buildIndex();
        stores = std::make_unique<ScratchStores>();
    }
    void TearDown() override {
        // The tree is torn down before the scratch stores are removed.
        ObjectTree::TearDown();
        stores.reset();
    }

    std::filesystem::path localItem(const char *name) {
        // The local store's folder; globalItem uses the global store's, which a leading "/" in a
        // store name selects.
        return stores->userFolder(text8(CLocalData::get()->getStoreFolder()).c_str()) / name;
    }
    std::filesystem::path globalItem(const char *name) {
        return stores->userFolder(text8(CGlobalData::get()->getStoreFolder()).c_str()) / name;
    }

    CAudioParamConverterPreset *load(const char *storeName) {
        // A running count gives every load its own name (cvt1, cvt2, ...), so several converters
        // load in one test without clashing.
        std::string name = "cvt" + std::to_string(++count);
        TestElement description;
        description.children.push_back(
            element("audio:cvt-preset", name.c_str(), {{"is-discrete", "true"}, {"store-name", storeName}}));
        EXPECT_EQ(errorMessage(loader.load(shared, description)), "");
        // Null if the element did not become a preset converter; only the first test checks for
        // that.
        return dynamic_cast<CAudioParamConverterPreset *>(shared->findObject(name.c_str()));
    }

    std::string shown(CAudioParamConverterPreset *converter, double value, int32_t form = 0) {
        // Values 0..12 against lists of at most seven names, so the higher values reach "Reserve".
        OneComponent range(0, 12);
        CString out;
        converter->formatValue(out, range.info, 0, value, nullptr, form);
        return text8(out);
    }

    std::unique_ptr<ScratchStores> stores;
    DescriptionLoader loader;
    int count = 0;
};

// Seven names for values 0 to 6; value 3 is the fourth, "12AX7".
const Names kModels = {"5842", "12AT7", "6DJ8", "12AX7", "12AX7A", "6550", "7250"};

TEST_F(ConverterPresetStore, TheEmbeddedTubeModelsNameTheSelectorValues) {
    // No list is written in this test, so the names come from the resource index built in SetUp.
    CAudioParamConverterPreset *converter = load("dedoz-presets");
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(entries(converter->stateNames), kModels);
    EXPECT_EQ(entries(converter->shortNames), kModels);
    EXPECT_EQ(shown(converter, 3), "12AX7");
    for (double value : {7.0, 9.0, 12.0})
        EXPECT_EQ(shown(converter, value), "Reserve") << value;
}

TEST_F(ConverterPresetStore, TheUsersListComesFirstAndKeepsWholeVisibleNames) {
    // The "TWKR:" before a name is not shown; the rest, ';' included, is kept as the state name.
    writeItem(localItem("dedoz-presets"), listOf({"TWKR:Warm tube;Warm", "Plain", "TWKR:A long model name"}));
    CAudioParamConverterPreset *converter = load("dedoz-presets");
    EXPECT_EQ(entries(converter->stateNames), (Names{"Warm tube;Warm", "Plain", "A long model name"}));
    // The short form drops the part before ';' and is not cut to seven characters as enumeration
    // short forms are.
    EXPECT_EQ(entries(converter->shortNames), (Names{"Warm", "Plain", "A long model name"}));
    // Form 2 shows the short form.
    EXPECT_EQ(shown(converter, 0, 2), "Warm");
    EXPECT_EQ(shown(converter, 2, 2), "A long model name");

    // A leading "/" names the maker-wide store.
    writeItem(globalItem("shared-models"), listOf({"TWKR:Shared"}));
    EXPECT_EQ(entries(load("/shared-models")->stateNames), Names{"Shared"});
    // Without the leading "/" the same name is looked up in the local store, where no such list
    // exists.
    EXPECT_EQ(entries(load("shared-models")->stateNames), Names{});
}

TEST_F(ConverterPresetStore, NoListNoCountOrADamagedListShowsReserveOrFallsBack) {
    writeItem(localItem("empty-list"), listOf({}, 0));
    // No store name, a missing list and a list without banks all leave the name lists empty, so
    // every value shows "Reserve".
    for (const char *storeName : {"", "no-such-list", "empty-list"}) {
        CAudioParamConverterPreset *converter = load(storeName);
        ASSERT_NE(converter, nullptr) << storeName;
        EXPECT_EQ(converter->stateNames.count(), 0) << storeName;
        EXPECT_EQ(shown(converter, 0), "Reserve") << storeName;
    }

    // A damaged list of the user's: the description still loads, with the next source's names.
    PresetBytes damaged = listOf({"TWKR:X", "TWKR:Y"});
    // Cutting the last three bytes truncates the second preset's stream.
    damaged.erase(damaged.end() - 3, damaged.end());
    writeItem(localItem("dedoz-presets"), damaged);
    // The damaged user list is passed over and the names come from the resource list, as in the
    // first test.
    EXPECT_EQ(entries(load("dedoz-presets")->stateNames), kModels);
}

} // namespace
} // namespace tarn::test
