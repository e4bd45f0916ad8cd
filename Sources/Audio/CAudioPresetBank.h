#pragma once

#include "Audio/CAudioPreset.h"
#include "Core/CArray.h"
#include "Core/CString.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CError;
class CInputStream;
class COutputStream;

// A named, ordered list of presets, owned by the bank: the factory bank, a registry's session bank (one
// preset per host program), a user bank of a stored preset list, a bank file.
//
// Stream form: name, u32 preset count, then each preset's stream. A bank file or resource is one compressed
// block "abnk" around it; a stored preset list ("alst") is a u32 bank count followed by bank streams. Like the
// preset, the bank holds every count against the bytes left and changes nothing when a stream does not read.
class CAudioPresetBank {
public:
    // The identifier of the compressed block around a bank stream.
    static constexpr uint32_t kBlockId = 0x6b6e6261; // "abnk"

    CAudioPresetBank() = default;
    explicit CAudioPresetBank(const CString &name) : name(name) {}
    CAudioPresetBank(const CAudioPresetBank &) = delete;
    CAudioPresetBank &operator=(const CAudioPresetBank &) = delete;

    CError *save(COutputStream &stream) const;
    // Replaces name and presets by those of the stream. The preset objects at indices the stream also fills
    // are kept and overwritten; the array grows with new presets or loses them from the end. On failure
    // nothing has changed.
    CError *load(CInputStream &stream);
    // Reads a bank file or resource: the embedded resource of that name, else the file; one compressed block
    // "abnk" around the bank stream. On failure nothing has changed.
    CError *loadResource(const CString &fileName);
    // Becomes a copy of the other, keeping its own preset objects at the indices both have.
    void copyFrom(const CAudioPresetBank &other);

    // Makes the array count presets long: new empty presets appended, or presets deleted from the end.
    void resize(int32_t count);
    int32_t count() const { return presets.count(); }
    CAudioPreset *at(int32_t index) const { return index >= 0 && index < presets.count() ? presets[index] : nullptr; }
    // Appends a new empty preset of that name and returns it.
    CAudioPreset *append(const CString &presetName);

    // A stored preset list: u32 bank count, then the banks. readFirstOfList reads the count and the first
    // bank into the bank (the others are not read); found is false, and the bank untouched, when the count is
    // 0 or has the top bit set. readList reads every bank into the array, which is left as it was on failure.
    static CError *readFirstOfList(CInputStream &stream, CAudioPresetBank &bank, bool &found);
    static CError *readList(CInputStream &stream, COwningArray<CAudioPresetBank> &banks);
    // readIntactList appends the banks to the array one by one as they read, so a damaged count allocates
    // nothing: the first bank that does not read ends the list with its error, the banks before it stay.
    static CError *readIntactList(CInputStream &stream, COwningArray<CAudioPresetBank> &banks);
    static CError *writeList(COutputStream &stream, const CAudioPresetBank *const *banks, int32_t bankCount);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    COwningArray<CAudioPreset, 4 * sizeof(CAudioPreset *)> presets;
    CString name;
};

} // namespace tarn
