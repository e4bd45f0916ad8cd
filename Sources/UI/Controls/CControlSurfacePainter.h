#pragma once
// The painter of the control surface: it keeps the display lists that the surface builds from its point model
// once per change (point marks, slider tracks, segments), answers the hit tests' questions about them, and
// draws them with the view's drawing routines into each sector of a render frame. What the frame looks like
// beyond the lists (modes, hover, the selection area, the draw slots) arrives in a Scene.
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "UI/CRect.h"
#include "UI/Controls/CControlSurfaceStructs.h"

#include <cstdint>

namespace tarn {

class CControlSurfaceModel;
class CView;

class CControlSurfacePainter : public CControlSurfaceStructs {
public:
    using Marks = CArray<PointMark *, 32, true>;
    using Segments = CArray<Segment *, 32, true>;

    // What a frame shows besides the display lists.
    struct Scene {
        const CControlSurfaceModel *model = nullptr;
        const PointRefs *highlighted = nullptr;
        // The point a group sweep drags; it is not drawn.
        PointRef swept;
        CRect graphRect;
        CRect selectionArea;
        const int32_t (*selectionCornerImages)[2] = nullptr;
        int32_t selectionAreaSlot = -1;
        int32_t crosshairSlotA = -1;
        int32_t crosshairSlotB = -1;
        int32_t currentLineSlot = -1;
        int32_t hoverSegment = -1;
        bool isSliderMode = false;
        bool isSimpleXY = false;
        bool isCrosshairShown = false;
        bool isRightDrag = false;
        bool isDrawSegments = false;
        bool isSegmentMismatch = false;
        bool isFreeformStroke = false;
        bool isShadowHidden = true;
        bool isSelectionAreaActive = false;
        bool isZoomAreaActive = false;
    };

    CControlSurfacePainter();

    // --- display lists ---
    const Marks &marks() const { return m_marks; }
    PointMark *addMark();
    void clearMarks() { m_marks.clear(); }
    const Segments &segments() const { return m_segments; }
    // Takes the segment over.
    void addSegment(Segment *segment) { m_segments.append(segment); }
    int32_t sliderCount() const { return m_sliderCount; }
    const SliderTrack &slider(int32_t n) const { return m_sliders[n]; }
    // The next slider track; the table keeps its entries (and their draw slots) when the count drops, and
    // grows past its first thirty entries instead of writing beyond them.
    SliderTrack &appendSlider();
    // Forgets the sliders until the next rebuild.
    void forgetSliders() { m_sliderCount = 0; }
    // Empties the lists for a rebuild.
    void clear();
    // Whether a frame has anything to draw from the lists.
    bool hasContent() const { return !m_segments.isEmpty() || !m_marks.isEmpty(); }

    // Whether (x, y) lies inside a selection area; a non-empty area counts 7 pixels wider on every side.
    static bool isInArea(const CRect &area, double x, double y);

    // Draws the lists and the scene into the view's current sector.
    void paint(CView &view, const Scene &scene) const;

private:
    void paintSliders(CView &view) const;
    void paintGraph(CView &view, const Scene &scene) const;
    void paintMarks(CView &view, const Scene &scene) const;
    void paintSelection(CView &view, const Scene &scene) const;

    Marks m_marks;
    Segments m_segments;
    CArray<SliderTrack, kSliderTableSize * sizeof(SliderTrack)> m_sliders;
    int32_t m_sliderCount = 0;
};

} // namespace tarn
