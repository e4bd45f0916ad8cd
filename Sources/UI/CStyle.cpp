/*
 * Implements a style object that turns four boolean switches into the presentation attributes that
 * views bind to. Each switch handler recomputes everything through applyStyle. init links the
 * object to the shared window data, which applyStyle then uses to redraw every listed window.
 * Errors carry fixed location numbers, given through the _AT macros instead of __LINE__.
 */
#include "UI/CStyle.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CView.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CStyle";

} // namespace

CStyle::~CStyle() = default;

// The class record is set only when the allocation succeeded.
CObject *CStyle::create(CObjectClass *record) {
    auto *style = new CStyle();
    if (style != nullptr)
        style->setClassRecord(record);
    return style;
}

namespace {

// Fixed locations of the handler entries and of the steps below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT and TARN_PASS_ON_AT).
constexpr int32_t kUiFlatPanelsLine = 25;
constexpr int32_t kUiShadowsLine = 26;
constexpr int32_t kUiSpotlightLine = 27;
constexpr int32_t kUiTexturesLine = 28;
constexpr int32_t kBaseInitLine = 11;
// The attribute handlers apply the whole style.
constexpr int32_t kApplyFlatPanelsLine = 22;
constexpr int32_t kApplyShadowsLine = 30;
constexpr int32_t kApplySpotlightLine = 38;
constexpr int32_t kApplyTexturesLine = 46;
// applyStyle, one setter after the other
constexpr int32_t kButtonImageSetLine = 61;
constexpr int32_t kGlobalLightLine = 64;
constexpr int32_t kShadowLine = 65;
constexpr int32_t kTitleFrameSpreadLine = 66;
constexpr int32_t kOverlayGradientLine = 69;
constexpr int32_t kScrollerShadowLine = 72;
constexpr int32_t kTextureOpacityLine = 77;
constexpr int32_t kTexturePanelColorLine = 80;
constexpr int32_t kTexturePanelGradientLine = 81;
constexpr int32_t kNoTextureOpacityLine = 86;
constexpr int32_t kNoTexturePanelColorLine = 89;
constexpr int32_t kNoTexturePanelGradientLine = 92;

} // namespace

void CStyle::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Each of the four switches gets a handler, so setting any one of them runs applyStyle.
    record->addAttr("ui-flat-panels", TARN_ATTR_WRAPPER_AT(CStyle, attrUiFlatPanels, kUnit, kUiFlatPanelsLine));
    record->addAttr("ui-shadows", TARN_ATTR_WRAPPER_AT(CStyle, attrUiShadows, kUnit, kUiShadowsLine));
    record->addAttr("ui-spotlight", TARN_ATTR_WRAPPER_AT(CStyle, attrUiSpotlight, kUnit, kUiSpotlightLine));
    record->addAttr("ui-textures", TARN_ATTR_WRAPPER_AT(CStyle, attrUiTextures, kUnit, kUiTexturesLine));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("ui-flat-panels", CAttrType::boolean);
    record->declareAttr("ui-shadows", CAttrType::boolean);
    record->declareAttr("ui-spotlight", CAttrType::boolean);
    record->declareAttr("ui-textures", CAttrType::boolean);
}

CError *CStyle::init() {
    TARN_PASS_ON_AT(CObject::init(), kBaseInitLine);
    // The link is bound here and resolved in applyStyle on each call. If the shared data cannot be
    // found, applyStyle still sets the attributes but redraws nothing.
    m_windowSharedData.bind(this, "ui.window-shared-data", emptyString, this, emptyString);
    return nullptr;
}

CError *CStyle::attrUiFlatPanels(CAttrValue &) {
    return withLocation(applyStyle(), kUnit, kApplyFlatPanelsLine, getFullName());
}
CError *CStyle::attrUiShadows(CAttrValue &) {
    return withLocation(applyStyle(), kUnit, kApplyShadowsLine, getFullName());
}
CError *CStyle::attrUiSpotlight(CAttrValue &) {
    return withLocation(applyStyle(), kUnit, kApplySpotlightLine, getFullName());
}
CError *CStyle::attrUiTextures(CAttrValue &) {
    return withLocation(applyStyle(), kUnit, kApplyTexturesLine, getFullName());
}

CError *CStyle::applyStyle() {
    // All four switches are read every time, so the result depends only on their current
    // combination.
    const bool flat = getAttrBool("ui-flat-panels");
    const bool shadows = getAttrBool("ui-shadows");
    const bool spotlight = getAttrBool("ui-spotlight");
    const bool textures = getAttrBool("ui-textures");

    // Every setter runs the handlers and bindings of the views that follow the style; the first error stops.
    TARN_PASS_ON_AT(setAttr("button-image-set", flat ? "shared::is.buttonreal" : "shared::is.button", true),
                    kButtonImageSetLine);
    // These are inverted flags: spotlight on gives is-global-light-hidden 0, and shadows off gives
    // is-shadow-hidden 1.
    TARN_PASS_ON_AT(setAttrInt("is-global-light-hidden", spotlight ? 0 : 1, true), kGlobalLightLine);
    TARN_PASS_ON_AT(setAttrInt("is-shadow-hidden", shadows ? 0 : 1, true), kShadowLine);
    TARN_PASS_ON_AT(setAttr("title-frame-spread", flat ? "1" : "0", true), kTitleFrameSpreadLine);
    // Flat panels always win here. For example, flat=false and spotlight=true give 0.66,
    // flat=false and spotlight=false give 1.0, and flat=true gives 0.0 whatever the spotlight
    // switch says.
    TARN_PASS_ON_AT(setAttrReal("overlay-gradient-opacity", flat ? 0.0 : (spotlight ? 0.66 : 1.0), true),
                    kOverlayGradientLine);
    // With shadows on the scroller shadow opacity is 0.33, and with shadows off it is 0.
    TARN_PASS_ON_AT(setAttrReal("scroller-shadow-opacity", shadows ? 0.33 : 0.0, true), kScrollerShadowLine);
    // Textures change three values. For example, textures off and flat off give a texture opacity
    // of 0.33 with "RealisticPanel". Textures on and flat on give 0.5 with "Panel".
    if (textures) {
        TARN_PASS_ON_AT(setAttrReal("overlay-texture-opacity", flat ? 0.5 : 1.0, true), kTextureOpacityLine);
        TARN_PASS_ON_AT(setAttr("panel-color", "Panel", true), kTexturePanelColorLine);
        TARN_PASS_ON_AT(setAttr("panel-gradient-color", "PanelGradient", true), kTexturePanelGradientLine);
    } else {
        TARN_PASS_ON_AT(setAttrReal("overlay-texture-opacity", flat ? 0.0 : 0.33, true), kNoTextureOpacityLine);
        TARN_PASS_ON_AT(setAttr("panel-color", flat ? "Panel" : "RealisticPanel", true), kNoTexturePanelColorLine);
        TARN_PASS_ON_AT(setAttr("panel-gradient-color", "RealisticPanelGradient", true), kNoTexturePanelGradientLine);
    }

    // A window's renderer sits below its root view: the parent of each listed renderer is redrawn in full.
    CWindowSharedData *shared = m_windowSharedData.get();
    // Without shared window data the attributes are set but no window is redrawn, and this is not
    // an error.
    if (shared == nullptr)
        return nullptr;
    // A window whose object cannot be found, or that has no root view, is skipped.
    for (int32_t i = 0; i < shared->windowCount(); ++i) {
        CObject *window = findObject(shared->windowName(i));
        if (CView *rootView = window != nullptr ? CWindowSharedData::windowRootView(window) : nullptr)
            rootView->invalidate();
    }
    return nullptr;
}

} // namespace tarn
