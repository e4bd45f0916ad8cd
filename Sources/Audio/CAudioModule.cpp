#include "Audio/CAudioModule.h"

namespace tarn {

CAudioModule::CAudioModule() = default;

CAudioModule::~CAudioModule() = default;

void CAudioModule::bindModuleParams() {}

} // namespace tarn
