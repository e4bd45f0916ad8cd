// Every input kept for a fuzz target (its seed corpus and every input that ever made it fail), replayed
// through the target's own routine in the ordinary test program of each build: each must be read or refused
// with an error, without a fault, and a state blob must leave the instance processing finite output.
#include "FuzzReaders.h"

#include "Support/CheckoutFolders.h"
#include "Support/PluginInstances.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The files of tests/fuzz/corpus/<target> and tests/fuzz/regressions/<target>, in name order.
std::vector<Input> inputsOf(const char *target) {
    std::vector<Input> inputs;
    for (const char *kind : {"corpus", "regressions"}) {
        const std::filesystem::path folder = std::filesystem::path(fuzzFolder()) / kind / target;
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            inputs.push_back({std::string(kind) + "/" + target + "/" + file.filename().string(),
                              std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
        }
    }
    return inputs;
}

// Every target keeps a seed corpus; an empty list means the folder was not found.
std::vector<Input> requireInputs(const char *target) {
    std::vector<Input> inputs = inputsOf(target);
    EXPECT_FALSE(inputs.empty()) << "no inputs for " << target << " under " << fuzzFolder();
    return inputs;
}

TEST(FuzzRegressions, CompressedBlocks) {
    for (const Input &input : requireInputs("block")) {
        SCOPED_TRACE(input.name);
        fuzz::readCompressedBlock(input.bytes.data(), input.bytes.size());
    }
}

TEST(FuzzRegressions, PresetStreams) {
    for (const Input &input : requireInputs("preset")) {
        SCOPED_TRACE(input.name);
        fuzz::readPresetStream(input.bytes.data(), input.bytes.size());
    }
}

TEST(FuzzRegressions, DataSets) {
    for (const Input &input : requireInputs("dataset")) {
        SCOPED_TRACE(input.name);
        fuzz::readDataSet(input.bytes.data(), input.bytes.size());
    }
}

TEST(FuzzRegressions, SettingsItems) {
    CResourceReader::buildIndex();
    ScratchStores stores;
    for (const Input &input : requireInputs("settings")) {
        SCOPED_TRACE(input.name);
        fuzz::readSettingsItem(stores, input.bytes.data(), input.bytes.size());
    }
}

TEST(FuzzRegressions, Descriptions) {
    CClassRegistry &classes = CClassRegistry::global();
    if (classes.classCount() == 0)
        logAndRelease(classes.fill());
    CResourceReader::buildIndex();
    ASSERT_EQ(CObject::getSharedRoot(), nullptr);
    ScratchStores stores;
    for (const Input &input : requireInputs("description")) {
        SCOPED_TRACE(input.name);
        fuzz::loadSharedDescription(stores.scratch() / "description.desc", input.bytes.data(), input.bytes.size());
        EXPECT_EQ(CObject::getSharedRoot(), nullptr);
    }
}

TEST(FuzzRegressions, StateBlobs) {
    PluginInstances instances;
    ASSERT_EQ(instances.start(), "");
    for (const Input &input : requireInputs("state")) {
        SCOPED_TRACE(input.name);
        vst::EffectRecord *effect = instances.make(fuzz::quietHost);
        ASSERT_NE(effect, nullptr);
        fuzz::startInstance(effect);
        EXPECT_TRUE(fuzz::applyStateBlob(effect, input.bytes.data(), input.bytes.size()));
        instances.close(effect);
    }
}

} // namespace
} // namespace tarn::test
