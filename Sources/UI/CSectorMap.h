#pragma once
// The grid of 128 x 128 pixel sectors of a root view's window: per sector its finished image, the views that
// overlap it in drawing order (ascending z-index, ties in the order they came), what of it must be redrawn,
// and a cached copy of its static layer (the views below the first dynamic one), so that a change of a
// dynamic view redraws only the changed rectangle from the cache plus the views from that one upward. The
// root view owns the map; the map never owns views.
#include "Core/CArray.h"
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CTreeMap.h"
#include "UI/CLinearBitmapDC.h"
#include "UI/CPixelRect.h"
#include "UI/CRect.h"

#include <cstdint>

namespace tarn {

class CView;

class CSectorMap : public CCheckedObject {
public:
    static constexpr int32_t kSectorShift = 7;
    static constexpr int32_t kSectorSize = 1 << kSectorShift;

    struct Position {
        int32_t column = 0;
        int32_t row = 0;
    };

    // A rectangle's span of sectors; empty when last < first.
    struct Range {
        int32_t firstColumn = 0;
        int32_t lastColumn = -1;
        int32_t firstRow = 0;
        int32_t lastRow = -1;
        bool isEmpty() const { return lastColumn < firstColumn || lastRow < firstRow; }
        bool contains(int32_t column, int32_t row) const {
            return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
        }
        bool operator==(const Range &) const = default;
    };

    using ViewList = CArray<CView *>;

    class CSector {
    public:
        CSector() = default;
        CSector(const CSector &) = delete;
        CSector &operator=(const CSector &) = delete;

        CLinearBitmapDC bitmap;
        // Window pixels; empty when narrower or lower than 1e-5.
        CRect dirtyRect;
        bool isCacheValid = false;
        CLinearBitmap cache;
        CTreeMap<int32_t, ViewList *, true> views;
        ViewList drawList;
        // What the last redraw did, for reports: the rectangle restored or drawn (sector pixels), whether the
        // whole sector was drawn, and the views drawn.
        CPixelRect lastRedraw;
        bool wasFullRedraw = false;
        ViewList lastDrawn;
    };

    CSectorMap() = default;
    ~CSectorMap() override;
    CSectorMap(const CSectorMap &) = delete;
    CSectorMap &operator=(const CSectorMap &) = delete;

    // Sizes the grid to the root view; new counts rebuild every sector from the view tree and mark all dirty.
    // On failure the grid drops to no sectors and the error is returned; the next resize builds in full.
    CError *resize(CView *root, double width, double height);
    // Marks every sector the rectangle meets for a full redraw.
    void invalidateRect(const CRect &rect);
    // A part of a view to redraw: the rectangle joins the sectors' dirty rectangles; the cache goes only where
    // the view lies in the static layer.
    void invalidateViewRect(const CRect &rect, CView *view);
    // Moves a view's membership from the sectors of one clip rectangle to those of another.
    void moveView(CView *view, const CRect &from, const CRect &to);
    // Takes a view out of the sectors a rectangle covers.
    void removeView(CView *view, const CRect &rect);
    // Whether a change of the view in this sector reaches the cached static layer.
    bool isInStaticLayer(Position position, CView *view) const;
    // The topmost view under a window point; with forHint the nearest view with a hint up from it.
    CView *getViewAt(double x, double y, bool forHint) const;
    Range getSectorRange(const CRect &rect) const;
    // Adds the visible views of a subtree that overlap the sector.
    void addViewTree(Position position, CView *view);

    // The map's share of a render frame: brings the root's layout up to date, feeds the views' pending marks
    // in, and redraws every dirty sector that has a view to draw. The redrawn sectors are listed for the
    // window (redrawnSectors) until endFrame; frame is the render frame number handed to prepareDraw.
    CError *renderFrame(CView *root, int32_t frame);
    // After the window has been told of the redrawn sectors: empties both lists.
    void endFrame();

    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    bool isRebuilding() const { return m_isRebuilding; }
    CSector *sectorAt(int32_t column, int32_t row) const {
        if (column < 0 || row < 0 || column >= m_columns || row >= m_rows || m_sectors.count() != m_columns * m_rows)
            return nullptr;
        return m_sectors[column + row * m_columns]; // null only while a resize fills the grid
    }
    const CArray<Position> &dirtySectors() const { return m_dirtySectors; }
    const CArray<Position> &redrawnSectors() const { return m_redrawnSectors; }

    // The rectangle of the sector's pixels that a redraw restores from the cache for a dirty rectangle:
    // from the pixel holding its left and top edges up to the last pixel a view clipped to it can touch.
    static CPixelRect restoreRect(const CRect &dirty, int32_t column, int32_t row);

private:
    void markDirty(int32_t column, int32_t row);
    static void addToDirtyRect(CSector &sector, const CRect &rect);
    static void addView(CSector &sector, CView *view);
    static bool removeFirst(CSector &sector, CView *view);
    void removeFromSector(Position position, CView *view, const CRect &rect);
    void drawSector(CSector &sector, Position position);
    void clearGrid();

    CArray<Position> m_redrawnSectors;
    bool m_isRebuilding = false;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    CArray<Position> m_dirtySectors;
    CArray<CSector *, 32, true> m_sectors;
};

} // namespace tarn
