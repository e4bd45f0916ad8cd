#pragma once
// The base of the selector rows: a view that lays out one button per title of a value list (or
// "button-count" untitled ones), keeps at most one of them active and turns a click on a button into a
// choice that the subclass applies in selectButton. The buttons are ordinary children made from the
// template "button-tag"; view commands made from "view-command-tag" send their mouse events back to the
// selector as "button-released" and friends with the parameter "index", so a button knows nothing of the
// selector. Not registered itself: each subclass's table builder registers these entries before its own.
//
// Attributes read when the row is built: "button-count", "button-title-list" (path of a value list, whose
// "values-changed" rebuilds the row), "separator-char" (read once: a title's shown part ends before its
// last separator, the rest is its value part), "button-tag", "button-width", "button-height",
// "button-color", "button-inner-border", "is-right-click-allowed", "run-event-params-tag",
// "param-data-tag", "view-command-tag" and "active-button".
#include "Core/CArray.h"
#include "Core/CSharedAttribute.h"
#include "Core/CTarget.h"
#include "UI/CValueList.h"
#include "UI/CView.h"

#include <cstdint>

namespace tarn {

class CSelector : public CView {
public:
    // activeButton before anything was shown: differs from every index and from -1, so the first
    // setActiveButton always acts.
    static constexpr int32_t kNotSet = -2;

    // The buttons belong to the object tree; only the list is dropped.
    ~CSelector() override;

    // CView's table, then "active-button" and the button events.
    static void buildAttrTable(CObjectClass *record);

    // Reads the separator, links the title list, builds the row and shows "active-button".
    CError *initChilds() override;
    // A button that leaves the tree leaves the row's list too.
    void onRemoveChild(CObject *child) override;

    virtual CError *reapplyActiveButton();
    // Marks the button; when commit is set and an existing button became active, stores its storedText
    // through m_sharedAttributeLink.
    virtual CError *selectButton(int32_t index, bool commit);
    virtual CError *attrActiveButton(CAttrValue &value);
    virtual CError *onButtonEnter(CAttrMap &params);
    virtual CError *onButtonExit(CAttrMap &params);
    virtual CError *onButtonCancelledR(CAttrMap &params);
    virtual CError *onButtonPressedR(CAttrMap &params);
    virtual CError *onButtonReleased(CAttrMap &params);
    virtual CError *onButtonReleasedR(CAttrMap &params);
    virtual CError *onButtonXbutton(CAttrMap &params);
    virtual CError *onRebuildButtons();

    // Releases the old buttons (through the event bridge) and builds the row anew. When the value part of
    // the title at the active index changed (or no button stands there any more), button 0 is chosen and
    // committed.
    CError *buildButtons();
    // Marks button index as the only active one; an index outside the row leaves none active and -1.
    CError *setActiveButton(int32_t index);

    int32_t activeButton() const { return m_activeButton; }
    int32_t buttonCount() const { return m_buttons.count(); }
    // Null for an index outside the row or an entry whose build failed.
    CView *button(int32_t index) const;
    const CString &separator() const { return m_separator; }

protected:
    CSelector() = default;

    // True when index names a button of the row.
    bool isButton(int32_t index) const { return button(index) != nullptr; }
    // The text a committed choice of button index stores; false stores nothing, which makes a plain selector.
    virtual bool storedText(int32_t index, CString &text) const;

    int32_t m_activeButton = kNotSet;
    CArray<CView *> m_buttons;
    CTarget<CValueList *> m_titleListLink;
    CString m_separator;
    // Bound by the subclasses that store their choice.
    CTarget<CSharedAttribute *> m_sharedAttributeLink;

private:
    CError *makeButton(int32_t index, const CAttrMap &buttonAttrs, const CString *title);
};

} // namespace tarn
