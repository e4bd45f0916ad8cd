#pragma once
// The model level of the control surface ("ui:control-surface"): an x-y graph editor whose points are the
// elements of UI parameters filed by its layers ("ui:control-surface-layer"). CControlSurfaceBase holds the settings, links, timers, the per-layer point caches, the
// selection, the pending edits that a flush writes back through the UI parameters inside one undo group,
// and the hit tests and repaint decisions the gestures and the drawing share.
//
// Coordinates: a point sits at (gx, gy) in graph units 0..1 (gy upwards); it is drawn at
// x = gx (w - 1) + graph x, y = (1 - gy) h + graph y, view-relative pixels.
//
// Editor thread only; no lock.
#include "Audio/CAudioInterfaceClient.h"
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CColorSwatch.h"
#include "UI/CDragInfo.h"
#include "UI/CGlobalSettings.h"
#include "UI/CRect.h"
#include "UI/CTextView.h"
#include "UI/CUIParam.h"
#include "UI/CUIParamUndoGroup.h"
#include "UI/CView.h"
#include "UI/Controls/CControlSurfaceModel.h"
#include "UI/Controls/CControlSurfacePainter.h"
#include "UI/Controls/CControlSurfaceStructs.h"
#include "UI/Controls/CControlSurfaceSweep.h"
#include "UI/Controls/CMinMax.h"
#include "UI/Controls/CRuler.h"
#include "UI/Controls/CSpectrumContainer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarn {

namespace test {
struct SurfaceProbe;
}

class CControlSurfaceBase : public CView, public CControlSurfaceStructs {
public:
    using CObject::operator new;
    using CObject::operator delete;

    using CControlSurfaceStructs::kEpsilon;

    CControlSurfaceBase();
    ~CControlSurfaceBase() override;

    CError *init() override;
    CError *initChilds() override;

    virtual void syncScrollRequest() {}
    virtual CError *rebuildMarks() { return nullptr; }
    // What the model level asks of the input level's gestures: whether a drag's tracker runs, whether the view
    // pans, the selection area's rectangle, and the lock of a drag to its x position (a segment pick).
    virtual bool isDragTracking() const { return false; }
    virtual bool isPanning() const { return false; }
    virtual const CRect &selectionRect() const;
    virtual void lockDragX() {}

    // --- set-up and selection memory ---
    void restoreGroupSelection();
    void setLayerPoints(int32_t layer, const PointStates &records);
    static void resizePointRecords(PointStates &points, int32_t n);
    CTarget<CRuler *> *appendRulerLink();
    AutoBandType *appendAutoBandType();

    // --- point and band model ---
    void onLayerParamActive(int32_t layer);
    void onLayerParamInactive(int32_t layer);
    bool isPointParamSelected(CUIParam *param, int32_t point) const {
        return m_model.isPointParamSelected(param, point);
    }
    CError *getPointCount(int32_t layer, int32_t &count, int32_t &max, int32_t group);
    int32_t getLayerGroup(int32_t layer) const { return m_model.layerGroup(layer); }
    void clearSelection(bool resetSelParam);
    // Forgets the points and slider under the pointer and redraws.
    void clearHover();
    void markPointDirty(const PointRef &ref);
    CError *flushChanges();
    CError *sortLayerPoints(int32_t layer, bool force, int32_t group, const CPoint *extra);
    CError *removePoint(const PointRef &ref, bool silent, int32_t group);
    CError *resetEndPoint(const PointRef &ref);
    void reloadLayer(int32_t layer);

    // --- point parameter changes ---
    CError *onPointParamChanged(int32_t layer, CUIParam *param, int32_t first, int32_t count);
    // A simple x-y layer takes its whole curve from the x-y parameter's bridge (the first group with pairs).
    void adoptCurve(int32_t layer);
    // Points first..last of a layer take the values of one of its position or band-width parameters.
    void readPointValues(int32_t layer, CUIParam *param, int32_t first, int32_t last);

    // --- selection, hit tests and repaint ---
    void invalidateChangedPoints();
    void rebuildSortedOrder(int32_t layer);
    CError *setCurrentPoint(const PointRef &point);
    void requestCurrentPoint(const PointRef &point);
    CError *stepCurrentPoint(int32_t step);
    CError *setLayerPointCount(int32_t layer, int32_t count);
    PointState *getPointState(const PointRef &ref) { return m_model.pointState(ref); }
    int32_t findMarkAt(double x, double y, bool editableOnly, bool xOnly) const;
    int32_t findSegmentAt(double x, double y, bool editableOnly) const;
    double projectOnSegment(double x, double y, int32_t segment, CPoint &point) const;
    bool isSelectedMarkAt(double x, double y) const;
    bool isInSelectionArea(double x, double y) const;
    int32_t findLayer(const CString &name) const { return m_model.findLayer(name); }
    void updateHover(double x, double y);
    void resetPointAt(double x, double y, bool withLinked);
    CString getPointLabel(const PointRef &ref) const;
    void holdParamUpdates();
    CError *endHold();
    template <class Visit>
    CError *forEditableValueParams(Visit visit);

    // --- selection operations, filter types and the hold timer ---
    CError *openPointPopup(double x, double y);
    CError *selectAt(double x, double y, bool toggle, bool editableOnly);
    void addToSelection(const PointRef &ref, bool mark);
    void toggleFilterType(const PointRef &ref, bool keepOn, bool commit);
    CError *updateCurrentGraphPoint(bool force);
    CError *startHoldTimer();
    // Makes a timer child from the "timer-tag" template and binds the link to it; with a handler, its ticks
    // arrive there.
    CError *createTimer(CTarget<CObject *> &link, const char *name, CAttrMap &attrs, const char *tickHandler = nullptr);

    // One scroll axis of a view's layout area: its size in pixels and the visible part as offset and ratio
    // (0 and 1 where the area does not scroll, or there is no view or area).
    struct ScrollAxis {
        double size = 0.0;
        double offset = 0.0;
        double ratio = 1.0;
        bool scrollable = false;
    };
    static ScrollAxis scrollAxisOf(CView *view, bool vertical);

    // --- axis mapping and colour swatches ---
    // Graph coordinate to normalised value (toValue) or back, through the layer's min-max range; the
    // identity without a range or a parameter.
    double mapAxis(int32_t axis, int32_t layer, double v, bool toValue);
    void setLayerColorSwatch(int32_t layer, CColorSwatch *swatch);
    CError *addPoint(int32_t layer, double x, double y, bool bySweep, int32_t group);
    CError *setFreeformDrawing(int32_t layer, bool on);
    // The filter type the add-band rules give a display value; 0 when no rule holds it.
    int32_t autoBandType(int32_t value) const;

    // --- cursor readout ---
    CError *updateCursorReadout();
    // The point (or, without one, the pointer) that the readout describes.
    struct ReadoutPoint {
        int32_t layer = -1;
        LayerInfo *info = nullptr;
        const PointState *state = nullptr;
        CPoint cursor;
        double usableW = 0.0;
        double usableH = 0.0;
        bool hasPoint() const { return state != nullptr; }
    };
    // The parts of the readout: the x value with its note (and the vertical crosshair line), the y value (and
    // the horizontal line; its height joins heights), the band width, the readout's side after the heights it shows, and the current
    // point's visibility and colour.
    CError *exportCursorX(const ReadoutPoint &point, CRect &vertical);
    CError *exportCursorY(const ReadoutPoint &point, CRect &horizontal, CArray<double> &heights);
    CError *exportCursorBw(const ReadoutPoint &point);
    CError *alignCursorReadout(const CArray<double> &heights, const CRect &total, const CRect &clip);
    CError *exportCurrentPointState();
    bool isCursorAway();
    bool getDragAnchor(double &x, double &y);
    // The pointer relative to the view (from the window's shared input state and the window's screen origin);
    // true when it lies inside the view's clip rectangle (0.01 tolerance). (-1, -1) without a window.
    bool cursorInView(CPoint &point);
    // The note name and detune in cents of a display number (A4 = 440); both empty for a number that is not
    // positive and finite.
    static void noteOf(double number, CString &note, CString &detune);
    static void clampInPlace(double &value, double lo, double hi) {
        value = value < lo ? lo : (value > hi ? hi : value);
    }
    static double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

    // --- layer settings ---
    void setLayerFreeformDistanceThreshold(int32_t layer, double value);
    void setLayerFreeformPointCount(int32_t layer, int32_t value);
    void setLayerDragSegments(int32_t layer, bool value);
    void setLayerEditable(int32_t layer, bool value);
    void setLayerVisible(int32_t layer, bool value);
    void setLayerSorted(int32_t layer, bool value);
    void setLayerVertical(int32_t layer, bool value);
    bool changeLayerFlag(int32_t layer, bool LayerInfo::*flag, bool value);

    // Marks the surface's layout area changed so that the next layout pass hands it its rectangle again.
    void queueRectUpdate();
    // A reference to an existing point of an existing layer.
    bool isExistingPoint(const PointRef &ref) const { return m_model.isExistingPoint(ref); }
    LayerInfo *layerAt(int32_t layer) const { return m_model.layerAt(layer); }
    CGlobalSettings *globalSettings() { return globalSettingsLink.find(); }

    static bool contains(const PointRefs &list, const PointRef &ref) { return list.indexOf(ref) >= 0; }

    // The layers, points, selection and pending edits.
    CControlSurfaceModel &model() { return m_model; }
    const CControlSurfaceModel &model() const { return m_model; }
    // Whether the surface edits one x-y parameter as a curve ("is-simple-xy-param-mode").
    bool isSimpleXY() const { return simpleXYMode; }
    // The point the last addition made; none when it made none.
    const PointRef &lastAdded() const { return lastAddedPoint; }
    // The point a drag holds; none between drags.
    const PointRef &draggedPoint() const { return dragPoint; }
    // The drag segment a drag holds; -1 when it holds none.
    int32_t draggedSegment() const { return dragSegment; }
    // Takes hold of what a press at (x, y) drags: the swept point of a running sweep, else the editable point
    // there, else the drag segment there with the press's place along it.
    void holdAt(double x, double y);
    // Lets go of the held point or segment.
    void releaseHold();
    // Whether the held segment's ends are no longer the segment's (the points were renumbered under it).
    bool isSegmentMismatch() const { return segmentMismatch; }
    void clearSegmentMismatch() { segmentMismatch = false; }
    // Ends a segment pick of the press; false when the press picked none.
    bool endSegmentPick();
    void forgetLastAdded() { lastAddedPoint = PointRef{}; }
    // The display lists and their drawing.
    CControlSurfacePainter &painter() { return m_painter; }
    const CControlSurfacePainter &painter() const { return m_painter; }

protected:
    // --- settings ---
    CString rulerText;
    double freehandRightButtonDelta = 0.0;
    bool isDblclickAddPoint = false;
    bool isDrawSegments = false;
    bool isExportX = false;
    bool isExportY = false;
    bool isExportBw = false;
    bool isFreehandModeAllowed = false;
    bool isGainShown = false;
    bool isSelectionAreaEnabled = false;
    bool isSimpleXYIgnoreMinMax = false;
    bool simpleXYMode = false;
    bool isZoomingEnabled = false;
    int32_t maxPointNumberShown = 0;
    int32_t maxPointNumberShownGroups = 0;
    CArray<AutoBandType *, 32, true> autoBandTypes;

    // --- links ---
    CTarget<CGlobalSettings *> globalSettingsLink;
    CTarget<CAudioInterfaceClient *> interfaceClientLink;
    CTarget<CColorSwatch *> colorSwatchLink;
    CArray<CTarget<CRuler *> *, 32, true> rulerLinks;
    CTarget<CView *> scrollerBaseViewXLink;
    CTarget<CView *> scrollerBaseViewYLink;
    CTarget<CView *> scrollerBaseViewYAltLink;
    CTarget<CSpectrumContainer *> spectrumContainerLink;
    CTarget<CObject *> autoScrollTimerLink;
    CTarget<CObject *> updateTimerLink;
    CTarget<CObject *> holdTimerLink;
    CTarget<CTextView *> zoomInLabelLink;
    CArray<CTarget<CView *> *, 32, true> pointNumViews;
    CArray<CTarget<CView *> *, 32, true> hairlineViews;

    // --- pointer state over the model ---
    PointRef hoverPoint;
    PointRefs highlightedPoints;
    bool geometryDirty = false;

    // --- switches, view state ---
    bool isCrosshairShown = false;
    bool isSliderMode = false;
    bool isShadowHidden = true;
    bool mouseOutside = true;
    double scrollRequestX = 0.0;
    double scrollRequestY = 0.0;
    bool scrollRequestPending = false;
    int32_t selectionAreaSlot = -1;
    int32_t crosshairSlotA = -1;
    int32_t crosshairSlotB = -1;
    int32_t currentLineSlot = -1;
    CRect graphRect;

    // --- hover and repaint ---
    int32_t hoverSegment = -1;
    PointRef sliderPointUnderCursor;
    CArray<PointSnapshot *, 32, true> pointSnapshots;

    // --- display lists (built by the visual level) ---
    bool marksVertical = false;
    bool marksDirty = true;
    bool skipGraphPointUpdate = false;

    CControlSurfaceSweep sweep;

private:
    friend struct test::SurfaceProbe;

    CControlSurfaceModel m_model;
    CControlSurfacePainter m_painter;

    // --- what a drag holds: a point, or a drag segment with its two ends and the place of the press along it
    // (sorting keeps them on their points when it renumbers them); the segment a press picked; the point the
    // last addition made ---
    PointRef dragPoint;
    int32_t dragSegment = -1;
    double dragSegmentPosition = 0.0;
    PointRefs segmentPoints;
    bool segmentMismatch = false;
    int32_t selectedSegment = -1;
    PointRef lastAddedPoint;
};

} // namespace tarn
