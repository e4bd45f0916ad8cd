#pragma once
// Registry type "ui:ui-param-controller": turns the mouse gestures of its owner (the parent view, a knob or a
// readout) into changes of the normalised values of one UI parameter ("ui-param"). The owner calls it directly
// from its mouse handlers: vertical drags (linear, or scaling round the middle of the values), absolute values
// (radial knobs), wheel steps and resets. Discrete parameters move in whole plain steps. With "multichange"
// on, every change is applied by the same amount to the active groups that "active-audio-groups" lists. Each
// gesture becomes at most one undo entry. Other objects can drive a scaling gesture through the events
// "start-scale", "advance-scale", "finish-scale" and "scale"; "update-fps" throttles how often drag values
// reach the parameter. A controller tied to a control surface ("control-surface") scales by drag only the
// elements whose points are selected there (all of them while nothing is selected).
//
// Draws nothing. Editor thread only.
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CDragInfo.h"
#include "UI/CEditorSettings.h"
#include "UI/CView.h"

#include <cstdint>

namespace tarn {

class CControlSurface;
class CUIParam;

class CUIParamController : public CView {
public:
    // Modes of a gesture.
    static constexpr int32_t kModeScale = 0;
    static constexpr int32_t kModeLinear = 1;
    // Values come from setNormalizedValue; pointer movement does nothing.
    static constexpr int32_t kModeAbsolute = 2;

    CUIParamController();
    ~CUIParamController() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    // Reads one "name;number" entry of an "active-audio-groups" list; false when it is not two pieces. group is
    // the zero-based group the number names, or -1 when the number is no integer or below 1.
    static bool parseGroupEntry(const CString &entry, CString &name, int32_t &group);

    CError *init() override;

    // Starts a gesture on elements first .. first + count - 1 (either -1: all). A gesture still running is
    // ended first. With a leader, this controller follows the leader's pointer movement and sensitivity.
    virtual void beginDrag(int32_t mode, int32_t first, int32_t count, CUIParamController *leader);
    // One step after the pointer moved. endStopTracking makes a turn back from beyond an end count at once.
    virtual void drag(bool fine, bool invert, bool endStopTracking);
    virtual void endDrag(bool wasLinear);
    // The controlled elements take x; only in the absolute mode while a gesture runs.
    virtual void setNormalizedValue(double x);
    // One wheel step of delta (its sign for discrete parameters) on elements first .. first + count - 1.
    virtual void wheel(double delta, int32_t first, int32_t count, bool fine);
    virtual void resetToDefault(int32_t first, int32_t count);

    virtual CError *attrUpdateFps(CAttrValue &value);
    virtual CError *onAdvanceScale(CAttrMap &params);
    virtual CError *onFinishScale();
    virtual CError *onScale(CAttrMap &params);
    virtual CError *onStartScale(CAttrMap &params);
    virtual CError *onUpdateTimer();

    bool isDragging() const { return m_isDragging; }
    bool isEditOpened() const { return m_isEditOpened; }
    double anchor() const { return m_anchor; }
    int32_t mode() const { return m_mode; }
    double sensitivity() const { return m_sensitivity; }
    CObject *updateTimer() const { return m_timer; }
    const CDragInfo &dragInfo() const { return m_dragInfo; }
    // The UI parameter, resolved when still unresolved; null without one.
    CUIParam *uiParam();

    // Set and cleared by the owner: changes go to every listed active group as well.
    bool isMultichange = false;

private:
    void resolveLinks();
    CEditorSettings settings();
    int32_t elementCount();
    int32_t component() const { return m_isSecondComponent ? 1 : 0; }
    double readComponent(int32_t element, int32_t group = -1);
    double computeAnchor();
    bool isDiscrete();
    // The normalised distance of one whole plain step up (or down) from the element's value; 0 when there is
    // no finite step.
    double discreteStep(int32_t element, bool up);
    void rebuildGroups();
    // Opens the edit gesture on the first applied value, unless a leader on the same bridge holds one.
    void openEdit();
    void applyValue(int32_t element, double value, bool snap);
    // Takes the range and the start values for a gesture in the given mode; false without a UI parameter.
    void startGesture(int32_t mode, int32_t first, int32_t count, double sensitivity, CUIParamController *leader);
    void step(bool fine, bool invert, bool endStopTracking);

    CDragInfo m_dragInfo;
    CTarget<CObject *> m_settings;
    CUIParam *m_param = nullptr;
    CUIParam *m_countParam = nullptr;
    CControlSurface *m_surface = nullptr;
    bool m_isSecondComponent = false;
    double m_sensitivity = 0.0;
    bool m_isAxisZero = false;
    bool m_useFirstElementReset = false;

    bool m_isDragging = false;
    bool m_isEditOpened = false;
    int32_t m_mode = kModeLinear;
    double m_k = 0.0;
    double m_anchor = 0.5;
    int32_t m_first = 0;
    CArray<double> m_startValues;
    bool m_isConfineCursor = false;
    CUIParamController *m_leader = nullptr;
    CArray<int32_t> m_groups;
    CObject *m_timer = nullptr;
    CTreeMap<int32_t, double> m_pending;
};

} // namespace tarn
