#pragma once
// "ui:ui-param": how an editor control reads and changes one value. Three modes, fixed by init:
// - bridge mode (default): one element ("element", plus the caller's offset) of the engine parameter behind
//   a "ui:param-bridge" ("bridge"), in the current group (from "group-selector", else 0);
// - shared-attribute mode ("shared-attribute" set): the text of a shared attribute, bound live into this
//   object's "shared-attribute-value";
// - simple mode ("is-simple-attr"): this object's own "shared-attribute-value".
// In the last two a value is one number held as text, plain and normalised alike.
//
// The parent is the owner (a CUIParamUpdateHandler): it hears when the UI parameter links, turns usable or
// unusable and when values change, at once or, after deferChanges, merged into runs at flushChanges.
// An edit gesture (beginEdit, setters, endEdit) becomes at most one undo entry of the bridge.
//
// Accessors never fail: errors raised inside them are logged and released. A negative group passed to an
// accessor means the current group; a write that would still address a negative group is dropped.
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CParamBridge;
class CParamGroupSelector;
class CSharedAttribute;
class CUIParamUpdateHandler;

// The value record of one element: component i in value[i]; entries beyond the element size are 0.
struct CUIParamValue {
    static constexpr int32_t kComponents = 4;
    double value[kComponents] = {0.0, 0.0, 0.0, 0.0};
};

class CUIParam : public CObject {
public:
    CUIParam();
    ~CUIParam() override;

    CError *init() override;
    CError *initChilds() override;
    // Unlinks from the owner's registered ids before the object's own teardown.
    void deinit() override;

    virtual CError *attrBridge(CAttrValue &value);
    virtual CError *attrElement(CAttrValue &value);
    virtual CError *attrSharedAttributeValue(CAttrValue &value);
    virtual CError *onGroupChange(CAttrMap &params);
    virtual CError *onParamChange(CAttrMap &params);

    // --- reads ---
    bool isActive();
    // The activity flag as last evaluated, without evaluating it again.
    bool wasActive() const { return m_active; }
    int32_t getElementCount(int32_t group = -1);
    int32_t getElementSize();
    CUIParamValue getValue(int32_t offset = 0, int32_t group = -1);
    CUIParamValue getNormalizedValue(int32_t offset = 0, int32_t group = -1);
    void getValueText(int32_t offset, CString &out, int32_t digits, int32_t group = -1);
    double getMinValue(int32_t component);
    double getMaxValue(int32_t component);
    double getNormalizedComponent(int32_t offset, int32_t component) const;
    double getComponent(int32_t offset, int32_t component) const;
    // The display text of a normalised value read back as a number; a trailing "k" or "K" means thousands.
    double getDisplayNumber(double normalized, int32_t component) const;

    // --- writes ---
    void setValue(int32_t offset, const CUIParamValue *value, int32_t group = -1);
    void setNormalizedValue(int32_t offset, const CUIParamValue *value, int32_t group = -1);
    void setValues(int32_t offset, int32_t count, const CUIParamValue *values, bool isReplacing, int32_t group = -1);
    void setValueText(int32_t offset, const CString &text);
    void reset(int32_t offset, bool doCreateUndo, bool useFirstElement, int32_t group = -1, int32_t undoId = -1);
    void copyToGroup(int32_t targetGroup);

    // --- edit gestures ---
    void beginEdit(bool mergeFlag, int32_t mergeKey, const CArray<int32_t> *groups);
    // Ends one level of the gesture; at nesting 0 there is nothing to end and the call is ignored.
    void endEdit();
    // Ends every open level, so that a new gesture starts from a closed one (a drag that begins while
    // another gesture is still open).
    void finishEdit();
    int32_t getEditNesting() const { return m_editNesting; }

    // --- change delivery ---
    void deferChanges();
    CError *flushChanges();
    bool isDeferred() const { return m_deferred; }

    CParamBridge *getBridge() const { return m_bridge; }
    int32_t getGroup() const { return m_currentGroup; }
    int32_t getElement() const { return m_element; }
    const CString &getValueTextRaw() const { return m_valueText; }

    // The value text rule, parseDecimal's syntax (optional "-", digits, one "." or "," and digits); else 0.
    static double readNumberText(const CString &text);

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    // The activity rule: evaluates, and tells the owner when the flag changed (its error is logged).
    bool evaluateActivity();
    bool isBridgeMode() const { return m_sharedAttribute == nullptr && !m_isSimple; }
    // A negative group is the current group; a single-group parameter answers for any.
    int32_t resolveGroup(int32_t group) const;
    // The group a write goes to, or -1 when it would address no group.
    int32_t writeGroup(int32_t group) const;
    // Hands a write to the bridge for the resolved group (none when it resolves to no group); false when there
    // is no bridge and the caller must store the value itself.
    template <typename Write>
    bool writeToBridge(int32_t group, Write write) {
        if (m_bridge == nullptr)
            return false;
        const int32_t target = writeGroup(group);
        if (target >= 0)
            write(target);
        return true;
    }
    void flushPending();
    // Hands a change to the owner now, or records it while deferred (first -1: the whole parameter).
    CError *deliver(int32_t first, int32_t count, bool now);
    CError *deliverNow(int32_t first, int32_t count);
    CError *storeSharedValue(const CString &text, bool runNow);
    CError *notifyActivity();

    CParamBridge *m_bridge = nullptr;
    // Full name of the bridge whose "param-change" this object follows; empty when none.
    CString m_subscribedBridge;
    int32_t m_element = 0;
    int32_t m_currentGroup = 0;
    CParamGroupSelector *m_groupSelector = nullptr;
    CTreeMap<int32_t, bool> m_changedElements;
    bool m_active = false;
    bool m_changeOpened = false;
    bool m_deferred = false;
    bool m_isSimple = false;
    bool m_updateOnAnyGroup = false;
    bool m_pending = false;
    bool m_mergeFlag = false;
    int32_t m_mergeKey = -1;
    CArray<int32_t, 8 * sizeof(int32_t)> m_multichangeGroups;
    CUIParamUpdateHandler *m_owner = nullptr;
    CSharedAttribute *m_sharedAttribute = nullptr;
    CString m_valueText;
    int32_t m_editNesting = 0;
};

} // namespace tarn
