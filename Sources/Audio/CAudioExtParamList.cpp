/*
 * Keeps the CAudioExtParam children in a flat array in the order they were added, and their
 * positions serve as host indices. Other children are ignored, and removing one moves each later
 * one down by one index.
 */
#include "Audio/CAudioExtParamList.h"

#include "Audio/CAudioExtParam.h"

namespace tarn {

CObject *CAudioExtParamList::create(CObjectClass *record) {
    auto *object = new CAudioExtParamList();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioExtParamList::onAddChild(CObject *child) {
    if (auto *param = dynamic_cast<CAudioExtParam *>(child))
        params.append(param);
    return nullptr;
}

void CAudioExtParamList::onRemoveChild(CObject *child) {
    if (auto *param = dynamic_cast<CAudioExtParam *>(child)) {
        const int32_t index = params.indexOf(param);
        if (index >= 0)
            params.remove(index);
    }
}

} // namespace tarn
