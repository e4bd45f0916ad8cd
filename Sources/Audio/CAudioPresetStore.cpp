#include "Audio/CAudioPresetStore.h"

#include "Audio/CAudioPresetBank.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioPresetStore";

struct FirstBank {
    CAudioPresetBank bank;
    bool found = false;
};

// The check of one source: its list count must read, and its first bank when it has one. A list without
// banks is no damage: it holds no bank.
CError *firstBankReads(const CMemoryBlock &data, void *context) {
    auto &first = *static_cast<FirstBank *>(context);
    CMemoryReader reader(data.data(), data.size());
    if (CError *error = CAudioPresetBank::readFirstOfList(reader, first.bank, first.found))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace

CApplicationData *CAudioPresetStore::storeOf(const CString &listName, CString &itemName) {
    if (listName.length() > 0 && listName.charAt(0) == '/') {
        itemName = listName.substring(1);
        return CGlobalData::get();
    }
    itemName = listName;
    return CLocalData::get();
}

bool CAudioPresetStore::readFirstBank(const CString &listName, CAudioPresetBank &bank) {
    CString itemName;
    CApplicationData *store = storeOf(listName, itemName);
    if (store == nullptr || itemName.isEmpty())
        return false;
    FirstBank first;
    CMemoryBlock data;
    store->readChecked(itemName, data, CApplicationData::kTypeList, firstBankReads, &first);
    if (data.isEmpty() || !first.found)
        return false;
    bank.copyFrom(first.bank);
    return true;
}

} // namespace tarn
