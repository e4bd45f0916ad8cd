/*
 * Turns the placement, size, border, alignment and opacity attributes of a view into settings on
 * its layout area, and keeps the view's combined opacities and redraw marks. init builds the area
 * under the parent's area (or a parentless area plus a sector map for a root view), so a child
 * needs its parent initialised first; it also fixes the view's z-index and dynamic flag. The
 * attribute handlers parse texts (keywords, percentages, plain numbers scaled by uiScale, and
 * border lists) and call the matching area setter. Opacity changes multiply down the view chain,
 * then mark the view for redraw through the area solver's reported list.
 */
#include "UI/CViewBasePlacement.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"
#include "UI/CSectorMap.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewAreaUpdateHandler.h"

#include <cmath>

namespace tarn {

namespace {

// Location stamped on errors raised inside the handlers and init.
const char *const kUnit = "Sources/UI/CViewBasePlacement";
// The thunks name the declaring header as the units of the view classes see it.
const char *const kTableUnit = "Sources/UI/Controls/../CViewBasePlacement";

// A number text, or the fallback when the text is none.
double numberText(const CString &text, double fallback) {
    double value = 0.0;
    // Any text that parseDecimal rejects yields the fallback, so "abc" given as a width becomes 0.
    return parseDecimal(text, value, false) ? value : fallback;
}

// The real form of a value: numbers as they are, texts by the number grammar, else the fallback.
double realOf(const CAttrValue &value, double fallback) {
    // Numbers and bools go through getReal; any other value type gives the fallback.
    switch (value.type()) {
    case CAttrValue::typeReal:
    case CAttrValue::typeInt:
    case CAttrValue::typeBool:
        return value.getReal();
    case CAttrValue::typeText:
        return numberText(value.getText(), fallback);
    default:
        return fallback;
    }
}

// True for any text ending in '%', whatever comes before it.
bool isPercent(const CString &text) { return text.matchWildcard("*%"); }

// The fraction a percent text stands for; an invalid number gives 0.
double percentFraction(const CString &text) {
    double value = 0.0;
    // Drops the last character, the '%', before parsing: "50%" gives 0.5 and "150%" gives 1.5,
    // which the opacity setter later clamps to 1.
    if (!parseDecimal(text.substring(0, text.length() - 1), value, false))
        return 0.0;
    return value / 100.0;
}

double clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

CString narrowed(const CString &text) {
    // Works on a copy, so the caller's text keeps its form; used before text8() in debug-log
    // lines.
    CString copy(text);
    copy.narrow();
    return copy;
}

} // namespace

// The view owns its area and, for a root, the sector map; init creates both.
CViewBasePlacement::~CViewBasePlacement() {
    delete m_viewArea;
    delete m_sectorMap;
}

namespace {

// Fixed locations of the handler entries and of the steps below: stored error texts carry them (see
// TARN_ATTR_WRAPPER_AT and TARN_PASS_ON_AT).
constexpr int32_t kAlignmentHLine = 447;
constexpr int32_t kAlignmentVLine = 448;
constexpr int32_t kCompactWidthLine = 449;
constexpr int32_t kCompactHeightLine = 450;
constexpr int32_t kDrawOpacityLine = 451;
constexpr int32_t kHintLine = 452;
constexpr int32_t kInlineAlignmentHLine = 453;
constexpr int32_t kInlineAlignmentVLine = 454;
constexpr int32_t kInnerBorderLine = 455;
constexpr int32_t kIsDisabledLine = 456;
constexpr int32_t kIsHiddenLine = 457;
constexpr int32_t kIsInlineVerticalLine = 458;
constexpr int32_t kIsNewInlineRowLine = 459;
constexpr int32_t kIsVisibleLine = 460;
constexpr int32_t kMaxWidthLine = 461;
constexpr int32_t kMaxHeightLine = 462;
constexpr int32_t kMinRatioXLine = 463;
constexpr int32_t kMinRatioYLine = 464;
constexpr int32_t kMinWidthLine = 465;
constexpr int32_t kMinHeightLine = 466;
constexpr int32_t kOffsetXLine = 467;
constexpr int32_t kOffsetYLine = 468;
constexpr int32_t kOpacityLine = 469;
constexpr int32_t kOuterBorderLine = 470;
constexpr int32_t kPlacementLine = 471;
constexpr int32_t kRatioXLine = 472;
constexpr int32_t kRatioYLine = 473;
constexpr int32_t kScrollerWidthLine = 474;
constexpr int32_t kScrollerHeightLine = 475;
constexpr int32_t kSpreadLine = 476;
constexpr int32_t kWidthLine = 477;
constexpr int32_t kHeightLine = 478;
// Locations of init's own failures and of the mouse-exit error in setDisabled.
constexpr int32_t kBaseInitLine = 13;
constexpr int32_t kNoParentViewLine = 45;
constexpr int32_t kNoRootViewLine = 53;
constexpr int32_t kDisabledExitLine = 231;

} // namespace

// The base's entries come first. Each entry is wrapped with the table unit and its own line
// constant, which errors from that setter carry.
void CViewBasePlacement::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    using P = CViewBasePlacement;
    record->addAttr("alignment-h", TARN_ATTR_WRAPPER_AT(P, attrAlignmentH, kTableUnit, kAlignmentHLine));
    record->addAttr("alignment-v", TARN_ATTR_WRAPPER_AT(P, attrAlignmentV, kTableUnit, kAlignmentVLine));
    record->addAttr("compact-width", TARN_ATTR_WRAPPER_AT(P, attrCompactWidth, kTableUnit, kCompactWidthLine));
    record->addAttr("compact-height", TARN_ATTR_WRAPPER_AT(P, attrCompactHeight, kTableUnit, kCompactHeightLine));
    record->addAttr("draw-opacity", TARN_ATTR_WRAPPER_AT(P, attrDrawOpacity, kTableUnit, kDrawOpacityLine));
    record->addAttr("hint", TARN_ATTR_WRAPPER_AT(P, attrHint, kTableUnit, kHintLine));
    record->addAttr("inline-alignment-h",
                    TARN_ATTR_WRAPPER_AT(P, attrInlineAlignmentH, kTableUnit, kInlineAlignmentHLine));
    record->addAttr("inline-alignment-v",
                    TARN_ATTR_WRAPPER_AT(P, attrInlineAlignmentV, kTableUnit, kInlineAlignmentVLine));
    record->addAttr("inner-border", TARN_ATTR_WRAPPER_AT(P, attrInnerBorder, kTableUnit, kInnerBorderLine));
    record->addAttr("is-disabled", TARN_ATTR_WRAPPER_AT(P, attrIsDisabled, kTableUnit, kIsDisabledLine));
    record->addAttr("is-hidden", TARN_ATTR_WRAPPER_AT(P, attrIsHidden, kTableUnit, kIsHiddenLine));
    record->addAttr("is-inline-vertical",
                    TARN_ATTR_WRAPPER_AT(P, attrIsInlineVertical, kTableUnit, kIsInlineVerticalLine));
    record->addAttr("is-new-inline-row", TARN_ATTR_WRAPPER_AT(P, attrIsNewInlineRow, kTableUnit, kIsNewInlineRowLine));
    record->addAttr("is-visible", TARN_ATTR_WRAPPER_AT(P, attrIsVisible, kTableUnit, kIsVisibleLine));
    record->addAttr("max-width", TARN_ATTR_WRAPPER_AT(P, attrMaxWidth, kTableUnit, kMaxWidthLine));
    record->addAttr("max-height", TARN_ATTR_WRAPPER_AT(P, attrMaxHeight, kTableUnit, kMaxHeightLine));
    record->addAttr("min-ratio-x", TARN_ATTR_WRAPPER_AT(P, attrMinRatioX, kTableUnit, kMinRatioXLine));
    record->addAttr("min-ratio-y", TARN_ATTR_WRAPPER_AT(P, attrMinRatioY, kTableUnit, kMinRatioYLine));
    record->addAttr("min-width", TARN_ATTR_WRAPPER_AT(P, attrMinWidth, kTableUnit, kMinWidthLine));
    record->addAttr("min-height", TARN_ATTR_WRAPPER_AT(P, attrMinHeight, kTableUnit, kMinHeightLine));
    record->addAttr("offset-x", TARN_ATTR_WRAPPER_AT(P, attrOffsetX, kTableUnit, kOffsetXLine));
    record->addAttr("offset-y", TARN_ATTR_WRAPPER_AT(P, attrOffsetY, kTableUnit, kOffsetYLine));
    record->addAttr("opacity", TARN_ATTR_WRAPPER_AT(P, attrOpacity, kTableUnit, kOpacityLine));
    record->addAttr("outer-border", TARN_ATTR_WRAPPER_AT(P, attrOuterBorder, kTableUnit, kOuterBorderLine));
    record->addAttr("placement", TARN_ATTR_WRAPPER_AT(P, attrPlacement, kTableUnit, kPlacementLine));
    record->addAttr("ratio-x", TARN_ATTR_WRAPPER_AT(P, attrRatioX, kTableUnit, kRatioXLine));
    record->addAttr("ratio-y", TARN_ATTR_WRAPPER_AT(P, attrRatioY, kTableUnit, kRatioYLine));
    record->addAttr("scroller-width", TARN_ATTR_WRAPPER_AT(P, attrScrollerWidth, kTableUnit, kScrollerWidthLine));
    record->addAttr("scroller-height", TARN_ATTR_WRAPPER_AT(P, attrScrollerHeight, kTableUnit, kScrollerHeightLine));
    record->addAttr("spread", TARN_ATTR_WRAPPER_AT(P, attrSpread, kTableUnit, kSpreadLine));
    record->addAttr("width", TARN_ATTR_WRAPPER_AT(P, attrWidth, kTableUnit, kWidthLine));
    record->addAttr("height", TARN_ATTR_WRAPPER_AT(P, attrHeight, kTableUnit, kHeightLine));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("debug", CAttrType::boolean);
    record->declareAttr("is-decorative", CAttrType::boolean);
    record->declareAttr("is-dynamic", CAttrType::boolean);
    record->declareAttr("is-force-non-dynamic", CAttrType::boolean);
    record->declareAttr("is-root-view", CAttrType::boolean);
    record->declareAttr("is-scrollable", CAttrType::boolean);
    record->declareAttr("placement", CAttrType::text);
    record->declareAttr("placement-match", CAttrType::text);
    record->declareAttr("unclip-level", CAttrType::integer);
    record->declareAttr("z-index", CAttrType::text);
    // Read from a parent view: the z-index bands of its dynamic and its other children.
    record->declareAttr("z-index-dynamic-childs", CAttrType::integer);
    record->declareAttr("z-index-static-childs", CAttrType::integer);
}

// --- init ---

CError *CViewBasePlacement::init() {
    // A failing base init passes its error on here, before the area is built.
    TARN_PASS_ON_AT(CObject::init(), kBaseInitLine);
    // Own opacities start at 1; the totals are recomputed at the end from the whole chain.
    m_drawOpacity = m_totalDrawOpacity = m_opacity = m_totalOpacity = 1.0;
    // The update handler gets the debug switch and the full name used in its log line.
    CViewAreaUpdateHandler *handler = areaHandler();
    handler->isLogOn = getAttrBool("debug");
    handler->name = getFullName();
    // A root view gets a parentless area and the sector map, is its own root, is never dynamic and
    // takes z-index 0; any earlier area or map is deleted and replaced.
    if (getAttrBool("is-root-view")) {
        delete m_viewArea;
        m_viewArea = new CViewArea(handler, nullptr, false);
        m_rootView = this;
        m_parentView = nullptr;
        m_isDecorative = getAttrBool("is-decorative");
        m_isDynamic = false;
        m_zIndex = 0;
        delete m_sectorMap;
        m_sectorMap = new CSectorMap();
    } else {
        // A non-root view needs a parent that is a view, and that parent must already have a root,
        // which it gets in its own init; so parents initialise before their children.
        m_parentView = dynamic_cast<CViewBasePlacement *>(getParent());
        if (m_parentView == nullptr)
            return addError(nullptr, kUnit, kNoParentViewLine, getFullName(),
                            "@tarnstr_CViewBasePlacement_init_NoParentView Unable to locate parent view.");
        m_rootView = m_parentView->m_rootView;
        if (m_rootView == nullptr)
            return addError(nullptr, kUnit, kNoRootViewLine, getFullName(),
                            "@tarnstr_CViewBasePlacement_init_NoRootView Unable to locate root view.");
        m_isScrollable = getAttrBool("is-scrollable");
        delete m_viewArea;
        // The new area hangs under the parent's area; is-scrollable is read only here.
        m_viewArea = new CViewArea(handler, m_parentView->m_viewArea, m_isScrollable);
        // An explicit nonzero unclip level wins. Otherwise a positive parent level grows by one
        // per generation (parent 2 gives 3), a negative one is copied unchanged, and a parent at 0
        // leaves the level unset here.
        const int32_t level = getAttrInt("unclip-level");
        if (level != 0) {
            m_viewArea->setUnclipLevel(level);
        } else if (m_parentView->m_viewArea != nullptr) {
            const int32_t inherited = m_parentView->m_viewArea->unclipLevel();
            if (inherited > 0)
                m_viewArea->setUnclipLevel(inherited + 1);
            else if (inherited < 0)
                m_viewArea->setUnclipLevel(inherited);
        }
        m_isDecorative = getAttrBool("is-decorative");
        // Dynamic is inherited from the parent view, else taken from is-dynamic;
        // is-force-non-dynamic overrides both.
        m_isDynamic = m_parentView->m_isDynamic;
        if (!m_isDynamic)
            m_isDynamic = getAttrBool("is-dynamic");
        if (getAttrBool("is-force-non-dynamic"))
            m_isDynamic = false;
        // Needs m_isDynamic and the parent, so it runs after both are set.
        computeZIndex();
    }
    // Both also run for roots; each multiplies the own values up the chain, so ancestors must
    // already hold theirs.
    updateTotalOpacity();
    updateTotalDrawOpacity();
    return nullptr;
}

// Sets m_zIndex. A z-index text "offset path", split at the first space, places the view relative
// to the view found at path: its z plus the offset, so "2 /a/b" with that view at 1005 gives 1007.
// A missing target is logged, and a sum of -1 is not taken; both cases fall through to the
// parent-based default below.
void CViewBasePlacement::computeZIndex() {
    const CString &text = getAttrString("z-index");
    const int32_t space = text.find(' ');
    if (!text.isEmpty() && space >= 0) {
        const CString path = text.substring(space + 1);
        auto *target = dynamic_cast<CViewBasePlacement *>(findObject(path));
        if (target != nullptr) {
            const int32_t z = target->m_zIndex + text.substring(0, space).toInt(0);
            if (z != -1) {
                m_zIndex = z;
                return;
            }
        } else {
            debugLog(getFullName(), "Z-index target not found: %s", narrowed(path).text8());
        }
    }
    // The default starts from the parent's band for dynamic or static children, or from the
    // parent's own z when that band is 0. It then adds the parent's current child count, plus 1500
    // for a dynamic view or 1000 for any other.
    CViewBasePlacement *parent = m_parentView;
    const int32_t n = parent->getChildCount();
    int32_t band = parent->getAttrInt(m_isDynamic ? "z-index-dynamic-childs" : "z-index-static-childs");
    if (band == 0)
        band = parent->m_zIndex;
    int32_t z = band + n + (m_isDynamic ? 1500 : 1000);
    // Under the root, each child counted adds another 100000: a static child of a root at z 0,
    // with band 0 and 3 children, gets 0 + 3 + 1000 + 300000 = 301003.
    if (parent->m_parentView == nullptr)
        z += n * 100000;
    bool ok = false;
    // The text's value is added as an offset only when toInt reports success.
    const int32_t offset = text.toInt(0, &ok);
    if (ok)
        z += offset;
    m_zIndex = z;
}

// --- placement attributes ---

CError *CViewBasePlacement::attrAlignment(CAttrValue &value, bool vertical, bool inlineChildren) {
    // Shared by the four alignment setters: left or top maps to -1, center to 0, and right or
    // bottom to 1. The axis picks which pair of words is valid, and inlineChildren picks both the
    // error text and the inline setters.
    const CString &text = value.getText();
    int32_t code = 0;
    if (text == (vertical ? "top" : "left"))
        code = -1;
    else if (text == "center")
        code = 0;
    else if (text == (vertical ? "bottom" : "right"))
        code = 1;
    else if (inlineChildren)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        vertical ? "@tarnstr_CViewBasePlacement_attrInlineAlignmentV_InvalidAlignment Invalid "
                                   "inline-alignment-v '%1'."
                                 : "@tarnstr_CViewBasePlacement_attrInlineAlignmentH_InvalidAlignment Invalid "
                                   "inline-alignment-h '%1'.",
                        text);
    else
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        vertical ? "@tarnstr_CViewBasePlacement_attrAlignmentV_InvalidAlignmentV Invalid alignment-v "
                                   "'%1'."
                                 : "@tarnstr_CViewBasePlacement_attrAlignmentH_InvalidAlignmentH Invalid alignment-h "
                                   "'%1'.",
                        text);
    if (inlineChildren) {
        if (vertical)
            m_viewArea->setInlineAlignmentV(code);
        else
            m_viewArea->setInlineAlignmentH(code);
    } else if (vertical) {
        m_viewArea->setAlignmentV(code);
    } else {
        m_viewArea->setAlignmentH(code);
    }
    return nullptr;
}

CError *CViewBasePlacement::attrAlignmentH(CAttrValue &value) { return attrAlignment(value, false, false); }
CError *CViewBasePlacement::attrAlignmentV(CAttrValue &value) { return attrAlignment(value, true, false); }
CError *CViewBasePlacement::attrInlineAlignmentH(CAttrValue &value) { return attrAlignment(value, false, true); }
CError *CViewBasePlacement::attrInlineAlignmentV(CAttrValue &value) { return attrAlignment(value, true, true); }

CError *CViewBasePlacement::attrCompactWidth(CAttrValue &value) {
    const CString &text = value.getText();
    // "auto" returns without touching the area, so an earlier compact width stays.
    if (text == "auto")
        return nullptr;
    // Any other text is a length scaled by uiScale; a non-number becomes 0.
    m_viewArea->setCompactWidth(numberText(text, 0.0) * uiScale);
    return nullptr;
}

CError *CViewBasePlacement::attrCompactHeight(CAttrValue &value) {
    const CString &text = value.getText();
    if (text == "auto")
        return nullptr;
    m_viewArea->setCompactHeight(numberText(text, 0.0) * uiScale);
    return nullptr;
}

CError *CViewBasePlacement::attrDrawOpacity(CAttrValue &value) {
    // Draw opacity takes no percentages; a non-number means fully opaque (1), and the result is
    // clamped to [0,1].
    return applyOpacity(clamp01(numberText(value.getText(), 1.0)), true);
}

CError *CViewBasePlacement::attrOpacity(CAttrValue &value) {
    const CString &text = value.getText();
    // Opacity accepts "40%" as 0.4 or a plain number, and a non-number gives 0; either is clamped,
    // so "150%" becomes 1.
    const double opacity = isPercent(text) ? percentFraction(text) : numberText(text, 0.0);
    return applyOpacity(clamp01(opacity), false);
}

// Shared by both opacity setters: draw selects m_drawOpacity, else m_opacity. A change within
// kEpsilon is ignored; otherwise the matching total is recomputed down the subtree and the view is
// marked for a full redraw.
CError *CViewBasePlacement::applyOpacity(double value, bool draw) {
    double &own = draw ? m_drawOpacity : m_opacity;
    if (std::fabs(value - own) <= kEpsilon)
        return nullptr;
    own = value;
    if (draw)
        updateTotalDrawOpacity();
    else
        updateTotalOpacity();
    invalidate();
    return nullptr;
}

CError *CViewBasePlacement::attrHint(CAttrValue &value) {
    m_hint = value.getText();
    return nullptr;
}

CError *CViewBasePlacement::attrInnerBorder(CAttrValue &value) {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // Rounded and scaled by uiScale, so "3" at scale 1.5 gives 4.5, then 5, on every side.
    parseBorder(value.getText(), left, top, right, bottom, true, true);
    // A growing side goes first after its opposite, a shrinking one before it, so that the content box never
    // turns inside out between two calls.
    CViewArea *area = m_viewArea;
    if (right >= area->cell(CViewArea::kInnerRight)) {
        area->setInnerBorderLeft(left);
        area->setInnerBorderRight(right);
    } else {
        area->setInnerBorderRight(right);
        area->setInnerBorderLeft(left);
    }
    if (bottom >= area->cell(CViewArea::kInnerBottom)) {
        area->setInnerBorderTop(top);
        area->setInnerBorderBottom(bottom);
    } else {
        area->setInnerBorderBottom(bottom);
        area->setInnerBorderTop(top);
    }
    return nullptr;
}

CError *CViewBasePlacement::attrOuterBorder(CAttrValue &value) {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // Outer borders are likewise scaled and rounded.
    parseBorder(value.getText(), left, top, right, bottom, true, true);
    m_viewArea->setOuterBorderRight(right);
    m_viewArea->setOuterBorderBottom(bottom);
    m_viewArea->setOuterBorderLeft(left);
    m_viewArea->setOuterBorderTop(top);
    return nullptr;
}

CError *CViewBasePlacement::attrSpread(CAttrValue &value) {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    // Spread is scaled but not rounded, so fractional lengths stay.
    parseBorder(value.getText(), left, top, right, bottom, false, true);
    m_viewArea->setSpreadLeft(left);
    m_viewArea->setSpreadRight(right);
    m_viewArea->setSpreadTop(top);
    m_viewArea->setSpreadBottom(bottom);
    return nullptr;
}

CError *CViewBasePlacement::attrIsDisabled(CAttrValue &value) {
    // Goes through setDisabled, which does nothing when the flag is unchanged.
    TARN_PASS_ON(setDisabled(value.getBool()));
    return nullptr;
}

CError *CViewBasePlacement::attrIsHidden(CAttrValue &value) {
    const bool hidden = value.getBool();
    // Returns when nothing changes: hiding an area that is already not shown, or showing one that
    // is.
    if (hidden != m_viewArea->isOwnShown())
        return nullptr;
    // Before hiding, a non-dynamic view invalidates its last total rectangle in the root's sector
    // map, while the area still holds that rectangle.
    if (hidden && !m_isDynamic && m_rootView != nullptr && m_rootView->m_sectorMap != nullptr)
        m_rootView->m_sectorMap->invalidateRect(m_viewArea->totalRect());
    m_viewArea->setShown(!hidden);
    // Every real change is followed by a relayout.
    TARN_PASS_ON(relayout());
    return nullptr;
}

CError *CViewBasePlacement::attrIsInlineVertical(CAttrValue &value) {
    m_viewArea->setInlineVertical(value.getBool());
    return nullptr;
}

CError *CViewBasePlacement::attrIsNewInlineRow(CAttrValue &value) {
    m_viewArea->setNewInlineRow(value.getBool());
    return nullptr;
}

CError *CViewBasePlacement::attrIsVisible(CAttrValue &value) {
    // Routed through is-hidden with the inverse value, so the hiding steps all live in
    // attrIsHidden.
    TARN_PASS_ON(setAttrInt("is-hidden", value.getBool() ? 0 : 1, true));
    return nullptr;
}

CError *CViewBasePlacement::attrLimit(CAttrValue &value, bool width, bool isMin) {
    // Shared by the min and max width and height setters. "balanced" and "compact" are keywords
    // only for min limits; for max they fall to the number branch and become 0. A percent sets a
    // fraction; any other text is a length scaled by uiScale.
    const CString &text = value.getText();
    CViewArea *area = m_viewArea;
    if (isMin && text == "balanced") {
        width ? area->setMinWidthBalanced() : area->setMinHeightBalanced();
    } else if (isMin && text == "compact") {
        width ? area->setMinWidthCompact() : area->setMinHeightCompact();
    } else if (isPercent(text)) {
        const double fraction = percentFraction(text);
        if (isMin)
            width ? area->setMinWidthFraction(fraction) : area->setMinHeightFraction(fraction);
        else
            width ? area->setMaxWidthFraction(fraction) : area->setMaxHeightFraction(fraction);
    } else {
        const double length = numberText(text, 0.0) * uiScale;
        if (isMin)
            width ? area->setMinWidth(length) : area->setMinHeight(length);
        else
            width ? area->setMaxWidth(length) : area->setMaxHeight(length);
    }
    return nullptr;
}

CError *CViewBasePlacement::attrMaxWidth(CAttrValue &value) { return attrLimit(value, true, false); }
CError *CViewBasePlacement::attrMaxHeight(CAttrValue &value) { return attrLimit(value, false, false); }
CError *CViewBasePlacement::attrMinWidth(CAttrValue &value) { return attrLimit(value, true, true); }
CError *CViewBasePlacement::attrMinHeight(CAttrValue &value) { return attrLimit(value, false, true); }

CError *CViewBasePlacement::attrMinRatioX(CAttrValue &value) {
    // realOf falls back to 0.0001 when the value is neither a number nor a numeric text.
    m_viewArea->setMinRatioX(realOf(value, 0.0001));
    return nullptr;
}

CError *CViewBasePlacement::attrMinRatioY(CAttrValue &value) {
    m_viewArea->setMinRatioY(realOf(value, 0.0001));
    return nullptr;
}

CError *CViewBasePlacement::attrOffsetX(CAttrValue &value) {
    // Offsets are not scaled by uiScale, unlike the scroller sizes below.
    m_viewArea->setOffsetX(realOf(value, 0.0));
    return nullptr;
}

CError *CViewBasePlacement::attrOffsetY(CAttrValue &value) {
    m_viewArea->setOffsetY(realOf(value, 0.0));
    return nullptr;
}

CError *CViewBasePlacement::attrRatioX(CAttrValue &value) {
    // A ratio that cannot be read defaults to 1.
    m_viewArea->setRatioX(realOf(value, 1.0));
    return nullptr;
}

CError *CViewBasePlacement::attrRatioY(CAttrValue &value) {
    m_viewArea->setRatioY(realOf(value, 1.0));
    return nullptr;
}

CError *CViewBasePlacement::attrScrollerWidth(CAttrValue &value) {
    m_viewArea->setScrollerWidth(realOf(value, 0.0) * uiScale);
    return nullptr;
}

CError *CViewBasePlacement::attrScrollerHeight(CAttrValue &value) {
    m_viewArea->setScrollerHeight(realOf(value, 0.0) * uiScale);
    return nullptr;
}

CError *CViewBasePlacement::attrPlacement(CAttrValue &value) {
    // A root view has no parent, so its placement is ignored without an error.
    if (m_parentView == nullptr)
        return nullptr;
    static const char *const kWords[] = {"inline", "full",       "top",        "bottom",
                                         "left",   "right",      "overlay",    "window-overlay",
                                         "match",  "scroller-h", "scroller-v", "scroller-p"};
    const CString &text = value.getText();
    // A placement code is the word's position plus 1, from inline as 1 to scroller-p as 12; the
    // loop bound matches the twelve words.
    for (int32_t i = 0; i < 12; ++i) {
        if (!(text == kWords[i]))
            continue;
        const int32_t code = i + 1;
        // Match needs placement-match to resolve to a view that already has an area; the target is
        // set before the placement.
        if (code == CViewArea::kMatch) {
            const CString &path = getAttrString("placement-match");
            auto *matched = dynamic_cast<CViewBasePlacement *>(findObject(path));
            if (matched == nullptr || matched->m_viewArea == nullptr)
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CViewBasePlacement_attrPlacement_InvalidMatch Invalid match '%1'.", path);
            m_viewArea->setMatchTarget(matched->m_viewArea);
        }
        m_viewArea->setPlacement(code);
        return nullptr;
    }
    // Reached only when no word matched.
    return addError(nullptr, kUnit, __LINE__, getFullName(),
                    "@tarnstr_CViewBasePlacement_attrPlacement_InvalidPlacement Invalid placement '%1'.", text);
}

CError *CViewBasePlacement::attrSize(CAttrValue &value, bool width) {
    CViewArea *area = m_viewArea;
    // Width and height are ignored while the placement is match.
    if (area->placement() == CViewArea::kMatch)
        return nullptr;
    const CString &text = value.getText();
    if (text == "full") {
        // "full" acts like "100%".
        width ? area->setWidthFraction(1.0) : area->setHeightFraction(1.0);
    } else if (text == "balanced") {
        width ? area->setWidthBalanced() : area->setHeightBalanced();
    } else if (text == "compact") {
        width ? area->setWidthCompact() : area->setHeightCompact();
    } else if (text == "full-compact") {
        // full-compact is never applied to an inline view: such a view is first moved to top (for
        // width) or left (for height) by setting the placement attribute.
        if (getAttrString("placement") == "inline") {
            TARN_PASS_ON(setAttr("placement", width ? "top" : "left", true));
        }
        width ? area->setWidthFullCompact() : area->setHeightFullCompact();
    } else if (isPercent(text)) {
        const double fraction = percentFraction(text);
        width ? area->setWidthFraction(fraction) : area->setHeightFraction(fraction);
    } else {
        // Any other text is a length scaled by uiScale, and 0 if it is not a number.
        const double length = numberText(text, 0.0) * uiScale;
        width ? area->setWidth(length) : area->setHeight(length);
    }
    return nullptr;
}

CError *CViewBasePlacement::attrWidth(CAttrValue &value) { return attrSize(value, true); }
CError *CViewBasePlacement::attrHeight(CAttrValue &value) { return attrSize(value, false); }

// --- border texts ---

void CViewBasePlacement::parseBorder(const CString &text, double &left, double &top, double &right, double &bottom,
                                     bool round, bool scale) const {
    // Parses a space-separated list of tokens, each made of optional side letters L, T, R or B
    // (any case) and '*', then an optional '+' and a number. A token without letters sets all four
    // sides, letters pick sides, and '*' adds instead of replacing; tokens apply from left to
    // right. For example, "4 T8 *LR2" gives left 6, top 8, right 6 and bottom 4 before scaling.
    left = top = right = bottom = 0.0;
    double *const sides[4] = {&left, &top, &right, &bottom};
    const int32_t length = text.length();
    int32_t i = 0;
    while (i < length) {
        if (text.charAt(i) == ' ') {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < length && text.charAt(end) != ' ')
            ++end;
        bool named[4] = {false, false, false, false};
        bool anyNamed = false;
        bool add = false;
        int32_t pos = i;
        for (; pos < end; ++pos) {
            const uint32_t c = text.charAt(pos);
            int32_t side = -1;
            if (c == 'L' || c == 'l')
                side = 0;
            else if (c == 'T' || c == 't')
                side = 1;
            else if (c == 'R' || c == 'r')
                side = 2;
            else if (c == 'B' || c == 'b')
                side = 3;
            else if (c == '*')
                add = true;
            else
                break;
            if (side >= 0)
                named[side] = anyNamed = true;
        }
        const int32_t tokenEnd = end;
        i = end;
        // A token of letters only carries no number and is skipped.
        if (pos == tokenEnd)
            continue;
        if (text.charAt(pos) == '+')
            ++pos;
        for (int32_t k = pos; k < tokenEnd; ++k) {
            const uint32_t c = text.charAt(k);
            // Any other character stops the parse with a log line; sides set by earlier tokens
            // keep their values.
            if (c != '-' && c != '.' && (c < '0' || c > '9')) {
                debugLog(getFullName(), "Invalid border syntax: '%s' (2)", narrowed(text).text8());
                return;
            }
        }
        double number = numberText(text.substring(pos, tokenEnd - pos), 0.0);
        // Scaling comes before rounding, so the rounded value is in scaled units.
        if (scale)
            number *= uiScale;
        if (round)
            number = roundHalfAway(number);
        for (int32_t s = 0; s < 4; ++s)
            if (!anyNamed || named[s])
                *sides[s] = add ? *sides[s] + number : number;
    }
}

// --- opacity, disabling and redraw marks ---

bool CViewBasePlacement::isEffectivelyDisabled(const CViewBasePlacement *view) {
    // True if this view or any ancestor view is disabled; a null view counts as enabled.
    for (; view != nullptr; view = view->m_parentView)
        if (view->m_isDisabled)
            return true;
    return false;
}

void CViewBasePlacement::queueRedraw() {
    // A view without an area yet queues nothing.
    if (m_viewArea != nullptr)
        m_viewArea->solver()->queueReported(m_viewArea);
}

void CViewBasePlacement::invalidate() {
    // Marks the whole view dirty and queues its area in the solver's reported list.
    m_prepareDrawFrame = 0;
    m_isFullyDirty = true;
    queueRedraw();
}

void CViewBasePlacement::invalidateRect(const CRect &rect) {
    // Rectangles narrower or lower than kMinExtent are dropped.
    if (rect.width < kMinExtent || rect.height < kMinExtent)
        return;
    // A fully dirty view that already lists rectangles takes no more.
    if (!m_dirtyRects.isEmpty() && m_isFullyDirty)
        return;
    m_prepareDrawFrame = 0;
    CRect total;
    if (m_viewArea != nullptr)
        total = m_viewArea->totalRect();
    // The local rectangle is shifted by the origin of the area's total rectangle and stored on the
    // heap.
    m_dirtyRects.append(new CRect{total.x + rect.x, total.y + rect.y, rect.width, rect.height});
    queueRedraw();
}

void CViewBasePlacement::invalidateDescendants() {
    // Walks depth-first over view children only; a child that is not a view is skipped together
    // with its own children.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto *child = dynamic_cast<CViewBasePlacement *>(getChild(i))) {
            child->invalidate();
            child->invalidateDescendants();
        }
}

void CViewBasePlacement::clearDirty() {
    m_isFullyDirty = false;
    m_dirtyRects.clear();
}

CError *CViewBasePlacement::setDisabled(bool disabled) {
    // No-op when the flag is unchanged; otherwise mouse-exit runs on both disabling and enabling.
    if (disabled == m_isDisabled)
        return nullptr;
    m_isDisabled = disabled;
    CError *error = runEvent("mouse-exit");
    // The look changed whether or not an exit handler failed: the marks go out before the error does.
    invalidate();
    invalidateDescendants();
    return withLocation(error, kUnit, kDisabledExitLine, getFullName());
}

void CViewBasePlacement::setOpacity(double value) {
    // Unlike attrOpacity, the value is not clamped here.
    if (std::fabs(value - m_opacity) <= kEpsilon)
        return;
    m_opacity = value;
    updateTotalOpacity();
    invalidate();
}

void CViewBasePlacement::updateTotalOpacity() {
    // The total is the product of the own opacities of this view and every ancestor view, so 0.5
    // under a parent at 0.5 gives 0.25. Children are recomputed only when the total moved by more
    // than kEpsilon, since theirs depend on it.
    double product = 1.0;
    for (const CViewBasePlacement *view = this; view != nullptr; view = view->m_parentView)
        product *= view->m_opacity;
    const double previous = m_totalOpacity;
    m_totalOpacity = product;
    if (std::fabs(product - previous) <= kEpsilon)
        return;
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto *child = dynamic_cast<CViewBasePlacement *>(getChild(i)))
            child->updateTotalOpacity();
}

void CViewBasePlacement::updateTotalDrawOpacity() {
    // The same walk for draw opacity, whose total is kept apart from the other one.
    double product = 1.0;
    for (const CViewBasePlacement *view = this; view != nullptr; view = view->m_parentView)
        product *= view->m_drawOpacity;
    const double previous = m_totalDrawOpacity;
    m_totalDrawOpacity = product;
    if (std::fabs(product - previous) <= kEpsilon)
        return;
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto *child = dynamic_cast<CViewBasePlacement *>(getChild(i)))
            child->updateTotalDrawOpacity();
}

} // namespace tarn
