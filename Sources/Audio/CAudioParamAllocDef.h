#pragma once

#include "Core/CObject.h"

#include <cstdint>

namespace tarn {

class CAudioParamDef;
class CAudioParamScopeDef;

// An "audio:param-alloc" object among the children of a module or process definition: states which
// parameter serves one numbered parameter slot of the module. "param-name" is the parameter's name relative
// to the process that instantiates the module, "index" the slot. The definition is passive: it reads its
// attributes in init and keeps them; the owning definition binds it to the parameter definition and the
// scope definition of the same name when its children are initialised, and module instances read it.
class CAudioParamAllocDef : public CObject {
public:
    // Initialisation: the base's init, then "param-name" (required), "index", "use-all-groups" and
    // "use-all-elements"; the bound definition and scope are cleared.
    CError *init() override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    CString paramName;
    // The slot; 0 when "index" is missing or not a number.
    int32_t index = 0;
    // Kept as read; modules take their all-groups and all-elements choice from their process definition
    // and the bound scope.
    bool useAllGroups = false;
    bool useAllElements = false;
    // Set by the owner (not owned).
    CAudioParamDef *boundDefinition = nullptr;
    CAudioParamScopeDef *boundScope = nullptr;
};

} // namespace tarn
