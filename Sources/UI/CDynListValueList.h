#pragma once
// Registry type "ui:dynlist-value-list": the entries of a value list offered as a flat dynamic list. Every
// item is valued by the text after the entry's last separator read as an integer, or by its position when
// there is none or it is no integer. Views get one made for them by CView::findListByAttr.
#include "UI/CDynListObject.h"

namespace tarn {

class CValueList;

class CDynListValueList : public CDynListObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CDynListValueList() override;

    // Links the value list named by "value-list" and follows its "values-changed".
    CError *init() override;
    // The value list changed or the link moved to another one: the consumers refill.
    virtual CError *onValuesChanged();

    void fillList(int32_t listId, CStringList &texts) override;

    CTarget<CValueList *> &valueListLink() { return m_valueListLink; }

private:
    CDynListValueList() = default;

    CTarget<CValueList *> m_valueListLink;
};

} // namespace tarn
