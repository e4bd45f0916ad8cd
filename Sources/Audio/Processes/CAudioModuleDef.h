#pragma once
// The definition of a terminal or plain module process: a process definition of the description (its
// registry type, e.g. "audio:modGain") that adds nothing to the common attributes and makes processes of one
// class.
#include "Audio/CAudioProcessDefBase.h"
#include "Core/CObjectClass.h"

namespace tarn {

template <class Process>
class CAudioModuleDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CAudioModuleDef();
        if (object != nullptr)
            object->setClassRecord(record);
        return object;
    }

    // Process creation: a new, unconnected process of the definition's class.
    CAudioProcessBase *newProcess() override { return new Process(); }
};

} // namespace tarn
