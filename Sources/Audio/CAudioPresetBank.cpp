/*
 * Reads and writes preset banks and stored lists of banks as streams, and loads a bank from a
 * compressed resource or file. load and readList read into a separate bank or array first and
 * touch their target only once the whole stream has read. Each count taken from the stream passes
 * checkCount before any loop runs, except in readFirstOfList and readIntactList. Banks and presets
 * come from the pool, and a failed allocation aborts.
 */
#include "Audio/CAudioPresetBank.h"

#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryReader.h"
#include "Core/COutputStream.h"
#include "Core/CResourceReader.h"
#include "Core/PoolAlloc.h"

#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioPresetBank";

// The smallest stream forms: a preset is a name and an entry count, a bank a name and a preset count.
constexpr int64_t kMinPresetBytes = 8;
// Both minimums are divisors in checkCount: with 80 bytes left, a stream may declare at most 10
// presets or 10 banks.
constexpr int64_t kMinBankBytes = 8;

// A count read from the stream, of records of at least minBytes each: refused when negative (top bit set) or
// when the bytes left cannot hold that many records.
CError *checkCount(CInputStream &stream, uint32_t count, int64_t minBytes, const char *what, const CString &owner,
                   int32_t line) {
    // The cast to int32_t refuses counts of 0x80000000 and above before any loop runs; 0xFFFFFFFF
    // reads as -1.
    if (static_cast<int32_t>(count) < 0)
        return addError(nullptr, kUnit, line, emptyString,
                        "@tarnstr_CAudioPresetBank_load_InvalidCount Invalid %1 count %2 in '%3'.", CString(what),
                        CString::fromInt64(count), owner);
    const int64_t left = stream.bytesLeft();
    // Dividing the bytes left cannot overflow where multiplying the count could: with 20 bytes
    // left and minBytes 8, counts up to 2 pass and 3 fails. A negative bytesLeft skips this bound.
    if (left >= 0 && static_cast<int64_t>(count) > left / minBytes)
        return addError(nullptr, kUnit, line, emptyString,
                        "@tarnstr_CAudioPresetBank_load_CountError '%1' declares %2 %3s, more than the %4 bytes left "
                        "can hold.",
                        owner, CString::fromInt64(count), CString(what), CString::fromInt64(left));
    return nullptr;
}

// Reads count banks, appending each to the array once it has read: the first that fails ends the reading.
CError *appendBanks(CInputStream &stream, uint32_t count, COwningArray<CAudioPresetBank> &banks) {
    for (uint32_t i = 0; i < count; ++i) {
        // Banks are allocated one at a time as the stream yields them, so a huge count costs only
        // the banks that read plus the one that fails.
        auto *bank = new CAudioPresetBank();
        if (bank == nullptr)
            std::abort();
        // A bank that failed is left empty and unnamed: it is no bank.
        if (CError *error = bank->load(stream)) {
            delete bank;
            return withLocation(error, kUnit, __LINE__);
        }
        banks.append(bank);
    }
    return nullptr;
}

} // namespace

void *CAudioPresetBank::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioPresetBank::operator delete(void *block) noexcept { poolFree(block); }

CError *CAudioPresetBank::save(COutputStream &stream) const {
    if (CError *error = stream.writeString(name))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(presets.count())))
        return withLocation(error, kUnit, __LINE__);
    for (const CAudioPreset *preset : presets)
        if (CError *error = preset->save(stream))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioPresetBank::load(CInputStream &stream) {
    // Read completely into a bank of its own first, so that damage changes nothing here.
    CAudioPresetBank loaded;
    if (CError *error = stream.readString(loaded.name))
        return withLocation(error, kUnit, __LINE__);
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = checkCount(stream, count, kMinPresetBytes, "preset", loaded.name, __LINE__))
        return error;
    for (uint32_t i = 0; i < count; ++i)
        if (CError *error = loaded.append(emptyString)->load(stream))
            return withLocation(error, kUnit, __LINE__);

    // The preset objects at indices both banks have stay; the others are taken over or deleted.
    name = loaded.name;
    // kept is the smaller count. With 5 presets here and 3 read, presets 0 to 2 are overwritten
    // and resize deletes 3 and 4; with 2 here and 4 read, presets 2 and 3 move over from loaded.
    const int32_t kept = presets.count() < loaded.presets.count() ? presets.count() : loaded.presets.count();
    for (int32_t i = 0; i < kept; ++i)
        presets[i]->copyFrom(*loaded.presets[i]);
    resize(kept);
    for (int32_t i = kept; i < loaded.presets.count(); ++i) {
        presets.append(loaded.presets[i]);
        // The slot is cleared so that the preset belongs to this bank alone once loaded goes out
        // of scope.
        loaded.presets[i] = nullptr;
    }
    return nullptr;
}

// Only load changes the bank, and only after the whole inflated stream has read, so a failure to
// open or inflate leaves it as it was.
CError *CAudioPresetBank::loadResource(const CString &fileName) {
    CResourceReader reader;
    if (CError *error = reader.open(fileName))
        return withLocation(error, kUnit, __LINE__);
    CMemoryBlock inflated;
    if (CError *error = reader.readCompressedData(inflated, kBlockId))
        return withLocation(error, kUnit, __LINE__);
    CMemoryReader memory(inflated.data(), inflated.size());
    if (CError *error = load(memory))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

void CAudioPresetBank::copyFrom(const CAudioPresetBank &other) {
    if (this == &other)
        return;
    name = other.name;
    // resize makes the counts equal first, so the preset objects at the indices both banks share
    // are reused rather than replaced.
    resize(other.presets.count());
    for (int32_t i = 0; i < other.presets.count(); ++i)
        presets[i]->copyFrom(*other.presets[i]);
}

void CAudioPresetBank::resize(int32_t count) {
    if (count < 0)
        count = 0;
    while (presets.count() > count)
        presets.remove(presets.count() - 1);
    while (presets.count() < count)
        append(emptyString);
}

CAudioPreset *CAudioPresetBank::append(const CString &presetName) {
    auto *preset = new CAudioPreset(presetName);
    if (preset == nullptr)
        std::abort();
    presets.append(preset);
    return preset;
}

CError *CAudioPresetBank::readFirstOfList(CInputStream &stream, CAudioPresetBank &bank, bool &found) {
    found = false;
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    // 0 and any count with the top bit set mean no bank. The count gets no bound against the bytes
    // left, because only the first bank is read; the stream stops after it.
    if (static_cast<int32_t>(count) <= 0)
        return nullptr;
    if (CError *error = bank.load(stream))
        return withLocation(error, kUnit, __LINE__);
    found = true;
    return nullptr;
}

CError *CAudioPresetBank::readList(CInputStream &stream, COwningArray<CAudioPresetBank> &banks) {
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = checkCount(stream, count, kMinBankBytes, "bank", CString("preset list"), __LINE__))
        return error;
    // Only when every bank has read is the caller's array cleared and filled, each pointer moved
    // and its slot in loaded nulled, as in load.
    COwningArray<CAudioPresetBank> loaded;
    if (CError *error = appendBanks(stream, count, loaded))
        return withLocation(error, kUnit, __LINE__);
    banks.clear();
    for (int32_t i = 0; i < loaded.count(); ++i) {
        banks.append(loaded[i]);
        loaded[i] = nullptr;
    }
    return nullptr;
}

CError *CAudioPresetBank::readIntactList(CInputStream &stream, COwningArray<CAudioPresetBank> &banks) {
    uint32_t count;
    if (CError *error = stream.readUInt32(count))
        return withLocation(error, kUnit, __LINE__);
    // The count gets no check here: a count larger than the data ends at the first bank that fails
    // to read, which is the one after the data runs out.
    if (CError *error = appendBanks(stream, count, banks))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioPresetBank::writeList(COutputStream &stream, const CAudioPresetBank *const *banks, int32_t bankCount) {
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(bankCount)))
        return withLocation(error, kUnit, __LINE__);
    for (int32_t i = 0; i < bankCount; ++i)
        if (CError *error = banks[i]->save(stream))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
