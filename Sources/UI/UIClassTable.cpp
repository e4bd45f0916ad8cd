#include "UI/UIClassTable.h"

#include "UI/CView.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CPicture.h"
#include "UI/CViewColorSlot.h"
#include "UI/CViewCommand.h"
#include "UI/CViewState.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

const CRegistryRecord uiClassTable[] = {
    {"ui:frame", CFrame::create, CView::buildAttrTable},
    {"ui:picture", CPicture::create, CView::buildAttrTable},
    {"ui:shadow", CFrame::create, CView::buildAttrTable},
    {"ui:view", CView::create, CView::buildAttrTable},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::buildAttrTable},
    {"ui:view-command", CViewCommand::create, CObject::buildAttrTable},
    {"ui:view-state", CViewState::create, CObject::buildAttrTable},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
