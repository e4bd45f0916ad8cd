#pragma once
// "ui:param-group-selector": the editor's selected parameter group. UI parameters, audio value lists and
// group controllers that name the selector address the group it holds and hear "group-change" ("index")
// whenever it changes; UI parameters read the index directly when they start.
//
// The index follows one engine parameter through the child UI parameter ".ui-param-group" (set when the
// index changes, read back when the engine changes it) and may be restricted to the groups listed in the
// value list "active-groups-list": a title ending in ";N" stands for group N - 1, one without ";" for group
// 0. An index not listed falls back to the first listed group; the index asked for is remembered, so it
// comes back once the list holds it again.
//
// Editor thread only; no lock. A request that arrives while a change is being applied is dropped.
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "UI/CUIParamUpdateHandler.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CValueList;

class CParamGroupSelector : public CObject, public CUIParamUpdateHandler {
public:
    CParamGroupSelector();
    ~CParamGroupSelector() override;

    CError *init() override;
    CError *initChilds() override;
    // Drops the links' subscriptions before the object's own teardown.
    void deinit() override;

    virtual CError *attrGroupIndex(CAttrValue &value);
    virtual CError *onUpdateGroupCount();

    // Reads the engine's value through the child UI parameter, rounded half away from zero.
    CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info) override;

    // Validates the index against the active-groups list, stores it, sends it to the engine parameter and
    // notifies "group-change"; nothing when it is already current.
    CError *setGroupIndex(int32_t index);
    // The same as setGroupIndex, for callers that choose a group directly.
    CError *selectGroup(int32_t index) { return setGroupIndex(index); }

    int32_t getCurrentGroup() const { return m_currentGroup; }
    int32_t getRequestedGroup() const { return m_requestedGroup; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    // The listed group for index: itself when listed, else the first listed group, else 0.
    int32_t validate(int32_t index);

    int32_t m_currentGroup = 0;
    int32_t m_requestedGroup = 0;
    bool m_busy = false;
    int32_t m_groupParamId = -1;
    CTarget<CValueList *> m_activeGroups;
    CTarget<CAudioInterfaceClient *> m_interfaceClient;
};

} // namespace tarn
