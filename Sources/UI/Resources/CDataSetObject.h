#pragma once
// The common part of the registry objects that own one graphic data set loaded by "file" (brush sets, image
// sets, palettes): a new set is read whole before it replaces the old one, so a failed load keeps what an
// earlier load delivered.
#include "Core/CDataSet.h"
#include "Core/CObject.h"

namespace tarn {

class CDataSetObject : public CObject {
public:
    ~CDataSetObject() override;

    CDataSet *dataSet() const { return m_dataSet; }

protected:
    CDataSetObject() = default;
    // The handler of "file": nothing for a read-only object or an empty name; otherwise a new set made by
    // makeSet loads the named resource and replaces the old one, or the error gets the object's location.
    CError *loadFile(CAttrValue &value, CDataSet *(*makeSet)(), const char *unit, int32_t line);

private:
    CDataSet *m_dataSet = nullptr;
};

} // namespace tarn
