#pragma once

#include "Core/CMemoryBlock.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CError;
class CInputStream;
class COutputStream;

// A named set of stored parameter values: one value block per parameter key, exactly as the parameter wrote
// it (the definition name as a stream string, then the storage block). The preset never looks inside a value
// block; the registries fill and apply them. The name is the registry id, ":" and the visible name.
//
// Stream form: name, u32 entry count, then per entry the key, a u32 byte count and the value block. Entries
// are written in key order (character codes); a reader takes any order. Streams are outside data (files,
// host state, settings items): every count is held against the bytes left, and a stream that does not read
// leaves the preset as it was.
//
// No lock: the registries use presets under their own lock, the editor on its thread.
class CAudioPreset {
public:
    using CEntryMap = CTreeMap<CString, CMemoryBlock>;

    // Keys of a routing registry whose values tell whether the preset needs mid/side pairs or a side chain.
    static constexpr const char *kMidSidePairsKey = "ms-pairs";
    static constexpr const char *kSideChainKey = "sidechain";
    static constexpr const char *kSideChainMuteKey = "sidechain-mute";
    // Rules of entryUsesFeature: any value non-zero (0 and 2), the values not 0, 1, 2 ... in order (1).
    static constexpr int32_t kRuleNonZero = 0;
    static constexpr int32_t kRuleNotIdentity = 1;
    static constexpr int32_t kRuleNonZeroMute = 2;

    CAudioPreset() = default;
    explicit CAudioPreset(const CString &name) : name(name) {}
    CAudioPreset(const CAudioPreset &) = delete;
    CAudioPreset &operator=(const CAudioPreset &) = delete;

    CError *save(COutputStream &stream) const;
    // Replaces name and entries by those of the stream; a key that occurs twice keeps the later block; an
    // entry count with the top bit set reads as no entries. On failure nothing has changed.
    CError *load(CInputStream &stream);
    // Reads a preset file or resource: the embedded resource of that name, else the file; one compressed
    // block "aprs" around the preset stream. On failure nothing has changed.
    CError *loadFile(const CString &fileName);

    // Becomes a copy of the other: its name (and character width) and every entry.
    void copyFrom(const CAudioPreset &other);
    // Deletes every entry; the name stays.
    void clear() { entries.clear(); }
    // The value block of the key, added empty when missing.
    CMemoryBlock &acquireEntry(const CString &key);
    // The value block of the key, or null.
    const CMemoryBlock *findEntry(const CString &key) const;

    // False when the preset needs mid/side pairs or a side chain that the current set-up lacks.
    bool isCompatible(bool midSideSupported, bool sideChainSupported) const;
    // Reads a value block as numeric values of element size 1 and tests its first group by the rule, each
    // value rounded half away from zero. A block that does not read, or has no values, answers false.
    static bool entryUsesFeature(const CMemoryBlock &value, int32_t rule);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    CEntryMap entries;
    CString name;
};

// Cuts a full preset name at its first ":" into the registry prefix and the visible name. Without ":" the
// whole name is visible and the prefix empty; a name ending in ":" has an empty visible name.
void splitPresetName(const CString &fullName, CString &prefix, CString &visibleName);

} // namespace tarn
