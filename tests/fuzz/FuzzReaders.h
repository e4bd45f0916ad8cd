#pragma once
// The readers of outside input as the fuzz targets drive them: one routine per target, each feeding bytes
// through the entry that a real caller uses. The fuzz targets (tests/fuzz/targets) call them under
// libFuzzer; the regression test replays every input that ever failed through the same routines, in both
// builds. Damage is no failure here: a reader answers it with an error, which is logged and dropped. A routine
// fails (answers false) only where the caller's own promise is broken, and the sanitizers catch the rest.
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioPresetStore.h"
#include "Audio/VST/VstAbi.h"
#include "Core/Application.h"
#include "Core/CApplication.h"
#include "Core/CApplicationData.h"
#include "Core/CArray.h"
#include "Core/CError.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryReader.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Other/CBrushSet.h"
#include "Other/CFont.h"
#include "Other/CImageSet.h"
#include "Other/CPalette.h"
#include "Support/ScratchStores.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarn::fuzz {

// The targets, by the name of their folders under tests/fuzz/corpus and tests/fuzz/regressions.
inline constexpr const char *kTargets[] = {"block", "description", "preset", "state", "settings", "dataset"};

inline int32_t clampedSize(size_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size); }

// The first byte of an input choosing among count readers, and the bytes behind it.
struct Selected {
    uint32_t choice;
    const uint8_t *data;
    size_t size;
};
inline Selected select(const uint8_t *data, size_t size, uint32_t count) {
    if (size == 0)
        return {0, data, 0};
    return {static_cast<uint32_t>(data[0] % count), data + 1, size - 1};
}

inline void writeFile(const std::filesystem::path &path, const uint8_t *data, size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// --- compressed blocks ---

// One compressed block, expecting the identifier that the block itself names, so that every input reaches
// the inflater.
inline void readCompressedBlock(const uint8_t *data, size_t size) {
    uint32_t id = 0;
    for (size_t i = 0; i < 4 && i < size; ++i)
        id |= static_cast<uint32_t>(data[i]) << (8 * i);
    CMemoryReader reader(data, clampedSize(size));
    CMemoryBlock block;
    logAndRelease(reader.readCompressedData(block, id));
}

// --- compiled descriptions ---

// The bytes as the shared description: written to a file and loaded by name into a new shared root, as
// start-up loads the embedded one (objects made and initialised), then the tree released. No shared root may
// exist before.
inline void loadSharedDescription(const std::filesystem::path &file, const uint8_t *data, size_t size) {
    writeFile(file, data, size);
    logAndRelease(CApplication::initSharedObject(test::folderString(file)));
    CObject *made = CObject::getSharedRoot();
    CObject::setSharedRoot(nullptr);
    if (made != nullptr)
        releaseObject(made);
}

// --- presets, banks and preset lists ---

inline void readPresetStream(const uint8_t *data, size_t size) {
    const Selected in = select(data, size, 4);
    CMemoryReader reader(in.data, clampedSize(in.size));
    switch (in.choice) {
    case 0: {
        CAudioPreset preset;
        logAndRelease(preset.load(reader));
        break;
    }
    case 1: {
        CAudioPresetBank bank;
        logAndRelease(bank.load(reader));
        break;
    }
    case 2: {
        COwningArray<CAudioPresetBank> banks;
        logAndRelease(CAudioPresetBank::readList(reader, banks));
        break;
    }
    default: {
        CAudioPresetBank bank;
        bool found = false;
        logAndRelease(CAudioPresetBank::readFirstOfList(reader, bank, found));
        break;
    }
    }
}

// --- the plug-in's state blob ---

// Frames and channels of the block processed after each blob.
inline constexpr int32_t kStateFrames = 64;
inline constexpr int32_t kStateChannels = 8;

// A host that gives its version and the real-time level, and answers nothing else.
inline intptr_t quietHost(vst::EffectRecord *, int32_t opcode, int32_t, intptr_t, void *, float) {
    switch (opcode) {
    case vst::kHostVersion:
        return 2400;
    case vst::kHostGetCurrentProcessLevel:
        return vst::kLevelRealtime;
    default:
        return 0;
    }
}

// Sets the instance up as a host does before it hands over state: rate, block size, resumed.
inline void startInstance(vst::EffectRecord *effect) {
    effect->dispatcher(effect, vst::kEffSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, vst::kEffSetBlockSize, 0, kStateFrames, nullptr, 0.0f);
    effect->dispatcher(effect, vst::kEffMainsChanged, 0, 1, nullptr, 0.0f);
}

// The first byte chooses a program (odd) or the bank (even); the rest is the blob, handed over through the
// set-chunk call in a buffer of its own size. Then one block of a test signal is processed: false when an
// output sample is not finite.
inline bool applyStateBlob(vst::EffectRecord *effect, const uint8_t *data, size_t size) {
    const Selected in = select(data, size, 2);
    std::vector<uint8_t> blob(in.data, in.data + in.size);
    effect->dispatcher(effect, vst::kEffSetChunk, static_cast<int32_t>(in.choice), static_cast<intptr_t>(blob.size()),
                       blob.empty() ? nullptr : blob.data(), 0.0f);

    std::vector<std::vector<float>> inputs(kStateChannels, std::vector<float>(kStateFrames));
    std::vector<std::vector<float>> outputs(kStateChannels, std::vector<float>(kStateFrames));
    std::vector<float *> in_(kStateChannels), out(kStateChannels);
    for (int32_t c = 0; c < kStateChannels; ++c) {
        for (int32_t i = 0; i < kStateFrames; ++i)
            inputs[c][i] = 0.5f * static_cast<float>(std::sin(0.05 * (i + 7 * c)));
        in_[c] = inputs[c].data();
        out[c] = outputs[c].data();
    }
    const int32_t inCount = effect->numInputs < kStateChannels ? effect->numInputs : kStateChannels;
    const int32_t outCount = effect->numOutputs < kStateChannels ? effect->numOutputs : kStateChannels;
    if (inCount != effect->numInputs || outCount != effect->numOutputs)
        return false;
    effect->processReplacing(effect, in_.data(), out.data(), kStateFrames);
    for (int32_t c = 0; c < outCount; ++c)
        for (float sample : outputs[c])
            if (!std::isfinite(sample))
                return false;
    return true;
}

// --- settings items ---

// The bytes behind the first as the file of a settings item, read through the process-wide stores (pointed
// at the scratch folders) by the reader that reads that item: the first byte chooses the item.
inline void readSettingsItem(const test::ScratchStores &stores, const uint8_t *data, size_t size) {
    struct Item {
        bool makerWide;
        const char *name;
    };
    static constexpr Item kItems[] = {
        {false, "ui-scale"}, {false, "default-preset"}, {false, "dedoz-presets"}, {true, "dedoz-presets"}};
    const Selected in = select(data, size, 4);
    const Item &item = kItems[in.choice];
    CApplicationData *store = item.makerWide ? static_cast<CApplicationData *>(CGlobalData::get())
                                             : static_cast<CApplicationData *>(CLocalData::get());
    if (store == nullptr)
        return;
    std::string folder;
    for (int32_t i = 0; i < store->getStoreFolder().length(); ++i)
        folder += static_cast<char>(store->getStoreFolder().charAt(i));
    writeFile(stores.userFolder(folder.c_str()) / item.name, in.data, in.size);
    // Forgets the cached items, so that the file is read again.
    CAppDataBaseFolders folders = test::scratchBaseFolders(stores.scratch());
    store->setBaseFolders(&folders);

    switch (in.choice) {
    case 0: {
        double scale = 1.0;
        readUIScale(scale);
        break;
    }
    case 1: {
        CMemoryBlock stored;
        store->read(CString(item.name), stored, CApplicationData::kTypePreset, false);
        CAudioPreset preset;
        CMemoryReader reader(stored.data(), stored.size());
        if (!stored.isEmpty())
            logAndRelease(preset.load(reader));
        break;
    }
    default: {
        CAudioPresetBank bank;
        CAudioPresetStore::readFirstBank(CString(item.makerWide ? "/dedoz-presets" : "dedoz-presets"), bank);
        break;
    }
    }
}

// --- graphic data sets ---

// The first byte chooses the kind (palette, brush set, image set, font); the rest is its stream.
inline void readDataSet(const uint8_t *data, size_t size) {
    const Selected in = select(data, size, 4);
    CMemoryReader reader(in.data, clampedSize(in.size));
    switch (in.choice) {
    case 0: {
        CPalette palette;
        logAndRelease(palette.read(reader));
        break;
    }
    case 1: {
        CBrushSet brushes;
        logAndRelease(brushes.read(reader));
        break;
    }
    case 2: {
        CImageSet images;
        logAndRelease(images.read(reader));
        break;
    }
    default: {
        CFont font;
        logAndRelease(font.read(reader));
        break;
    }
    }
}

} // namespace tarn::fuzz
