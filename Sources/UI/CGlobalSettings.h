#pragma once
// Registry type "ui:global-settings", the one object "ui.global-settings" of an editor: turns the user's
// maker-wide editor settings into the values that controls read while they work — three precision factors
// from settings between 0 and 1, five flags and the oversampling level. The description binds its attributes
// live to the shared attributes under "ui.global-data", so a stored change re-applies the attribute and
// recomputes the field. Readers do not subscribe: they read the fields at the moment of use (see
// CEditorSettings).
#include "Core/CObject.h"

#include <cstdint>

namespace tarn {

class CGlobalSettings : public CObject {
public:
    ~CGlobalSettings() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // The transfer functions, an exponential between two end points, computed in exactly this form so that
    // every editor gets the same factors. Values outside 0 to 1 extrapolate; a factor that is not finite (a
    // setting far below 0 or not a number) becomes the factor at 0.
    // exp(ln(0.02) x + ln(0.05)): 0.05 at 0, 0.001 at 1.
    static double dragFactorOf(double x);
    // exp(ln(0.024999999999999998) x + ln(0.2)): 0.2 at 0, 0.005 at 1.
    static double wheelFactorOf(double x);
    // 1 / exp(ln(6.666666666666667) x + ln(1.5)): 2/3 at 0, 0.1 at 1.
    static double shiftFactorOf(double x);

    // One handler per attribute, in the order of the table. A text that does not convert gives false, 0 or
    // the factor at 0; nothing is reported.
    virtual CError *attrBuiltinRefresh(CAttrValue &value);
    virtual CError *attrDragPrecision(CAttrValue &value);
    virtual CError *attrMouseWheelPrecision(CAttrValue &value);
    virtual CError *attrOversamplingLevel(CAttrValue &value);
    virtual CError *attrRadialKnobMode(CAttrValue &value);
    virtual CError *attrShiftKeyPrecision(CAttrValue &value);
    virtual CError *attrShowKnobLabels(CAttrValue &value);
    virtual CError *attrShowVirtualKeyboard(CAttrValue &value);
    virtual CError *attrTabletMode(CAttrValue &value);

    // Base sensitivity of value drags.
    double dragFactor() const { return m_dragFactor; }
    // Change of a continuous value per wheel step.
    double wheelFactor() const { return m_wheelFactor; }
    // Multiplier of drag and wheel changes in fine mode (Shift).
    double shiftKeyFactor() const { return m_shiftKeyFactor; }
    // Frames follow the host's editor idle calls instead of the window's render timer.
    bool isBuiltinRefresh() const { return m_builtinRefresh; }
    // A press sets a knob from the pointer's angle instead of starting a linear drag.
    bool isRadialKnobMode() const { return m_radialKnobMode; }
    bool isShowKnobLabels() const { return m_showKnobLabels; }
    bool isShowVirtualKeyboard() const { return m_showVirtualKeyboard; }
    // The pointer is neither hidden, re-centred, confined nor moved back during drags.
    bool isTabletMode() const { return m_tabletMode; }
    // Read by nothing in the editor; kept for descriptions that set it.
    int32_t oversamplingLevel() const { return m_oversamplingLevel; }

private:
    double m_dragFactor = 0.0;
    bool m_builtinRefresh = false;
    bool m_radialKnobMode = false;
    bool m_showKnobLabels = true;
    bool m_showVirtualKeyboard = true;
    bool m_tabletMode = false;
    double m_wheelFactor = 0.0;
    int32_t m_oversamplingLevel = 0;
    double m_shiftKeyFactor = 0.0;
};

} // namespace tarn
