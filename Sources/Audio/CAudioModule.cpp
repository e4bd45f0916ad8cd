/*
 * Behaviour shared by all modules: reading a bound parameter at the module's own group and
 * element, turning a parameter value into an integer choice, and forwarding an input block
 * unchanged as output 0.
 */
#include "Audio/CAudioModule.h"

#include "Audio/CORVELContext.h"
#include "Core/CString.h"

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

int32_t CAudioModule::roundedChoice(double value, int32_t invalid) {
    const double r = roundHalfAway(value);
    // The negated range test also rejects NaN, because every comparison with NaN is false; e.g.
    // 3.5 gives 4 and 1e10 gives invalid.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return invalid;
    return static_cast<int32_t>(r);
}

void CAudioModule::passThrough(int32_t handle) {
    // The reference is added before the handle is stored, so output 0 holds its own reference to
    // the shared block.
    context->addBufferReference(handle);
    outputs[0].handle = handle;
}

} // namespace tarn
