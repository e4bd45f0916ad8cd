#pragma once
// Registry type "ui:textview": the view that shows text. Labels, captions, selectable lists and edit boxes are
// text views. The view owns a CTextWrapper that holds, lays out and edits the paragraphs; around it the view
// keeps what the object tree needs: attributes that configure wrapper and view, six draw slots for the bands of
// the hovered and selected paragraph, the selection and the caret, the colour slots of its text, its content
// sources, pointer and key input and its tab group.
#include "Core/CStringList.h"
#include "Core/CTarget.h"
#include "UI/CTextWrapper.h"
#include "UI/CTextWrapperOwner.h"
#include "UI/CValueList.h"
#include "UI/CView.h"

namespace tarn {

class CDynListObject;
class CImage;

class CTextView : public CView, public CTextWrapperOwner {
public:
    // Colour slots of the view's colour set.
    enum ColourSlot : int32_t {
        kHoverColour = 0,
        kSelectColour = 1,
        kSelectTextColour = 2,
        kTextColour = 3,
        kTextColour1 = 4,
        kTextColour2 = 5,
    };
    static constexpr int32_t kKeyTab = 0x7F05;

    CTextView();
    ~CTextView() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;
    void detachFromParent() override;

    CError *onBlur() override;
    CError *onFocus(CAttrMap &params) override;
    CError *onKeyPress(CAttrMap &params) override;
    CError *onMouseEnter() override;
    CError *onMouseExit() override;
    CError *onMouseTopExit() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseReleaseR(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    void draw() override;

    // Own attribute setters, in table order.
    virtual CError *attrFontName(CAttrValue &value);
    virtual CError *attrIsParagraphHoverable(CAttrValue &value);
    virtual CError *attrIsParagraphSelectable(CAttrValue &value);
    virtual CError *attrIsTextWrapped(CAttrValue &value);
    virtual CError *attrLineHeightModifier(CAttrValue &value);
    virtual CError *attrMaxTextHeight(CAttrValue &value);
    virtual CError *attrParagraphHoverColor(CAttrValue &value);
    virtual CError *attrParagraphSelectColor(CAttrValue &value);
    virtual CError *attrParagraphSelectTextColor(CAttrValue &value);
    virtual CError *attrParagraphSpacing(CAttrValue &value);
    virtual CError *attrTextAlignment(CAttrValue &value);
    virtual CError *attrTextAlignmentV(CAttrValue &value);
    virtual CError *attrTextColor(CAttrValue &value);
    virtual CError *attrTextColor1(CAttrValue &value);
    virtual CError *attrTextColor2(CAttrValue &value);
    virtual CError *attrTitle(CAttrValue &value);
    // Own events, in table order.
    virtual CError *onAutoClick(CAttrMap &params);
    virtual CError *onCopy();
    virtual CError *onCursorTimer();
    virtual CError *onEditBoxTextChanged(CAttrMap &params);
    virtual CError *onEditBoxTimer();
    virtual CError *onPaste();
    virtual CError *onTextSourceUpdate();
    virtual CError *onVirtualKeyboardPress(CAttrMap &params);
    // Edited text was committed: tells the listeners "text-changed".
    virtual CError *onTextChanged();

    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    CError *updateContentSize() override;

    // The wrapper's side.
    void updateDrawSlots() override;
    void invalidateTextRect(const CRect &rect) override;
    void invalidateAll() override;
    void requestMeasure() override;

    CError *updateSelectedParagraph(bool notify);
    CError *updateTextSource();
    CError *updateScrollRatios();
    CError *centreSelectedParagraph();
    CError *requestParagraphEditBox(int32_t paragraph, bool ask);
    // With a dynamic list: closes the view's last popup and, when item index opens a sub-list, asks for that
    // sub-list's popup; opened tells whether it did.
    CError *openPopupList(int32_t index, bool &opened);
    // Creates the temporary edit box over the requested paragraph (the selected one for -1) and gives its
    // readout the key focus; run by the layout pass after a request.
    CError *placeEditBox();
    // Lets the open edit box go (its parent, this view, deletes it later) and draws the covered paragraph again.
    void removeEditBox();
    // Closes a keyboard opened earlier from this window and asks for the one named by "virtual-keyboard-tag".
    CError *openVirtualKeyboard();
    CError *moveTabFocus(bool backwards);
    CError *changeKeyFocus(const CString &viewName, bool isTab);

    CTextWrapper *wrapper() const { return m_wrapper; }
    int32_t baseDrawSlot() const { return m_baseDrawSlot; }
    int32_t caretDrawSlot() const { return m_caretDrawSlot; }
    int32_t hoverDrawSlot() const { return m_hoverDrawSlot; }
    int32_t selectedDrawSlot() const { return m_selectedDrawSlot; }
    int32_t selectionDrawSlot(int32_t index) const { return m_selectionDrawSlots[index]; }
    bool hasKeyFocus() const { return m_hasKeyFocus; }
    bool editMarksVisible() const { return m_editMarksVisible; }
    bool isNoItemsTitleShown() const { return m_isNoItemsTitleShown; }
    bool isEditBoxPending() const { return m_isEditBoxPending; }
    int32_t editBoxRequestParagraph() const { return m_editBoxRequestParagraph; }
    // The paragraph the open edit box covers (not drawn meanwhile); -1 without a box.
    int32_t editBoxParagraph() const { return m_editBoxParagraph; }
    const CString &editBoxName() const { return m_editBoxName; }
    CObject *editBoxTimer() const { return m_editBoxTimer; }
    bool isVirtualKeyboardPending() const { return m_isVirtualKeyboardPending; }
    const CString &tabGroupPath() const { return m_tabGroupPath; }
    const CStringList &sourceValues() const { return m_sourceValues; }
    // The dynamic list the paragraphs come from; null when they come from elsewhere.
    CDynListObject *findDynList();
    // The id of the dynamic list shown; -1 without one.
    int32_t dynListId() const { return m_dynListId; }
    const CImage *subListArrowImage() const { return m_subListArrowImage; }
    double disabledParagraphOpacity() const { return m_disabledParagraphOpacity; }
    void setCentreSelectionUntil(double time) { m_centreSelectionUntil = time; }

private:
    CError *joinTabGroup();
    void leaveTabGroup();
    CError *setColourSlot(int32_t slot, CAttrValue &value);
    // The colour of a slot in the current state, or null when the slot names no colour the palette knows.
    const CColor *slotColour(int32_t slot);
    CValueList *findValueList();
    const CImage *findSubListArrow() const;
    // True when the item of the dynamic list shown that paragraph stands for opens a sub-list.
    bool opensSubList(int32_t paragraph);
    void queueContentSizeUpdate();
    void queueRectUpdate();
    CString cursorTimerName() const;
    // The window renderer named by the root view's "window"; null without one.
    CObject *findWindowRenderer() const;
    // Whether focus opens the on-screen keyboard: the view allows it and the editor-wide setting is on.
    bool wantsVirtualKeyboard() const;
    // Stops listening to the rename edit box's delay timer and releases it, when there is one.
    void dropEditBoxTimer();
    // A cancelled edit: the paragraphs go back to their texts from the moment of focus.
    CError *restoreSavedTexts();

    int32_t m_baseDrawSlot = 1;
    CTextWrapper *m_wrapper = nullptr;
    int32_t m_caretDrawSlot = 0;
    double m_disabledParagraphOpacity = 0.0;
    CString m_editBoxName;
    int32_t m_editBoxRequestParagraph = -1;
    CObject *m_editBoxTimer = nullptr;
    int32_t m_editBoxParagraph = -1;
    CString m_fontName;
    bool m_editMarksVisible = false;
    int32_t m_hoverDrawSlot = 0;
    bool m_isAcceptEnter = false;
    bool m_isEditBoxOnClick = false;
    bool m_skipNextRelease = false;
    bool m_isEditBoxOnDblClick = false;
    bool m_isEditBoxOnSingleClick = false;
    bool m_hasKeyFocus = false;
    bool m_isNoItemsTitleShown = false;
    bool m_isSelectAllOnFocus = false;
    bool m_isTextWrapped = false;
    bool m_isVirtualKeyboardAllowed = false;
    // The wrapper's read-only flag as init gave it.
    bool m_isReadOnlyText = false;
    double m_lastContentHeight = 0.0;
    int32_t m_maxParagraphLength = 0;
    double m_maxTextHeight = 0.0;
    bool m_isEditBoxPending = false;
    bool m_isVirtualKeyboardPending = false;
    // The paragraphs' texts when the focus came, for a cancelled edit.
    CStringList m_savedTexts;
    double m_centreSelectionUntil = 0.0;
    int32_t m_selectedDrawSlot = 0;
    int32_t m_selectionDrawSlots[3] = {0, 0, 0};
    CString m_separatorChar;
    CString m_tabGroupPath;
    // The value list named by "text-source", bound when no dynamic list is found there.
    CTarget<CValueList *> m_valueListTarget;
    // The dynamic list named by "text-source"; the list shown is the sub-list of (parent id, parent item).
    CTarget<CDynListObject *> m_dynListTarget;
    int32_t m_dynListId = -1;
    int32_t m_dynListParentId = -1;
    int32_t m_dynListParentItem = 0;
    const CImage *m_subListArrowImage = nullptr;
    CStringList m_sourceValues;
    CString m_titleText;
};

} // namespace tarn
