#pragma once
// The rubber band of the control surface: a selection area stretched from the press (on empty ground, or with
// Shift where the press selects nothing new) that selects the editable points it covers on release, or with Alt
// on a zoomable surface a zoom rectangle that the release zooms the scroller base views to. It owns the band's
// anchor, end, rectangle and corner images, which the painter draws.
#include "UI/CPoint.h"
#include "UI/CRect.h"
#include "UI/Controls/CControlSurfaceGesture.h"

namespace tarn {

class CControlSurfaceAreaGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    // Arms the band: the press's moves stretch it.
    CError *begin(const Pointer &pointer) override;
    // Stretches the band from its anchor to the pointer.
    CError *move(const Pointer &pointer) override;
    // Selects what the band holds, or zooms to it.
    CError *release(const Pointer &pointer) override;
    void cancel() override { setActive(false); }

    // Puts the anchor of the next band at the press and forgets the last band's rectangle.
    void anchorAt(double x, double y);
    // Turns the band into a zoom rectangle anchored at (x, y) (pixels).
    void startZoom(double x, double y);
    // Drops the zoom rectangle (before a zoom reset).
    void cancelZoom() { m_zoom = false; }
    // Ends the band; a zoom rectangle hides the zoom label.
    CError *end();
    // Stretches the band from its anchor to (x, y) and shows or hides the zoom label.
    CError *stretch(double x, double y);

    bool isZoom() const { return m_zoom; }
    const CRect &rect() const { return m_rect; }
    const int32_t (*cornerImages() const)[2] { return m_cornerImages; }

private:
    bool m_zoom = false;
    CPoint m_anchor;
    CPoint m_end;
    CRect m_rect;
    int32_t m_cornerImages[4][2] = {};
    CPoint m_zoomAnchor;
};

} // namespace tarn
