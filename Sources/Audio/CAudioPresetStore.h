#pragma once

#include "Core/CString.h"

namespace tarn {

class CApplicationData;
class CAudioPresetBank;

// Stored preset lists ("alst" items of the settings stores), as the enumerated registries and the preset
// converter read them: a name beginning with "/" names, without it, an item of the maker-wide store, any
// other name an item of the product's store.
class CAudioPresetStore {
public:
    // The store of a list name, and the item name within it (null when the store does not exist).
    static CApplicationData *storeOf(const CString &listName, CString &itemName);
    // Reads the first bank of the stored list into the bank. The sources of the item are tried in their
    // order (user, all users, the library's folder, the embedded default); one whose list is damaged is
    // logged and passed over. False, with the bank untouched, when no source holds a list that reads, or the
    // list that reads holds no bank.
    static bool readFirstBank(const CString &listName, CAudioPresetBank &bank);
};

} // namespace tarn
