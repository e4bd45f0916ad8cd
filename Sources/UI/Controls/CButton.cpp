/*
 * Makes a frame-based view act as a push button, a toggle, a picture button or a selector over an
 * item list. Attribute handlers, mouse events and popup events all feed a few shared operations
 * (setActive, updateDisabled, updateShadow, updateValueState), which set view states such as
 * "active", "pushed" and "hover" and write derived attributes such as "is-shadow-hidden" and
 * "is-value-undefined". The activity parameter at ".ui-param-activity" follows "is-active" both
 * ways: setActive writes it, and handleRegisteredUIParamChange reads it back without echoing. A
 * list of at most two items cycles on click, while a longer one opens a popup. X-buttons and the
 * wheel step through the selection.
 */
#include "UI/Controls/CButton.h"

#include "Core/Application.h"
#include "Core/CSharedAttribute.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CUIParam.h"
#include "UI/UnavailableMarker.h"

namespace tarn {

namespace {

// Unit tag passed with every error location and attribute wrapper of this file.
const char *const kUnit = "Sources/UI/Controls/CButton";
const char *const kActivityPath = ".ui-param-activity";
// Lists up to this long cycle on click instead of opening the popup.
const int32_t kCycledItems = 2;

// Gives the empty string for an index outside the list, so callers can test the unavailable marker
// without their own bounds check.
const CString &itemText(const CStringList &texts, int32_t index) {
    const CString *text = index >= 0 && index < texts.count() ? texts[index] : nullptr;
    return text != nullptr ? *text : emptyString;
}

} // namespace

CButton::CButton() = default;
CButton::~CButton() = default;

CObject *CButton::create(CObjectClass *record) {
    auto *button = new CButton();
    if (button != nullptr)
        button->setClassRecord(record);
    return button;
}

void CButton::buildAttrTable(CObjectClass *record) {
    // The frame's attributes are registered first; the entries below add to that table.
    CFrame::buildAttrTable(record);
    record->addAttr("image-set-index", TARN_ATTR_WRAPPER(CButton, attrImageSetIndex, kUnit));
    record->addAttr("is-active", TARN_ATTR_WRAPPER(CButton, attrIsActive, kUnit));
    record->addAttr("is-item-list-empty", TARN_ATTR_WRAPPER(CButton, attrIsItemListEmpty, kUnit));
    record->addAttr("is-temp-pushed", TARN_ATTR_WRAPPER(CButton, attrIsTempPushed, kUnit));
    record->addAttr("selected-item", TARN_ATTR_WRAPPER(CButton, attrSelectedItem, kUnit));
    record->addAttr("title", TARN_ATTR_WRAPPER(CButton, attrTitle, kUnit));
    record->addAttr("ui-style-shadow-hidden", TARN_ATTR_WRAPPER(CButton, attrUiStyleShadowHidden, kUnit));
    record->addEvent("item-list-updated", TARN_EVENT_WRAPPER(CButton, onItemListUpdated, kUnit));
    record->addEvent("popup-toggle-check-press", TARN_PARAM_EVENT_WRAPPER(CButton, onPopupToggleCheckPress, kUnit));
    record->addEvent("popup-toggle-check-release", TARN_EVENT_WRAPPER(CButton, onPopupToggleCheckRelease, kUnit));
    record->addEvent("shared-attr-toggle", TARN_EVENT_WRAPPER(CButton, onSharedAttrToggle, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-checkbox", CAttrType::boolean);
    record->declareAttr("is-disabled", CAttrType::boolean);
    record->declareAttr("is-inverse", CAttrType::boolean);
    record->declareAttr("is-item-list-empty", CAttrType::boolean);
    record->declareAttr("is-picture", CAttrType::boolean);
    record->declareAttr("is-right-click-allowed", CAttrType::boolean);
    record->declareAttr("is-x-button-allowed", CAttrType::boolean);
    record->declareAttr("pic-alignment-h", CAttrType::text);
    record->declareAttr("pic-alignment-v", CAttrType::text);
    record->declareAttr("selected-item", CAttrType::integer);
    record->declareAttr("title", CAttrType::text);
    record->declareAttr("ui-style-shadow-hidden", CAttrType::boolean);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("item-list", CAttrType::text);
    record->declareAttr("shared-attribute", CAttrType::path);
    // Written and read by the selector that makes the button.
    record->declareAttr("real-title", CAttrType::text);
}

// Must follow CFrame::init: the shared attribute link and the activity parameter registration need
// the initialised view, and updateValueState at the end needs the item list link found just before
// it.
CError *CButton::init() {
    TARN_PASS_ON(CFrame::init());
    m_sharedAttribute.bind(this, emptyString, emptyString, this, "shared-attribute");
    m_activityParamId = registerUIParam(kActivityPath, true);
    m_pictureMode = getAttrBool("is-picture");
    m_xButtonAllowed = getAttrBool("is-x-button-allowed");
    if (m_pictureMode) {
        const CString &h = getAttrString("pic-alignment-h");
        const CString &v = getAttrString("pic-alignment-v");
        // Alignment codes: "center" gives 0, "right" or "bottom" gives 1, and any other text
        // (left, top or empty) gives -1.
        m_picAlignH = h == "center" ? 0 : (h == "right" ? 1 : -1);
        m_picAlignV = v == "center" ? 0 : (v == "bottom" ? 1 : -1);
    }
    m_inverse = getAttrBool("is-inverse");
    m_checkboxMode = getAttrBool("is-checkbox");
    m_rightClickAllowed = getAttrBool("is-right-click-allowed");
    TARN_PASS_ON(findListByAttr(m_itemList, "item-list", "item-list-updated", false));
    return withLocation(updateValueState(), kUnit, __LINE__, getFullName());
}

// --- attributes and events of the table ---

CError *CButton::attrImageSetIndex(CAttrValue &value) {
    // The index is used for drawing only in picture mode, so only then does a change need a
    // redraw.
    m_imageIndex = value.getInt();
    if (m_pictureMode)
        invalidate();
    return nullptr;
}

CError *CButton::attrIsActive(CAttrValue &value) {
    // Passes writeParameter true, so an attribute write also moves the activity parameter.
    return withLocation(setActive(value.getBool(), true), kUnit, __LINE__, getFullName());
}

CError *CButton::attrIsItemListEmpty(CAttrValue &) {
    // The value is not used; updateDisabled reads "is-item-list-empty" by name and combines it
    // with the current "is-disabled".
    return withLocation(updateDisabled(getAttrBool("is-disabled")), kUnit, __LINE__, getFullName());
}

CError *CButton::attrIsTempPushed(CAttrValue &value) {
    const bool pushed = value.getBool();
    // An unchanged value returns early, so the "temp-pushed" state is never set or unset twice in
    // a row.
    if (pushed == m_tempPushed)
        return nullptr;
    m_tempPushed = pushed;
    CError *error = pushed ? setState("temp-pushed", false) : unsetState("temp-pushed", false);
    return withLocation(error, kUnit, __LINE__, getFullName());
}

CError *CButton::attrSelectedItem(CAttrValue &) {
    return withLocation(updateValueState(), kUnit, __LINE__, getFullName());
}

CError *CButton::attrTitle(CAttrValue &) { return withLocation(updateValueState(), kUnit, __LINE__, getFullName()); }

CError *CButton::attrUiStyleShadowHidden(CAttrValue &) {
    return withLocation(updateShadow(m_pressed), kUnit, __LINE__, getFullName());
}

CError *CButton::attrIsDisabled(CAttrValue &value) {
    return withLocation(updateDisabled(value.getBool()), kUnit, __LINE__, getFullName());
}

CError *CButton::onItemListUpdated() { return withLocation(updateValueState(), kUnit, __LINE__, getFullName()); }

CDynListObject *CButton::fillItems(CStringList &texts) {
    // When "item-list" resolves to no list, texts stays empty and null is returned; callers use
    // the null to tell "no list" from "empty list".
    CDynListObject *list = m_itemList.find();
    if (list != nullptr)
        list->refreshList(0, texts);
    return list;
}

CError *CButton::onPopupToggleCheckPress(CAttrMap &params) {
    // A short list cycles on release instead; anything else opens (or closes) the popup.
    CStringList texts;
    // With no list the popup always toggles; with a list of up to kCycledItems items the press
    // does nothing and the release cycles instead.
    if (fillItems(texts) != nullptr && texts.count() <= kCycledItems)
        return nullptr;
    return withLocation(runEvent("popup-toggle", params), kUnit, __LINE__, getFullName());
}

CError *CButton::onPopupToggleCheckRelease() {
    CStringList texts;
    if (fillItems(texts) == nullptr || texts.count() > kCycledItems || texts.isEmpty())
        return nullptr;
    // A selection outside the list starts again at the first item; one item announces itself again.
    const int64_t next = int64_t(getAttrInt("selected-item")) + 1;
    const int32_t index = next > 0 && next < texts.count() ? int32_t(next) : 0;
    // An item with the unavailable marker is not selected, and the click then does nothing.
    if (hasUnavailableMarker(itemText(texts, index)))
        return nullptr;
    CAttrMap params;
    params.findOrInsert("index")->value.setInt(index);
    return withLocation(runEvent("popup-result", params), kUnit, __LINE__, getFullName());
}

CError *CButton::stepSelectedItem(int32_t step, int32_t combineChanges) {
    CStringList texts;
    CDynListObject *list = fillItems(texts);
    const int32_t count = texts.count();
    if (list == nullptr || count < 1)
        return nullptr;
    const int32_t selected = getAttrInt("selected-item");
    int64_t candidate = selected;
    bool accepted = false;
    // At most count tries, so a list where every item is rejected ends the loop. A step past
    // either end jumps to the other end (-1 becomes count-1, count becomes 0) rather than wrapping
    // by modulo. Example: 3 items, selected 0, item 1 unavailable, step 1: 1 is rejected, 2 is
    // accepted.
    for (int32_t tries = 0; tries < count && !accepted; ++tries) {
        candidate += step;
        if (candidate < 0)
            candidate = count - 1;
        else if (candidate >= count)
            candidate = 0;
        accepted = !list->findItem(0, int32_t(candidate)) && !hasUnavailableMarker(itemText(texts, int32_t(candidate)));
    }
    // No event when every candidate was rejected or the walk came back to the current selection.
    if (!accepted || candidate == selected)
        return nullptr;
    CAttrMap params;
    params.findOrInsert("index")->value.setInt(int32_t(candidate));
    params.findOrInsert("combine-changes")->value.setInt(combineChanges);
    return withLocation(runEvent("popup-result", params), kUnit, __LINE__, getFullName());
}

CError *CButton::onSharedAttrToggle() {
    CSharedAttribute *shared = m_sharedAttribute.find();
    if (shared == nullptr)
        return nullptr;
    const CAttrValue *kept = shared->getKeptValue();
    // A missing kept value counts as false, so the first toggle stores "true".
    const bool value = kept != nullptr && kept->getBool();
    return withLocation(shared->storeValue(CString(value ? "false" : "true")), kUnit, __LINE__, getFullName());
}

// Does nothing here; the pushed-look helpers call it between the state change and the shadow
// update.
CError *CButton::onPushedLook(bool) { return nullptr; }

// --- mouse ---

CError *CButton::takePushedLook() {
    // Order: the "pushed" state first, then the hook, then the shadow, which the pushed look
    // always hides.
    TARN_PASS_ON(setState("pushed", false));
    TARN_PASS_ON(onPushedLook(true));
    return withLocation(updateShadow(true), kUnit, __LINE__, getFullName());
}

CError *CButton::dropPushedLook() {
    TARN_PASS_ON(unsetState("pushed", false));
    TARN_PASS_ON(onPushedLook(false));
    return withLocation(updateShadow(false), kUnit, __LINE__, getFullName());
}

CError *CButton::onMousePress(CAttrMap &) {
    // Set before the command runs so that the command can clear it. onPopupToggle does so when it
    // leaves a popup open.
    m_pressed = true;
    TARN_PASS_ON(runCommand("mouse-press", nullptr));
    // A command may have ended the press (a popup toggle that left a popup open).
    if (!m_pressed)
        return nullptr;
    return withLocation(takePushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onMousePressR(CAttrMap &) {
    // Right-button press, release and cancel are all ignored unless "is-right-click-allowed" was
    // true at init.
    if (!m_rightClickAllowed)
        return nullptr;
    m_pressed = true;
    TARN_PASS_ON(runCommand("mouse-press-r", nullptr));
    if (!m_pressed)
        return nullptr;
    return withLocation(takePushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseRelease(CAttrMap &) {
    // Release always drops the pushed look, even when the press never took it because a command
    // cleared m_pressed.
    m_pressed = false;
    TARN_PASS_ON(runCommand("mouse-release", nullptr));
    return withLocation(dropPushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseReleaseR(CAttrMap &) {
    if (!m_rightClickAllowed)
        return nullptr;
    m_pressed = false;
    TARN_PASS_ON(runCommand("mouse-release-r", nullptr));
    return withLocation(dropPushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseCancel() {
    m_pressed = false;
    TARN_PASS_ON(runCommand("mouse-cancel", nullptr));
    return withLocation(dropPushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseCancelR() {
    if (!m_rightClickAllowed)
        return nullptr;
    m_pressed = false;
    TARN_PASS_ON(runCommand("mouse-cancel-r", nullptr));
    return withLocation(dropPushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::hoverLook(bool enter) {
    // While pressed, entering and leaving also set and unset the "pushed" state name and retake or
    // drop the pushed look and its shadow.
    const CString names(m_pressed ? "hover pushed" : "hover");
    TARN_PASS_ON(enter ? setState(names, false) : unsetState(names, false));
    if (!m_pressed)
        return nullptr;
    TARN_PASS_ON(onPushedLook(enter));
    return withLocation(updateShadow(enter), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseEnter() {
    // A disabled button ignores hover entirely: no state change and no "mouse-enter" command.
    if (isEffectivelyDisabled(this))
        return nullptr;
    TARN_PASS_ON(hoverLook(true));
    return withLocation(runCommand("mouse-enter", nullptr), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseExit() {
    if (isEffectivelyDisabled(this))
        return nullptr;
    TARN_PASS_ON(hoverLook(false));
    return withLocation(runCommand("mouse-exit", nullptr), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseXButtonRelease(CAttrMap &params) {
    // The command runs for every x-button release; stepping happens only when allowed and for
    // buttons 1 (forward) and 2 (backward), with combineChanges set to 1.
    TARN_PASS_ON(runCommand("mouse-xbutton-release", &params));
    if (!m_xButtonAllowed)
        return nullptr;
    const CAttrMap::Node *node = params.find("xbutton");
    if (node == nullptr || node->value.type() != CAttrValue::typeInt)
        return nullptr;
    const int32_t button = node->value.getInt();
    if (button != 1 && button != 2)
        return nullptr;
    return withLocation(stepSelectedItem(button == 1 ? 1 : -1, 1), kUnit, __LINE__, getFullName());
}

CError *CButton::onMouseWheel(CAttrMap &params) {
    const CAttrMap::Node *delta = params.find("delta");
    CAttrMap forwarded;
    // A positive delta becomes x-button 1 (forward); a zero, negative or missing delta becomes 2
    // (backward). The wheel therefore also runs the "mouse-xbutton-release" command.
    forwarded.findOrInsert("xbutton")->value.setInt(delta != nullptr && delta->value.getReal() > 0.0 ? 1 : 2);
    return withLocation(onMouseXButtonRelease(forwarded), kUnit, __LINE__, getFullName());
}

// --- popups ---

CError *CButton::onPopupToggle(CAttrMap &params) {
    TARN_PASS_ON(CView::onPopupToggle(params));
    if (!isPopupOpen())
        return nullptr;
    // A popup is still open: the button shows itself active instead of pushed.
    TARN_PASS_ON(setAttrInt("is-active", 1, true));
    // Clearing m_pressed makes onMousePress skip takePushedLook after its command returns.
    m_pressed = false;
    return withLocation(dropPushedLook(), kUnit, __LINE__, getFullName());
}

CError *CButton::onPopupClosed() {
    TARN_PASS_ON(CView::onPopupClosed());
    // Closing the popup takes back the active look that onPopupToggle gave.
    return withLocation(setAttrInt("is-active", 0, true), kUnit, __LINE__, getFullName());
}

// --- the shared operations ---

CError *CButton::setActive(bool on, bool writeParameter) {
    // Returns early when unchanged, so neither the parameter nor the state is written for a
    // repeated value.
    if (on == m_active)
        return nullptr;
    m_active = on;
    TARN_PASS_ON(updateShadow(m_pressed));
    if (writeParameter) {
        if (CUIParam *param = getRegisteredUIParam(m_activityParamId)) {
            CUIParamValue value;
            value.value[0] = m_active ? 1.0 : 0.0;
            // The value is written inside a begin/end edit pair, as 1.0 for active and 0.0 for
            // inactive.
            param->beginEdit(false, -1, nullptr);
            param->setValue(0, &value);
            param->endEdit();
        }
    }
    // The "active" state shows m_active unless "is-inverse" was set at init, which reverses it: an
    // inverse button shows "active" while inactive.
    CError *error = m_active != m_inverse ? setState("active", false) : unsetState("active", false);
    return withLocation(error, kUnit, __LINE__, getFullName());
}

CError *CButton::updateDisabled(bool requested) {
    // The activity parameter is asked even while the handler holds it back as inactive: a button whose
    // parameter is unusable stays disabled whatever its own attribute says.
    bool usable = true;
    if (auto *param = dynamic_cast<CUIParam *>(findObject(kActivityPath)))
        usable = param->isActive();
    // Disabled when any one holds: the parameter is unusable, the caller asks for it, or the item
    // list is empty.
    const bool disabled = !usable || requested || getAttrBool("is-item-list-empty");
    return withLocation(setDisabled(disabled), kUnit, __LINE__, getFullName());
}

CError *CButton::updateShadow(bool pushedLook) {
    // Active checkboxes keep their shadow; an active plain button hides it, as does the pushed
    // look or the style attribute.
    const bool hidden = getAttrBool("ui-style-shadow-hidden") || pushedLook || (m_active && !m_checkboxMode);
    return withLocation(setAttrInt("is-shadow-hidden", hidden ? 1 : 0, true), kUnit, __LINE__, getFullName());
}

CError *CButton::updateValueState() {
    CStringList texts;
    // No list counts as not empty. A list counts as empty when it has no items or only the single
    // item "---".
    const bool listEmpty =
        fillItems(texts) != nullptr && (texts.isEmpty() || (texts.count() == 1 && itemText(texts, 0) == "---"));
    const CString &title = getAttrString("title");
    // A title of "---" or "?" marks the value undefined, just as an empty list does.
    const bool titleUndefined = title == "---" || title == "?";
    TARN_PASS_ON(setAttrInt("is-value-undefined", listEmpty || titleUndefined ? 1 : 0, true));
    return withLocation(setAttrInt("is-item-list-empty", listEmpty ? 1 : 0, true), kUnit, __LINE__, getFullName());
}

CError *CButton::handleRegisteredUIParamChange(CUIParamChangeInfo *info) {
    // Only changes of the activity parameter registered at init are handled.
    if (info == nullptr || info->id != m_activityParamId || info->param == nullptr)
        return nullptr;
    // The first component is passed through nearest, and any nonzero result means active.
    const bool on = nearest(info->param->getValue(0).value[0]) != 0;
    if (on == m_active)
        return nullptr;
    // The attribute follows with its handler queued, so that the value is not written back to the parameter.
    if (!isReadOnly())
        TARN_PASS_ON(setAttrInt("is-active", on ? 1 : 0, false));
    // writeParameter is false here so that the value just read is not written back to the
    // parameter.
    return withLocation(setActive(on, false), kUnit, __LINE__, getFullName());
}

// --- picture mode ---

bool CButton::prepareDraw(int32_t frame) { return m_pictureMode ? true : CFrame::prepareDraw(frame); }

void CButton::draw() {
    if (!m_pictureMode) {
        CFrame::draw();
        return;
    }
    // In picture mode only the image is drawn, at the position handleViewAreaUpdate computed from
    // the alignment codes.
    drawImage(m_imageIndex, true, m_picturePos[0], m_picturePos[1], 1, 1.0, false, false, false);
}

CError *CButton::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CFrame::handleViewAreaUpdate(total, clip));
    // The image position is recomputed on every area change, because the alignment depends on the
    // new area.
    if (m_pictureMode)
        getAlignedImageCoords(m_imageIndex, true, m_picAlignH, m_picAlignV, lastFixedDrawSlot(), m_picturePos[0],
                              m_picturePos[1]);
    return nullptr;
}

CError *CButton::updateContentSize() {
    if (!m_pictureMode)
        return nullptr;
    double width = 0.0;
    double height = 0.0;
    getImageSize(m_imageIndex, true, width, height);
    // The layout scales compact sizes again, so the compact size is the picture's pixel size.
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    TARN_PASS_ON(setAttrReal("compact-width", width / scale, true));
    return withLocation(setAttrReal("compact-height", height / scale, true), kUnit, __LINE__, getFullName());
}

} // namespace tarn
