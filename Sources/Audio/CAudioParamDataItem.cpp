/*
 * Gives the abstract item class its out-of-line, default virtual destructor.
 */
#include "Audio/CAudioParamDataItem.h"

namespace tarn {

CAudioParamDataItem::~CAudioParamDataItem() = default;

} // namespace tarn
