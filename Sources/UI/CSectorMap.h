#pragma once
// The grid of 128 x 128 pixel sectors of a root view's window: per sector the views registered there in
// drawing order and a cached image below the first dynamic view. The root view owns it. Until the renderer
// fills it, the grid keeps nothing and every operation is without effect.
#include "Core/CCheckedObject.h"
#include "UI/CRect.h"

namespace tarn {

class CView;

class CSectorMap : public CCheckedObject {
public:
    CSectorMap() = default;
    ~CSectorMap() override;
    CSectorMap(const CSectorMap &) = delete;
    CSectorMap &operator=(const CSectorMap &) = delete;

    // Marks every sector the rectangle meets for redraw.
    void invalidateRect(const CRect &rect);
    // Moves a view's membership from the sectors of one rectangle to those of another, marking both.
    void moveView(CView *view, const CRect &from, const CRect &to);
    // Takes a view out of the sectors a rectangle covers, marking them.
    void removeView(CView *view, const CRect &rect);
};

} // namespace tarn
