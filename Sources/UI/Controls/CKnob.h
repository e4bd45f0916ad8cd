#pragma once
// Registry type "ui:knob": the editor's rotary control. It shows one element ("element") of its child UI
// parameter "ui-param" as one frame of a filmstrip (the view's image-set range), and turns mouse gestures
// into value changes through its child "ui-param-controller": a press in the inner zone, or in the ring
// unless radial-knob-mode is on, drags linearly; with radial-knob-mode a press in the ring sets the value
// from the pointer's angle; a double click resets; the wheel steps. It shows its scale labels (".knob-labels")
// while the pointer is over it, can drive other knobs along ("linked-knob", with Ctrl or the right button)
// and shows the values of the active audio groups while Alt is held ("knob-multichange").
//
// Geometry is given as fractions of the view's size ("center-x", "center-y", "inner-radius", "outer-radius")
// and the radial zone in turns ("zone-start", "zone-end"), recomputed at every layout update.
//
// A running gesture ends at its release or cancel even while the knob is disabled, and ends when the knob
// becomes disabled, so the pointer comes back and the edit reaches the host and the undo history.
//
// Editor thread only.
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/CView.h"

#include <cstdint>

namespace tarn {

class CColorSwatch;
class CKnobLabels;
class CStringList;
class CUIParamController;

class CKnob : public CView, public CUIParamUpdateHandler {
public:
    using CView::operator new;
    using CView::operator delete;

    // Drag modes.
    static constexpr int32_t kDragNone = 0;
    static constexpr int32_t kDragLinear = 1;
    static constexpr int32_t kDragRadial = 2;

    CKnob();
    ~CKnob() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    void draw() override;

    CError *attrIsDisabled(CAttrValue &value) override;
    CError *onMouseCancel() override;
    CError *onMouseEnter() override;
    CError *onMouseExit() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMousePressR(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;
    CError *onMouseReleaseR(CAttrMap &params) override;
    CError *onMouseWheel(CAttrMap &params) override;
    virtual CError *attrElement(CAttrValue &value);

    void handleUIParamRegistered(CUIParam *param) override;
    void handleUIParamActive(CUIParam *param) override;
    void handleUIParamInactive(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;

    // The normalised value a point (view coordinates) stands for on this knob's radial scale.
    double radialValue(double x, double y) const;
    // The filmstrip image that shows the displayed value; -1 when the range holds none.
    int32_t frameIndex() const;

    int32_t dragMode() const { return m_dragMode; }
    double displayedValue() const { return m_displayedValue; }
    int32_t element() const { return m_element; }
    bool isMultichangeShown() const { return m_isMultichangeShown; }
    bool isLinkedDragActive() const { return m_isLinkedDragActive; }
    double centerX() const { return m_centerPxX; }
    double centerY() const { return m_centerPxY; }
    double innerRadius() const { return m_innerRadiusPx; }
    double outerRadius() const { return m_outerRadiusPx; }
    CUIParamController *controller() const { return m_controller; }
    CUIParam *uiParam() const { return m_uiParam; }

private:
    CError *updateDisabled();
    CError *press(CAttrMap &params, bool linked);
    // Ends this knob's own gesture and those of the knobs it drives.
    CError *endGesture();
    void updateLinkedKnobs();
    void setLinkedDrag(bool on, double x, double y, bool reset);
    static void endDragCascade(CKnob *knob);
    CError *showMultichange(bool alt);
    CError *setMultichangeShown(bool shown);
    CError *collectMultichangeItems(CStringList &names, CStringList &values);
    CError *updateMultichangeView();
    bool isRadialKnobMode();
    bool isShowKnobLabels();

    double m_centerX = 0.0;
    double m_centerY = 0.0;
    int32_t m_dragMode = kDragNone;
    CTarget<CColorSwatch *> m_colorSwatch;
    int32_t m_colorIndex = 0;
    double m_displayedValue = 0.0;
    int32_t m_imageX = 0;
    int32_t m_imageY = 0;
    double m_centerPxX = 0.0;
    double m_centerPxY = 0.0;
    double m_innerRadiusPx = 0.0;
    double m_outerRadiusPx = 0.0;
    int32_t m_frameFirst = 0;
    int32_t m_frameLast = -1;
    int32_t m_element = 0;
    CTarget<CObject *> m_settings;
    double m_innerRadius = 0.0;
    bool m_isLinkInversed = false;
    bool m_isMultichangeShown = false;
    bool m_isLinkedInversion = false;
    bool m_isLinkedDragActive = false;
    CTarget<CKnobLabels *> m_labels;
    CTarget<CView *> m_multichangeView;
    CArray<CTarget<CKnob *> *, 32, true> m_linkedKnobs;
    double m_outerRadius = 0.0;
    CUIParam *m_uiParam = nullptr;
    CUIParamController *m_controller = nullptr;
    double m_zoneStart = 0.0;
    double m_zoneEnd = 0.0;
};

} // namespace tarn
