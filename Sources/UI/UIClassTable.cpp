#include "UI/UIClassTable.h"

#include "UI/CColorSwatch.h"
#include "UI/CGlobalSettings.h"
#include "UI/Controls/CControlSurface.h"
#include "UI/Controls/CControlSurfaceLayer.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CGlobalTexture.h"
#include "UI/Controls/CGradient.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CRuler.h"
#include "UI/Controls/CScrollerBar.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/Controls/CWinErrorMessage.h"
#include "UI/CParamBridge.h"
#include "UI/CStateSwitch.h"
#include "UI/CStyle.h"
#include "UI/CTextView.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CView.h"
#include "UI/CViewColorSlot.h"
#include "UI/CViewCommand.h"
#include "UI/CViewState.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

const CRegistryRecord uiClassTable[] = {
    {"ui:color-swatch", CColorSwatch::create, CObject::buildAttrTable},
    {"ui:control-surface", CControlSurface::create, CControlSurface::buildAttrTable},
    {"ui:control-surface-layer", CControlSurfaceLayer::create, CControlSurfaceLayer::buildAttrTable},
    {"ui:frame", CFrame::create, CView::buildAttrTable},
    {"ui:global-settings", CGlobalSettings::create, CGlobalSettings::buildAttrTable},
    {"ui:overlay-global-light", CGlobalTexture::create, CView::buildAttrTable},
    {"ui:overlay-gradient", CGradient::create, CView::buildAttrTable},
    {"ui:param-bridge", CParamBridge::create, CParamBridge::buildAttrTable},
    {"ui:picture", CPicture::create, CView::buildAttrTable},
    {"ui:ruler", CRuler::create, CRuler::buildAttrTable},
    {"ui:scroller-bar", CScrollerBar::create, CScrollerBar::buildAttrTable},
    {"ui:shadow", CFrame::create, CView::buildAttrTable},
    {"ui:state-switch", CStateSwitch::create, CObject::buildAttrTable},
    {"ui:style", CStyle::create, CStyle::buildAttrTable},
    {"ui:textview", CTextView::create, CTextView::buildAttrTable},
    {"ui:ui-param", CUIParam::create, CUIParam::buildAttrTable},
    {"ui:value-list", CValueList::create, CValueList::buildAttrTable},
    {"ui:value-list-manual", CValueList::create, CValueList::buildAttrTable},
    {"ui:view", CView::create, CView::buildAttrTable},
    {"ui:view-color-slot", CViewColorSlot::create, CObject::buildAttrTable},
    {"ui:view-command", CViewCommand::create, CObject::buildAttrTable},
    {"ui:view-state", CViewState::create, CObject::buildAttrTable},
    {"ui:win-error-message", CWinErrorMessage::create, CWinErrorMessage::buildAttrTable},
    {"ui:window-drag", CWinDrag::create, CView::buildAttrTable},
    {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::buildAttrTable},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
