#include "UI/UIClassTable.h"

#include "UI/CView.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CRuler.h"
#include "UI/CViewColorSlot.h"
#include "UI/CViewState.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

const CRegistryRecord uiClassTable[] = {
    {"ui:frame", CFrame::create, CView::buildAttrTable},
    {"ui:picture", CPicture::create, CView::buildAttrTable},
    {"ui:ruler", CRuler::create, CRuler::buildAttrTable},
    {"ui:shadow", CFrame::create, CView::buildAttrTable},
    {"ui:view", CView::create, CView::buildAttrTable},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::buildAttrTable},
    {"ui:view-state", CViewState::create, CObject::buildAttrTable},
    {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::buildAttrTable},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
