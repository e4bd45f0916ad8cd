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
    // Gives every ruler link that resolves the graph's vertical span.
    void updateRulerSpans();
    void imageSize(int32_t image, double &w, double &h) const;
};

} // namespace tarn
