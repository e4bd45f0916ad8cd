/*
 * Defines the container-process definition and the registry table that maps three tag names to
 * their create and attribute-table functions. initChilds sorts the element's children by type into
 * child definitions, links grouped by state id, and bypass states, keeping document order within
 * each list. newProcess makes a CAudioProcess.
 */
#include "Audio/CAudioProcessDef.h"

#include "Audio/CAudioProcess.h"
#include "Audio/CAudioProcessBypassStateDef.h"
#include "Audio/CAudioProcessLinkDef.h"
#include "Core/CError.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcessDef";

} // namespace

// The record with an empty name and null functions marks the end of the table.
const CRegistryRecord processClassTable[] = {
    {"audio:process-bypass-state", CAudioProcessBypassStateDef::create, CAudioProcessBypassStateDef::buildAttrTable},
    {"audio:process-def", CAudioProcessDef::create, CAudioProcessDef::buildAttrTable},
    {"audio:process-link", CAudioProcessLinkDef::create, CAudioProcessLinkDef::buildAttrTable},
    {"", nullptr, nullptr},
};

CAudioProcessDef::CAudioProcessDef() = default;

CAudioProcessDef::~CAudioProcessDef() = default;

CObject *CAudioProcessDef::create(CObjectClass *record) {
    auto *object = new CAudioProcessDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioProcessDef::initChilds() {
    if (CError *error = CAudioProcessDefBase::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    isAutoLinks = getAttrBool("is-auto-links");
    for (CObject *child : getChildren()) {
        // Each child lands in at most one list, checked in this order. Children of any other type
        // are ignored.
        if (auto *definition = dynamic_cast<CAudioProcessDefBase *>(child))
            childDefinitions.append(definition);
        else if (auto *link = dynamic_cast<CAudioProcessLinkDef *>(child))
            linksByState.findOrInsert(link->stateId)->value.append(link);
        else if (auto *state = dynamic_cast<CAudioProcessBypassStateDef *>(child))
            bypassStates.append(state);
    }
    return nullptr;
}

const CAudioProcessDef::LinkList *CAudioProcessDef::linksOfState(int32_t stateId) const {
    const auto *node = linksByState.find(stateId);
    return node != nullptr ? &node->value : nullptr;
}

CAudioProcessBase *CAudioProcessDef::newProcess() { return new CAudioProcess(); }

void CAudioProcessDef::buildAttrTable(CObjectClass *record) {
    CAudioProcessDefBase::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-auto-links", CAttrType::boolean);
}

} // namespace tarn
