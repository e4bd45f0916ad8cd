#pragma once
// Registry type "ui:knob-labels": the scale around a knob. One small text label per title of the child value
// list "scale", spread clockwise over the knob's 252-degree arc on a circle round the view's centre, over the
// picture the view draws behind them. The labels are made anew whenever the list's values change and placed
// anew whenever the view's rectangle changes. The knob shows and hides the view through its state "show".
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "UI/Controls/CPicture.h"

#include <cstdint>

namespace tarn {

class CTextView;
class CValueList;

class CKnobLabels : public CPicture {
public:
    // Pixel sizes at a ui-scale of 1; the labels' own "width" and "height" stay unscaled, as the layout
    // scales them.
    static constexpr double kRadius = 38.0;
    static constexpr double kLabelWidth = 16.0;
    static constexpr double kLabelHeight = 12.0;

    ~CKnobLabels() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *initChilds() override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    // Replaces every label by new ones made from the list's titles.
    virtual CError *onScaleValuesChange();

    const CArray<CTextView *> &labels() const { return m_labels; }
    double radius() const { return m_radius; }
    double labelWidth() const { return m_labelWidth; }
    double labelHeight() const { return m_labelHeight; }

private:
    // Not owned: children of the view.
    CArray<CTextView *> m_labels;
    double m_radius = 0.0;
    double m_labelWidth = 0.0;
    double m_labelHeight = 0.0;
    CTarget<CValueList *> m_scale;
};

} // namespace tarn
