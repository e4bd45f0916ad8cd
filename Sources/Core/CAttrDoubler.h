#pragma once

#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"

namespace tarn {

// Registry type "core:attr-doubler": copies its own attribute "value" into the attribute named by "attr" of
// every object listed in "target" (paths separated by blanks), each time "value" is set. With a live
// reference as "value" it fans one attribute out, under another name, to other objects.
//
// The targets are resolved once, by init, and held by reference. A target released before the doubler is
// skipped: the doubler checks that each target is still in a tree before it touches it.
class CAttrDoubler : public CObject {
public:
    CAttrDoubler() = default;
    ~CAttrDoubler() override = default;

    // Initialisation: resolves "target" from the doubler and reads "attr".
    CError *init() override;

    // The setter of "value": sets the named attribute of every target, in list order, to the text of
    // "value", running the target's handler at once. The first failing target ends the copy.
    virtual CError *attrValue(CAttrValue &value);

    int32_t getTargetCount() const { return m_targets.count(); }
    CObject *getTarget(int32_t index) const { return m_targets[index]; }
    const CString &getAttributeName() const { return m_attributeName; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    // True when the target, found from the path it was resolved by, is still an object of a tree: an
    // ancestor, the object at that path, or an object of the doubler's tree. Only addresses are compared.
    bool isLive(const CObject *target, const CString &path) const;

    CArray<CObject *> m_targets;
    CStringList m_targetPaths;
    CString m_attributeName;
};

} // namespace tarn
