/*
 * s_instance starts null; the constructor hands CApplicationData the store's folder and
 * resource-name prefixes.
 */
#include "Core/CLocalData.h"

namespace tarn {

CLocalData *CLocalData::s_instance = nullptr;

CLocalData::CLocalData() : CApplicationData("Tarnwell/Audio Plug-Ins/Emberline/", "Emberline/", "AppDataLocal_") {}

} // namespace tarn
