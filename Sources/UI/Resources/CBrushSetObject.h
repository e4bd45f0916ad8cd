#pragma once
// Registry type "brushset": owns the brushset data set named by the attribute "file", loaded from the embedded
// resource table or else a file of that name; the set lives until the next successful load or the release.
#include "Other/CBrushSet.h"
#include "UI/Resources/CDataSetObject.h"

namespace tarn {

class CBrushSetObject : public CDataSetObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    virtual CError *attrFile(CAttrValue &value);

    CBrushSet *getBrushSet() const { return static_cast<CBrushSet *>(dataSet()); }

private:
    CBrushSetObject() = default;
};

} // namespace tarn
