#include "UI/UIClassTable.h"

#include "UI/CManualValueList.h"
#include "UI/CTextView.h"
#include "UI/CView.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CRuler.h"
#include "UI/CViewColorSlot.h"
#include "UI/CViewState.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

const CRegistryRecord uiClassTable[] = {
    {"ui:frame", CFrame::create, CView::buildAttrTable},
    {"ui:picture", CPicture::create, CView::buildAttrTable},
    {"ui:ruler", CRuler::create, CRuler::buildAttrTable},
    {"ui:shadow", CFrame::create, CView::buildAttrTable},
    {"ui:textview", CTextView::create, CTextView::buildAttrTable},
    {"ui:value-list-manual", CManualValueList::create, CObject::buildAttrTable},
    {"ui:view", CView::create, CView::buildAttrTable},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::buildAttrTable},
    {"ui:view-state", CViewState::create, CObject::buildAttrTable},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
