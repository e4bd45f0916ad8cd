#pragma once
// An "audio:process-def": the definition of a container process (CAudioProcess). Besides the common
// attributes it holds its child definitions, its links by state id and its bypass states, all children of
// the description tree in document order. Read-only after loading.
//
// Attribute of its own: "is-auto-links" (the container chains its children in document order).
#include "Audio/CAudioProcessDefBase.h"
#include "Core/CArray.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioProcessBypassStateDef;
class CAudioProcessLinkDef;

class CAudioProcessDef : public CAudioProcessDefBase {
public:
    using LinkList = CArray<CAudioProcessLinkDef *, 4 * sizeof(void *)>;

    CAudioProcessDef();
    ~CAudioProcessDef() override;

    // Child initialisation: the base's, then "is-auto-links" and the children sorted into the lists.
    CError *initChilds() override;
    // Process creation: a new container.
    CAudioProcessBase *newProcess() override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // The links of a state id, or null when it has none.
    const LinkList *linksOfState(int32_t stateId) const;

    uint8_t isAutoLinks = 0;
    CArray<CAudioProcessDefBase *, 4 * sizeof(void *)> childDefinitions;
    CTreeMap<int32_t, LinkList> linksByState;
    CArray<CAudioProcessBypassStateDef *, 2 * sizeof(void *)> bypassStates;
};

// The registry records of the process-graph area.
extern const CRegistryRecord processClassTable[];

} // namespace tarn
