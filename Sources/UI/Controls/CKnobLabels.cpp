/*
 * Builds and places the text labels of a knob's scale. initChilds sizes the circle and the labels
 * by the ui-scale, links the child value list ".scale" so that its "values-changed" event reaches
 * onScaleValuesChange, and builds the first labels at once. onScaleValuesChange replaces the
 * labels, one per title, and queues a layout pass. handleViewAreaUpdate then sets each label's
 * outer border so that the label's centre lies on the circle round the view's centre.
 */
#include "UI/Controls/CKnobLabels.h"

#include "Core/Application.h"
#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CTextView.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"

#include <cmath>
#include <numbers>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/Controls/CKnobLabels";

// The scale covers 0.7 of a turn, starting 0.15 of a turn past the bottom, clockwise.
constexpr double kArc = 0.7;
constexpr double kArcStart = 0.15;

} // namespace

CKnobLabels::~CKnobLabels() = default;

CObject *CKnobLabels::create(CObjectClass *record) {
    auto *view = new CKnobLabels();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

void CKnobLabels::buildAttrTable(CObjectClass *record) {
    CPicture::buildAttrTable(record);
    record->addEvent("scale-values-change", TARN_EVENT_WRAPPER(CKnobLabels, onScaleValuesChange, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("knob-labels-label-tag", CAttrType::text);
}

CError *CKnobLabels::initChilds() {
    TARN_PASS_ON(CPicture::initChilds());
    // A zero or negative ui-scale counts as 1, so the radius and the label sizes never collapse to
    // zero.
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    m_radius = kRadius * scale;
    m_labelWidth = kLabelWidth * scale;
    m_labelHeight = kLabelHeight * scale;
    m_scale.bind(this, ".scale", emptyString, this, emptyString);
    m_scale.listenEvent("values-changed", "scale-values-change");
    // Builds the first labels now rather than waiting for the list's first "values-changed" event.
    return withLocation(onScaleValuesChange(), kUnit, __LINE__, getFullName());
}

CError *CKnobLabels::onScaleValuesChange() {
    // The old labels go first, so a missing list leaves the view with no labels at all.
    for (CTextView *label : m_labels)
        label->releaseBridged();
    m_labels.clear();

    CValueList *list = m_scale.find();
    const int32_t count = list != nullptr ? list->titles.count() : 0;
    const CString &tag = getAttrString("knob-labels-label-tag");
    for (int32_t i = 0; i < count; ++i) {
        CAttrMap attrs;
        attrs.findOrInsert("placement")->value.setFromText("overlay");
        attrs.findOrInsert("text-alignment")->value.setFromText("center");
        const CString *title = list->titles[i];
        attrs.findOrInsert("title")->value.setFromText(title != nullptr ? *title : emptyString);
        attrs.findOrInsert("width")->value.setInt(static_cast<int32_t>(kLabelWidth));
        attrs.findOrInsert("height")->value.setInt(static_cast<int32_t>(kLabelHeight));
        CObject *child = nullptr;
        TARN_PASS_ON(createChild(&child, tag, "label", true, &attrs, nullptr));
        auto *label = dynamic_cast<CTextView *>(child);
        if (label == nullptr) {
            if (child != nullptr)
                child->releaseBridged();
            // Labels made before the failure stay in m_labels and on the view.
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CKnobLabels_initChilds_FailScaleLabels Unable to create scale labels.");
        }
        m_labels.append(label);
    }

    // The view's rectangle may stay the same: the new labels are placed at the next layout pass anyway.
    CViewArea *area = viewArea();
    if (area != nullptr && area->solver() != nullptr) {
        area->setForceReport();
        area->solver()->queueRectUpdate(area);
    }
    return nullptr;
}

CError *CKnobLabels::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    TARN_PASS_ON(CPicture::handleViewAreaUpdate(total, clip));
    CValueList *list = m_scale.find();
    if (list == nullptr)
        return nullptr;
    const int32_t count = m_labels.count();
    const bool single = list->titles.count() == 1;
    for (int32_t i = 0; i < count; ++i) {
        // Spreads the labels evenly from t 0 to t 1; a list with one title puts its label at t
        // 0.5, the top of the arc.
        const double t = single ? 0.5 : (count > 1 ? static_cast<double>(i) / (count - 1) : 0.0);
        // At t 0 the angle is 0.15·2π − π/2 = −0.2π, so with r 38 the label sits about 30.7 px
        // left of and 22.3 px below the centre. At t 0.5 the angle is π/2, straight above; at t 1
        // it is 1.2π, lower right.
        const double angle = (kArc * t + kArcStart) * 2.0 * std::numbers::pi - std::numbers::pi / 2.0;
        CViewArea *area = m_labels[i]->viewArea();
        if (area == nullptr)
            continue;
        // Subtracting r·cos and r·sin, with y growing downward, runs the labels clockwise from
        // lower left over the top.
        area->setOuterBorderLeft((total.width - m_labelWidth) * 0.5 - m_radius * std::cos(angle));
        area->setOuterBorderTop((total.height - m_labelHeight) * 0.5 - m_radius * std::sin(angle));
    }
    return nullptr;
}

} // namespace tarn
