#pragma once

#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CStringPair.h"

namespace tarn {

// An "audio:param-remap" object among the children of a process definition: pairs of a parameter name and
// the name that stands in for it ("mode" -> "^oversampling"), so that a module written against its own
// parameter names binds to parameters that live elsewhere. The names are kept as written; the process makes
// them full when it enters them into its collector's remapping.
//
// Sources of pairs: the attributes "orig" and "new" (one pair when both are set) and the attribute "value"
// of each child named "content" (<core:object name="content" .../>, or <content .../>), in child order: a
// blank-separated list of "name=target" pieces.
class CAudioParamRemapDef : public CObject {
public:
    // Child initialisation: after the children (the "content" objects) are initialised, reads the pairs. A content
    // piece that is not two names around "=" fails, and so does a definition without any pair.
    CError *initChilds() override;

    // Appends an empty pair and returns it for filling.
    CStringPair *addRemap();

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // first: the remapped name, second: its target, both as written.
    COwningArray<CStringPair> remaps;
};

} // namespace tarn
