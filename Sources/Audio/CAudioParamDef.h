#pragma once

#include "Audio/CAudioParamInfo.h"
#include "Core/CObject.h"

namespace tarn {

// An "audio:param" object of a description: declares one audio parameter. Its init reads the object's
// attributes into the embedded description, which is read-only afterwards; runtime parameters adopt copies
// of it.
//
// Attributes: "element-size", "data-type" ("string", "str" or "1": string items; "raw": raw items; anything
// else numeric), "is-single-group", "is-single-element", "is-persistent", "is-storable", "is-global" (a
// persistent or storable parameter is always global), "is-discrete", "is-undo-disabled", "visual-name",
// "param-registry", "converter", "converter2" ..., "min-values", "max-values" and "def-values".
class CAudioParamDef : public CObject {
public:
    // Initialisation.
    CError *init() override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    const CAudioParamInfo &getInfo() const { return info; }

    CAudioParamInfo info;
};

// The registry records of the parameter area.
extern const CRegistryRecord paramClassTable[];

} // namespace tarn
