/*
 * Defines the instance pointer, initially null, and the store's constructor.
 */
#include "Core/CGlobalData.h"

namespace tarn {

CGlobalData *CGlobalData::s_instance = nullptr;

CGlobalData::CGlobalData() : CApplicationData("Tarnwell/Audio Plug-Ins/", "", "AppDataGlobal_") {}

} // namespace tarn
