#pragma once
// "ui:param-bridge": the editor's representative of one engine parameter ("param", a path in the engine's
// tree). It listens to the parameter through the editor's interface client ("interface-client") and keeps
// the description and the values the engine last sent; only the engine's echo changes them, and each echo
// is announced to the bridge's listeners as "param-change" ("group", "element-offset", "element-count",
// "is-replacing"). Edits go out as "change-param" into the undo record the bridge holds (undoId).
//
// Reads of stored values follow one address rule: a single-group parameter reads group 0; a negative group
// reads the shared block; a group's own value when the snapshot is filled and holds the element; otherwise
// the shared block's element, or its first element beyond its length. A snapshot without values (element
// size 0, no shared block) and a negative element read as zeros and empty texts.
//
// Editor thread only; no lock.
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "Other/CParamInterfaceListeners.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CAudioParamData;
struct CUIParamValue;

class CParamBridge : public CObject, public CParamInterfaceParamListener {
public:
    CParamBridge();
    ~CParamBridge() override;

    // Binds the interface-client link (missing targets reported).
    CError *init() override;
    // Unlistens and drops the open undo record at the engine, then the object's own teardown.
    void deinit() override;

    // "param": unlistens the old path (the bridge becomes undefined) and listens to the new one.
    virtual CError *attrParam(CAttrValue &value);
    // "reset": "group", "element", "undo-id", "do-create-undo", "use-first-element"; nothing while undefined.
    virtual CError *onReset(CAttrMap &params);

    // --- listener face ---
    CError *onParamInfo(CInputStream &stream) override;
    void onParamValue(const CAudioParamChange &change) override;

    bool isDefined() const { return paramInfo.defined != 0; }
    bool isSingleGroup() const { return paramInfo.isSingleGroup != 0; }
    int32_t getElementSize() const { return paramInfo.elementSize; }

    // --- conversions (0, or the empty text, while undefined) ---
    double toPlainValue(double normalized, int32_t component) const;
    double toNormalizedValue(double plain, int32_t component) const;
    CString &formatNormalizedValue(CString &out, double normalized, int32_t component, int32_t digits) const;
    CString &formatPlainValue(CString &out, double plain, int32_t component, int32_t digits) const;

    // --- reads by element address ---
    void formatValue(int32_t group, int32_t element, int32_t component, CString &out, int32_t digits) const;
    void getValues(int32_t group, int32_t element, CUIParamValue &out) const;
    void getNormalizedValues(int32_t group, int32_t element, CUIParamValue &out) const;
    // The shared block's element, whatever the group; 0 (normalised: 0.5) while undefined.
    double getComponent(int32_t element, int32_t component) const;
    double getNormalizedComponent(int32_t element, int32_t component) const;
    // The group's own element count; 0 for a negative group or one without own values.
    int32_t getElementCount(int32_t group) const;

    // --- writes (groups of 0 or above; a single-group parameter writes group 0) ---
    void setValues(int32_t group, int32_t element, const CUIParamValue &values);
    void setNormalizedValues(int32_t group, int32_t element, const CUIParamValue &values);
    void setNormalizedRecords(int32_t group, int32_t firstElement, int32_t count, const CUIParamValue *records,
                              bool isReplacing);
    void setValueText(int32_t group, int32_t element, int32_t component, const CString &text);
    // Sends count elements of plain values (count x element size) from firstElement; a start beyond the
    // group's own elements is widened down to them, padded from the shared block.
    void changeValues(int32_t group, int32_t firstElement, int32_t count, const double *values, bool isReplacing);
    void copyGroup(int32_t sourceGroup, int32_t destGroup, int32_t copyUndoId);

    // --- undo records ---
    // Opens a record for an edit of group (titled with groupList's names, or group's); drops a held one.
    void beginChange(int32_t group, bool mergeFlag, int32_t mergeKey, const CArray<int32_t> *groupList);
    // Adopts a record opened elsewhere (-1: forgets it without telling the engine).
    void setUndoId(int32_t id);
    void submitUndo();
    void reset(int32_t group, int32_t element, int32_t resetUndoId, bool doCreateUndo, bool useFirstElement);

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    int32_t listenerId = -1;
    bool isChanged = false;
    CAudioParamInfo paramInfo;
    CAudioParamStorage paramValues;
    int32_t undoId = -1;
    CTarget<CAudioInterfaceClient *> interfaceClient;

private:
    // The stored plain values of (group, element) by the address rule, or null when there are none.
    const double *elementAddress(int32_t group, int32_t element) const;
    // The shared block's element, its first element beyond its length; null without a usable block.
    const double *sharedElement(int32_t element) const;
    const CAudioParamConverter *converter(int32_t component) const;
    // Sends the change into the undo record recordId; a start beyond the group's own elements is widened down
    // to them (see changeValues).
    void sendChange(int32_t group, int32_t firstElement, int32_t count, const double *values, bool isReplacing,
                    const CAudioParamData *dataSet, int32_t recordId);
    CString groupName(int32_t group) const;
};

} // namespace tarn
