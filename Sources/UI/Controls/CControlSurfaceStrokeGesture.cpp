/*
 * Sets points along the pointer's path. begin resets the last position, the length and the filed
 * parameters, clears hover, and takes the press as a first step; each move takes another step and
 * repaints. Release only deactivates; cancel also forgets the filed parameters.
 */
#include "UI/Controls/CControlSurfaceStrokeGesture.h"

#include "UI/Controls/CControlSurfaceEvents.h"

#include <cmath>

namespace tarn {

CError *CControlSurfaceStrokeGesture::begin(const Pointer &pointer) {
    m_lastX = pointer.x;
    m_lastY = pointer.y;
    m_length = 0.0;
    surface().clearHover();
    setActive(true);
    m_params.clear();
    strokeTo(pointer.x, pointer.y, pointer.ctrl);
    return nullptr;
}

CError *CControlSurfaceStrokeGesture::move(const Pointer &pointer) {
    strokeTo(pointer.x, pointer.y, pointer.ctrl);
    surface().invalidate();
    return nullptr;
}

CError *CControlSurfaceStrokeGesture::release(const Pointer &) {
    setActive(false);
    return nullptr;
}

void CControlSurfaceStrokeGesture::cancel() {
    m_params.clear();
    setActive(false);
}

void CControlSurfaceStrokeGesture::strokeTo(double x, double y, bool ctrl) {
    using PointMark = CControlSurfaceStructs::PointMark;
    using LayerInfo = CControlSurfaceStructs::LayerInfo;
    using PointState = CControlSurfaceStructs::PointState;
    CControlSurfaceEvents &view = surface();
    const CRect &graph = view.graphRect;
    const double px = m_lastX;
    const double py = m_lastY;
    m_lastX = x;
    m_lastY = y;
    m_length += std::hypot(x - px, y - py);
    // In graph mode nothing changes until the path is freehandRightButtonDelta long; slider mode
    // acts from the first step.
    if (!view.isSliderMode && m_length < view.freehandRightButtonDelta)
        return;
    CArray<const PointMark *> candidates;
    for (const PointMark *mark : view.painter().marks()) {
        const LayerInfo *info = view.layerAt(mark->ref.layer);
        if (info != nullptr && info->isEditable && !info->isInvalid && view.getPointState(mark->ref) != nullptr)
            candidates.append(mark);
    }
    for (const PointMark *c : candidates) {
        LayerInfo *info = view.model().layers()[c->ref.layer];
        const bool vertical = info->isVertical;
        // Vertical layers locate the point by x and take the value from y; the others do the
        // reverse.
        const double u = vertical ? c->x : c->y;
        const double a = vertical ? x : y;
        const double w = vertical ? px : py;
        double above = 1e10;
        double below = 1e10;
        // above and below are the gaps to the nearest other candidates on that axis, 1e10 when
        // there is none.
        for (const PointMark *other : candidates) {
            const double v = vertical ? other->x : other->y;
            if (v > u)
                above = std::fmin(above, v - u);
            else if (v < u)
                below = std::fmin(below, u - v);
        }
        double f;
        // f is 1 when the new position lies within half the gaps around the point; when the point
        // lies strictly between the old and new positions, f is its fraction of the way: w 100, a
        // 200, u 150 gives 0.5; otherwise the point is skipped.
        if (u - below / 2.0 < a && a < u + above / 2.0)
            f = 1.0;
        else if (std::fmin(w, a) < u && u < std::fmax(w, a))
            f = std::fabs(a - w) <= CControlSurfaceStructs::kEpsilon ? 1.0 : std::fabs((u - w) / (a - w));
        else
            f = -1.0;
        if (f <= 0.0)
            continue;
        // Interpolates the other coordinate at f: px 100, x 200, f 0.5, graph x 0, width 400 give
        // 150 / 400 = 0.375.
        double value =
            vertical ? 1.0 - (py - graph.y - f * (py - y)) / graph.height : (px - graph.x - f * (px - x)) / graph.width;
        value = CControlSurfaceBase::clamp01(value);
        if (view.isExistingPoint(c->ref))
            view.toggleFilterType(c->ref, true, true);
        if (ctrl && info->yParam != nullptr)
            value = info->yParam->getNormalizedComponent(c->ref.point, 0);
        PointState *state = view.getPointState(c->ref);
        if (state == nullptr)
            continue;
        if (vertical)
            state->gy = value;
        else
            state->gx = value;
        view.markPointDirty(c->ref);
        // Only the first parameter of the stroke is filed (the x-y one, else y for vertical
        // layers, x otherwise); later steps file none until forgetParams.
        if (m_params.isEmpty()) {
            CUIParam *param = info->xyParam != nullptr ? info->xyParam : (vertical ? info->yParam : info->xParam);
            if (param != nullptr) {
                view.model().undoGroup().addParam(param);
                m_params.append(param);
            }
        }
    }
}

} // namespace tarn
