#include "UI/CStyle.h"

#include "Core/CObjectClass.h"
#include "UI/CView.h"
#include "UI/CWindowSharedData.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CStyle";

} // namespace

CStyle::~CStyle() = default;

CObject *CStyle::create(CObjectClass *record) {
    auto *style = new CStyle();
    if (style != nullptr)
        style->setClassRecord(record);
    return style;
}

namespace {

// Fixed locations of the handler entries below: stored error texts carry them (see TARN_ATTR_WRAPPER_AT).
constexpr int32_t kUiFlatPanelsLine = 25;
constexpr int32_t kUiShadowsLine = 26;
constexpr int32_t kUiSpotlightLine = 27;
constexpr int32_t kUiTexturesLine = 28;

} // namespace

void CStyle::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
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
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, 11, getFullName());
    m_windowSharedData.bind(this, "ui.window-shared-data", emptyString, this, emptyString);
    return nullptr;
}

CError *CStyle::attrUiFlatPanels(CAttrValue &) { return withLocation(applyStyle(), kUnit, 22, getFullName()); }
CError *CStyle::attrUiShadows(CAttrValue &) { return withLocation(applyStyle(), kUnit, 30, getFullName()); }
CError *CStyle::attrUiSpotlight(CAttrValue &) { return withLocation(applyStyle(), kUnit, 38, getFullName()); }
CError *CStyle::attrUiTextures(CAttrValue &) { return withLocation(applyStyle(), kUnit, 46, getFullName()); }

CError *CStyle::applyStyle() {
    const bool flat = getAttrBool("ui-flat-panels");
    const bool shadows = getAttrBool("ui-shadows");
    const bool spotlight = getAttrBool("ui-spotlight");
    const bool textures = getAttrBool("ui-textures");
    auto fail = [this](CError *error, int line) { return withLocation(error, kUnit, line, getFullName()); };

    // Every setter runs the handlers and bindings of the views that follow the style; the first error stops.
    if (CError *error = setAttr("button-image-set", flat ? "shared::is.buttonreal" : "shared::is.button", true))
        return fail(error, 61);
    if (CError *error = setAttrInt("is-global-light-hidden", spotlight ? 0 : 1, true))
        return fail(error, 64);
    if (CError *error = setAttrInt("is-shadow-hidden", shadows ? 0 : 1, true))
        return fail(error, 65);
    if (CError *error = setAttr("title-frame-spread", flat ? "1" : "0", true))
        return fail(error, 66);
    if (CError *error = setAttrReal("overlay-gradient-opacity", flat ? 0.0 : (spotlight ? 0.66 : 1.0), true))
        return fail(error, 69);
    if (CError *error = setAttrReal("scroller-shadow-opacity", shadows ? 0.33 : 0.0, true))
        return fail(error, 72);
    if (textures) {
        if (CError *error = setAttrReal("overlay-texture-opacity", flat ? 0.5 : 1.0, true))
            return fail(error, 77);
        if (CError *error = setAttr("panel-color", "Panel", true))
            return fail(error, 80);
        if (CError *error = setAttr("panel-gradient-color", "PanelGradient", true))
            return fail(error, 81);
    } else {
        if (CError *error = setAttrReal("overlay-texture-opacity", flat ? 0.0 : 0.33, true))
            return fail(error, 86);
        if (CError *error = setAttr("panel-color", flat ? "Panel" : "RealisticPanel", true))
            return fail(error, 89);
        if (CError *error = setAttr("panel-gradient-color", "RealisticPanelGradient", true))
            return fail(error, 92);
    }

    // A window's renderer sits below its root view: the parent of each listed renderer is redrawn in full.
    CWindowSharedData *shared = m_windowSharedData.get();
    if (shared == nullptr)
        return nullptr;
    for (int32_t i = 0; i < shared->windowCount(); ++i) {
        CObject *window = findObject(shared->windowName(i));
        if (CView *rootView = window != nullptr ? CWindowSharedData::windowRootView(window) : nullptr)
            rootView->invalidate();
    }
    return nullptr;
}

} // namespace tarn
