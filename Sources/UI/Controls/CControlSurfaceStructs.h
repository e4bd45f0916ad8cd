#pragma once
// The records of the control surface: point references and states, the layer record with its parameters and
// range links, pending moves, the display-list entries (marks, slider tracks, segments, snapshots) and the
// add-band rules. A plain holder of types that the surface levels, the point model and the layers share.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTarget.h"
#include "UI/CColorSwatch.h"
#include "UI/CPoint.h"
#include "UI/CRect.h"
#include "UI/CUIParam.h"
#include "UI/Controls/CMinMax.h"

#include <cstdint>
#include <limits>

namespace tarn {

class CControlSurfaceStructs {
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

} // namespace tarn
