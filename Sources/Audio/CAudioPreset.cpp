/*
 * Reads and writes presets as a name, an entry count, then per entry a key and a byte block. The
 * blocks stay opaque except in isCompatible, which parses the mid/side and side-chain entries as
 * stored parameters to learn whether a preset needs those features. load builds a separate preset
 * and copies it over only once everything is read; loadFile feeds it the decompressed contents of
 * a resource file.
 */
#include "Audio/CAudioPreset.h"

#include "Audio/CAudioParamStorage.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryReader.h"
#include "Core/COutputStream.h"
#include "Core/CResourceReader.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioPreset";

// The smallest stream form of an entry: a key and a byte count.
constexpr int64_t kMinEntryBytes = 8;

} // namespace

void *CAudioPreset::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioPreset::operator delete(void *block) noexcept { poolFree(block); }

CError *CAudioPreset::save(COutputStream &stream) const {
    // Each error gets this unit and line added before it goes back to the caller.
    if (CError *error = stream.writeString(name))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(entries.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const auto &entry : entries) {
        if (CError *error = stream.writeString(entry.key))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(entry.value.size())))
            return withLocation(error, kUnit, __LINE__);
        // An empty block writes its byte count of 0 and no data.
        if (entry.value.size() > 0)
            if (CError *error = stream.write(entry.value.data(), entry.value.size()))
                return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

CError *CAudioPreset::load(CInputStream &stream) {
    // Read completely into a preset of its own first, so that damage changes nothing here.
    CAudioPreset loaded;
    if (CError *error = stream.readString(loaded.name))
        return withLocation(error, kUnit, __LINE__);
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    if (static_cast<int32_t>(count) > 0) {
        const int64_t left = stream.bytesLeft();
        // Each entry needs at least 8 bytes, so with 100 bytes left at most 12 entries fit and a
        // count of 13 fails before any entry is read; a negative bytesLeft skips the check.
        if (left >= 0 && static_cast<int64_t>(count) > left / kMinEntryBytes)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CAudioPreset_load_CountError Preset '%1' declares %2 entries, more than the "
                            "%3 bytes left can hold.",
                            loaded.name, CString::fromInt64(count), CString::fromInt64(left));
        CString key;
        for (uint32_t i = 0; i < count; ++i) {
            if (CError *error = stream.readString(key))
                return withLocation(error, kUnit, __LINE__);
            // Filled as the bytes arrive: a byte count beyond the data fails before it is allocated.
            if (CError *error = stream.readBlob(loaded.acquireEntry(key)))
                return withLocation(error, kUnit, __LINE__);
        }
    }
    // Reached only after every entry was read, so a failure part-way leaves this preset's name and
    // entries as they were.
    copyFrom(loaded);
    return nullptr;
}

CError *CAudioPreset::loadFile(const CString &fileName) {
    CResourceReader reader;
    if (CError *error = reader.open(fileName))
        return withLocation(error, kUnit, __LINE__);
    CMemoryBlock inflated;
    // The data is decompressed into memory first, so load parses from a memory reader rather than
    // from the file.
    if (CError *error = reader.readCompressedData(inflated, CApplicationData::kTypePreset))
        return withLocation(error, kUnit, __LINE__);
    CMemoryReader memory(inflated.data(), inflated.size());
    if (CError *error = load(memory))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

void CAudioPreset::copyFrom(const CAudioPreset &other) {
    if (this == &other)
        return;
    name = other.name;
    entries = other.entries;
}

// Returns the block under the key, inserting an empty one when the key is new.
CMemoryBlock &CAudioPreset::acquireEntry(const CString &key) { return entries.findOrInsert(key)->value; }

const CMemoryBlock *CAudioPreset::findEntry(const CString &key) const {
    const auto *node = entries.find(key);
    return node != nullptr ? &node->value : nullptr;
}

bool CAudioPreset::isCompatible(bool midSideSupported, bool sideChainSupported) const {
    const CMemoryBlock *pairs = findEntry(CString(kMidSidePairsKey));
    const bool usesMidSide = pairs != nullptr && entryUsesFeature(*pairs, kRuleNonZero);
    const CMemoryBlock *chain = findEntry(CString(kSideChainKey));
    const CMemoryBlock *mute = findEntry(CString(kSideChainMuteKey));
    const bool usesSideChain = (chain != nullptr && entryUsesFeature(*chain, kRuleNotIdentity)) ||
                               (mute != nullptr && entryUsesFeature(*mute, kRuleNonZeroMute));
    // A preset is incompatible only when it uses a feature the caller says is unsupported; a
    // missing entry counts as not using it.
    return !(usesMidSide && !midSideSupported) && !(usesSideChain && !sideChainSupported);
}

bool CAudioPreset::entryUsesFeature(const CMemoryBlock &value, int32_t rule) {
    CMemoryReader reader(value.data(), value.size());
    CString definitionName;
    CAudioParamStorage stored;
    stored.reset(1, 0, 0, 0, 0);
    // An entry's bytes are a definition name followed by a stored parameter; a read error is
    // logged and counts as the feature being unused.
    CError *error = reader.readString(definitionName);
    if (error == nullptr)
        error = stored.load(reader);
    if (error != nullptr) {
        logAndRelease(error);
        return false;
    }
    const int32_t n = stored.getElementCount(0);
    const double *values = stored.getValues(0);
    // Only group 0 is examined; no groups, no elements or no values mean the feature is unused.
    if (stored.getGroupCount() < 1 || n < 1 || values == nullptr)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        // Values are rounded half away from zero first, so 0.4 counts as 0 and 0.5 as 1.
        const double rounded = roundHalfAway(values[i]);
        switch (rule) {
        case kRuleNonZero:
        case kRuleNonZeroMute:
            if (rounded != 0.0)
                return true;
            break;
        case kRuleNotIdentity:
            // Side-chain routing counts as used when an element differs from its own index: [0, 1,
            // 2] is not used, [1, 0] is used at element 0.
            if (rounded != static_cast<double>(i))
                return true;
            break;
        // An unknown rule reports the feature as unused.
        default:
            return false;
        }
    }
    return false;
}

void splitPresetName(const CString &fullName, CString &prefix, CString &visibleName) {
    // The name splits at the colon that find returns: "Bank:Lead" gives prefix "Bank" and visible
    // name "Lead", and a name without a colon gives an empty prefix and the whole name.
    const int32_t colon = fullName.find(':');
    if (colon < 0) {
        prefix = CString();
        visibleName = fullName;
        return;
    }
    prefix = fullName.substring(0, colon);
    visibleName = fullName.substring(colon + 1);
}

} // namespace tarn
