/*
 * Builds a row of child buttons, each titled from the linked "button-title-list" or, without one,
 * counted by "button-count". It tracks which button is active and can store the chosen button's
 * text through the shared attribute link. initChilds reads the separator and binds the title list,
 * whose "values-changed" event runs "rebuild-buttons", before it builds the row. Each button gets
 * a "run-event-params" child holding its index, and one view command per kCommands entry that runs
 * the matching "button-*" event on the selector. onButtonReleased reads that index back and
 * selects with commit. A rebuild keeps the active index but resets to button 0 when the value part
 * of its title changed.
 */
#include "UI/Controls/CSelector.h"

#include "Core/CObjectClass.h"
#include "Core/CStringList.h"
#include "Core/PassOn.h"

#include <iterator>

namespace tarn {

namespace {

// Location tag for errors raised by the operations; the event and attribute table entries use
// kHeader instead.
const char *const kUnit = "Sources/UI/Controls/CSelector";
// The table entries report the class header, which shares the unit path.
const char *const kHeader = "Sources/UI/Controls/CSelector";

// Turns a member taking the parameter map into a CEventParamHandler: the lambda casts the object
// to CSelector and tags any error with kHeader and the line where the macro is used.
#define TARN_SELECTOR_PARAM_EVENT(Operation)                                                                           \
    static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {                                            \
        return withLocation(static_cast<CSelector *>(object)->Operation(params), kHeader, __LINE__);                   \
    })

// One per view command created on each button: the command's child name, the button event it
// listens to, and the selector event it runs.
struct ButtonCommand {
    const char *name;
    const char *onEvent;
    const char *runEvent;
};

// In creation order; the last one also forwards the extra button's code.
const ButtonCommand kCommands[] = {
    {"cmd-release", "mouse-release", "button-released"},
    {"cmd-cancel", "mouse-cancel-r", "button-cancelled-r"},
    {"cmd-press-r", "mouse-press-r", "button-pressed-r"},
    {"cmd-release-r", "mouse-release-r", "button-released-r"},
    {"cmd-enter", "mouse-enter", "button-enter"},
    {"cmd-exit", "mouse-exit", "button-exit"},
    {"cmd-xbutton", "mouse-xbutton-release", "button-xbutton"},
};

// Inserts the attribute when missing, otherwise overwrites its text.
void putText(CAttrMap &map, const char *name, const CString &text) { map.findOrInsert(name)->value.setFromText(text); }

// The part after the last separator; the whole text without one, or with no separator set.
CString valuePart(const CString &text, const CString &separator) {
    // Example: "Red|1" with separator "|" gives "1"; "Red" gives "Red".
    if (separator.isEmpty())
        return text;
    const int32_t at = text.findLast(separator);
    return at < 0 ? text : text.substring(at + separator.length());
}

} // namespace

// Only empties the index list; the button objects are not released here.
CSelector::~CSelector() { m_buttons.clear(); }

void CSelector::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    // Setting the attribute goes through selectButton without commit, so it never stores a value.
    record->addAttr("active-button", TARN_ATTR_WRAPPER(CSelector, attrActiveButton, kHeader));
    record->addEvent("button-released", TARN_SELECTOR_PARAM_EVENT(onButtonReleased));
    record->addEvent("button-enter", TARN_SELECTOR_PARAM_EVENT(onButtonEnter));
    record->addEvent("button-exit", TARN_SELECTOR_PARAM_EVENT(onButtonExit));
    record->addEvent("button-cancelled-r", TARN_SELECTOR_PARAM_EVENT(onButtonCancelledR));
    record->addEvent("button-pressed-r", TARN_SELECTOR_PARAM_EVENT(onButtonPressedR));
    record->addEvent("button-released-r", TARN_SELECTOR_PARAM_EVENT(onButtonReleasedR));
    record->addEvent("button-xbutton", TARN_SELECTOR_PARAM_EVENT(onButtonXbutton));
    record->addEvent("rebuild-buttons", TARN_EVENT_WRAPPER(CSelector, onRebuildButtons, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("active-button", CAttrType::integer);
    record->declareAttr("button-color", CAttrType::text);
    record->declareAttr("button-count", CAttrType::integer);
    record->declareAttr("button-height", CAttrType::text);
    record->declareAttr("button-inner-border", CAttrType::text);
    record->declareAttr("button-tag", CAttrType::text);
    record->declareAttr("button-width", CAttrType::text);
    record->declareAttr("is-right-click-allowed", CAttrType::boolean);
    record->declareAttr("param-data-tag", CAttrType::text);
    record->declareAttr("run-event-params-tag", CAttrType::text);
    record->declareAttr("separator-char", CAttrType::text);
    record->declareAttr("view-command-tag", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("button-title-list", CAttrType::text);
}

#undef TARN_SELECTOR_PARAM_EVENT

CView *CSelector::button(int32_t index) const {
    return index >= 0 && index < m_buttons.count() ? m_buttons[index] : nullptr;
}

// --- lifecycle ---

CError *CSelector::initChilds() {
    // Base children first; the buttons are built only after them.
    TARN_PASS_ON(CView::initChilds());
    // The separator must be known before buildButtons, because makeButton cuts titles with it.
    m_separator = getAttrString("separator-char");
    // Bound before the build, which reads the titles through this link.
    m_titleListLink.bind(this, emptyString, emptyString, nullptr, "button-title-list");
    m_titleListLink.listenEvent("values-changed", "rebuild-buttons");
    TARN_PASS_ON(buildButtons());
    // Initial choice without commit: nothing is stored at start-up.
    TARN_PASS_ON(selectButton(getAttrInt("active-button"), false));
    return nullptr;
}

void CSelector::onRemoveChild(CObject *child) {
    // Nulls the entry in place so the indices of the other buttons stay valid; every loop over
    // m_buttons skips null entries.
    for (CView *&entry : m_buttons)
        if (entry != nullptr && static_cast<CObject *>(entry) == child)
            entry = nullptr;
    CView::onRemoveChild(child);
}

// --- the row ---

CError *CSelector::setActiveButton(int32_t index) {
    // Reselecting the current index changes nothing, not even the buttons' "is-active".
    if (index == m_activeButton)
        return nullptr;
    // An index with no live button leaves none active, and every remaining button gets "is-active"
    // 0.
    m_activeButton = -1;
    for (int32_t i = 0; i < m_buttons.count(); ++i) {
        CView *entry = m_buttons[i];
        if (entry == nullptr)
            continue;
        if (i == index)
            m_activeButton = i;
        TARN_PASS_ON(entry->setAttrInt("is-active", i == index ? 1 : 0, true));
    }
    return nullptr;
}

CError *CSelector::buildButtons() {
    CString previous;
    for (int32_t i = 0; i < m_buttons.count(); ++i) {
        CView *old = m_buttons[i];
        if (old == nullptr)
            continue;
        // The active button's full title is kept to decide after the rebuild whether the chosen
        // value changed.
        if (i == m_activeButton)
            previous = old->getAttrString("real-title");
        old->releaseBridged();
    }

    int32_t count = getAttrInt("button-count");
    CStringList titles;
    bool hasTitles = false;
    // A bound title list wins over "button-count": the row has one button per title.
    if (CValueList *list = m_titleListLink.find()) {
        titles.assign(list->values);
        count = titles.count();
        hasTitles = true;
    }
    // A negative count builds an empty row.
    if (count < 0)
        count = 0;

    CAttrMap buttonAttrs;
    const CString &innerBorder = getAttrString("button-inner-border");
    if (!innerBorder.isEmpty())
        putText(buttonAttrs, "inner-border", innerBorder);
    // Always set, as 1 or 0; the optional attributes above and below are passed only when not
    // empty.
    buttonAttrs.findOrInsert("is-right-click-allowed")->value.setInt(getAttrBool("is-right-click-allowed") ? 1 : 0);
    putText(buttonAttrs, "placement", "left");
    putText(buttonAttrs, "width", getAttrString("button-width"));
    const CString &height = getAttrString("button-height");
    if (!height.isEmpty())
        putText(buttonAttrs, "height", height);
    const CString &color = getAttrString("button-color");
    if (!color.isEmpty())
        putText(buttonAttrs, "color", color);

    // Every entry starts empty, so that a failed build leaves no pointer to an old button behind.
    m_buttons.clear();
    m_buttons.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        const CString *title = hasTitles ? titles[i] : nullptr;
        TARN_PASS_ON(makeButton(i, buttonAttrs, title));
    }

    TARN_PASS_ON(relayout());
    TARN_PASS_ON(reapplyActiveButton());

    // No active button, or it had no title: nothing to compare, the index is kept.
    if (m_activeButton < 0 || previous.isEmpty())
        return nullptr;
    // A row that shrank below the active index has lost the chosen value: that counts as a change.
    bool changed = true;
    // If the row shrank below the active index, button() gives null and changed stays true.
    if (CView *active = button(m_activeButton))
        changed =
            valuePart(previous, m_separator).compare(valuePart(active->getAttrString("real-title"), m_separator)) != 0;
    if (!changed)
        return nullptr;
    // Dropping the current choice first lets selecting button 0 pass setActiveButton's same-index
    // check and count as a change, so it commits.
    m_activeButton = kNotSet;
    TARN_PASS_ON(selectButton(0, true));
    return nullptr;
}

CError *CSelector::makeButton(int32_t index, const CAttrMap &buttonAttrs, const CString *title) {
    CAttrMap attrs(buttonAttrs);
    // The new button shows as active when its index is the one already chosen.
    attrs.findOrInsert("is-active")->value.setInt(index == m_activeButton ? 1 : 0);
    if (title != nullptr) {
        CString shown(*title);
        // The shown title is the text before the last separator: "Red|1" shows "Red" and keeps
        // "Red|1" as "real-title"; a title without a separator is shown whole.
        if (!m_separator.isEmpty()) {
            const int32_t at = title->findLast(m_separator);
            if (at >= 0)
                shown = title->substring(0, at);
        }
        putText(attrs, "real-title", *title);
        putText(attrs, "title", shown);
    } else {
        putText(attrs, "real-title", "?");
        putText(attrs, "title", "?");
    }

    CString name("button");
    // Child names are "button0", "button1" and so on.
    name.append(CString::fromInt(index, 0, 10));
    CView *created = nullptr;
    TARN_PASS_ON(createChild(&created, getAttrString("button-tag"), name, true, &attrs, nullptr));
    // Recorded before its own children are made, so a failure further down still leaves the button
    // in the row.
    m_buttons[index] = created;

    CObject *params = nullptr;
    // The index parameter lives under the button; each command passes this child by full name as
    // its event parameters.
    TARN_PASS_ON(created->createChild(&params, getAttrString("run-event-params-tag"), "run-event-params", true, nullptr,
                                      nullptr));
    CAttrMap paramAttrs;
    putText(paramAttrs, "attr", "index");
    paramAttrs.findOrInsert("value")->value.setInt(index);
    CObject *param = nullptr;
    TARN_PASS_ON(params->createChild(&param, getAttrString("param-data-tag"), "param", true, &paramAttrs, nullptr));

    // One map for all commands of this button; only the forward entry differs, and it is added for
    // the last command, so no earlier one carries it.
    CAttrMap commandAttrs;
    putText(commandAttrs, "run-event-target", getFullName());
    putText(commandAttrs, "run-event-params", params->getFullName());
    const CString &commandTag = getAttrString("view-command-tag");
    for (const ButtonCommand &command : kCommands) {
        putText(commandAttrs, "on-event", command.onEvent);
        putText(commandAttrs, "run-event", command.runEvent);
        // Matched by address, which identifies the last table entry.
        if (&command == &kCommands[std::size(kCommands) - 1])
            putText(commandAttrs, "run-event-forward-params", "xbutton");
        CObject *viewCommand = nullptr;
        TARN_PASS_ON(created->createChild(&viewCommand, commandTag, command.name, true, &commandAttrs, nullptr));
    }
    return nullptr;
}

CError *CSelector::reapplyActiveButton() {
    return withLocation(selectButton(m_activeButton, false), kUnit, __LINE__, getFullName());
}

CError *CSelector::selectButton(int32_t index, bool commit) {
    const int32_t old = m_activeButton;
    TARN_PASS_ON(setActiveButton(index));
    // Only a button of the row that became active stores.
    CString text;
    // Stores only when the active index actually changed, commit was asked for, the index names a
    // button, and storedText produced text.
    if (m_activeButton == old || !commit || !isButton(index) || !storedText(index, text))
        return nullptr;
    CSharedAttribute *shared = m_sharedAttributeLink.find();
    // Without a linked shared attribute the selection still happens, and no error is raised.
    if (shared == nullptr)
        return nullptr;
    return withLocation(shared->storeValue(text), kUnit, __LINE__, getFullName());
}

// Reports no text here, so this definition makes the store step in selectButton return early.
bool CSelector::storedText(int32_t, CString &) const { return false; }

// --- attribute and events ---

CError *CSelector::attrActiveButton(CAttrValue &value) {
    return withLocation(selectButton(value.getInt(), false), kUnit, __LINE__, getFullName());
}

// These button events are accepted and do nothing here.
CError *CSelector::onButtonEnter(CAttrMap &) { return nullptr; }
CError *CSelector::onButtonExit(CAttrMap &) { return nullptr; }
CError *CSelector::onButtonCancelledR(CAttrMap &) { return nullptr; }
CError *CSelector::onButtonPressedR(CAttrMap &) { return nullptr; }
CError *CSelector::onButtonReleasedR(CAttrMap &) { return nullptr; }
CError *CSelector::onButtonXbutton(CAttrMap &) { return nullptr; }

CError *CSelector::onButtonReleased(CAttrMap &params) {
    // An index that does not read as an integer names no button.
    bool ok = false;
    // findOrInsert adds an empty "index" when the event carried none; that fails to parse and
    // gives -1, which leaves every button inactive.
    const int32_t parsed = params.findOrInsert("index")->value.getText().toInt(0, &ok);
    return withLocation(selectButton(ok ? parsed : -1, true), kUnit, __LINE__, getFullName());
}

CError *CSelector::onRebuildButtons() { return withLocation(buildButtons(), kUnit, __LINE__, getFullName()); }

} // namespace tarn
