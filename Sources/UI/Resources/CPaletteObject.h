#pragma once
// Registry type "palette": owns the palette data set named by the attribute "file", loaded from the embedded
// resource table or else a file of that name; the set lives until the next successful load or the release.
#include "Other/CPalette.h"
#include "UI/Resources/CDataSetObject.h"

namespace tarn {

class CPaletteObject : public CDataSetObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    virtual CError *attrFile(CAttrValue &value);

    CPalette *getPalette() const { return static_cast<CPalette *>(dataSet()); }

private:
    CPaletteObject() = default;
};

} // namespace tarn
