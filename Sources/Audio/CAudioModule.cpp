#include "Audio/CAudioModule.h"

namespace tarn {

CAudioModule::CAudioModule() = default;

CAudioModule::~CAudioModule() = default;

void CAudioModule::bindModuleParams() {}

double CAudioModule::paramValue(const CAudioProcessParam *param, double fallback, int32_t elementOffset) const {
    if (param == nullptr || !param->hasValues())
        return fallback;
    const int32_t group = param->group0 ? 0 : groupIndex;
    const int32_t element = param->element0 ? 0 : elementIndex + elementOffset;
    return param->value(group, element);
}

} // namespace tarn
