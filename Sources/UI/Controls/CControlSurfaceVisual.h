#pragma once
// The drawing level of the control surface: places the graph rectangle inside the view (slider margins),
// keeps the rulers on the graph's vertical span, turns the model into the painter's display lists (point
// marks, slider tracks, segments) and the point-number views once per change, keeps one hairline view per
// slider, and has the painter draw the ready lists into each sector of a render frame.
#include "UI/Controls/CControlSurfaceEvents.h"

namespace tarn {

class CControlSurfaceVisual : public CControlSurfaceEvents {
public:
    CControlSurfaceVisual() = default;
    ~CControlSurfaceVisual() override = default;

    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;
    CError *rebuildMarks() override;
    CError *updateHairlines();
    bool prepareDraw(int32_t frame) override;
    void draw() override;

    static CTarget<CView *> *addViewLink(CArray<CTarget<CView *> *, 32, true> &list);
    static void resizeViewLinks(CArray<CTarget<CView *> *, 32, true> &list, int32_t n);

private:
    // The parts of a rebuild: the slider track of an editable point in slider mode (its pit draw slot made on
    // first use), the segment from point p to point q of a layer, and the number labels of the points. d and
    // b are the mark's position (view pixels, to a tenth), view the view's total rectangle.
    void addSliderTrack(const LayerInfo &info, const PointRef &ref, const PointMark &mark, int32_t base, double d,
                        double b, const CRect &view);
    void addSegment(LayerInfo &info, int32_t layer, int32_t p, int32_t q, const CRect &view);
    CError *updatePointNumbers();
    // Gives every ruler link that resolves the graph's vertical span.
    void updateRulerSpans();
    void imageSize(int32_t image, double &w, double &h) const;
};

} // namespace tarn
