/*
 * Implements a view that shows paragraphs of text through a CTextWrapper. The wrapper does the
 * wrapping, hit testing, selection and caret handling in pixels, while the view's attributes are
 * in layout units. The content comes from "title", a dynamic list, a value list or paragraph
 * children, and it is refilled when the list announces an update. Pointer, key and focus events
 * become wrapper calls, notifications and popup requests. A temporary edit box or a virtual
 * keyboard is only requested at first and is made in the next handleViewAreaUpdate. Views in the
 * same tab group share a value list under the root view that holds their full names.
 */
#include "UI/CTextView.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "Other/CColor.h"
#include "Other/CDynamicPalette.h"
#include "Other/CImage.h"
#include "Other/CPalette.h"
#include "UI/CDynListObject.h"
#include "UI/CEditorSettings.h"
#include "UI/CSectorMap.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowRenderer.h"
#include "UI/RenderClock.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/UnavailableMarker.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CTextView";
// The table entries report the class header, which shares the unit path.
const char *const kHeader = "Sources/UI/CTextView";
constexpr double kEpsilon = 2.220446049250313e-16;

// Two values count as different unless they are equal or their gap is at rounding level. This
// stops content-size updates from being queued when the values have not really changed.
bool differs(double a, double b) { return std::fabs(a - b) > kEpsilon; }

// Layout units are multiplied by this factor to get pixels: at scale 2, 10 units are 20 pixels. A
// value of zero or less counts as 1, so no division by the factor ever divides by zero.
double scaleFactor() { return uiScale > 0.0 ? uiScale : 1.0; }

// findOrInsert adds a missing key to the caller's map, and the fresh value is then read.
double realParam(CAttrMap &params, const char *name) { return params.findOrInsert(name)->value.getReal(); }
bool flagParam(CAttrMap &params, const char *name) { return params.findOrInsert(name)->value.getBool(); }

// A rectangle needs both sides at least 1e-5 to count as having a size. updateDrawSlots uses this
// to tell a real selection or caret from an empty one.
bool hasSize(const CRect &rect) { return rect.width >= 1e-5 && rect.height >= 1e-5; }

} // namespace

// --- class ---

CTextView::CTextView() = default;

// The view owns the wrapper.
CTextView::~CTextView() {
    delete m_wrapper;
    m_wrapper = nullptr;
}

CObject *CTextView::create(CObjectClass *record) {
    auto *view = new CTextView();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

void CTextView::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addAttr("font-name", TARN_ATTR_WRAPPER(CTextView, attrFontName, kHeader));
    record->addAttr("is-paragraph-hoverable", TARN_ATTR_WRAPPER(CTextView, attrIsParagraphHoverable, kHeader));
    record->addAttr("is-paragraph-selectable", TARN_ATTR_WRAPPER(CTextView, attrIsParagraphSelectable, kHeader));
    record->addAttr("is-text-wrapped", TARN_ATTR_WRAPPER(CTextView, attrIsTextWrapped, kHeader));
    record->addAttr("line-height-modifier", TARN_ATTR_WRAPPER(CTextView, attrLineHeightModifier, kHeader));
    record->addAttr("max-text-height", TARN_ATTR_WRAPPER(CTextView, attrMaxTextHeight, kHeader));
    record->addAttr("paragraph-hover-color", TARN_ATTR_WRAPPER(CTextView, attrParagraphHoverColor, kHeader));
    record->addAttr("paragraph-select-color", TARN_ATTR_WRAPPER(CTextView, attrParagraphSelectColor, kHeader));
    record->addAttr("paragraph-select-text-color", TARN_ATTR_WRAPPER(CTextView, attrParagraphSelectTextColor, kHeader));
    record->addAttr("paragraph-spacing", TARN_ATTR_WRAPPER(CTextView, attrParagraphSpacing, kHeader));
    record->addAttr("text-alignment", TARN_ATTR_WRAPPER(CTextView, attrTextAlignment, kHeader));
    record->addAttr("text-alignment-v", TARN_ATTR_WRAPPER(CTextView, attrTextAlignmentV, kHeader));
    record->addAttr("text-color", TARN_ATTR_WRAPPER(CTextView, attrTextColor, kHeader));
    record->addAttr("text-color1", TARN_ATTR_WRAPPER(CTextView, attrTextColor1, kHeader));
    record->addAttr("text-color2", TARN_ATTR_WRAPPER(CTextView, attrTextColor2, kHeader));
    record->addAttr("title", TARN_ATTR_WRAPPER(CTextView, attrTitle, kHeader));
    record->addEvent("auto-click", TARN_PARAM_EVENT_WRAPPER(CTextView, onAutoClick, kHeader));
    record->addEvent("copy", TARN_EVENT_WRAPPER(CTextView, onCopy, kHeader));
    record->addEvent("cursor-timer", TARN_EVENT_WRAPPER(CTextView, onCursorTimer, kHeader));
    record->addEvent("editbox-text-changed", TARN_PARAM_EVENT_WRAPPER(CTextView, onEditBoxTextChanged, kHeader));
    record->addEvent("editbox-timer", TARN_EVENT_WRAPPER(CTextView, onEditBoxTimer, kHeader));
    record->addEvent("paste", TARN_EVENT_WRAPPER(CTextView, onPaste, kHeader));
    record->addEvent("text-source-update", TARN_EVENT_WRAPPER(CTextView, onTextSourceUpdate, kHeader));
    record->addEvent("virtual-keyboard-press", TARN_PARAM_EVENT_WRAPPER(CTextView, onVirtualKeyboardPress, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("accept-chars", CAttrType::text);
    record->declareAttr("active-paragraph-prefix", CAttrType::text);
    record->declareAttr("allow-no-paragraphs", CAttrType::boolean);
    record->declareAttr("disabled-paragraph-opacity", CAttrType::real);
    record->declareAttr("dynamic-list-parent-id", CAttrType::integer);
    record->declareAttr("dynamic-list-parent-item", CAttrType::integer);
    record->declareAttr("editbox-can-rename-event", CAttrType::text);
    record->declareAttr("editbox-can-rename-target", CAttrType::text);
    record->declareAttr("editbox-empty-value", CAttrType::text);
    record->declareAttr("editbox-inner-border", CAttrType::text);
    record->declareAttr("editbox-placement", CAttrType::text);
    record->declareAttr("editbox-popup-tag", CAttrType::text);
    record->declareAttr("editbox-readout-placement", CAttrType::text);
    record->declareAttr("is-accept-enter", CAttrType::boolean);
    record->declareAttr("is-editbox-full", CAttrType::boolean);
    record->declareAttr("is-editbox-on-click", CAttrType::boolean);
    record->declareAttr("is-editbox-on-dblclick", CAttrType::boolean);
    record->declareAttr("is-editbox-on-singleclick", CAttrType::boolean);
    record->declareAttr("is-password", CAttrType::boolean);
    record->declareAttr("is-read-only", CAttrType::boolean);
    record->declareAttr("is-right-click-selects", CAttrType::boolean);
    record->declareAttr("is-select-all-on-focus", CAttrType::boolean);
    record->declareAttr("is-selected-paragraph-click-cancels", CAttrType::boolean);
    record->declareAttr("is-text-wrapped", CAttrType::boolean);
    record->declareAttr("is-virtual-keyboard-allowed", CAttrType::boolean);
    record->declareAttr("max-item-count", CAttrType::integer);
    record->declareAttr("max-paragraph-length", CAttrType::integer);
    record->declareAttr("no-items-title", CAttrType::text);
    record->declareAttr("offset-x", CAttrType::real);
    record->declareAttr("offset-y", CAttrType::real);
    record->declareAttr("result-target", CAttrType::text);
    record->declareAttr("result-target-index-attr", CAttrType::text);
    record->declareAttr("result-target-redirect-attr", CAttrType::text);
    record->declareAttr("selected-paragraph", CAttrType::integer);
    record->declareAttr("separator-char", CAttrType::text);
    record->declareAttr("tab-group", CAttrType::text);
    record->declareAttr("temp-editbox-owner", CAttrType::text);
    record->declareAttr("text-alignment", CAttrType::text);
    record->declareAttr("text-color", CAttrType::text);
    record->declareAttr("text-color1", CAttrType::text);
    record->declareAttr("text-color2", CAttrType::text);
    record->declareAttr("text-source", CAttrType::text);
    record->declareAttr("text-source-single-value", CAttrType::integer);
    record->declareAttr("timer-tag", CAttrType::text);
    record->declareAttr("title", CAttrType::text);
    record->declareAttr("value-list-manual-tag", CAttrType::text);
    record->declareAttr("virtual-keyboard-tag", CAttrType::text);
    record->declareAttr("z-index", CAttrType::integer);
    // Whether a text source that names no list is reported.
    record->declareAttr("is-text-source-forced", CAttrType::boolean);
}

// --- lifecycle ---

CError *CTextView::init() {
    // The base draw slot is taken before the view's own slots are added. Glyphs are drawn into it,
    // so the selection and caret slots added later are kept apart from the text.
    TARN_PASS_ON(CView::init());
    m_disabledParagraphOpacity = getAttrReal("disabled-paragraph-opacity");
    m_separatorChar = getAttrString("separator-char");
    m_baseDrawSlot = lastFixedDrawSlot();
    m_isAcceptEnter = getAttrBool("is-accept-enter");
    m_isEditBoxOnDblClick = getAttrBool("is-editbox-on-dblclick");
    // Double-click editing excludes the two other modes. When it is set, both single-click and
    // click editing stay off whatever their attributes say.
    m_isEditBoxOnSingleClick = !m_isEditBoxOnDblClick && getAttrBool("is-editbox-on-singleclick");
    m_isEditBoxOnClick = !m_isEditBoxOnDblClick && getAttrBool("is-editbox-on-click");
    m_isSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
    m_isVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
    m_maxParagraphLength = getAttrInt("max-paragraph-length");
    m_tabGroupPath = getAttrString("tab-group");
    // A failure to join the tab group stops init before the wrapper exists.
    if (!m_tabGroupPath.isEmpty())
        if (CError *error = joinTabGroup())
            return error;
    // The first slot added is always nonzero, and updateDrawSlots relies on this to tell whether
    // init has run.
    m_caretDrawSlot = addDrawSlot();
    m_hoverDrawSlot = addDrawSlot();
    m_selectedDrawSlot = addDrawSlot();
    for (int32_t &slot : m_selectionDrawSlots)
        slot = addDrawSlot();
    delete m_wrapper;
    // The wrapper is made here, and the attribute and event handlers dereference it. They
    // therefore depend on init having run.
    m_wrapper = new CTextWrapper(this);
    m_wrapper->setPassword(getAttrBool("is-password"));
    m_isReadOnlyText = getAttrBool("is-read-only");
    m_wrapper->setReadOnly(m_isReadOnlyText);
    m_wrapper->setAcceptChars(getAttrString("accept-chars"));
    m_wrapper->setActiveParagraphPrefix(getAttrString("active-paragraph-prefix"));
    m_wrapper->setAllowNoParagraphs(getAttrBool("allow-no-paragraphs"));
    m_isTextWrapped = getAttrBool("is-text-wrapped");
    m_wrapper->setTextWrapped(m_isTextWrapped);
    m_wrapper->setMaxParagraphLength(m_maxParagraphLength);
    return nullptr;
}

CError *CTextView::joinTabGroup() {
    // Every dot in the group name after the first character becomes "--". For example, "main.form"
    // becomes ".tab-group-value-list-main--form". The search resumes two characters on, past the
    // inserted dashes.
    CString name = m_tabGroupPath;
    for (int32_t at = name.findString(".", 1); at >= 0; at = name.findString(".", 1, at + 2))
        name.replace(at, 1, "--");
    m_tabGroupPath = CString(".tab-group-value-list-") + name;
    // The list lives under the root view, so every view of that root that names the same group
    // finds the same list. A view without a root view uses itself.
    CObject *root = rootView() != nullptr ? static_cast<CObject *>(rootView()) : this;
    CObject *found = root->findObject(m_tabGroupPath);
    auto *list = dynamic_cast<CValueList *>(found);
    if (list == nullptr) {
        CObject *made = nullptr;
        // The list is created with the tag taken from "value-list-manual-tag". The leading dot is
        // dropped because the path is relative and the child's name is the rest of it.
        TARN_PASS_ON(root->createChild(&made, getAttrString("value-list-manual-tag"), m_tabGroupPath.substring(1), true,
                                       nullptr, nullptr));
        list = dynamic_cast<CValueList *>(made);
        if (list == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CTextView_init_FailTabGroupValueList Unable to create tab group value list");
    }
    // The whole list is written back with this view's name appended. A view that joins twice is
    // therefore listed twice.
    CStringList values;
    values.assign(list->values);
    values.add(getFullName());
    return withLocation(list->setValues(values), kUnit, __LINE__, getFullName());
}

void CTextView::leaveTabGroup() {
    if (m_tabGroupPath.isEmpty() || rootView() == nullptr)
        return;
    auto *list = dynamic_cast<CValueList *>(rootView()->findObject(m_tabGroupPath));
    if (list == nullptr)
        return;
    // Only the first entry goes: a name listed twice stays listed once.
    CStringList values;
    bool isRemoved = false;
    for (const CString *value : list->values) {
        if (!isRemoved && *value == getFullName())
            isRemoved = true;
        else
            values.add(*value);
    }
    // detachFromParent returns nothing, so an error here is logged and released rather than passed
    // on.
    logAndRelease(list->setValues(values));
}

void CTextView::detachFromParent() {
    // The group is left before the base detach, because leaveTabGroup finds its list through
    // rootView().
    leaveTabGroup();
    CView::detachFromParent();
}

CError *CTextView::initChilds() {
    TARN_PASS_ON(CView::initChilds());
    // The three text colour slots get their names after the base initChilds, from the current
    // attribute values.
    CViewColorSet *colours = colorSet();
    if (colours != nullptr) {
        colours->setSlotName(kTextColour, getAttrString("text-color"));
        colours->setSlotName(kTextColour1, getAttrString("text-color1"));
        colours->setSlotName(kTextColour2, getAttrString("text-color2"));
    }
    // The text comes from a non-empty title, then from a dynamic list, then from a value list,
    // then from the view's paragraph children. Only the first source found is used.
    if (getAttrString("title").isEmpty()) {
        m_wrapper->clear();
        m_dynListTarget.bind(this, emptyString, emptyString, this, "text-source");
        if (m_dynListTarget.find() != nullptr) {
            m_dynListParentId = getAttrInt("dynamic-list-parent-id");
            m_dynListParentItem = getAttrInt("dynamic-list-parent-item");
            // The list's update event is routed to onTextSourceUpdate, which refills the view.
            m_dynListTarget.listenEvent("dynamic-list-updated", "text-source-update");
            m_subListArrowImage = findSubListArrow();
            TARN_PASS_ON(updateTextSource());
        } else {
            // The link follows "text-source" at every refill, so a list made or replaced after this view still
            // feeds it; a view that needs its list has a missing one written to the debug log.
            const bool isForced = getAttrBool("is-text-source-forced");
            m_valueListTarget.bind(this, emptyString, emptyString, this, "text-source");
            m_valueListTarget.setReportMissing(isForced);
            m_valueListTarget.listenEvent("values-changed", "text-source-update");
            if (m_valueListTarget.find() != nullptr) {
                TARN_PASS_ON(updateTextSource());
            } else {
                CStringList texts;
                // With neither list present, the paragraph texts are taken from the view's own
                // children.
                collectParagraphTexts(this, texts);
                for (const CString *text : texts)
                    m_wrapper->addParagraph(*text);
                TARN_PASS_ON(updateContentSize());
            }
        }
    }
    const int32_t items = getAttrInt("max-item-count");
    // The limit covers items lines and the gaps between them, converted back to layout units. For
    // example, 3 items with spacing 4, ascent 10, descent 3 and scale 2 give (2*4 + 3*13)/2 =
    // 23.5.
    if (items > 0) {
        // The metrics are pixels; the limit is compared in layout units.
        const double height =
            ((items - 1) * m_wrapper->paragraphSpacing() + items * (m_wrapper->ascent() + m_wrapper->descent())) /
            scaleFactor();
        TARN_PASS_ON(setAttrReal("max-text-height", height, true));
    }
    // If "selected-paragraph" is absent, the selection is -1, meaning no paragraph.
    m_wrapper->setSelectedParagraph(hasAttr("selected-paragraph") ? getAttrInt("selected-paragraph") : -1);
    // For one second of render time, every updateContentSize call also scrolls the selected
    // paragraph into the middle.
    m_centreSelectionUntil = renderClock() + 1.0;
    queueContentSizeUpdate();
    return nullptr;
}

// --- attributes ---

CError *CTextView::attrFontName(CAttrValue &value) {
    const CString &text = value.getText();
    // An empty name is an error. The same name as before returns at once without looking the font
    // up again.
    if (text.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CTextView_attrFontName_FontNameEmpty Attribute 'font-name' is empty");
    if (text == m_fontName)
        return nullptr;
    m_fontName = text;
    auto *font = dynamic_cast<CFontObject *>(findObject(text));
    if (font == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CTextView_attrFontName_NoFont Font '%1' not found.", text);
    // After the font changes, the content size is recomputed so that compact-width and
    // compact-height follow the new metrics.
    TARN_PASS_ON(m_wrapper->setFontObject(font));
    return withLocation(updateContentSize(), kUnit, __LINE__, getFullName());
}

CError *CTextView::attrIsParagraphHoverable(CAttrValue &value) {
    m_wrapper->setParagraphHoverable(value.getBool());
    return nullptr;
}

CError *CTextView::attrIsParagraphSelectable(CAttrValue &value) {
    m_wrapper->setParagraphSelectable(value.getBool());
    return nullptr;
}

CError *CTextView::attrIsTextWrapped(CAttrValue &value) {
    const bool wrapped = value.getBool();
    // The wrapper is only told when the value really changes.
    if (wrapped != m_isTextWrapped) {
        m_isTextWrapped = wrapped;
        m_wrapper->setTextWrapped(wrapped);
    }
    return nullptr;
}

CError *CTextView::attrLineHeightModifier(CAttrValue &value) {
    // Layout units: the wrapper works in pixels.
    m_wrapper->setLineHeightModifier(value.getReal() * scaleFactor());
    return nullptr;
}

CError *CTextView::attrMaxTextHeight(CAttrValue &value) {
    // The height is only stored here. handleViewAreaUpdate applies it once the text height is
    // known.
    m_maxTextHeight = value.getReal();
    queueRectUpdate();
    return nullptr;
}

// The view is redrawn even when it has no colour set.
CError *CTextView::setColourSlot(int32_t slot, CAttrValue &value) {
    if (CViewColorSet *colours = colorSet())
        colours->setSlotName(slot, value.getText());
    invalidate();
    return nullptr;
}

CError *CTextView::attrParagraphHoverColor(CAttrValue &value) { return setColourSlot(kHoverColour, value); }
CError *CTextView::attrParagraphSelectColor(CAttrValue &value) { return setColourSlot(kSelectColour, value); }
CError *CTextView::attrParagraphSelectTextColor(CAttrValue &value) { return setColourSlot(kSelectTextColour, value); }

CError *CTextView::attrParagraphSpacing(CAttrValue &value) {
    m_wrapper->setParagraphSpacing(value.getReal() * scaleFactor());
    return nullptr;
}

CError *CTextView::attrTextAlignment(CAttrValue &value) {
    const CString &text = value.getText();
    // Any value other than "left", "right" or "justify" centres the text, including an empty one.
    const int32_t alignment = text == "left"      ? CTextWrapper::kAlignLeft
                              : text == "right"   ? CTextWrapper::kAlignRight
                              : text == "justify" ? CTextWrapper::kAlignJustify
                                                  : CTextWrapper::kAlignCentre;
    if (alignment != m_wrapper->textAlignment()) {
        m_wrapper->setTextAlignment(alignment);
        invalidate();
    }
    return nullptr;
}

CError *CTextView::attrTextAlignmentV(CAttrValue &value) {
    // "top" is the only value that moves the text up. Everything else centres it vertically.
    const int32_t alignment = value.getText() == "top" ? CTextWrapper::kAlignTop : CTextWrapper::kAlignMiddle;
    if (alignment != m_wrapper->verticalAlignment()) {
        m_wrapper->setVerticalAlignment(alignment);
        invalidate();
    }
    return nullptr;
}

CError *CTextView::attrTextColor(CAttrValue &value) { return setColourSlot(kTextColour, value); }
CError *CTextView::attrTextColor1(CAttrValue &value) { return setColourSlot(kTextColour1, value); }
CError *CTextView::attrTextColor2(CAttrValue &value) { return setColourSlot(kTextColour2, value); }

CError *CTextView::attrTitle(CAttrValue &value) {
    // The user is editing the text: bindings must not overwrite it.
    if (m_hasKeyFocus)
        return nullptr;
    const CString &text = value.getText();
    // When the text equals the first paragraph and that is the only paragraph, nothing else
    // changes. When the view holds several paragraphs, such as a list whose first item equals the
    // title, it is reset to the title alone.
    if (text == m_wrapper->getParagraph(0).text) {
        m_wrapper->updateLayout();
        if (m_wrapper->paragraphCount() < 2)
            return nullptr;
    }
    m_titleText = text;
    m_wrapper->clear();
    m_wrapper->addParagraph(m_titleText);
    TARN_PASS_ON(updateContentSize());
    invalidate();
    return nullptr;
}

CError *CTextView::updateSelectedParagraph(bool notifyListeners) {
    const int32_t old = m_wrapper->selectedParagraph();
    m_wrapper->updateLayout();
    const int32_t n = m_wrapper->paragraphCount();
    // The old selection is clamped to the paragraphs that exist. With 5 paragraphs, old=7 gives 4
    // and old=-1 gives 0. With no paragraphs the result is -1.
    const int32_t index = n == 0 ? -1 : (old < 0 ? 0 : (old < n ? old : n - 1));
    if (index == old && !m_wrapper->getParagraph(index).isDisabled)
        return nullptr;
    // Listeners are told before the new index is stored, so during the notification the wrapper
    // still reports the old selection.
    if (notifyListeners)
        TARN_PASS_ON(notify("selected-paragraph-changed"));
    m_wrapper->setSelectedParagraph(index);
    return nullptr;
}

CError *CTextView::onTextChanged() { return withLocation(notify("text-changed"), kHeader, __LINE__, getFullName()); }

// --- events of the view's own table ---

CError *CTextView::onAutoClick(CAttrMap &params) {
    // Resting the pointer chooses the paragraph under it as a release would, and opens its sub-list.
    const int32_t before = m_wrapper->selectedParagraph();
    m_wrapper->releasePointer(realParam(params, "x"), realParam(params, "y"));
    const int32_t selection = m_wrapper->selectedParagraph();
    // A rest that selects nothing new does nothing. Whether the popup opened is not passed on.
    if (selection == before)
        return nullptr;
    bool opened = false;
    return withLocation(openPopupList(selection, opened), kUnit, __LINE__, getFullName());
}

CError *CTextView::onCopy() {
    // The whole text is copied, whatever was selected before.
    m_wrapper->selectAll(false);
    m_wrapper->copy();
    m_wrapper->collapseSelection(true);
    return nullptr;
}

CError *CTextView::onCursorTimer() {
    m_wrapper->blinkCaret();
    return nullptr;
}

CError *CTextView::onEditBoxTextChanged(CAttrMap &params) {
    // The release that follows the box's end (the click that took its focus away, or the next click after a
    // key ended it) starts no rename of its own.
    m_skipNextRelease = true;
    removeEditBox();
    if (flagParam(params, "is-cancelled"))
        return nullptr;
    // The new text is trimmed. When it is empty, "editbox-empty-value" is used instead, also
    // trimmed.
    CString text = params.findOrInsert("text")->value.getText().trim();
    if (text.isEmpty())
        text = getAttrString("editbox-empty-value").trim();
    // In the click-to-edit modes the box always edits paragraph 0. Otherwise it edits the selected
    // paragraph.
    const int32_t index = m_isEditBoxOnDblClick || m_isEditBoxOnSingleClick ? 0 : m_wrapper->selectedParagraph();
    // Text that matches after trimming on both sides causes no notifications.
    if (m_wrapper->getParagraph(index).text.trim() == text)
        return nullptr;
    m_wrapper->updateParagraphText(index, text);
    TARN_PASS_ON(updateContentSize());
    TARN_PASS_ON(onTextChanged());
    invalidate();
    TARN_PASS_ON(updateScroller());
    return withLocation(notify("paragraph-text-changed"), kUnit, __LINE__, getFullName());
}

// The timer fires at most once. It is unlistened, released and forgotten together, so a second
// call does nothing.
void CTextView::dropEditBoxTimer() {
    if (m_editBoxTimer == nullptr)
        return;
    unlistenObject(m_editBoxTimer->getFullName(), "tick");
    m_editBoxTimer->releaseBridged();
    m_editBoxTimer = nullptr;
}

CError *CTextView::onEditBoxTimer() {
    dropEditBoxTimer();
    // Paragraph -1 makes placeEditBox use the selected paragraph. With ask=true, a configured
    // rename-check event is run first instead.
    return withLocation(requestParagraphEditBox(-1, true), kUnit, __LINE__, getFullName());
}

CError *CTextView::onPaste() {
    // The clipboard replaces the whole text, undoably. The empty paragraph makes the selection never empty, so
    // its deletion also places the caret in a view that has none; the snapshot is taken before it, so that an
    // undo gives back the text as it was and no extra paragraph.
    m_wrapper->takeSnapshot();
    m_wrapper->addParagraph(CString());
    m_wrapper->selectAll(false);
    m_wrapper->deleteSelection(false);
    m_wrapper->paste();
    TARN_PASS_ON(updateContentSize());
    return withLocation(onTextChanged(), kUnit, __LINE__, getFullName());
}

CError *CTextView::onTextSourceUpdate() { return withLocation(updateTextSource(), kUnit, __LINE__, getFullName()); }

CError *CTextView::onVirtualKeyboardPress(CAttrMap &params) {
    const CString key = params.findOrInsert("key")->value.getText();
    if (key.isEmpty())
        return nullptr;
    CObject *caps = findObject(params.findOrInsert("caps-button")->value.getText());
    const bool isCaps = caps != nullptr && caps->getAttrBool("is-active");
    int32_t code = 0;
    // The virtual keyboard's named keys become the wrapper's key codes. Any other key is sent as
    // the code of its first character.
    if (key == "OK") {
        code = CTextWrapper::kEnter;
    } else if (key == "Cancel") {
        code = CTextWrapper::kEscape;
    } else if (key == "Bkspace") {
        code = CTextWrapper::kBackspace;
    } else if (key == "Tab") {
        code = kKeyTab;
    } else if (key == "CAPS") {
        // The caps button must exist and be writable before it can be toggled. Toggling it sends
        // no key.
        if (caps == nullptr || caps->isReadOnly())
            return nullptr;
        return withLocation(caps->setAttrInt("is-active", isCaps ? 0 : 1, true), kUnit, __LINE__, getFullName());
    } else {
        code = static_cast<int32_t>(key.charAt(0));
        // When caps is off, an upper-case letter becomes lower-case by adding 0x20, so 'A' (65)
        // becomes 'a' (97).
        if (code >= 'A' && code <= 'Z' && !isCaps)
            code += 0x20;
    }
    // The key goes through the view's own "key-press" event with no modifiers, so it takes the
    // same path as a real key.
    CAttrMap press;
    press.findOrInsert("is-ctrl")->value.setInt(0);
    press.findOrInsert("is-shift")->value.setInt(0);
    press.findOrInsert("keycode")->value.setInt(code);
    return withLocation(runEvent("key-press", press), kUnit, __LINE__, getFullName());
}

// --- content sources ---

CValueList *CTextView::findValueList() { return m_valueListTarget.isBound() ? m_valueListTarget.find() : nullptr; }

// The arrow beside items that open a sub-list: none when the button set has no such range.
const CImage *CTextView::findSubListArrow() const {
    CObject *shared = getSharedRoot();
    auto *object = shared != nullptr ? dynamic_cast<CImageSetObject *>(shared->findObject("is.button")) : nullptr;
    const CImageSet *set = object != nullptr ? object->getImageSet() : nullptr;
    // The range is checked on the image set before it is looked up, so a set without it yields
    // null and no lookup takes place.
    if (set == nullptr || set->ranges.find("DynListArrow") == nullptr)
        return nullptr;
    return findImageSetRange("is.button", "DynListArrow", false);
}

CError *CTextView::openPopupList(int32_t index, bool &opened) {
    opened = false;
    CDynListObject *list = findDynList();
    if (list == nullptr)
        return nullptr;
    CAttrMap none;
    // The parameterless toggle runs whenever a dynamic list exists, before it is known whether the
    // selected item has a sub-list.
    TARN_PASS_ON(runEvent("popup-toggle", none));
    // The sub-list check uses the wrapper's current selection, while the popup parameters use
    // index.
    if (list->getChildListId(m_dynListId, m_wrapper->selectedParagraph()) == -1)
        return nullptr;
    opened = true;
    // An out-of-range index places the popup at y 0. The paragraph's pixel y is converted to
    // layout units for "shift-y".
    const double y = index >= 0 && index < m_wrapper->paragraphCount() ? m_wrapper->getParagraph(index).y : 0.0;
    CAttrMap params;
    params.findOrInsert("popup-tag")->value.setFromText("ui:window-app-popup-list");
    params.findOrInsert("is-popup-window")->value.setInt(0);
    params.findOrInsert("is-same-width")->value.setInt(0);
    params.findOrInsert("original-opener")->value.setFromText("{original-opener}");
    params.findOrInsert("popup-dynamic-list-parent-id")->value.setInt(m_dynListId);
    params.findOrInsert("popup-dynamic-list-parent-item")->value.setInt(index);
    params.findOrInsert("popup-inner-border")->value.setFromText("LR6");
    params.findOrInsert("popup-result-target-redirect-attr")->value.setFromText("original-opener");
    params.findOrInsert("popup-text-alignment")->value.setFromText("left");
    params.findOrInsert("shift-x")->value.setInt(-5);
    params.findOrInsert("shift-y")->value.setReal(y / scaleFactor());
    // Beside the window that holds the list.
    params.findOrInsert("window-alignment")->value.setFromText("right");
    return withLocation(runEvent("popup-toggle", params), kUnit, __LINE__, getFullName());
}

CDynListObject *CTextView::findDynList() { return m_dynListTarget.isBound() ? m_dynListTarget.find() : nullptr; }

bool CTextView::opensSubList(int32_t paragraph) {
    CDynListObject *list = findDynList();
    // A paragraph opens a sub-list when the dynamic list gives it a child list id other than -1.
    return list != nullptr && list->getChildListId(m_dynListId, paragraph) != -1;
}

CError *CTextView::updateTextSource() {
    // Producing the items may resolve the list's own links, and the list may then announce an update that
    // refills this view from inside; so the view's state is only touched once the items are complete.
    CDynListObject *list = findDynList();
    CStringList items;
    if (list != nullptr) {
        // The list id is looked up from the parent id and item that were read in initChilds.
        m_dynListId = list->getChildListId(m_dynListParentId, m_dynListParentItem);
        list->refreshList(m_dynListId, items);
    }
    m_isNoItemsTitleShown = false;
    m_wrapper->clear();
    if (list != nullptr) {
        m_sourceValues.assign(items);
        for (int32_t j = 0; j < m_sourceValues.count(); ++j) {
            // Each paragraph shows only the part of the value before the separator. The full value
            // stays in m_sourceValues and is what a result reports.
            const CString text = cutAtSeparator(*m_sourceValues[j], m_separatorChar);
            // Items the list finds by this list id and index have the unavailable marker stripped
            // from their text.
            m_wrapper->addParagraph(list->findItem(m_dynListId, j) ? stripUnavailableMarker(text, false) : text);
        }
        m_wrapper->setActiveParagraph(list->getActiveItem(m_dynListId));
    } else if (CValueList *list = findValueList()) {
        m_sourceValues.assign(list->values);
        // When "text-source-single-value" is set, only that entry is shown. An index past the end
        // shows one empty paragraph.
        const int32_t single = hasAttr("text-source-single-value") ? getAttrInt("text-source-single-value") : -1;
        if (single < 0) {
            for (const CString *value : m_sourceValues)
                m_wrapper->addParagraph(cutAtSeparator(*value, m_separatorChar));
        } else {
            m_wrapper->addParagraph(
                single < m_sourceValues.count() ? cutAtSeparator(*m_sourceValues[single], m_separatorChar) : CString());
        }
    }
    m_wrapper->updateLayout();
    // An empty source disables the view and shows "no-items-title" as its only paragraph, so the
    // wrapper never stays empty after a refill.
    if (m_wrapper->paragraphCount() > 0) {
        TARN_PASS_ON(setAttrInt("is-disabled", 0, true));
    } else {
        TARN_PASS_ON(setAttrInt("is-disabled", 1, true));
        m_wrapper->addParagraph(getAttrString("no-items-title"));
        m_isNoItemsTitleShown = true;
    }
    TARN_PASS_ON(updateContentSize());
    updateDrawSlots();
    invalidate();
    return nullptr;
}

// --- pointer and focus ---

// A text view's commands already see the hover state that the pointer brings.
CError *CTextView::onMouseEnter() {
    TARN_PASS_ON(setState("hover", false));
    return withLocation(runCommand("mouse-enter", nullptr), kUnit, __LINE__, getFullName());
}

CError *CTextView::onMouseExit() {
    TARN_PASS_ON(unsetState("hover", false));
    TARN_PASS_ON(runCommand("mouse-exit", nullptr));
    // Tracking at (-1, -1) puts the pointer outside every paragraph, which clears the hover.
    m_wrapper->trackPointer(-1.0, -1.0, false);
    return nullptr;
}

CError *CTextView::onMouseTopExit() {
    m_wrapper->trackPointer(-1.0, -1.0, false);
    return nullptr;
}

CError *CTextView::onMouseMove(CAttrMap &params) {
    m_wrapper->updateLayout();
    const int32_t before = m_wrapper->hoveredParagraph();
    m_wrapper->trackPointer(realParam(params, "x"), realParam(params, "y"), flagParam(params, "is-button-l"));
    // Each time the hovered paragraph changes, the window's "reset-auto-click" event runs.
    if (m_wrapper->hoveredParagraph() != before && rootView() != nullptr)
        if (CObject *window = findObject(rootView()->getAttrString("window")))
            TARN_PASS_ON(window->runEvent("reset-auto-click"));
    return withLocation(runCommand("mouse-move", &params), kUnit, __LINE__, getFullName());
}

CError *CTextView::onMousePress(CAttrMap &params) {
    const bool isDoubleClick = flagParam(params, "is-double-click");
    const double x = realParam(params, "x");
    const double y = realParam(params, "y");
    // This applies only to read-only text. A single press in single-click mode asks for a box on
    // paragraph 0. A double click on a paragraph either asks for a box in double-click mode or
    // reports "paragraph-dbl-clicked" and makes the following release do nothing.
    if (m_isReadOnlyText && (m_isEditBoxOnSingleClick || isDoubleClick)) {
        if (!isDoubleClick) {
            TARN_PASS_ON(requestParagraphEditBox(0, true));
        } else if (!m_wrapper->isOffParagraph(x, y)) {
            if (m_isEditBoxOnDblClick) {
                TARN_PASS_ON(requestParagraphEditBox(0, true));
            } else {
                m_skipNextRelease = true;
                TARN_PASS_ON(notify("paragraph-dbl-clicked"));
            }
        }
    }
    // The wrapper sees the press in every case, after any edit-box request.
    m_wrapper->pressPointer(x, y, isDoubleClick);
    return withLocation(runCommand("mouse-press", &params), kUnit, __LINE__, getFullName());
}

CError *CTextView::onMouseRelease(CAttrMap &params) {
    const double x = realParam(params, "x");
    const double y = realParam(params, "y");
    // A release outside every paragraph returns at once. It changes no selection and does not run
    // the "mouse-release" command.
    if (m_wrapper->isOffParagraph(x, y))
        return nullptr;
    const int32_t before = m_wrapper->selectedParagraph();
    m_wrapper->releasePointer(x, y);
    const int32_t selection = m_wrapper->selectedParagraph();
    m_wrapper->updateLayout();
    const int32_t hovered = m_wrapper->hoveredParagraph();
    // A reclick is a release on the already selected paragraph while an enabled paragraph is
    // hovered.
    const bool isReclick =
        selection == before && selection >= 0 && hovered >= 0 && !m_wrapper->getParagraph(hovered).isDisabled;
    if (selection != before) {
        TARN_PASS_ON(notify("selected-paragraph-changed"));
        const CString &targetPath = getAttrString("result-target");
        CObject *target = targetPath.isEmpty() ? nullptr : findObject(targetPath);
        bool opened = false;
        // A selection that opens a sub-list reports no result. The popup takes the choice over.
        TARN_PASS_ON(openPopupList(selection, opened));
        if (!opened && target != nullptr) {
            const CString &indexAttr = getAttrString("result-target-index-attr");
            if (!indexAttr.isEmpty())
                TARN_PASS_ON(target->setAttrInt(indexAttr, selection, true));
            const CString &redirectAttr = getAttrString("result-target-redirect-attr");
            // The receiver is found from the path stored in the result target's redirect
            // attribute. Without a redirect attribute only the index is written.
            CObject *receiver = redirectAttr.isEmpty() ? nullptr : findObject(target->getAttrString(redirectAttr));
            if (receiver != nullptr) {
                CAttrMap result;
                CDynListObject *list = findDynList();
                if (list != nullptr) {
                    CDynList::ItemParams itemParams;
                    // The dynamic list's item parameters are copied first, so the fixed keys
                    // written after them overwrite any with the same name. Without a list,
                    // "list-id" is -1.
                    TARN_PASS_ON(list->getItemParams(m_dynListId, selection, itemParams));
                    for (const auto &entry : itemParams)
                        result.findOrInsert(entry.key)->value.setFromText(entry.value);
                }
                result.findOrInsert("list-id")->value.setInt(list != nullptr ? m_dynListId : -1);
                result.findOrInsert("index")->value.setInt(selection);
                // The full source value is reported when there is one, otherwise the paragraph
                // text.
                const CString text = selection >= 0 && selection < m_sourceValues.count()
                                         ? *m_sourceValues[selection]
                                         : m_wrapper->getParagraph(selection).text;
                result.findOrInsert("text")->value.setFromText(text);
                TARN_PASS_ON(receiver->runEvent("popup-result", result));
            }
        }
    }
    // Clicking the selected paragraph again closes the window, unless that paragraph opens a
    // sub-list.
    if (isReclick && getAttrBool("is-selected-paragraph-click-cancels") && !opensSubList(selection))
        TARN_PASS_ON(runEvent("close-window"));
    // Every release cancels a pending edit timer. A second click within the timer's interval
    // therefore stops the box from opening.
    dropEditBoxTimer();
    if (m_skipNextRelease) {
        m_skipNextRelease = false;
    } else if (isReclick && m_isEditBoxOnClick) {
        CAttrMap attrs;
        attrs.findOrInsert("interval")->value.setReal(0.5);
        CObject *timer = nullptr;
        TARN_PASS_ON(createChild(&timer, getAttrString("timer-tag"), "editbox-timer", true, &attrs, nullptr));
        m_editBoxTimer = timer;
        listenObject(timer->getFullName(), "tick", "editbox-timer");
    }
    return withLocation(runCommand("mouse-release", &params), kUnit, __LINE__, getFullName());
}

CError *CTextView::onMouseReleaseR(CAttrMap &params) {
    // A right release selects the same way a left release does only when "is-right-click-selects"
    // is set.
    if (getAttrBool("is-right-click-selects"))
        TARN_PASS_ON(onMouseRelease(params));
    return withLocation(runCommand("mouse-release-r", &params), kUnit, __LINE__, getFullName());
}

CError *CTextView::onMouseWheel(CAttrMap &params) {
    if (!isScrollable() || getState() < 3)
        return nullptr;
    TARN_PASS_ON(forwardMouseWheel(params));
    if (viewArea() != nullptr)
        TARN_PASS_ON(viewArea()->updateLayout());
    CPoint point;
    getCursorPos(point, false);
    // After the scroll, the pointer is tracked again if it is inside the view, so that the hover
    // follows the content now under it.
    const CRect &total = viewArea() != nullptr ? viewArea()->totalRect() : CRect{};
    if (point.x >= 0.0 && point.y >= 0.0 && point.x < total.width && point.y < total.height)
        m_wrapper->trackPointer(point.x, point.y, false);
    return nullptr;
}

CObject *CTextView::findWindowRenderer() const {
    if (rootView() == nullptr)
        return nullptr;
    // The renderer is found through the root view's "window" attribute. Without a root view or a
    // name, the result is null.
    const CString &name = rootView()->getAttrString("window");
    return name.isEmpty() ? nullptr : findObject(name);
}

bool CTextView::wantsVirtualKeyboard() const {
    // Both must hold: this view must allow the keyboard, and the editor settings must ask for it.
    return m_isVirtualKeyboardAllowed && CEditorSettings::read(findObject(CEditorSettings::kPath)).showVirtualKeyboard;
}

CString CTextView::cursorTimerName() const {
    const CObject *root = rootView() != nullptr ? static_cast<const CObject *>(rootView()) : this;
    return root->resolveFullName(".window-renderer.cursor-timer");
}

CError *CTextView::onFocus(CAttrMap &params) {
    m_hasKeyFocus = true;
    // Every paragraph is kept: a cancelled edit gives all of them back, not only the first.
    m_savedTexts.clear();
    m_wrapper->updateLayout();
    for (int32_t i = 0; i < m_wrapper->paragraphCount(); ++i)
        m_savedTexts.add(m_wrapper->getParagraph(i).text);
    // Without a window renderer there is no blink timer; "cursor-timer" can still be run directly.
    const CString timer = cursorTimerName();
    if (!timer.isEmpty())
        listenObject(timer, "tick", "cursor-timer");
    if (viewArea() != nullptr)
        TARN_PASS_ON(viewArea()->updateLayout());
    // Everything is selected when "is-select-all-on-focus" is set or when the focus came by tab.
    m_wrapper->onFocus(m_isSelectAllOnFocus || flagParam(params, "is-tab"), m_isSelectAllOnFocus);
    if (wantsVirtualKeyboard()) {
        // The keyboard opens in the next handleViewAreaUpdate, which queueRectUpdate triggers.
        m_isVirtualKeyboardPending = true;
        // The keyboard window takes the system focus when it opens; the text keeps the key focus meanwhile.
        if (auto *window = dynamic_cast<CWindowRenderer *>(findWindowRenderer()))
            window->setFocusGuardTime(renderClock() + 0.2);
        queueRectUpdate();
    }
    return withLocation(runCommand("focus", &params), kUnit, __LINE__, getFullName());
}

CError *CTextView::onBlur() {
    if (wantsVirtualKeyboard()) {
        CAttrMap none;
        TARN_PASS_ON(runEvent("popup-toggle", none));
    }
    m_hasKeyFocus = false;
    m_wrapper->onBlur();
    const CString timer = cursorTimerName();
    if (!timer.isEmpty())
        unlistenObject(timer, "tick");
    // Whether the edit was cancelled is read before the "blur" command runs.
    const bool cancelled = m_wrapper->isEditCancelled();
    TARN_PASS_ON(runCommand("blur", nullptr));
    if (cancelled)
        TARN_PASS_ON(restoreSavedTexts());
    else
        TARN_PASS_ON(onTextChanged());
    CAttrMap result;
    result.findOrInsert("text")->value.setFromText(m_wrapper->getParagraph(0).text);
    result.findOrInsert("is-cancelled")->value.setBool(cancelled);
    // An edit box's readout reports here. placeEditBox listens for this on the readout, so the
    // owner view's onEditBoxTextChanged receives the first paragraph's text and the cancel flag.
    return withLocation(notifyWithParams("editbox-text-changed", result), kUnit, __LINE__, getFullName());
}

CError *CTextView::restoreSavedTexts() {
    // One paragraph goes back through the title, as a title-bound view expects; several are put back as they
    // were, without making the first one the view's title.
    if (m_savedTexts.count() <= 1)
        return withLocation(setAttr("title", m_savedTexts.count() == 1 ? *m_savedTexts[0] : CString(), true), kUnit,
                            __LINE__, getFullName());
    m_wrapper->clear();
    for (const CString *text : m_savedTexts)
        m_wrapper->addParagraph(*text);
    TARN_PASS_ON(updateContentSize());
    updateDrawSlots();
    invalidate();
    return nullptr;
}

CError *CTextView::requestParagraphEditBox(int32_t paragraph, bool ask) {
    const CString &event = getAttrString("editbox-can-rename-event");
    // With ask set and a rename-check event configured, that event runs on its target and no box
    // is requested. If the target is missing, nothing happens.
    if (ask && !event.isEmpty()) {
        CObject *target = findObject(getAttrString("editbox-can-rename-target"));
        if (target != nullptr)
            return withLocation(target->runEvent(event), kUnit, __LINE__, getFullName());
        return nullptr;
    }
    // The box is not made yet. The rectangle update that is queued here runs placeEditBox.
    m_editBoxRequestParagraph = paragraph;
    m_isEditBoxPending = true;
    queueRectUpdate();
    return nullptr;
}

// --- keys and tab groups ---

CError *CTextView::onKeyPress(CAttrMap &params) {
    const bool isShift = flagParam(params, "is-shift");
    const int32_t code = params.findOrInsert("keycode")->value.getInt();
    // With "is-accept-enter", Enter ends editing by handing the key focus to no view.
    if (m_isAcceptEnter && code == CTextWrapper::kEnter)
        return withLocation(changeKeyFocus(CString(), false), kUnit, __LINE__, getFullName());
    if (code == kKeyTab)
        return withLocation(moveTabFocus(isShift), kUnit, __LINE__, getFullName());
    bool isEditEnded = false;
    // The wrapper applies the key and reports whether it ended the edit. The content size is
    // refreshed either way.
    m_wrapper->handleCommand(code, isShift, isEditEnded);
    TARN_PASS_ON(updateContentSize());
    if (isEditEnded) {
        // Escape gives the focus up even while the guard that focus set still runs.
        if (auto *window = dynamic_cast<CWindowRenderer *>(findWindowRenderer()))
            window->setFocusGuardTime(0.0);
        return withLocation(releaseFocus(), kUnit, __LINE__, getFullName());
    }
    return nullptr;
}

CError *CTextView::moveTabFocus(bool backwards) {
    CTextView *owner = this;
    // Inside a temporary edit box, Tab moves through the group of the view that opened the box.
    const CString &ownerPath = getAttrString("temp-editbox-owner");
    if (!ownerPath.isEmpty())
        if (auto *found = dynamic_cast<CTextView *>(findObject(ownerPath)))
            owner = found;
    if (owner->m_tabGroupPath.isEmpty() || owner->rootView() == nullptr)
        return nullptr;
    auto *group = dynamic_cast<CValueList *>(owner->rootView()->findObject(owner->m_tabGroupPath));
    if (group == nullptr)
        return nullptr;
    const int32_t n = group->values.count();
    if (n <= 1)
        return nullptr;
    int32_t at = -1;
    for (int32_t i = 0; i < n && at < 0; ++i)
        if (*group->values[i] == owner->getFullName())
            at = i;
    if (at < 0)
        return nullptr;
    CTextView *target = nullptr;
    // The search walks round the group in a circle. With 3 entries going forwards from index 2 it
    // reaches 0, then 1. The owner, this view, hidden views and disabled views are skipped, and
    // the search stops after 2n steps, returning null when no other view qualifies.
    for (int32_t step = 0; step < 2 * n && target == nullptr; ++step) {
        at = backwards ? (at == 0 ? n - 1 : at - 1) : (at == n - 1 ? 0 : at + 1);
        auto *candidate = dynamic_cast<CTextView *>(findObject(*group->values[at]));
        if (candidate == nullptr || candidate == owner || candidate == this)
            continue;
        if (candidate->viewArea() == nullptr || !candidate->viewArea()->isShown() ||
            CViewBasePlacement::isEffectivelyDisabled(candidate))
            continue;
        target = candidate;
    }
    if (target == nullptr)
        return nullptr;
    // A target in a click-to-edit mode receives an edit box rather than the focus.
    if (target->m_isEditBoxOnDblClick || target->m_isEditBoxOnSingleClick)
        return withLocation(target->requestParagraphEditBox(0, true), kUnit, __LINE__, getFullName());
    return withLocation(changeKeyFocus(target->getFullName(), true), kUnit, __LINE__, getFullName());
}

CError *CTextView::changeKeyFocus(const CString &viewName, bool isTab) {
    if (rootView() == nullptr)
        return nullptr;
    CObject *window = findObject(rootView()->getAttrString("window"));
    if (window == nullptr)
        return nullptr;
    CAttrMap params;
    // An empty view name takes the key focus away from every view.
    params.findOrInsert("key-focus-view")->value.setFromText(viewName);
    params.findOrInsert("is-tab")->value.setInt(isTab ? 1 : 0);
    return withLocation(window->runEvent("change-key-focus", params), kUnit, __LINE__, getFullName());
}

// --- layout ---

void CTextView::queueContentSizeUpdate() {
    CViewArea *area = viewArea();
    if (area != nullptr && area->solver() != nullptr)
        area->solver()->queueContentSizeUpdate(area);
}

void CTextView::queueRectUpdate() {
    CViewArea *area = viewArea();
    if (area == nullptr || area->solver() == nullptr)
        return;
    // The area is flagged to report even when its rectangles are unchanged, so
    // handleViewAreaUpdate runs and can handle pending requests.
    area->setForceReport();
    area->solver()->queueRectUpdate(area);
}

CError *CTextView::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    // The wrapper re-wraps only when a margin really changed.
    CViewArea *area = viewArea();
    m_wrapper->setMargins(area->cell(CViewArea::kInnerLeft), area->cell(CViewArea::kInnerTop),
                          area->cell(CViewArea::kInnerRight), area->cell(CViewArea::kInnerBottom));
    double w = 0.0;
    double h = 0.0;
    m_wrapper->getTextSize(w, h);
    // With a "max-text-height" above 1, the view's height follows the text. For example, with a
    // maximum of 100, a text height of 50 gives 50.3 and 120 gives 100. 105 gives 105.3, because
    // the cap only applies beyond the maximum plus 8.
    if (m_maxTextHeight > 1.0 && differs(h, m_lastContentHeight)) {
        m_lastContentHeight = h;
        const double hs = h / scaleFactor();
        const double height = m_maxTextHeight + 8.0 > hs ? hs + 0.3 : m_maxTextHeight;
        TARN_PASS_ON(setAttrReal("height", height, true));
        queueContentSizeUpdate();
    }
    // Width and height are handed to the wrapper only when they change, and each change asks for a
    // new measurement.
    if (differs(total.width, m_wrapper->width())) {
        m_wrapper->setWidth(total.width);
        queueContentSizeUpdate();
    }
    if (differs(total.height, m_wrapper->height())) {
        m_wrapper->setHeight(total.height);
        queueContentSizeUpdate();
    }
    updateDrawSlots();
    // Placed now that the view's rectangles are up to date; the flags drop first, so that a failure is not
    // retried until a new request.
    if (m_isEditBoxPending) {
        m_isEditBoxPending = false;
        TARN_PASS_ON(placeEditBox());
    }
    if (m_isVirtualKeyboardPending) {
        m_isVirtualKeyboardPending = false;
        return withLocation(openVirtualKeyboard(), kUnit, __LINE__, getFullName());
    }
    return nullptr;
}

CError *CTextView::placeEditBox() {
    removeEditBox();
    // A requested paragraph of -1 means the selected one.
    const int32_t index = m_editBoxRequestParagraph >= 0 ? m_editBoxRequestParagraph : m_wrapper->selectedParagraph();
    m_editBoxParagraph = index;
    m_wrapper->updateLayout();
    const CTextWrapper::CParagraph &paragraph = m_wrapper->getParagraph(index);
    CAttrMap params;
    params.findOrInsert("accept-chars")->value.setFromText(getAttrString("accept-chars"));
    const CString &keyboard = getAttrString("virtual-keyboard-tag");
    params.findOrInsert("virtual-keyboard-tag")
        ->value.setFromText(keyboard.isEmpty() ? CString("ui:virtual-keyboard") : keyboard);
    params.findOrInsert("max-paragraph-length")->value.setInt(m_maxParagraphLength);
    params.findOrInsert("placement")->value.setFromText(getAttrString("editbox-placement"));
    params.findOrInsert("placement-match")->value.setFromText(getFullName());
    params.findOrInsert("readout-placement")->value.setFromText(getAttrString("editbox-readout-placement"));
    params.findOrInsert("readout-placement-match")->value.setFromText(getFullName());
    params.findOrInsert("tab-group")->value.setFromText(getAttrString("tab-group"));
    params.findOrInsert("text-alignment")->value.setFromText(getAttrString("text-alignment"));
    params.findOrInsert("temp-editbox-owner")->value.setFromText(getFullName());
    // An empty paragraph is sent as a single space.
    params.findOrInsert("title")->value.setFromText(paragraph.text.isEmpty() ? CString(" ") : paragraph.text);
    // The box gets a z-index 10000 above the view's own, so it is drawn over the text.
    params.findOrInsert("z-index")->value.setInt(getAttrInt("z-index") + 10000);
    if (getAttrBool("is-editbox-full")) {
        params.findOrInsert("width")->value.setFromText("100%");
        params.findOrInsert("height")->value.setFromText("100%");
    } else {
        params.findOrInsert("width")->value.setFromText("compact");
        params.findOrInsert("height")->value.setFromText("compact");
        const double left = viewArea() != nullptr ? viewArea()->cell(CViewArea::kInnerLeft) : 0.0;
        // The box is placed at the view's left inner inset and at the paragraph's top, converted
        // from pixels to layout units.
        params.findOrInsert("outer-border")
            ->value.setFromText(CString("L") + CString::fromReal(left, 4) + " T" +
                                CString::fromReal(paragraph.y / scaleFactor(), 4));
        const CString &inner = getAttrString("editbox-inner-border");
        if (!inner.isEmpty())
            params.findOrInsert("inner-border")->value.setFromText(inner);
    }
    CObject *box = nullptr;
    // The paragraph stays hidden only while a box covers it. After a failure, any half-made box is
    // released and the paragraph is drawn again.
    if (CError *error = createChild(&box, getAttrString("editbox-popup-tag"), "temp-editbox", true, &params, nullptr)) {
        // No box covers the paragraph: it must not stay hidden.
        if (box != nullptr)
            releaseObject(box);
        m_editBoxParagraph = -1;
        invalidate();
        return withLocation(error, kUnit, __LINE__, getFullName());
    }
    m_editBoxName = box->getFullName();
    const CString readout = m_editBoxName + ".readout";
    // The readout is the text inside the box. Its blur notification comes back to
    // onEditBoxTextChanged, and the focus moves to it.
    listenObject(readout, "editbox-text-changed", "editbox-text-changed");
    TARN_PASS_ON(changeKeyFocus(readout, true));
    // The hover is cleared so that no highlight stays under the box.
    m_wrapper->trackPointer(-1.0, -1.0, false);
    invalidate();
    return nullptr;
}

void CTextView::removeEditBox() {
    if (!m_editBoxName.isEmpty())
        if (CObject *box = findObject(m_editBoxName)) {
            unlistenObject(m_editBoxName + ".readout", "editbox-text-changed");
            box->releaseBridged();
        }
    m_editBoxName = CString();
    m_editBoxParagraph = -1;
    // The edit-box paragraph is reset and the view redrawn even when no box was found.
    invalidate();
}

CError *CTextView::openVirtualKeyboard() {
    CObject *renderer = findWindowRenderer();
    if (renderer != nullptr) {
        // The keyboard last recorded on the renderer is closed first, so only one stays open.
        const CString &last = renderer->getAttrString("last-virtual-keyboard");
        if (CObject *keyboard = last.isEmpty() ? nullptr : findObject(last))
            TARN_PASS_ON(keyboard->runEvent("close-window"));
    }
    CAttrMap params;
    params.findOrInsert("popup-tag")->value.setFromText(getAttrString("virtual-keyboard-tag"));
    params.findOrInsert("is-popup-toggle-always-create")->value.setInt(1);
    params.findOrInsert("window-alignment")->value.setFromText("bottom-local-center");
    TARN_PASS_ON(runEvent("popup-toggle", params));
    if (renderer == nullptr)
        return nullptr;
    // The keyboard asked for above is made later by the window opener; this records the view's popup as it
    // stands now.
    return withLocation(renderer->setAttr("last-virtual-keyboard", popupName(), true), kUnit, __LINE__, getFullName());
}

void CTextView::updateDrawSlots() {
    // A zero caret slot means init has not made the slots yet.
    if (m_wrapper == nullptr || m_caretDrawSlot == 0)
        return;
    m_wrapper->updateLayout();
    const double width = viewArea() != nullptr ? viewArea()->totalRect().width : m_wrapper->width();
    const int32_t hovered = m_wrapper->hoveredParagraph();
    const int32_t selected = m_wrapper->selectedParagraph();
    // There is no hover highlight when the pointer is over the selected paragraph or over no
    // paragraph.
    if (hovered == selected || hovered < 0) {
        setDrawSlotRect(m_hoverDrawSlot, CRect{});
    } else {
        const CTextWrapper::CParagraph &p = m_wrapper->getParagraph(hovered);
        setDrawSlotRect(m_hoverDrawSlot, CRect{0.0, p.y, width, p.height});
    }
    const CTextWrapper::CParagraph &s = m_wrapper->getParagraph(selected);
    setDrawSlotRect(m_selectedDrawSlot, CRect{0.0, s.y, width, s.height});
    const CRect *selection = m_wrapper->selectionRects();
    // The wrapper gives three selection rectangles.
    for (int32_t i = 0; i < 3; ++i)
        setDrawSlotRect(m_selectionDrawSlots[i], selection[i]);
    // A caret without a line has no rectangle, also in a view of a single line.
    const CRect caret = m_wrapper->isCaretShown() ? m_wrapper->caretRect(m_wrapper->caret()) : CRect{};
    setDrawSlotRect(m_caretDrawSlot, caret);
    // Once any selection or caret has had a size, the marks stay on. Later draws then invert the
    // slots even when they are empty.
    if (!m_editMarksVisible &&
        (hasSize(selection[0]) || hasSize(selection[1]) || hasSize(selection[2]) || hasSize(caret)))
        m_editMarksVisible = true;
}

void CTextView::invalidateTextRect(const CRect &rect) { invalidateRect(rect); }

void CTextView::invalidateAll() { invalidate(); }

void CTextView::requestMeasure() { queueContentSizeUpdate(); }

CError *CTextView::updateContentSize() {
    double w = 0.0;
    double h = 0.0;
    m_wrapper->getTextSize(w, h);
    // A wrapped text has no width of its own to report. Editable single-line text gets 2 extra
    // pixels for the caret. For example, w=100 and h=30 at scale 2 give compact-width 51 and
    // compact-height 15.
    if (!m_isTextWrapped) {
        if (!m_isReadOnlyText)
            w += 2.0;
        TARN_PASS_ON(setAttrReal("compact-width", w / scaleFactor(), true));
    }
    TARN_PASS_ON(setAttrReal("compact-height", h / scaleFactor(), true));
    TARN_PASS_ON(updateScrollRatios());
    m_wrapper->updateCaretPosition();
    if (m_centreSelectionUntil > renderClock())
        return withLocation(centreSelectedParagraph(), kUnit, __LINE__, getFullName());
    return nullptr;
}

CError *CTextView::updateScrollRatios() {
    CViewArea *area = viewArea();
    if (!isScrollable() || area == nullptr || area->clipRect().height < 1.0)
        return nullptr;
    double w = 0.0;
    double h = 0.0;
    m_wrapper->getTextSize(w, h);
    const double width = roundHalfAway(area->cell(CViewArea::kInnerLeft) + w + area->cell(CViewArea::kInnerRight));
    const double height = roundHalfAway(area->cell(CViewArea::kInnerTop) + h + area->cell(CViewArea::kInnerBottom));
    // For example, 200 visible of 400 content gives 0.5. Content of 1 or less gives 1, and
    // anything above 0.99 becomes 1, so a nearly fitting text shows no scroll range.
    auto ratio = [](double visible, double content) {
        double r = content > 1.0 ? visible / content : 1.0;
        if (r < 0.0)
            r = 0.0;
        if (r > 0.99)
            r = 1.0;
        return r;
    };
    const double rx = ratio(area->clipRect().width, width);
    const double ry = ratio(area->clipRect().height, height);
    // An offset beyond the new range is pulled back. With ry 0.5, an offset-y of 0.8 becomes 0.5.
    if (getAttrReal("offset-x") > 1.0 - rx)
        TARN_PASS_ON(setAttrReal("offset-x", 1.0 - rx, true));
    if (getAttrReal("offset-y") > 1.0 - ry)
        TARN_PASS_ON(setAttrReal("offset-y", 1.0 - ry, true));
    TARN_PASS_ON(setAttrReal("ratio-x", rx, true));
    TARN_PASS_ON(setAttrReal("ratio-y", ry, true));
    return withLocation(updateScroller(), kUnit, __LINE__, getFullName());
}

CError *CTextView::centreSelectedParagraph() {
    CViewArea *area = viewArea();
    const int32_t s = m_wrapper->selectedParagraph();
    if (s < 0 || area == nullptr || area->totalRect().height < 1.0)
        return nullptr;
    m_wrapper->updateLayout();
    const double r = area->isScrollable() ? area->cell(CViewArea::kRatioY) : 1.0;
    // A selection past the last paragraph scrolls to the end.
    if (s >= m_wrapper->paragraphCount()) {
        TARN_PASS_ON(setAttrReal("offset-y", 1.0 - r, true));
        return withLocation(updateScroller(), kUnit, __LINE__, getFullName());
    }
    const double top = m_wrapper->getParagraph(s).y;
    // A paragraph already at the top needs no scrolling.
    if (top <= 1.0)
        return nullptr;
    // A next paragraph with no position falls back to this paragraph's top.
    double next = m_wrapper->getParagraph(s + 1).y;
    if (next < 1.0)
        next = top;
    double w = 0.0;
    double h = 0.0;
    m_wrapper->getTextSize(w, h);
    // The paragraph's middle is centred in the clip, as a fraction of the text height. For
    // example, top 100, next 120, clip 60 and text height 400 give (220-60)*0.5/400 = 0.2. The
    // result is clamped to 0..1-r.
    const double v = (top + next - area->clipRect().height) * 0.5 / h;
    TARN_PASS_ON(setAttrReal("offset-y", v < 0.0 ? 0.0 : std::min(v, 1.0 - r), true));
    return withLocation(updateScroller(), kUnit, __LINE__, getFullName());
}

// --- drawing ---

const CColor *CTextView::slotColour(int32_t slot) {
    CViewColorSet *colours = colorSet();
    if (colours == nullptr)
        return nullptr;
    const CColor &colour = colours->getSlotColor(slot);
    // A colour is returned only when it is really named for this slot. The fallback colour and
    // slots beyond the named ones give null, and callers then skip the fill or pass no colour.
    if (&colour == &colours->defaultOrFallback() || slot >= colours->slotNameCount())
        return nullptr;
    return &colour;
}

void CTextView::draw() {
    CViewArea *area = viewArea();
    if (m_wrapper == nullptr || area == nullptr)
        return;
    m_wrapper->updateLayout();
    const int32_t selected = m_wrapper->selectedParagraph();
    // The selection fill is not drawn in a view that is disabled in effect.
    if (selected != -1 && !CViewBasePlacement::isEffectivelyDisabled(this))
        if (const CColor *colour = slotColour(kSelectColour))
            fillDrawSlot(m_selectedDrawSlot, colour, 255);
    if (const CColor *colour = slotColour(kHoverColour))
        fillDrawSlot(m_hoverDrawSlot, colour, 255);

    const CRect &rect = area->totalRect();
    // The sector's top and bottom are turned into the wrapper's coordinates, so the line map can
    // be searched by line top.
    const double top = sectorOriginY() - rect.y;
    const double bottom = top + CSectorMap::kSectorSize;
    const double left = sectorOriginX();
    const double right = left + CSectorMap::kSectorSize;
    const CTreeMap<double, CTextWrapper::CLine *> &lines = m_wrapper->lineMap();
    // The search starts at the last line that begins at or above the sector's top, so a line that
    // starts above it but reaches into it is still drawn.
    auto *node = lines.findFloor(top);
    if (node == nullptr)
        node = lines.first();
    CViewColorSet *colours = colorSet();
    const CColor *selectTextColour = slotColour(kSelectTextColour);
    for (; node != nullptr && node->key < bottom; node = lines.next(node)) {
        const CTextWrapper::CLine &line = *node->value;
        const int32_t p = line.paragraph;
        // The paragraph under an edit box is not drawn, so the box's text does not show twice.
        if (p == m_editBoxParagraph)
            continue;
        const CTextWrapper::CParagraph &paragraph = m_wrapper->getParagraph(p);
        // Disabled paragraphs are drawn with "disabled-paragraph-opacity" taken at init.
        const double opacity = paragraph.isDisabled ? m_disabledParagraphOpacity : 1.0;
        double pen = rect.x + line.x;
        const double lineTop = nearest(rect.y) + line.y;
        for (const CTextWrapper::CGlyph &glyph : line.glyphs) {
            // A rule advances nothing but reaches across the sectors to its right.
            double reach = glyph.advance;
            if (glyph.image != nullptr && !glyph.image->layers.isEmpty())
                reach = std::max(reach, static_cast<double>(glyph.image->layers[0]->width));
            // A glyph is drawn only when it has an image and its reach ends at or right of the
            // sector's left edge.
            if (pen + reach >= left && glyph.image != nullptr) {
                const int32_t x = nearest(pen);
                const int32_t y = nearest(lineTop + line.baselineShift + glyph.baseline);
                for (const CImageLayer *layer : glyph.image->layers) {
                    const CColor *colour = nullptr;
                    // Characters of the selected paragraph use the select text colour. Otherwise a
                    // glyph's colour name is looked up in the palette, or else in the dynamic
                    // palette, and glyphs without a name use the text colour slot offset by their
                    // colour index.
                    if (p == selected && glyph.isCharacter) {
                        colour = selectTextColour;
                    } else if (glyph.colourName >= 0) {
                        CString name = glyph.colourName < paragraph.colourNames.count()
                                           ? *paragraph.colourNames[glyph.colourName]
                                           : CString();
                        // A layer with its own colour slot looks up the name with "[n]" appended.
                        if (layer->colorSlot != 0)
                            name += CString("[") + CString::fromInt(static_cast<int32_t>(layer->colorSlot)) + "]";
                        if (colours != nullptr && colours->palette() != nullptr)
                            colour = colours->palette()->getColor(name, 0);
                        else if (colours != nullptr && colours->dynamicPalette() != nullptr)
                            colour = colours->dynamicPalette()->getColor(name, 0);
                    } else {
                        colour = slotColour(kTextColour + glyph.colourIndex);
                    }
                    drawImageLayer(*layer, x, y, m_baseDrawSlot, colour, opacity, true, false);
                }
            }
            pen += glyph.advance;
            if (glyph.isSpace)
                pen += line.justifyGap;
            // Once the pen passes the sector's right edge, the rest of the line is outside it.
            if (pen > right)
                break;
        }
        // The sub-list arrow is aligned to the right edge of the view and centred on the line's
        // height.
        if (m_subListArrowImage != nullptr && m_subListArrowImage->layers.count() > 0 && opensSubList(p)) {
            const CImageLayer &arrow = *m_subListArrowImage->layers[0];
            drawImageLayer(arrow, nearest(rect.x + rect.width - static_cast<double>(arrow.pixelWidth)),
                           nearest(line.y + line.baselineShift +
                                   (line.height - static_cast<double>(arrow.pixelHeight)) * 0.5 + rect.y),
                           m_baseDrawSlot, slotColour(kHoverColour), 1.0, true, false);
        }
    }
    // Selection and caret are shown by inverting the pixels of their slots, after all the text is
    // drawn.
    if (m_editMarksVisible) {
        for (int32_t slot : m_selectionDrawSlots)
            invertDrawSlot(slot);
        invertDrawSlot(m_caretDrawSlot);
    }
}

} // namespace tarn
