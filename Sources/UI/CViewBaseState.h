#pragma once
// The state base of every view: named view states switched by events, commands and the view classes, the
// commands bound to event names, and the looks and numeric values that morph between states.
#include "Core/CArray.h"
#include "Core/CTreeMap.h"
#include "UI/CViewBasePlacement.h"

namespace tarn {

class CViewCommand;
class CViewState;

class CViewBaseState : public CViewBasePlacement {
public:
    // A numeric morph of one attribute ("opacity", "width", "height").
    struct Morph {
        CString name;
        double value = 0.0;
        bool isIdle = true;
        bool isPercent = false;
        bool isTargetPercent = false;
        double from = 0.0;
        double to = 0.0;
        double start = 0.0;
        double end = 0.0;
    };
    // What the renderer draws a view's look with: the active state names that identify it, the colour state
    // and the image-set range.
    struct Look {
        CString names;
        CString colorState;
        CString imageSetRange;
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

    // Runs the commands bound to an event name in their order; params (may be null) are the triggering
    // event's. The first error ends the run. Views that carry no commands for the event succeed.
    virtual CError *runCommand(const CString &eventName, CAttrMap *params);
    // A "ui:view-command" child joins (leaves) the list of its event; a command stands in a list once.
    void registerCommand(const CString &eventName, CViewCommand *command);
    void unregisterCommand(const CString &eventName, CViewCommand *command);
    // The commands bound to an event, in running order; null when there are none.
    const CArray<CViewCommand *> *commandsOf(const CString &eventName) const;
    // Runs nest when a command's action leads back to commands (a state change that ends in "state-ready",
    // an event that runs commands again); past this depth the run ends with an error rather than the stack.
    static constexpr int32_t kMaxCommandNesting = 32;
    // Adds (removes) blank-separated state names and applies the states, morphing unless immediate.
    CError *setState(const CString &names, bool immediate);
    CError *unsetState(const CString &names, bool immediate);
    CError *toggleState(const CString &names, bool immediate);
    // Recomputes the state-controlled attributes from the base values and the active states.
    CError *applyStates(bool immediate);
    // A "ui:view-state" child enters and leaves the registry.
    CError *registerViewState(const CString &name, CViewState *state);
    void removeViewState(const CString &name);
    // The state's durations and the values it gives the attributes it lists.
    CError *addViewState(CViewState *state, CAttrMap &table);
    // One step of the morphs and of the look fade, on the window's "render".
    CError *startMorph(Morph &morph, const CString &name, const CString &target, double duration);
    CError *advanceMorphs();
    CError *startLookMorph(const Look &look, double duration);
    bool isStateActive(const CString &name) const { return m_activeStates.find(name) != nullptr; }
    const CTreeMap<CString> &activeStates() const { return m_activeStates; }
    const CString &baseColorState() const { return m_baseColorState; }
    const CString &baseImageSetRange() const { return m_baseImageSetRange; }
    const Look &currentLook() const { return m_currentLook; }
    const Look &nextLook() const { return m_nextLook; }
    const Look &targetLook() const { return m_targetLook; }
    double lookMorphFactor() const { return m_lookMorphFactor; }
    bool isLookMorphing() const { return m_isLookMorphing; }
    bool isMorphing() const { return m_isMorphing; }
    const CAttrMap &baseAttrs() const { return m_baseAttrs; }

protected:
    CTreeMap<CString> m_activeStates;
    CString m_baseColor;
    CString m_baseColorState;
    CString m_baseImageSetRange;
    CAttrMap m_baseAttrs;
    bool m_isLookMorphing = false;
    bool m_isMorphing = false;
    Look m_currentLook;
    double m_lookMorphFactor = 0.0;
    Look m_nextLook;
    Look m_targetLook;
    double m_lookMorphDuration = 0.0;
    double m_lookMorphStart = 0.0;
    double m_lookMorphEnd = 0.0;
    Morph m_opacityMorph;
    Morph m_widthMorph;
    Morph m_heightMorph;
    CTreeMap<CString, CViewState *> m_viewStates;
    // Not owned: the commands are children of the view.
    CTreeMap<CString, CArray<CViewCommand *>> m_commands;
    int32_t m_commandDepth = 0;

private:
    CError *runOneCommand(CViewCommand *command, const CString &eventName, CAttrMap *params);
    CError *buildEventParams(CViewCommand *command, CAttrMap *params, CAttrMap &output);
    CError *editStates(const CString &names, bool immediate, bool add);
    CError *advanceMorph(Morph &morph, bool &running);
    void fadeStep();
    void subscribeRender();
};

} // namespace tarn
