#pragma once
// The freeform stroke of the control surface: a left press on a simple x-y surface in freeform drawing, or a
// right press where freehand is allowed, after which the pointer's path sets every editable point it crosses
// (its position along the layer's free axis; with Ctrl, a point's own y value). The first parameter the stroke
// changes is filed in the undo group; the release commits the stroke as one entry.
#include "Core/CArray.h"
#include "UI/CUIParam.h"
#include "UI/Controls/CControlSurfaceGesture.h"

namespace tarn {

class CControlSurfaceStrokeGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    // Starts the stroke at the press, which takes part in it.
    CError *begin(const Pointer &pointer) override;
    // Draws the stroke on to the pointer.
    CError *move(const Pointer &pointer) override;
    CError *release(const Pointer &pointer) override;
    void cancel() override;

    // Forgets the parameter filed in the undo group: the next change of the stroke files its own again.
    void forgetParams() { m_params.clear(); }
    // The length of the path so far, in pixels.
    double length() const { return m_length; }

private:
    // One stroke step from the last position to (x, y).
    void strokeTo(double x, double y, bool ctrl);

    double m_lastX = 0.0;
    double m_lastY = 0.0;
    double m_length = 0.0;
    CArray<CUIParam *> m_params;
};

} // namespace tarn
