#pragma once
// Registry type "ui:ruler": an axis ruler beside a ruled view (a graph). It marks a value range along that
// side with hairline images (minor steps, major steps, range ends and zero) and can show number labels as
// child views made from a template. The range comes from a range source (CMinMax, else 0 to 1 linear), the
// pixel extent from the ruled view unless the owner fixes it, the steps from step-minor and step-major or the
// first pair of ruler-stepping that gives one minor step room for a label. Every change only queues a
// rectangle update of the ruler's area; the next layout pass lays the labels out once.
//
// In export mode (is-export-channels-to-hint) the ruler writes the texts of a routing-label list into its
// own hint.
#include "Core/CArray.h"
#include "Core/CStringList.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CView.h"
#include "UI/Controls/CMinMax.h"
#include "UI/Controls/CRulerScale.h"

namespace tarn {

class CRuler : public CView {
public:
    struct Point {
        int32_t x;
        int32_t y;
    };

    static CObject *create(CObjectClass *record);
    // Pixels handed to label views and tick points: to tenths first, then to whole pixels, halves away from
    // zero at both steps (the second through nearest, so a wild value cannot overflow).
    static int32_t pixelOf(double value);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initChilds() override;
    void draw() override;
    bool prepareDraw(int32_t frame) override;
    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;

    virtual CError *attrLabelFormat(CAttrValue &value);
    virtual CError *attrLabelShift(CAttrValue &value);
    virtual CError *attrLabelSize(CAttrValue &value);
    virtual CError *attrMinMax(CAttrValue &value);
    virtual CError *attrRulerStepping(CAttrValue &value);
    virtual CError *attrStepMajor(CAttrValue &value);
    virtual CError *attrStepMinor(CAttrValue &value);
    virtual CError *onTitlesUpdate();
    virtual CError *onUpdateHint();
    virtual CError *onUpdateRuler();

    // The owner's access: a fixed pixel range replaces the ruled view's extent from the next layout on.
    void setFixedRange(double start, double end);
    bool isVertical() const { return m_isVertical; }
    bool isRangeFixed() const { return m_isRangeFixed; }

    CRulerScale &scale() { return m_scale; }
    const CTreeMap<int32_t, CArray<Point>> &hairlinePixels() const { return m_hairlinePixels; }
    const CArray<CView *> &labelViews() const { return m_labelViews; }
    // The image drawn for a line kind at the ruler's side, counted from the start of its image-set-range.
    int32_t hairlineImage(int32_t kind) const;

private:
    // Makes the next layout pass report the ruler's rectangles, however many changes come before it.
    void queueRectUpdate();
    // Marks the pixels of the tick points before and after an update for drawing when they differ.
    void invalidateTicks(const CTreeMap<int32_t, CArray<Point>> &previous);
    // Creates the label views of slots from labelViews' count up to count.
    CError *createLabelViews(int32_t count);

    CTarget<CRulerScale::TitleSource *> m_routingLabelsLink;
    CTreeMap<int32_t, CArray<Point>> m_hairlinePixels;
    CString m_hintTemplate;
    bool m_isRangeFixed = false;
    bool m_isExportChannelsToHint = false;
    bool m_isHairlineInward = false;
    bool m_isShowHairlines = false;
    bool m_isShowLabels = false;
    bool m_isVertical = true;
    double m_labelFontHeight = 0.0;
    CArray<CView *> m_labelViews;
    double m_labelShift = 0.0;
    CString m_labelTag;
    CStringList m_labelTitles;
    CTarget<CMinMax *> m_minMaxLink;
    CTarget<CView *> m_ruledViewLink;
    CTarget<CRulerScale::TitleSource *> m_titlesLink;
    CRulerScale m_scale;
};

} // namespace tarn
