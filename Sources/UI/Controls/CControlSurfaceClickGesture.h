#pragma once
// The clicks of the control surface: a left press selects what it hits (Shift toggles; a press on a drag
// segment selects its two ends for the drag), a double-click resets a slider or the selected values (Ctrl),
// removes a point or toggles its filter type, or adds a point on empty ground; a release without travel
// selects the point under it, or on empty ground resets the current layer's displays. It keeps the selection
// as the press found it, which a group sweep and a segment drag give back on release.
#include "UI/Controls/CControlSurfaceGesture.h"
#include "UI/Controls/CControlSurfaceStructs.h"

namespace tarn {

class CControlSurfaceClickGesture : public CControlSurfaceGesture {
public:
    using CControlSurfaceGesture::CControlSurfaceGesture;

    // The selection by the press; active from the press to its release.
    CError *begin(const Pointer &pointer) override;
    // Nothing: the press's moves belong to the drag or the selection area.
    CError *move(const Pointer &) override { return nullptr; }
    // A release that ends a click (the drag saw no travel, no band-width drag ran) selects or resets.
    CError *release(const Pointer &pointer) override;
    void cancel() override { setActive(false); }

    // The double-click actions; handled when nothing more is to happen with the press.
    CError *doubleClick(const Pointer &pointer, bool &handled);
    // Whether the release belongs to a double-click that already acted (once: it is forgotten).
    bool takeSuppressedRelease();
    bool isReleaseSuppressed() const { return m_releaseSuppressed; }
    // Gives back the selection and current point of the press (after a group sweep).
    void restoreAfterSweep();
    // Gives back the selection before a segment pick (without Shift).
    void restoreBeforeSegment();

private:
    bool m_releaseSuppressed = false;
    bool m_hadSelection = false;
    CControlSurfaceStructs::PointRef m_savedCurrentPoint;
    CControlSurfaceStructs::PointRefs m_savedSelection;
    CControlSurfaceStructs::PointRefs m_savedSelectionNoShift;
};

} // namespace tarn
