#pragma once
// Registry type "ui:control-surface-layer": one layer of a control surface's points. It registers with its
// parent surface, turns its attributes into the layer record and the template of its points, files its
// "ui:ui-param" children by name ("ui-param-x", "ui-param-count", ...) into the record, passes their
// changes on, and builds its points from "point-count" or from its "ui:cs-point" children.
#include "Core/CObject.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/Controls/CControlSurfaceBase.h"

#include <type_traits>

namespace tarn {

class CControlSurface;

class CControlSurfaceLayer : public CObject, public CUIParamUpdateHandler {
public:
    CControlSurfaceLayer() = default;
    ~CControlSurfaceLayer() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;

    virtual CError *attrBasePointNum(CAttrValue &value);
    virtual CError *attrColor(CAttrValue &value);
    virtual CError *attrColorSwatch(CAttrValue &value);
    virtual CError *attrFreeformDrawingDistanceThreshold(CAttrValue &value);
    virtual CError *attrFreeformDrawingPointCount(CAttrValue &value);
    virtual CError *attrIsBalanced(CAttrValue &value);
    virtual CError *attrIsDragSegments(CAttrValue &value);
    virtual CError *attrIsEditable(CAttrValue &value);
    virtual CError *attrIsFixedX(CAttrValue &value);
    virtual CError *attrIsFixedY(CAttrValue &value);
    virtual CError *attrIsSorted(CAttrValue &value);
    virtual CError *attrIsVertical(CAttrValue &value);
    virtual CError *attrIsHidden(CAttrValue &value);
    virtual CError *attrLinkedLayer(CAttrValue &value);
    virtual CError *attrKind(CAttrValue &value);
    virtual CError *attrMinDistance(CAttrValue &value);
    virtual CError *attrMinMaxX(CAttrValue &value);
    virtual CError *attrMinMaxY(CAttrValue &value);
    virtual CError *attrMinMaxYAlt(CAttrValue &value);

    void handleUIParamRegistered(CUIParam *param) override;
    void handleUIParamActive(CUIParam *param) override;
    void handleUIParamInactive(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;

    CError *rebuildPoints();

private:
    CControlSurfaceStructs::PointState pointTemplate;
    CControlSurface *surface = nullptr;
    bool isBalanced = false;
    bool isVertical = false;
    int32_t layerIndex = -1;
    CUIParam *pointCountParam = nullptr;

    CControlSurfaceStructs::LayerInfo *info() const;
    // A rebuild-on-change setting: stores the value and rebuilds when it differs.
    template <class T>
    CError *rebuildOnChange(T &field, T value, int32_t line);
    // A setting the surface keeps in its record of this layer: passed on once the layer has a surface.
    template <class T>
    CError *toSurface(void (CControlSurfaceBase::*set)(int32_t, T), std::type_identity_t<T> value);
    CError *bindMinMax(CAttrValue &value, const char *attrName,
                       CTarget<CMinMax *> CControlSurfaceStructs::LayerInfo::*link, bool listen, int32_t line);
};

} // namespace tarn
