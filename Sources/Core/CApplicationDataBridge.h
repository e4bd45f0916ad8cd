#pragma once

#include "Core/COwnedBridge.h"

namespace tarn {

// A subscriber to one item of a settings store (CApplicationData): it joins with the store as source and a
// pointer to the item's name as subject, and hears every successful write of that item in the process.
template <class T>
class CApplicationDataBridge : public COwnedBridge<T> {
public:
    CApplicationDataBridge() = default;
    explicit CApplicationDataBridge(T *owner) : COwnedBridge<T>(owner) {}
};

} // namespace tarn
