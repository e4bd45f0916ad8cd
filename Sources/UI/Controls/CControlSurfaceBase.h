#pragma once
// The model level of the control surface ("ui:control-surface"): an x-y graph editor whose points are the
// elements of UI parameters filed by its layers ("ui:control-surface-layer"). CControlSurfaceStructs declares
// the records; CControlSurfaceBase holds the settings, links, timers, the per-layer point caches, the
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
#include "UI/Controls/CControlSurfaceSweep.h"
#include "UI/Controls/CMinMax.h"
#include "UI/Controls/CRuler.h"
#include "UI/Controls/CSpectrumContainer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarn {


class CControlSurfaceStructs : public CView {
public:
    struct PointRef {
        int32_t layer = -1;
        int32_t point = -1;
        bool isValid() const { return layer != -1 && point != -1; }
        bool operator==(const PointRef &other) const { return layer == other.layer && point == other.point; }
        bool operator!=(const PointRef &other) const { return !(*this == other); }
    };

    struct PointState {
        double bw = 0.0;
        int32_t numberBase = '1';
        int32_t colorIndex = 0;
        int32_t kind = 0;
        uint8_t constantOne = 1;
        uint8_t isFixedX = 0;
        uint8_t isFixedY = 0;
        double gx = 0.0;
        double gy = 0.0;
    };

    using PointStates = CArray<PointState, sizeof(PointState)>;
    using PointRefs = CArray<PointRef>;

    struct LayerInfo {
        CTarget<CColorSwatch *> colorSwatchLink;
        PointState defaultPoint;
        CString filterModeListName;
        double freeformDistanceThreshold = 0.05;
        int32_t freeformPointCount = 60;
        bool isInvalid = false;
        bool isDragSegments = false;
        bool isEditable = false;
        bool isFreeformDrawing = false;
        bool isPointsHidden = false;
        bool isSorted = false;
        bool isVertical = false;
        bool isVisible = true;
        CString linkedLayerName;
        double minDistance = -1.0;
        CTarget<CMinMax *> minMaxXLink;
        CTarget<CMinMax *> minMaxYLink;
        CTarget<CMinMax *> minMaxYAltLink;
        CString name;
        int32_t pointCount = 0;
        CArray<int32_t> sortedOrder;
        CUIParam *countParam = nullptr;
        CUIParam *xyParam = nullptr;
        CUIParam *xParam = nullptr;
        CUIParam *yParam = nullptr;
        CUIParam *bwParam = nullptr;
        CUIParam *dynParam = nullptr;
        CUIParam *filterModeParam = nullptr;
        CUIParam *prevFilterModeParam = nullptr;
        CUIParam *selParam = nullptr;
        CUIParam *resetParam = nullptr;
        CUIParam *freeformDrawingParam = nullptr;
        CUIParam *hidePointsParam = nullptr;
        PointStates points;

        // The state of a point; the array grows with copies of defaultPoint to reach it. A negative index
        // is a caller's fault and answers a scratch record.
        PointState &pointAt(int32_t point);
        // The seven value parameters in their fixed order (xy, x, y, bw, dyn, filter mode, previous mode).
        void valueParams(CUIParam *out[7]) const;

    private:
        PointState m_scratch;
    };

    struct PointMove {
        double dx = 0.0;
        double dy = 0.0;
        uint8_t moveX = 0;
        uint8_t moveY = 0;
        int32_t layer = -1;
        int32_t point = -1;
    };

    struct PointMark {
        double x = 0.0;
        double y = 0.0;
        CString colorName;
        int32_t imageX = 0;
        int32_t imageY = 0;
        bool isAnchor = false;
        int32_t imageIndex = 0;
        bool isInside = false;
        PointRef ref;
        double hitX = 0.0;
        double hitY = 0.0;
        double hitW = 0.0;
        double hitH = 0.0;
    };

    struct SliderTrack {
        int32_t imageBase = 0;
        int32_t endX = 0;
        int32_t endY = 0;
        int32_t pitSlot = 0;
        int32_t startX = 0;
        int32_t startY = 0;
        int32_t thumbX = 0;
        int32_t thumbY = 0;
        CRect trackRect;
        PointRef trackRef;
    };

    struct Segment {
        int32_t colorSlot = 2;
        PointRef from;
        PointRef to;
        CPoint line[2];
    };

    struct PointSnapshot {
        double gx = 0.0;
        double gy = 0.0;
        PointRef ref;
        bool isHighlighted = false;
        bool isSelected = false;
    };

    struct AutoBandType {
        int32_t filterType = 0;
        int32_t from = 0;
        int32_t to = 0;
    };

    // The slider table starts with room for this many entries and grows beyond it.
    static constexpr int32_t kSliderTableSize = 30;
    // The tolerance below which two coordinates or settings count as the same.
    static constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
};

class CControlSurfaceBase : public CControlSurfaceStructs {
public:
    using CObject::operator new;
    using CObject::operator delete;

    CControlSurfaceBase();
    ~CControlSurfaceBase() override;

    CError *init() override;
    CError *initChilds() override;

    virtual void syncScrollRequest() {}
    virtual CError *rebuildMarks() { return nullptr; }

    // --- set-up and selection memory ---
    void restoreGroupSelection();
    void setLayerPoints(int32_t layer, const PointStates &records);
    static void resizePointRecords(PointStates &points, int32_t n);
    CTarget<CRuler *> *appendRulerLink();
    AutoBandType *appendAutoBandType();

    // --- point and band model ---
    int32_t registerLayer(const CString &name);
    void onLayerParamActive(int32_t layer);
    void onLayerParamInactive(int32_t layer);
    bool isPointParamSelected(CUIParam *param, int32_t point) const;
    CError *getPointCount(int32_t layer, int32_t &count, int32_t &max, int32_t group);
    int32_t getLayerGroup(int32_t layer) const;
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

    // --- selection, hit tests and repaint ---
    void invalidateChangedPoints();
    void rebuildSortedOrder(int32_t layer);
    CError *setCurrentPoint(const PointRef &point);
    void requestCurrentPoint(const PointRef &point);
    CError *stepCurrentPoint(int32_t step);
    CError *setLayerPointCount(int32_t layer, int32_t count);
    PointState *getPointState(const PointRef &ref);
    int32_t findMarkAt(double x, double y, bool editableOnly, bool xOnly) const;
    int32_t findSegmentAt(double x, double y, bool editableOnly) const;
    double projectOnSegment(double x, double y, int32_t segment, CPoint &point) const;
    bool isSelectedMarkAt(double x, double y) const;
    bool isInSelectionArea(double x, double y) const;
    int32_t findLayer(const CString &name) const;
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
    CError *createTimer(CTarget<CObject *> &link, const char *name, CAttrMap &attrs,
                        const char *tickHandler = nullptr);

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
    bool isCursorAway();
    bool getDragAnchor(double &x, double &y);
    // The pointer relative to the view (from the window's shared input state and the window's screen origin);
    // true when it lies inside the view's clip rectangle (0.01 tolerance). (-1, -1) without a window.
    bool cursorInView(CPoint &point);
    // The note name and detune in cents of a display number (A4 = 440); both empty for a number that is not
    // positive and finite.
    static void noteOf(double number, CString &note, CString &detune);
    static void clampInPlace(double &value, double lo, double hi) { value = value < lo ? lo : (value > hi ? hi : value); }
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
    bool isExistingPoint(const PointRef &ref) const;
    LayerInfo *layerAt(int32_t layer) const {
        return layer >= 0 && layer < layers.count() ? layers[layer] : nullptr;
    }
    CGlobalSettings *globalSettings() { return globalSettingsLink.find(); }

    static bool contains(const PointRefs &list, const PointRef &ref) { return list.indexOf(ref) >= 0; }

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

    // --- model ---
    CArray<LayerInfo *, 32, true> layers;
    bool pointsAdopted = false;
    PointRef currentPoint;
    PointRef pendingCurrentPoint;
    int32_t currentLayer = 0;
    PointRef hoverPoint;
    PointRefs highlightedPoints;
    PointRef dragPoint;
    int32_t dragSegment = -1;
    PointRefs segmentPoints;
    bool segmentMismatch = false;
    PointRefs selection;
    PointRefs selectionMarks;
    CArray<PointMove, sizeof(PointMove)> pendingMoves;
    CTreeMap<int32_t, bool> dirtyLayers;
    CTreeMap<int32_t, CTreeMap<int32_t, bool>> dirtyPoints;
    CUIParamUndoGroup undoGroup;
    bool geometryDirty = false;
    CTreeMap<CString, PointRefs> groupSelections;
    CTreeMap<CString, PointRefs> groupSelectionMarks;
    CString selectionKey;
    CString storedSelectionKey;

    // --- switches, view state ---
    bool isCrosshairShown = false;
    bool isSliderMode = false;
    bool isShadowHidden = true;
    bool mouseOutside = true;
    bool selectionAreaActive = false;
    bool zoomAreaActive = false;
    CPoint selectionAnchor;
    CPoint selectionEnd;
    CRect selectionArea;
    int32_t selectionCornerImages[4][2] = {};
    double scrollRequestX = 0.0;
    double scrollRequestY = 0.0;
    bool scrollRequestPending = false;
    PointRef lastAddedPoint;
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
    CArray<PointMark *, 32, true> pointMarks;
    CArray<Segment *, 32, true> segments;
    CArray<SliderTrack, kSliderTableSize * sizeof(SliderTrack)> sliders;
    int32_t sliderCount = 0;
    bool marksVertical = false;
    bool marksDirty = true;
    bool skipGraphPointUpdate = false;

    // --- gestures ---
    PointRef savedCurrentPoint;
    CDragInfo dragTracker;
    CPoint dragOffset;
    CArray<CPoint> dragStartPositions;
    double dragSegmentPosition = 0.0;
    double strokeLastX = 0.0;
    double strokeLastY = 0.0;
    double strokeLength = 0.0;
    bool isBandwidthDrag = false;
    bool isReleaseSuppressed = false;
    bool isDragMoved = false;
    bool isFreeformStroke = false;
    bool isRightDrag = false;
    bool isPointDrag = false;
    PointRefs savedSelectionNoShift;
    PointRefs savedSelection;
    int32_t selectedSegment = -1;
    bool hadSelectionAtPress = false;
    CPoint zoomAnchor;
    CDragInfo bandwidthTracker;
    CArray<double> bandwidthStart;
    CArray<CUIParam *> gestureParams;
    bool isDragArmed = false;
    bool shiftAtPress = false;

    CControlSurfaceSweep sweep;

protected:
    void collectPointValues(int32_t layer, int32_t point, CTreeMap<CUIParam *, CTreeMap<int32_t, CUIParamValue>> &values,
                            CTreeMap<int32_t, bool> &xChanged);
    // The slider-table entry n; the table grows to reach it.
    SliderTrack &sliderAt(int32_t n);
};

} // namespace tarn
