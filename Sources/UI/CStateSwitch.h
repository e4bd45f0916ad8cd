#pragma once
// "ui:state-switch": an invisible object that rewrites other objects of the tree according to engine values.
// Every "ui:state-data" below it is a state: an "if" condition over bridge readings, an attribute set written
// onto the objects of its "state-target" and optionally a run-time template ("state-tag") that replaces the
// switch's own "target" objects. Entries with an empty "if" merge into the default state. On every value change
// of one of its UI parameters the switch applies all matching states in registration order, or else the default
// state. It reads the values through one UI parameter per bridge, made as its own "ui-param-dynamic" children
// from the run-time template "ui:ui-param".
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CStateExpression.h"
#include "UI/CUIParamUpdateHandler.h"

#include <cstdint>

namespace tarn {

class CUIParam;

class CStateSwitch : public CObject,
                     public CUIParamUpdateHandler,
                     private CStateExpression::CReader,
                     private CStateExpression::CResolver {
public:
    struct CState {
        CStateExpression expression; // empty for the default state
        // "state-target" text (paths separated by spaces) to the attribute set written onto them.
        CTreeMap<CString, CAttrMap *, true> targets;
        CString tag; // run-time template for the switch's targets; empty: none
    };

    CStateSwitch() = default;
    ~CStateSwitch() override;

    CError *initChilds() override;

    void handleUIParamRegistered(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;
    // A UI parameter released on its own is forgotten: its bridge then reads as having none.
    void unlinkUIParam(CUIParam *param) override;

    // Reads one object and, recursively, its children ("ui:state-data" become states).
    CError *registerState(CObject *object);
    CError *buildExpression(const CString &text, CState &state);
    // Without force nothing happens before the switch is loaded.
    CError *evaluate(bool force);
    CError *applyState(CState &state);
    // Replaces every target by a fresh instance of the template, same name and parent. A target that does not
    // exist is skipped (its link reports it); a missing template leaves the targets in place.
    CError *applyStateTag(const CString &tag);

    const CState &getDefaultState() const { return m_defaultState; }
    const CArray<CState *, 32, true> &getStates() const { return m_states; }
    const CString &getCurrentTag() const { return m_currentTag; }
    // The UI parameter that reads a bridge (by its full name), or null.
    CUIParam *findUIParam(const CString &bridgeFullName) const;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

private:
    bool read(const CString &name, int32_t elementOffset, double &value) override;
    CError *resolveCondition(const CStateExpression::CCondition &condition) override;

    CString m_defaultBridge;
    CState m_defaultState;
    CString m_currentTag;
    CArray<CState *, 32, true> m_states;
    CArray<CTarget<CObject *> *, 32, true> m_targets;
    // Not owning: the UI parameters are children of the switch.
    CTreeMap<CString, CUIParam *> m_params;
};

} // namespace tarn
