#pragma once
// Registry type "ui:control-surface": the registered control surface with its switches ("is-crosshair-shown",
// "is-slider-mode", "ui-style-shadow-hidden", "update-fps") and its commands and timer events. In slider mode
// each editable point is drawn and dragged as a slider; the product's settings window uses three of them.
#include "UI/Controls/CControlSurfaceVisual.h"

namespace tarn {

class CControlSurface : public CControlSurfaceVisual {
public:
    CControlSurface() = default;
    ~CControlSurface() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    virtual CError *attrIsCrosshairShown(CAttrValue &value);
    virtual CError *attrIsSliderMode(CAttrValue &value);
    virtual CError *attrUiStyleShadowHidden(CAttrValue &value);
    virtual CError *attrUpdateFps(CAttrValue &value);
    virtual CError *onAutoScrollTimer();
    virtual CError *onCopyGroup(CAttrMap &params);
    virtual CError *onMinMaxUpdate(CAttrMap &params);
    virtual CError *onReset(CAttrMap &params);
    virtual CError *onSelNext();
    virtual CError *onSelPrev();
    virtual CError *onToggleFreeformDrawing(CAttrMap &params);
    virtual CError *onUnholdTimer();
    virtual CError *onUpdateTimer();

    // The auto-scroll rule: keeps a position p (pixels of a content of size s whose visible part starts at
    // s*o and spans s*r) 20 pixels inside the visible part. False when it already is; else the offset.
    static bool edgeRule(double s, double o, double r, double p, double &value);
    static void keepInView(CView *view, bool vertical, bool fromViewOffset, double p, double &request);
};

} // namespace tarn
