#pragma once

#include "Core/CApplicationData.h"

namespace tarn {

// The maker-wide settings store: "Tarnwell/Audio Plug-Ins/" under the application-data folders, the library's
// folder itself, and the embedded defaults "AppDataGlobal_" + name.
class CGlobalData : public CApplicationData {
public:
    CGlobalData();

    // The process-wide instance; null before CApplicationData::createStores and after destroyStores.
    static CGlobalData *get() { return s_instance; }

private:
    friend class CApplicationData;
    static CGlobalData *s_instance;
};

} // namespace tarn
