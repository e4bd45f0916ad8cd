/*
 * Swaps in a newly made data set only after it has loaded.
 */
#include "UI/Resources/CDataSetObject.h"

#include "Core/CAttrValue.h"

namespace tarn {

CDataSetObject::~CDataSetObject() { delete m_dataSet; }

CError *CDataSetObject::loadFile(CAttrValue &value, CDataSet *(*makeSet)(), const char *unit, int32_t line) {
    if (isReadOnly())
        return nullptr;
    const CString name = value.getText();
    if (name.isEmpty())
        return nullptr;
    CDataSet *set = makeSet();
    // On failure the new set is freed and the old one stays.
    if (CError *error = set->load(name)) {
        delete set;
        return withLocation(error, unit, line, getFullName());
    }
    // The object owns the set from here on; the destructor frees it.
    delete m_dataSet;
    m_dataSet = set;
    return nullptr;
}

} // namespace tarn
