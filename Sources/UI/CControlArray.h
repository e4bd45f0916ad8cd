#pragma once
// Registry type "ui:control-array": a view that repeats the run-time template "object-tag" once per object and
// binds object i to element (bound element + i) of the UI parameter "ui-param-values", shown as an index into
// the dynamic list of value titles ("object-value-list"). The object count comes from a title list
// ("object-title-list", one object per title), a UI parameter "ui-param-count" or the attribute
// "object-count". A pick from an object's popup, a value chosen by its text and the default toggle edit the
// values; one pick is one undo entry.
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CUIParamUndoGroup.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/CView.h"

namespace tarn {

class CAudioInterfaceClient;
class CDynListObject;
class CUIParam;
class CValueList;

class CControlArray : public CView, public CUIParamUpdateHandler {
public:
    using CView::operator new;
    using CView::operator delete;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CControlArray() override;

    CError *init() override;
    CError *initChilds() override;
    CError *attrIsDisabled(CAttrValue &value) override;
    CError *onPopupResult(CAttrMap &params) override;

    virtual CError *attrElement(CAttrValue &value);
    virtual CError *attrSelectedObject(CAttrValue &value);
    virtual CError *onObjectTitleListUpdate();
    virtual CError *onObjectValueListUpdate();
    virtual CError *onSetObjectValueByString(CAttrMap &params);
    virtual CError *onToggleDefaultValue(CAttrMap &params);

    void handleUIParamRegistered(CUIParam *param) override;
    void handleUIParamActive(CUIParam *param) override;
    void handleUIParamInactive(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;
    void unlinkUIParam(CUIParam *param) override;

    // Makes the object count count (a negative count counts as 0): children made, or hidden and released.
    CError *changeObjectCount(int32_t count);
    // Copies every object's value index, value title and error state into its child.
    CError *refresh();
    // Binds the value list when the link does not resolve yet.
    CError *bindValueList();

    int32_t objectCount() const { return m_objects.count(); }
    CView *objectAt(int32_t index) const {
        return index >= 0 && index < m_objects.count() ? m_objects[index] : nullptr;
    }
    int32_t selectedObject() const { return m_selectedObject; }
    CTarget<CDynListObject *> &valueListLink() { return m_valueListLink; }
    CUIParamUndoGroup &undoGroup() { return m_undoGroup; }

private:
    CControlArray();

    // Object i's index into the value list: -1 when nothing tells it.
    int32_t objectValueIndex(int32_t index);
    // The view that carries object i's state "error": "object-state-path" from the child, else the child.
    CView *stateTarget(CView *child) const;
    CError *updateDisabled(bool isDisabledAttr);

    int32_t m_element = 0;
    CTarget<CAudioInterfaceClient *> m_interfaceClientLink;
    bool m_isAttrMode = false;
    bool m_isBindingValueList = false;
    bool m_isDisableValuesUpdate = false;
    bool m_isIgnoreInactiveValues = false;
    bool m_isUniqueValuesOnly = false;
    CArray<CView *> m_objects;
    CString m_objectTag;
    CTarget<CValueList *> m_titleListLink;
    CTarget<CDynListObject *> m_valueListLink;
    CUIParamUndoGroup m_undoGroup;
    CTreeMap<int32_t, CTreeMap<int32_t, double>> m_savedValues;
    int32_t m_selectedObject = -1;
    CUIParam *m_uiParamCount = nullptr;
    CUIParam *m_uiParamSelectedObject = nullptr;
    CUIParam *m_uiParamValues = nullptr;
    CString m_valueSeparator;
};

} // namespace tarn
