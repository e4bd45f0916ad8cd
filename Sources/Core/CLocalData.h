#pragma once

#include "Core/CApplicationData.h"

namespace tarn {

// The product's settings store: "Tarnwell/Audio Plug-Ins/Emberline/" under the application-data folders,
// "Emberline/" in the library's folder, and the embedded defaults "AppDataLocal_" + name.
class CLocalData : public CApplicationData {
public:
    CLocalData();

    // The process-wide instance; null before CApplicationData::createStores and after destroyStores.
    static CLocalData *get() { return s_instance; }

private:
    friend class CApplicationData;
    static CLocalData *s_instance;
};

} // namespace tarn
