/*
 * Splits the window into square sectors of kSectorSize pixels. Each sector keeps the views whose
 * clip rectangle reaches it, grouped by z-index, along with a bitmap, a cache of the views drawn
 * before the first dynamic one, and a dirty rectangle. Invalidations and view moves mark sectors
 * dirty and either spoil the cache or grow the dirty rectangle. renderFrame takes the views
 * reported by layout, fills every dirty sector's draw list and then draws them. endFrame must
 * follow each frame, because layout reports are taken only while no sector is recorded as redrawn.
 * resize rebuilds the grid and keeps the sectors that stay; renderFrame does nothing while the
 * rebuild runs.
 */
#include "UI/CSectorMap.h"

#include "Core/Nearest.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewDrawSlot.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CSectorMap";
// Fixed locations of the steps below: stored error texts carry them.
constexpr int32_t kSectorBitmapLine = 55;
constexpr int32_t kSectorCacheLine = 56;
constexpr int32_t kRebuildGridLine = 440;

// A rectangle narrower or lower than this counts as empty.
constexpr double kEmpty = 1e-5;

// The nearest whole pixel, with the value held to +-1e9 first so an infinite one still lands at the far end
// instead of at 0.
int32_t nearestClamped(double v) { return nearest(std::clamp(v, -1e9, 1e9)); }

bool isEmptyRect(const CRect &r) { return r.width < kEmpty || r.height < kEmpty; }

bool isVisible(const CView *view) { return view->viewArea() != nullptr && view->viewArea()->isShown(); }

int32_t clampInt(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// The pixel edge a draw slot gives a window coordinate: to a tenth, then to a whole pixel.
int32_t slotEdge(double v) {
    // NaN becomes 0 before the clamp. Rounding to tenths first gives 12.46 → 125 tenths → 12.5 →
    // 13, where a direct round would give 12.
    v = std::fmax(-CViewDrawSlot::kEdgeLimit, std::fmin(CViewDrawSlot::kEdgeLimit, std::isnan(v) ? 0.0 : v));
    return static_cast<int32_t>(std::round(std::round(v * 10.0) * 0.1));
}

// One axis of the restore rectangle: from the pixel of the first edge to one past the last pixel, which is
// at least floor(extent) + 1 on from there and reaches the rounded far edge of a slot clipped to it.
void restoreSpan(double start, double extent, int32_t origin, int32_t &first, int32_t &length) {
    const double lowEdge =
        std::floor(std::fmax(-CViewDrawSlot::kEdgeLimit, std::fmin(CViewDrawSlot::kEdgeLimit, start)));
    const double span = std::floor(std::fmin(2.0 * CViewDrawSlot::kEdgeLimit, extent)) + 1.0;
    int32_t low = static_cast<int32_t>(lowEdge);
    int32_t high = static_cast<int32_t>(lowEdge + span);
    const int32_t rounded = slotEdge(start + extent);
    if (rounded > high)
        high = rounded;
    // Both ends become sector-local and are clamped into the sector. Example with origin 0: start
    // 10.4 and extent 5.3 give low 10 and high 10 + floor(5.3) + 1 = 16; slotEdge(15.7) is also
    // 16, so first is 10 and length 6.
    low = clampInt(low - origin, 0, CSectorMap::kSectorSize);
    high = clampInt(high - origin, 0, CSectorMap::kSectorSize);
    first = low;
    length = high - low;
}

} // namespace

CSectorMap::~CSectorMap() = default;

// --- shared rules ---

CSectorMap::Range CSectorMap::getSectorRange(const CRect &rect) const {
    Range range;
    // An empty rectangle, or a grid whose sector count disagrees with columns times rows (as after
    // clearGrid), yields the default Range.
    if (isEmptyRect(rect) || m_columns <= 0 || m_rows <= 0 || m_sectors.count() != m_columns * m_rows)
        return range;
    // Negative pixels map to sector 0 and pixels past the grid to the last sector. The far edge is
    // taken one pixel in, so a rectangle from 0 with width kSectorSize stays in column 0.
    auto cell = [](double v, int32_t limit) {
        int32_t n = nearestClamped(v);
        n = n > 0 ? n >> kSectorShift : 0;
        return n < limit ? n : limit - 1;
    };
    range.firstColumn = cell(rect.x, m_columns);
    range.lastColumn = cell(rect.x + rect.width - 1.0, m_columns);
    range.firstRow = cell(rect.y, m_rows);
    range.lastRow = cell(rect.y + rect.height - 1.0, m_rows);
    return range;
}

void CSectorMap::addToDirtyRect(CSector &sector, const CRect &rect) {
    CRect &d = sector.dirtyRect;
    // An empty dirty rectangle is replaced outright; otherwise both rectangles are merged into
    // their bounding box, which may take in area between them.
    if (isEmptyRect(d)) {
        d = rect;
        return;
    }
    if (isEmptyRect(rect))
        return;
    const double left = std::fmin(d.x, rect.x);
    const double top = std::fmin(d.y, rect.y);
    const double right = std::fmax(d.x + d.width, rect.x + rect.width);
    const double bottom = std::fmax(d.y + d.height, rect.y + rect.height);
    d = CRect{left, top, right - left, bottom - top};
}

void CSectorMap::markDirty(int32_t column, int32_t row) {
    // The linear search keeps each sector once in m_dirtySectors, so a frame draws it once.
    for (const Position &p : m_dirtySectors)
        if (p.column == column && p.row == row)
            return;
    m_dirtySectors.append(Position{column, row});
}

void CSectorMap::addView(CSector &sector, CView *view) {
    // Lists are created on first use of a z-index, and a view already in the list is not appended
    // again.
    auto *node = sector.views.findOrInsert(view->zIndex());
    if (node->value == nullptr)
        node->value = new ViewList();
    if (node->value->indexOf(view) < 0)
        node->value->append(view);
}

bool CSectorMap::removeFirst(CSector &sector, CView *view) {
    // Looks the view up by its current z-index. The result is true whenever that entry exists,
    // even when the view was not in it, and an emptied entry stays in the map.
    auto *node = sector.views.find(view->zIndex());
    if (node == nullptr)
        return false;
    const int32_t index = node->value->indexOf(view);
    if (index >= 0)
        node->value->remove(index);
    return true;
}

// --- operations ---

bool CSectorMap::isInStaticLayer(Position position, CView *view) const {
    // The static layer is the run of visible views met, in the map's order, before the first
    // visible dynamic view; a dynamic view itself is never in it.
    if (view->isDynamic())
        return false;
    const CSector *sector = sectorAt(position.column, position.row);
    if (sector == nullptr)
        return false;
    for (const auto &entry : sector->views)
        for (CView *v : *entry.value) {
            if (!isVisible(v))
                continue;
            if (v->isDynamic())
                return false;
            if (v == view)
                return true;
        }
    return false;
}

void CSectorMap::invalidateRect(const CRect &rect) {
    const Range range = getSectorRange(rect);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
            // Spoiling the cache makes drawSector redraw the whole sector rather than the dirty
            // rectangle.
            sectorAt(c, r)->isCacheValid = false;
            markDirty(c, r);
        }
}

void CSectorMap::invalidateViewRect(const CRect &rect, CView *view) {
    const Range range = getSectorRange(rect);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
            CSector *sector = sectorAt(c, r);
            // Only a change in the static layer spoils the cache; either way, the rectangle joins
            // the dirty rectangle.
            if (isInStaticLayer(Position{c, r}, view))
                sector->isCacheValid = false;
            addToDirtyRect(*sector, rect);
            markDirty(c, r);
        }
}

void CSectorMap::removeView(CView *view, const CRect &rect) {
    const Range range = getSectorRange(rect);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
            removeFromSector(Position{c, r}, view, rect);
}

// A view leaving a static layer spoils the cache; one above it only leaves its rectangle to redraw.
void CSectorMap::removeFromSector(Position position, CView *view, const CRect &rect) {
    CSector *sector = sectorAt(position.column, position.row);
    // A sector without an entry for the view's z-index is not even marked dirty.
    if (sector->views.find(view->zIndex()) == nullptr)
        return;
    if (isInStaticLayer(position, view))
        sector->isCacheValid = false;
    else
        addToDirtyRect(*sector, rect);
    markDirty(position.column, position.row);
    removeFirst(*sector, view);
}

void CSectorMap::moveView(CView *view, const CRect &from, const CRect &to) {
    const Range oldRange = getSectorRange(from);
    const Range newRange = getSectorRange(to);
    for (int32_t r = oldRange.firstRow; r <= oldRange.lastRow; ++r)
        for (int32_t c = oldRange.firstColumn; c <= oldRange.lastColumn; ++c) {
            // Only from is recorded as dirty here, in every sector of the old range.
            addToDirtyRect(*sectorAt(c, r), from);
            markDirty(c, r);
        }
    // The same range means the same sectors, so membership stays as it is.
    if (oldRange == newRange)
        return;
    for (int32_t r = newRange.firstRow; r <= newRange.lastRow; ++r)
        for (int32_t c = newRange.firstColumn; c <= newRange.lastColumn; ++c)
            if (!oldRange.contains(c, r))
                addView(*sectorAt(c, r), view);
    for (int32_t r = oldRange.firstRow; r <= oldRange.lastRow; ++r)
        for (int32_t c = oldRange.firstColumn; c <= oldRange.lastColumn; ++c)
            if (!newRange.contains(c, r))
                removeFromSector(Position{c, r}, view, from);
}

void CSectorMap::clearGrid() {
    m_sectors.clear();
    m_columns = 0;
    m_rows = 0;
    m_dirtySectors.clear();
    m_redrawnSectors.clear();
}

CError *CSectorMap::resize(CView *root, double width, double height) {
    // Always one more than the number of whole sectors: a width of exactly 2 * kSectorSize gives 3
    // columns.
    const int32_t newColumns = (nearestClamped(width) >> kSectorShift) + 1;
    const int32_t newRows = (nearestClamped(height) >> kSectorShift) + 1;
    // An unchanged, consistent grid is left as it is, and its views are not gathered again.
    if (newColumns == m_columns && newRows == m_rows && m_sectors.count() == m_columns * m_rows)
        return nullptr;
    // renderFrame returns at once while this is set.
    m_isRebuilding = true;
    const int32_t oldColumns = m_columns;
    const int32_t oldRows = m_rows;
    // The old sectors leave the owning array, so that the ones the new grid keeps can move to their places.
    CArray<CSector *, 32, true> old;
    if (m_sectors.count() == oldColumns * oldRows)
        for (int32_t i = 0; i < m_sectors.count(); ++i)
            old.append(m_sectors[i]);
    while (!m_sectors.isEmpty())
        m_sectors.take(m_sectors.count() - 1);
    m_dirtySectors.clear();
    m_redrawnSectors.clear();
    m_columns = newColumns;
    m_rows = newRows;
    m_sectors.resize(newColumns * newRows);

    for (int32_t r = 0; r < newRows; ++r)
        for (int32_t c = 0; c < newColumns; ++c) {
            CSector *sector = nullptr;
            // A kept sector moves from its old index to its new one: with 3 old columns and 4 new
            // ones, sector (1,1) goes from index 4 to index 5.
            if (c < oldColumns && r < oldRows) {
                sector = old[c + r * oldColumns];
                old[c + r * oldColumns] = nullptr;
            } else {
                sector = new CSector();
                CError *error = sector->bitmap.resize(kSectorSize, kSectorSize);
                // A bitmap failure is tagged kSectorBitmapLine and a cache failure
                // kSectorCacheLine; either is tagged again with kRebuildGridLine on return.
                if (error == nullptr && (error = sector->cache.resize(kSectorSize, kSectorSize)) != nullptr)
                    error = withLocation(error, kUnit, kSectorCacheLine);
                else if (error != nullptr)
                    error = withLocation(error, kUnit, kSectorBitmapLine);
                if (error != nullptr) {
                    // A grid that cannot be completed is no grid: the window stays drawable by the next resize.
                    delete sector;
                    // clearGrid zeroes the size, so getSectorRange yields nothing, and the next
                    // resize rebuilds the grid from the start.
                    clearGrid();
                    m_isRebuilding = false;
                    return withLocation(error, kUnit, kRebuildGridLine);
                }
            }
            m_sectors[c + r * newColumns] = sector;
            // Kept and new sectors alike start with a spoilt cache and no views, are refilled from
            // the whole view tree and are marked dirty, so the next frame draws every sector in
            // full.
            sector->isCacheValid = false;
            sector->views.clear();
            sector->drawList.clear();
            sector->lastDrawn.clear();
            if (root != nullptr)
                addViewTree(Position{c, r}, root);
            markDirty(c, r);
        }
    m_isRebuilding = false;
    return nullptr;
}

void CSectorMap::addViewTree(Position position, CView *view) {
    CSector *sector = sectorAt(position.column, position.row);
    if (sector == nullptr)
        return;
    // A view joins a sector only while visible and while its clip range holds the sector; its
    // children are visited either way, so visible children of a hidden view still join.
    if (isVisible(view) && getSectorRange(view->viewArea()->clipRect()).contains(position.column, position.row))
        addView(*sector, view);
    for (int32_t i = 0; i < view->getChildCount(); ++i) {
        auto *child = dynamic_cast<CView *>(view->getChild(i));
        // Only children whose parentCView is this view are descended into.
        if (child != nullptr && child->parentCView() == view)
            addViewTree(position, child);
    }
}

CView *CSectorMap::getViewAt(double x, double y, bool forHint) const {
    const int32_t px = nearestClamped(x);
    const int32_t py = nearestClamped(y);
    // A point left of or above the window hits nothing; a null sector from sectorAt also ends the
    // search.
    if (px < 0 || py < 0)
        return nullptr;
    const CSector *sector = sectorAt(px >> kSectorShift, py >> kSectorShift);
    if (sector == nullptr)
        return nullptr;
    // Walks the z-index entries from the last backwards and each list from its last-added view, so
    // the first match found wins.
    for (auto *node = sector->views.last(); node != nullptr; node = sector->views.prev(node)) {
        const ViewList &list = *node->value;
        for (int32_t i = list.count() - 1; i >= 0; --i) {
            CView *view = list[i];
            if (!isVisible(view))
                continue;
            if (view->isDecorative() && !(forHint && !view->hint().isEmpty()))
                continue;
            const CRect &clip = view->viewArea()->clipRect();
            // The clip test is half-open: a point on the right or bottom edge misses.
            if (!(x >= clip.x && y >= clip.y && x < clip.x + clip.width && y < clip.y + clip.height))
                continue;
            if (forHint) {
                // The search climbs to the nearest ancestor with a hint; if none has one, the
                // result is null without trying views further down.
                while (view != nullptr && view->hint().isEmpty())
                    view = view->parentCView();
                if (view == nullptr)
                    return nullptr;
            }
            if (CView *redirect = view->redirectGetViewAt())
                return redirect;
            return view;
        }
    }
    return nullptr;
}

// --- render frame ---

CPixelRect CSectorMap::restoreRect(const CRect &dirty, int32_t column, int32_t row) {
    CPixelRect r;
    restoreSpan(dirty.x, dirty.width, column * kSectorSize, r.x, r.width);
    restoreSpan(dirty.y, dirty.height, row * kSectorSize, r.y, r.height);
    return r;
}

CError *CSectorMap::renderFrame(CView *root, int32_t frame) {
    if (m_isRebuilding)
        return nullptr;
    // Layout reports are taken only when no sector has been redrawn since the last endFrame.
    if (m_redrawnSectors.isEmpty() && root != nullptr && root->viewArea() != nullptr) {
        CViewArea *area = root->viewArea();
        if (CError *error = area->updateLayout())
            return withLocation(error, kUnit, __LINE__);
        CViewAreaSolver::AreaList reported = area->solver()->takeReported();
        for (CViewArea *reportedArea : reported) {
            auto *view = reportedArea != nullptr ? dynamic_cast<CView *>(reportedArea->handler()) : nullptr;
            if (view == nullptr)
                continue;
            // A fully dirty view, or one without dirty rectangles, invalidates its whole clip
            // rectangle. clearDirty afterwards makes the next report start fresh.
            if (view->isFullyDirty() || view->dirtyRects().isEmpty()) {
                invalidateViewRect(reportedArea->clipRect(), view);
            } else {
                for (const CRect *rect : view->dirtyRects())
                    invalidateViewRect(*rect, view);
            }
            view->clearDirty();
        }
    }
    // Every draw list is filled before anything is drawn: a view's preparation may not see a half-drawn frame.
    for (const Position &p : m_dirtySectors) {
        CSector *sector = sectorAt(p.column, p.row);
        sector->drawList.clear();
        for (const auto &entry : sector->views)
            for (CView *view : *entry.value)
                if (isVisible(view) && view->prepareDrawOnce(frame))
                    sector->drawList.append(view);
    }
    for (const Position &p : m_dirtySectors) {
        CSector *sector = sectorAt(p.column, p.row);
        // A sector whose draw list is empty is not drawn, keeps its cache flag and dirty
        // rectangle, and is not recorded as redrawn.
        if (!sector->drawList.isEmpty())
            drawSector(*sector, p);
    }
    return nullptr;
}

void CSectorMap::drawSector(CSector &sector, Position p) {
    const bool fromCache = sector.isCacheValid;
    CPixelRect clip{0, 0, kSectorSize, kSectorSize};
    if (fromCache) {
        // With a valid cache, only the restore rectangle of the dirty area is copied back from the
        // cache and drawn; otherwise the whole sector is drawn.
        clip = restoreRect(sector.dirtyRect, p.column, p.row);
        sector.bitmap.copyRectFrom(sector.cache, clip);
    }
    // With a valid cache, the static views before the first dynamic one are skipped, since the
    // copy restored them. Once a dynamic view is met, every later view is drawn.
    bool skipStatic = fromCache;
    sector.lastDrawn.clear();
    for (CView *view : sector.drawList) {
        if (view->isDynamic()) {
            if (!sector.isCacheValid) {
                // The bitmap so far, which holds the static layer, becomes the cache before the
                // first dynamic view draws.
                sector.cache.copyFrom(sector.bitmap);
                sector.isCacheValid = true;
            }
            skipStatic = false;
        } else if (skipStatic) {
            continue;
        }
        // With an empty clip a view is not rendered, but it is still listed in lastDrawn.
        if (clip.width > 0 && clip.height > 0)
            view->render(sector.bitmap, p.column, p.row, clip);
        sector.lastDrawn.append(view);
    }
    // A sector without a dynamic view caches its whole result.
    if (!sector.isCacheValid) {
        sector.cache.copyFrom(sector.bitmap);
        sector.isCacheValid = true;
    }
    sector.lastRedraw = clip;
    sector.wasFullRedraw = !fromCache;
    // The dirty rectangle is reset here, so later invalidations start a new one.
    sector.dirtyRect = CRect();
    sector.drawList.clear();
    m_redrawnSectors.append(p);
}

void CSectorMap::endFrame() {
    // Emptying m_redrawnSectors lets the next renderFrame take layout reports again.
    m_redrawnSectors.clear();
    m_dirtySectors.clear();
}

} // namespace tarn
