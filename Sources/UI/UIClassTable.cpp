/*
 * Lists the view and helper types that the editor's description can name. Each comes with the
 * function that creates an instance and the one that fills its attribute table. The row with an
 * empty name and null functions ends the array, whose length is not exported.
 */
#include "UI/UIClassTable.h"

#include "UI/CColorSwatch.h"
#include "UI/CControlArray.h"
#include "UI/CDynListPresets.h"
#include "UI/CDynListValueList.h"
#include "UI/CDynListWhatsNew.h"
#include "UI/CGlobalSettings.h"
#include "UI/Controls/CButton.h"
#include "UI/Controls/CButtonAB.h"
#include "UI/Controls/CControlSurface.h"
#include "UI/Controls/CControlSurfaceLayer.h"
#include "UI/Controls/CFrame.h"
#include "UI/Controls/CGlobalTexture.h"
#include "UI/Controls/CGradient.h"
#include "UI/Controls/CHistory.h"
#include "UI/Controls/CKnob.h"
#include "UI/Controls/CKnobLabels.h"
#include "UI/Controls/CLastCheckDate.h"
#include "UI/Controls/CParamGroupController.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/CRuler.h"
#include "UI/Controls/CScrollerBar.h"
#include "UI/Controls/CSelectorPalette.h"
#include "UI/Controls/CSelectorScale.h"
#include "UI/Controls/CSelectorSharedAttr.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/Controls/CWinErrorMessage.h"
#include "UI/CParamBridge.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CPluginControl.h"
#include "UI/CPresetManager.h"
#include "UI/CStateSwitch.h"
#include "UI/CStyle.h"
#include "UI/CTextView.h"
#include "UI/CUIParam.h"
#include "UI/CURLOpener.h"
#include "UI/CValueList.h"
#include "UI/CValueListAudio.h"
#include "UI/CView.h"
#include "UI/CViewColorSlot.h"
#include "UI/CViewCommand.h"
#include "UI/CViewState.h"
#include "UI/CWindowCloser.h"
#include "UI/CWindowOpener.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

// A row's creator and attribute-table builder need not come from one class. "ui:shadow" repeats
// "ui:frame", "ui:window-drag" creates a CWinDrag with the CFrame table, and "ui:overlay-gradient"
// creates a CGradient with the CPicture table. "ui:color-swatch" and "ui:dynlist-whats-new" get
// only the base CObject attributes. "ui:value-list" creates the audio value list, while
// "ui:value-list-manual" creates the plain CValueList. Rows run in name order.
const CRegistryRecord uiClassTable[] = {
    {"ui:button-ab", CButtonAB::create, CButtonAB::buildAttrTable},
    {"ui:button-base", CButton::create, CButton::buildAttrTable},
    {"ui:color-swatch", CColorSwatch::create, CObject::buildAttrTable},
    {"ui:control-array", CControlArray::create, CControlArray::buildAttrTable},
    {"ui:control-surface", CControlSurface::create, CControlSurface::buildAttrTable},
    {"ui:control-surface-layer", CControlSurfaceLayer::create, CControlSurfaceLayer::buildAttrTable},
    {"ui:dynlist-presets", CDynListPresets::create, CDynListPresets::buildAttrTable},
    {"ui:dynlist-value-list", CDynListValueList::create, CDynListValueList::buildAttrTable},
    {"ui:dynlist-whats-new", CDynListWhatsNew::create, CObject::buildAttrTable},
    {"ui:frame", CFrame::create, CFrame::buildAttrTable},
    {"ui:global-settings", CGlobalSettings::create, CGlobalSettings::buildAttrTable},
    {"ui:history", CHistory::create, CHistory::buildAttrTable},
    {"ui:knob", CKnob::create, CKnob::buildAttrTable},
    {"ui:knob-labels", CKnobLabels::create, CKnobLabels::buildAttrTable},
    {"ui:last-check-date", CLastCheckDate::create, CLastCheckDate::buildAttrTable},
    {"ui:overlay-global-light", CGlobalTexture::create, CGlobalTexture::buildAttrTable},
    {"ui:overlay-gradient", CGradient::create, CPicture::buildAttrTable},
    {"ui:param-bridge", CParamBridge::create, CParamBridge::buildAttrTable},
    {"ui:param-group-controller", CParamGroupController::create, CParamGroupController::buildAttrTable},
    {"ui:param-group-selector", CParamGroupSelector::create, CParamGroupSelector::buildAttrTable},
    {"ui:picture", CPicture::create, CPicture::buildAttrTable},
    {"ui:plugin-control", CPluginControl::create, CPluginControl::buildAttrTable},
    {"ui:preset-manager", CPresetManager::create, CPresetManager::buildAttrTable},
    {"ui:readout", CReadOut::create, CReadOut::buildAttrTable},
    {"ui:ruler", CRuler::create, CRuler::buildAttrTable},
    {"ui:scroller-bar", CScrollerBar::create, CScrollerBar::buildAttrTable},
    {"ui:selector-palette", CSelectorPalette::create, CSelectorPalette::buildAttrTable},
    {"ui:selector-scale", CSelectorScale::create, CSelectorScale::buildAttrTable},
    {"ui:selector-shared-attr", CSelectorSharedAttr::create, CSelectorSharedAttr::buildAttrTable},
    {"ui:shadow", CFrame::create, CFrame::buildAttrTable},
    {"ui:state-switch", CStateSwitch::create, CStateSwitch::buildAttrTable},
    {"ui:style", CStyle::create, CStyle::buildAttrTable},
    {"ui:textview", CTextView::create, CTextView::buildAttrTable},
    {"ui:ui-param", CUIParam::create, CUIParam::buildAttrTable},
    {"ui:ui-param-controller", CUIParamController::create, CUIParamController::buildAttrTable},
    {"ui:url-opener", CURLOpener::create, CURLOpener::buildAttrTable},
    {"ui:value-list", CValueListAudio::create, CValueListAudio::buildAttrTable},
    {"ui:value-list-manual", CValueList::create, CValueList::buildAttrTable},
    {"ui:view", CView::create, CView::buildAttrTable},
    {"ui:view-color-slot", CViewColorSlot::create, CViewColorSlot::buildAttrTable},
    {"ui:view-command", CViewCommand::create, CViewCommand::buildAttrTable},
    {"ui:view-state", CViewState::create, CViewState::buildAttrTable},
    {"ui:win-error-message", CWinErrorMessage::create, CWinErrorMessage::buildAttrTable},
    {"ui:window-closer", CWindowCloser::create, CWindowCloser::buildAttrTable},
    {"ui:window-drag", CWinDrag::create, CFrame::buildAttrTable},
    {"ui:window-opener", CWindowOpener::create, CWindowOpener::buildAttrTable},
    {"ui:window-renderer", CWindowRenderer::create, CWindowRenderer::buildAttrTable},
    {"ui:window-shared-data", CWindowSharedData::create, CWindowSharedData::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
