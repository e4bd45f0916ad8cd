/*
 * Draws a ruler beside another view. It places tick images at that view's edge and positions label
 * child views. Links to a min/max source, the ruled view, a titles source and routing labels all
 * turn their events into queueRectUpdate, as do the attribute setters. Each layout pass in
 * handleViewAreaUpdate copies the range into m_scale, sizes the ruler across its axis and sets the
 * scale's span from the ruled view. It then runs m_scale.layout and converts the hairlines to
 * window pixels within the ruled clip. Last, it invalidates the ticks that moved and shows, hides
 * or creates labels.
 */
#include "UI/Controls/CRuler.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CRuler";
// The table entries report the class header, which shares the unit path.
const char *const kHeader = "Sources/UI/Controls/CRuler";
// differs treats a gap of kEpsilon or less as equal, so setters re-queue only on a real change.
constexpr double kEpsilon = 2.220446049250313e-16;

// The event handler calls the named member on the ruler and tags any error it returns with kHeader
// and the line.
#define TARN_RULER_EVENT(Operation)                                                                                    \
    static_cast<CEventHandler>(                                                                                        \
        [](CObject *object) { return withLocation(static_cast<CRuler *>(object)->Operation(), kHeader, __LINE__); })

// A UI scale of zero or below counts as 1.
double scaleFactor() { return uiScale > 0.0 ? uiScale : 1.0; }

bool differs(double a, double b) { return std::fabs(a - b) > kEpsilon; }

} // namespace

// The value is rounded to tenths first (half away from zero) and only then to a whole pixel, so
// values that differ only by float noise, such as 12.4999999 and 12.5, end on the same pixel.
int32_t CRuler::pixelOf(double value) { return nearest(roundHalfAway(10.0 * value) * 0.1); }

CObject *CRuler::create(CObjectClass *record) {
    auto *ruler = new CRuler();
    if (ruler != nullptr)
        ruler->setClassRecord(record);
    return ruler;
}

void CRuler::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addAttr("label-format", TARN_ATTR_WRAPPER(CRuler, attrLabelFormat, kHeader));
    record->addAttr("label-shift", TARN_ATTR_WRAPPER(CRuler, attrLabelShift, kHeader));
    record->addAttr("label-size", TARN_ATTR_WRAPPER(CRuler, attrLabelSize, kHeader));
    record->addAttr("min-max", TARN_ATTR_WRAPPER(CRuler, attrMinMax, kHeader));
    record->addAttr("ruler-stepping", TARN_ATTR_WRAPPER(CRuler, attrRulerStepping, kHeader));
    record->addAttr("step-major", TARN_ATTR_WRAPPER(CRuler, attrStepMajor, kHeader));
    record->addAttr("step-minor", TARN_ATTR_WRAPPER(CRuler, attrStepMinor, kHeader));
    record->addEvent("titles-update", TARN_RULER_EVENT(onTitlesUpdate));
    record->addEvent("update-hint", TARN_RULER_EVENT(onUpdateHint));
    record->addEvent("update-ruler", TARN_RULER_EVENT(onUpdateRuler));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("hint", CAttrType::text);
    record->declareAttr("is-export-channels-to-hint", CAttrType::boolean);
    record->declareAttr("is-hairline-inward", CAttrType::boolean);
    record->declareAttr("is-ignore-titles-update", CAttrType::boolean);
    record->declareAttr("titles", CAttrType::path);
    record->declareAttr("is-labels-linear", CAttrType::boolean);
    record->declareAttr("is-show-hairlines", CAttrType::boolean);
    record->declareAttr("is-show-labels", CAttrType::boolean);
    record->declareAttr("is-waveform", CAttrType::boolean);
    record->declareAttr("label-font-height", CAttrType::real);
    record->declareAttr("label-shift", CAttrType::real);
    record->declareAttr("label-size", CAttrType::real);
    record->declareAttr("label-tag", CAttrType::text);
    record->declareAttr("line-count", CAttrType::integer);
    record->declareAttr("line-count-ui-param", CAttrType::text);
    record->declareAttr("ruled-view", CAttrType::text);
    record->declareAttr("ruler-size", CAttrType::real);
    record->declareAttr("tab-group", CAttrType::text);
}

#undef TARN_RULER_EVENT

// --- lifecycle ---

CError *CRuler::init() {
    TARN_PASS_ON(CView::init());

    // Changes of the min/max object named by "min-max" arrive as "update-ruler" and queue a new
    // layout.
    m_minMaxLink.bind(this, emptyString, "update-ruler", this, "min-max");
    m_minMaxLink.listenEvent("min-max-update", "update-ruler");
    m_ruledViewLink.bind(this, emptyString, "update-ruler", this, "ruled-view");
    m_ruledViewLink.listenEvent("view-area-update", "update-ruler");
    // The ruled view usually follows the ruler in the description: hear when it is ready.
    if (m_ruledViewLink.find() == nullptr) {
        const CString fullName = resolveFullName(getAttrString("ruled-view"));
        if (!fullName.isEmpty())
            listenObject(fullName, "view-ready", "update-ruler");
    }

    m_isRangeFixed = false;
    m_isExportChannelsToHint = getAttrBool("is-export-channels-to-hint");
    m_isHairlineInward = getAttrBool("is-hairline-inward");
    m_isShowHairlines = getAttrBool("is-show-hairlines");
    m_isShowLabels = getAttrBool("is-show-labels");
    // Vertical is only the starting guess; each layout pass sets it again from the placement.
    m_isVertical = true;
    m_labelFontHeight = getAttrReal("label-font-height");
    m_labelShift = getAttrReal("label-shift");
    m_labelTag = getAttrString("label-tag");
    m_scale.rulerSize = getAttrReal("ruler-size");
    m_scale.isLabelsLinear = getAttrBool("is-labels-linear");
    m_scale.isWaveform = getAttrBool("is-waveform");
    // The label size is scaled and rounded to whole pixels; minStepSpacing below is 1.2 times
    // this, for example 24 for a size of 20.
    m_scale.labelSize = roundHalfAway(getAttrReal("label-size") * scaleFactor());
    m_scale.lineCount = getAttrInt("line-count");
    m_scale.minStepSpacing = 1.2 * m_scale.labelSize;
    return nullptr;
}

CError *CRuler::initChilds() {
    TARN_PASS_ON(CView::initChilds());

    m_titlesLink.bind(this, emptyString, emptyString, this, "titles");
    // With "is-ignore-titles-update", the titles are still read in each pass, but their changes no
    // longer queue an update.
    if (!getAttrBool("is-ignore-titles-update"))
        m_titlesLink.listenEvent("values-changed", "titles-update");

    if (m_isExportChannelsToHint) {
        m_hintTemplate = getAttrString("hint");
        m_routingLabelsLink.bind(this, emptyString, emptyString, this, "audio-routing-labels");
        // Missing routing labels are reported rather than skipped quietly.
        m_routingLabelsLink.setReportMissing(true);
        m_routingLabelsLink.listenEvent("values-changed", "update-hint");
        // The hint is filled in once here, and again on each "values-changed".
        TARN_PASS_ON(onUpdateHint());
    }

    // "ruler-ready" is sent only after every link above is bound.
    TARN_PASS_ON(notify("ruler-ready"));
    return nullptr;
}

// --- attributes and events ---

void CRuler::queueRectUpdate() {
    CViewArea *area = viewArea();
    // Without an area or a solver, the request is dropped.
    if (area == nullptr || area->solver() == nullptr)
        return;
    // The area is forced to report and is queued with its solver.
    area->setForceReport();
    area->solver()->queueRectUpdate(area);
}

CError *CRuler::attrLabelFormat(CAttrValue &value) {
    const CString &text = value.getText();
    // This setter and the ones below queue an update only when the value actually changes.
    if (text != m_scale.labelFormat) {
        m_scale.labelFormat = text;
        queueRectUpdate();
    }
    return nullptr;
}

CError *CRuler::attrLabelShift(CAttrValue &value) {
    const double shift = value.getReal();
    if (differs(shift, m_labelShift)) {
        m_labelShift = shift;
        queueRectUpdate();
    }
    return nullptr;
}

CError *CRuler::attrLabelSize(CAttrValue &value) {
    // The room a minor step needs stays as init set it.
    const double size = roundHalfAway(value.getReal() * scaleFactor());
    if (differs(size, m_scale.labelSize)) {
        m_scale.labelSize = size;
        queueRectUpdate();
    }
    return nullptr;
}

// The value itself is not used: the range is read through the min/max link in the next pass.
CError *CRuler::attrMinMax(CAttrValue &) {
    queueRectUpdate();
    return nullptr;
}

CError *CRuler::attrRulerStepping(CAttrValue &value) {
    // A bad stepping returns an error and queues nothing.
    if (!m_scale.setSteppings(value.getText()))
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CRuler_init_BadRulerStepping Invalid ruler-stepping format.");
    queueRectUpdate();
    return nullptr;
}

CError *CRuler::attrStepMajor(CAttrValue &value) {
    const double step = value.getReal();
    if (differs(step, m_scale.majorStep)) {
        m_scale.majorStep = step;
        queueRectUpdate();
    }
    return nullptr;
}

CError *CRuler::attrStepMinor(CAttrValue &value) {
    const double step = value.getReal();
    if (differs(step, m_scale.minorStep)) {
        m_scale.minorStep = step;
        queueRectUpdate();
    }
    return nullptr;
}

CError *CRuler::onTitlesUpdate() {
    queueRectUpdate();
    return nullptr;
}

CError *CRuler::onUpdateRuler() {
    queueRectUpdate();
    return nullptr;
}

CError *CRuler::onUpdateHint() {
    CRulerScale::TitleSource *list = m_routingLabelsLink.find();
    // Without a routing-label source, the hint is left as it was.
    if (list == nullptr)
        return nullptr;
    CString joined;
    bool first = true;
    for (const CString *text : list->titleTexts()) {
        if (!first)
            joined.append(", ");
        first = false;
        // A null entry still gets its separator, so ["L", null, "R"] joins to "L, , R".
        if (text != nullptr)
            joined.append(*text);
    }
    if (joined.isEmpty())
        joined = "N/A";

    CString hint(m_hintTemplate);
    // Each replacement goes on behind the inserted text, so a "%s" among the labels stays.
    int32_t at = 0;
    // Every "%s" is replaced; for example, "Out: %s" with "L, R" gives "Out: L, R", and the search
    // resumes at the end of the inserted text.
    while ((at = hint.findString("%s", 2, at)) >= 0) {
        CString rest = hint.substring(at + 2);
        hint = hint.substring(0, at);
        hint.append(joined);
        at = hint.length();
        hint.append(rest);
    }
    // The labels are outside text: braces among them are not references.
    TARN_PASS_ON(setAttrText("hint", hint, true));
    return nullptr;
}

void CRuler::setFixedRange(double start, double end) {
    m_scale.start = start;
    m_scale.end = end;
    // With the range fixed, layout passes no longer overwrite start and end from the ruled view's
    // size.
    m_isRangeFixed = true;
    queueRectUpdate();
}

// --- drawing ---

int32_t CRuler::hairlineImage(int32_t kind) const {
    int32_t side = 0;
    // Top, and any placement not named here, use side 0.
    switch (viewArea() != nullptr ? viewArea()->placement() : 0) {
    case CViewArea::kBottom:
        side = 1;
        break;
    case CViewArea::kLeft:
        side = 2;
        break;
    case CViewArea::kRight:
        side = 3;
        break;
    default:
        side = 0;
        break;
    }
    // The image index is kind times 8, plus side times 2, plus 1 when outward; for example, kind 1
    // on the left drawn outward gives 8 + 4 + 1 = 13.
    return kind * 8 + side * 2 + (m_isHairlineInward ? 0 : 1);
}

void CRuler::draw() {
    for (const auto &kind : m_hairlinePixels) {
        const int32_t image = hairlineImage(kind.key);
        for (const Point &point : kind.value)
            drawImage(image, true, point.x, point.y, 1, 1.0, false, false, false);
    }
}

void CRuler::invalidateTicks(const CTreeMap<int32_t, CArray<Point>> &previous) {
    // The ticks count as unchanged only with the same kinds, the same counts and the same points
    // in the same order.
    bool same = previous.count() == m_hairlinePixels.count();
    for (const auto &kind : m_hairlinePixels) {
        const auto *before = same ? previous.find(kind.key) : nullptr;
        same = before != nullptr && before->value.count() == kind.value.count();
        for (int32_t i = 0; same && i < kind.value.count(); ++i)
            same = before->value[i].x == kind.value[i].x && before->value[i].y == kind.value[i].y;
        if (!same)
            break;
    }
    // Nothing is invalidated when the ticks are unchanged or the ruler has no area.
    if (same || viewArea() == nullptr)
        return;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool any = false;
    // The bounds span both the old and the new points, so the invalidated region covers pixels
    // that were vacated as well as those newly taken.
    const CTreeMap<int32_t, CArray<Point>> *maps[] = {&previous, &m_hairlinePixels};
    for (const auto *map : maps)
        for (const auto &kind : *map)
            for (const Point &point : kind.value) {
                left = any ? std::fmin(left, point.x) : point.x;
                top = any ? std::fmin(top, point.y) : point.y;
                right = any ? std::fmax(right, point.x) : point.x;
                bottom = any ? std::fmax(bottom, point.y) : point.y;
                any = true;
            }
    if (!any)
        return;
    // A hairline image reaches at most a ruler's thickness from its point, to either side.
    const double reach = std::ceil(std::fmax(m_scale.rulerSize, 1.0) * scaleFactor()) + 1.0;
    const CRect &total = viewArea()->totalRect();
    // The window-pixel bounds are moved into the ruler's own coordinates by subtracting its total
    // origin.
    invalidateRect(
        CRect{left - reach - total.x, top - reach - total.y, right - left + 2.0 * reach, bottom - top + 2.0 * reach});
}

// Drawing is skipped when hairlines are hidden or there are none.
bool CRuler::prepareDraw(int32_t) { return m_isShowHairlines && !m_hairlinePixels.isEmpty(); }

// --- the update of each layout pass ---

CError *CRuler::createLabelViews(int32_t count) {
    // The list only grows: views already made are kept, and new ones start invisible with the
    // title "?".
    const int32_t made = m_labelViews.count();
    m_labelViews.resize(count);
    m_labelTitles.resize(count);
    CAttrMap attrs;
    attrs.findOrInsert("opacity")->value.setInt(0);
    attrs.findOrInsert("title")->value.setFromText("?");
    attrs.findOrInsert("tab-group")->value.setFromText(getAttrString("tab-group"));
    if (m_isVertical)
        attrs.findOrInsert("text-alignment-v")->value.setFromText("center");
    for (int32_t i = made; i < count; ++i) {
        // Each label is made knowing its own index through "element".
        attrs.findOrInsert("element")->value.setInt(i);
        CObject *child = nullptr;
        CError *error = createChild(&child, m_labelTag, "label", true, &attrs, nullptr);
        auto *view = dynamic_cast<CView *>(child);
        // A child that is not a view is released and counted as a failure.
        if (error == nullptr && view == nullptr) {
            if (child != nullptr)
                releaseObject(child);
            error = addError(nullptr, kUnit, __LINE__, getFullName(),
                             "@tarnstr_CRuler_update_FailLabel Unable to create a label.");
        }
        if (error != nullptr) {
            // Only the views made stay in the list, so that no later update meets an empty slot.
            m_labelViews.resize(i);
            m_labelTitles.resize(i);
            return withLocation(error, kUnit, __LINE__, getFullName());
        }
        m_labelViews[i] = view;
    }
    return nullptr;
}

CError *CRuler::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CView::handleViewAreaUpdate(total, clip));
    CView *ruled = m_ruledViewLink.find();
    // Until the ruled view and its area exist, only the base update is done.
    if (ruled == nullptr || ruled->viewArea() == nullptr)
        return nullptr;

    // Without a range source, the values from the previous pass stay.
    if (CMinMax *range = m_minMaxLink.find()) {
        m_scale.isLogarithmic = range->isLogarithmic();
        m_scale.minValue = range->getMinValue();
        m_scale.maxValue = range->getMaxValue();
        m_scale.exponent = range->getExponent();
    }

    const double ui = scaleFactor();
    const int32_t placement = viewArea()->placement();
    // Left and right placements make the ruler vertical; only the cross-axis size is set from
    // "ruler-size".
    m_isVertical = placement == CViewArea::kLeft || placement == CViewArea::kRight;
    if (m_isVertical)
        viewArea()->setWidth(ui * m_scale.rulerSize);
    else
        viewArea()->setHeight(ui * m_scale.rulerSize);

    const CRect ruledTotal = ruled->viewArea()->totalRect();
    const CRect ruledClip = ruled->viewArea()->clipRect();
    double ax, ay, aw, ah;
    if (m_isVertical) {
        // Unless fixed, a vertical span runs from 0 to the ruled height less 1, and a horizontal
        // span runs reversed, from width less 1 down to 0; for example, a width of 200 gives 199
        // to 0.
        if (!m_isRangeFixed) {
            m_scale.start = 0.0;
            m_scale.end = ruledTotal.height - 1.0;
        }
        // The visible part is measured from the ruled view's total origin; for example, a total y
        // of 100 and a clip y of 150 with height 50 give 50 to 100.
        m_scale.visibleStart = ruledClip.y - ruledTotal.y;
        m_scale.visibleEnd = m_scale.visibleStart + ruledClip.height;
        ax = ruledClip.x;
        ay = ruledTotal.y;
        aw = ruledClip.width;
        ah = ruledTotal.height;
    } else {
        if (!m_isRangeFixed) {
            m_scale.start = ruledTotal.width - 1.0;
            m_scale.end = 0.0;
        }
        m_scale.visibleStart = ruledClip.x - ruledTotal.x;
        m_scale.visibleEnd = m_scale.visibleStart + ruledClip.width;
        ax = ruledTotal.x;
        ay = ruledClip.y;
        aw = ruledTotal.width;
        ah = ruledClip.height;
    }

    // The line-count parameter is looked up until it is found, and then kept.
    if (m_scale.lineCountParam == nullptr) {
        CObject *source = findObject(getAttrString("line-count-ui-param"));
        m_scale.lineCountParam = dynamic_cast<CRulerScale::TextSource *>(source);
    }
    CRulerScale::TitleSource *titles = m_titlesLink.find();
    m_scale.titles = titles != nullptr ? &titles->titleTexts() : nullptr;

    // The hairlines and labels read below are those present in m_scale after this layout.
    m_scale.layout(m_isVertical);

    // Tick points at the ruled view's edge next to the ruler, in whole window pixels.
    const CTreeMap<int32_t, CArray<Point>> previous = m_hairlinePixels;
    m_hairlinePixels.clear();
    // Ticks sit on the ruled view's right edge for a right ruler and on its left otherwise;
    // likewise, the bottom edge is used only for a bottom ruler.
    const double fx = placement == CViewArea::kRight ? ax + aw : ax;
    const double fy = placement == CViewArea::kBottom ? ay + ah : ay;
    const int32_t clipTop = pixelOf(ruledClip.y);
    // The clip limits are inclusive pixels; for example, a clip y of 10 with height 100 gives rows
    // 10 to 109.
    const int32_t clipBottom = pixelOf(ruledClip.y + ruledClip.height) - 1;
    const int32_t clipLeft = pixelOf(ruledClip.x);
    const int32_t clipRight = pixelOf(ruledClip.x + ruledClip.width) - 1;
    for (const auto &kind : m_scale.hairlines) {
        for (double q : kind.value) {
            Point point;
            if (m_isVertical) {
                point = Point{pixelOf(fx), pixelOf(q + fy)};
                if (point.y < clipTop || point.y > clipBottom)
                    continue;
            } else if (placement == CViewArea::kTop || placement == CViewArea::kBottom) {
                point = Point{pixelOf(q + fx), pixelOf(fy)};
                if (point.x < clipLeft || point.x > clipRight)
                    continue;
            } else {
                // A placement that is neither a side nor top or bottom gets no ticks.
                continue;
            }
            m_hairlinePixels.findOrInsert(kind.key)->value.append(point);
        }
    }

    // The ticks are drawn at window pixels: when they moved (also after the ruler itself, when the ruled view
    // is laid out after it), the pixels they leave and the ones they take are drawn again.
    invalidateTicks(previous);

    if (!m_isShowLabels)
        m_scale.labels.clear();

    const int32_t labelCount = m_scale.labels.count();
    // Spare views are hidden rather than released, to be reused later.
    for (int32_t i = labelCount; i < m_labelViews.count(); ++i)
        TARN_PASS_ON(m_labelViews[i]->setAttrReal("draw-opacity", 0.0, true));
    if (labelCount > m_labelViews.count())
        if (CError *error = createLabelViews(labelCount))
            return error;

    const CRect &own = viewArea()->totalRect();
    for (int32_t i = 0; i < labelCount; ++i) {
        const CRulerLabel *label = m_scale.labels[i];
        CView *view = m_labelViews[i];

        // The line nearest to the label anchors it.
        double anchor = label->position;
        // A line counts only within 9999 of the label; with no line that close, the label's own
        // position is used.
        double best = 9999.0;
        for (const auto &kind : m_scale.hairlines)
            for (double q : kind.value)
                if (std::fabs(q - label->position) < best) {
                    best = std::fabs(q - label->position);
                    anchor = q;
                }

        int32_t x = pixelOf(ax);
        int32_t y = pixelOf(ay);
        if (placement == CViewArea::kTop || placement == CViewArea::kBottom) {
            x = pixelOf(anchor + ax);
            // A label whose anchor falls outside the ruled clip is hidden and left unplaced.
            if (x < clipLeft || x > clipRight) {
                TARN_PASS_ON(view->setAttrReal("draw-opacity", 0.0, true));
                continue;
            }
            // The label is centred on its tick across half the label size.
            x -= nearest(m_scale.labelSize * 0.5);
            if (placement == CViewArea::kTop)
                y -= nearest((m_labelFontHeight + m_labelShift) * ui);
            else
                y += nearest(ui * m_labelShift + ah);
        } else if (m_isVertical) {
            y = pixelOf(anchor + ay);
            if (y < clipTop || y > clipBottom) {
                TARN_PASS_ON(view->setAttrReal("draw-opacity", 0.0, true));
                continue;
            }
            // A vertical label is centred on its tick, one pixel lower.
            y = y - nearest(m_scale.labelSize * 0.5) + 1;
            if (placement == CViewArea::kLeft)
                x -= nearest((m_scale.rulerSize + m_labelShift) * ui);
            else
                x += nearest(ui * m_labelShift + aw);
        }

        CString *title = m_labelTitles[i];
        // The title is set only when the text changed; the cached copy in m_labelTitles avoids
        // repeated sets.
        if (label->text != *title) {
            title->assign(label->text);
            TARN_PASS_ON(view->setAttr("title", label->text, true));
        }

        CViewArea *area = view->viewArea();
        if (m_isVertical) {
            area->setWidth(ui * m_scale.rulerSize);
            area->setHeight(m_scale.labelSize);
        } else {
            area->setWidth(m_scale.labelSize);
            area->setHeight(ui * m_scale.rulerSize);
        }
        // Labels are placed through outer borders relative to the ruler's own total rectangle.
        area->setOuterBorderLeft(x - own.x);
        area->setOuterBorderTop(y - own.y);
        TARN_PASS_ON(view->setAttrReal("draw-opacity", 1.0, true));
    }

    // "hairlines-update" is sent only after a pass that reached the ruled view and placed every
    // label without error.
    TARN_PASS_ON(notify("hairlines-update"));
    return nullptr;
}

} // namespace tarn
