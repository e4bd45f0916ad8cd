#pragma once
// The state base of every view: named view states switched by events, commands and the view classes, the
// commands bound to event names, and the looks and numeric values that morph between states.
#include "Core/CTreeMap.h"
#include "UI/CViewBasePlacement.h"

namespace tarn {

class CViewBaseState : public CViewBasePlacement {
public:
    // A numeric morph of one attribute ("opacity", "width", "height").
    struct Morph {
        CString name;
        double value = 0.0;
        bool isIdle = true;
        bool isPercent = false;
        double from = 0.0;
        double to = 0.0;
        double start = 0.0;
        double end = 0.0;
    };

    CViewBaseState() = default;
    ~CViewBaseState() override;

    static void buildAttrTable(CObjectClass *record);

    // Placement first, then the base look texts.
    CError *init() override;
    // The children's lifecycle, then the first application of the states.
    CError *initChilds() override;

    virtual CError *onSetState(CAttrMap &params);
    virtual CError *onTimer();
    virtual CError *onUnsetState(CAttrMap &params);

    // Runs the commands bound to an event name; params may be null. Views that carry no commands succeed.
    virtual CError *runCommand(const CString &eventName, CAttrMap *params);
    // Adds (removes) blank-separated state names and applies the states, morphing unless immediate.
    CError *setState(const CString &names, bool immediate);
    CError *unsetState(const CString &names, bool immediate);
    bool isStateActive(const CString &name) const { return m_activeStates.find(name) != nullptr; }
    const CTreeMap<CString> &activeStates() const { return m_activeStates; }
    const CString &baseColorState() const { return m_baseColorState; }
    const CString &baseImageSetRange() const { return m_baseImageSetRange; }

protected:
    // Applies the base values and the active states; the states' attributes arrive with the state objects.
    CError *applyStates(bool immediate);

    CTreeMap<CString> m_activeStates;
    CString m_baseColor;
    CString m_baseColorState;
    CString m_baseImageSetRange;
    CAttrMap m_baseAttrs;
    bool m_isLookMorphing = false;
    bool m_isMorphing = false;
    CString m_lookFromColor;
    CString m_lookFromColorState;
    CString m_lookFromImageSetRange;
    double m_lookMorphFactor = 0.0;
    CString m_lookToColor;
    CString m_lookToColorState;
    CString m_lookToImageSetRange;
    CString m_lookTargetColor;
    CString m_lookTargetColorState;
    CString m_lookTargetImageSetRange;
    double m_lookMorphDuration = 0.0;
    double m_lookMorphStart = 0.0;
    double m_lookMorphEnd = 0.0;
    Morph m_opacityMorph;
    Morph m_widthMorph;
    Morph m_heightMorph;

private:
    CError *editStates(const CString &names, bool immediate, bool add);
};

} // namespace tarn
