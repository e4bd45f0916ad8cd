// The rectangles of CViewArea: total and clip rectangles from the cells, clipped by the ancestors that the
// unclip-level selects, and reported to the view only when they change.
#include "UI/CViewArea.h"
#include "UI/CViewAreaUpdateHandler.h"

#include <cmath>

namespace tarn {

namespace {

// Each constant below is passed to withLocation together with kUnit, so that a failure from
// updateRects or the clip walks records where it passed through.
const char kUnit[] = "Sources/UI/CViewArea";
// The locations by which the rectangle update's failures are known.
constexpr int32_t kClipByLevelAncestorLine = 1540;
constexpr int32_t kClipByLevelUpLine = 1591;
constexpr int32_t kClipByScrollersAncestorLine = 1622;
constexpr int32_t kClipByScrollersUpLine = 1673;
constexpr int32_t kHiddenReportLine = 2874;
constexpr int32_t kScrollerClipLine = 2970;
constexpr int32_t kLevelClipLine = 2975;
constexpr int32_t kReportLine = 2996;

// Below this a width or height counts as empty.
constexpr double kEmpty = 1e-5;
// 2^-52: rectangles closer than this in every value are the same.
constexpr double kSameRect = 2.220446049250313e-16;

// Either side below kEmpty is enough. A 0.00001 by 50 rectangle is not empty, but 0.000009 by 50
// is.
bool isEmpty(const CRect &r) { return r.width < kEmpty || r.height < kEmpty; }

double clampInto(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

// Cuts k with r: an empty k stays as it is, an empty r empties k, otherwise k's edges are clamped into r.
void cut(CRect &k, const CRect &r) {
    if (isEmpty(k))
        return;
    if (isEmpty(r)) {
        k = CRect();
        return;
    }
    const double left = clampInto(k.x, r.x, r.x + r.width);
    const double right = clampInto(k.x + k.width, r.x, r.x + r.width);
    const double top = clampInto(k.y, r.y, r.y + r.height);
    const double bottom = clampInto(k.y + k.height, r.y, r.y + r.height);
    // The clamped edges can still meet, leaving width or height 0. For example, k = (0;0 10x10)
    // cut by r = (20;0 5x5) clamps left and right both to 20, so k becomes (20;0 0x5).
    k = CRect{left, top, right - left > 0.0 ? right - left : 0.0, bottom - top > 0.0 ? bottom - top : 0.0};
}

} // namespace

CString CViewArea::rectToText(const CRect &rect) {
    CString text("(");
    text += CString::fromReal(rect.x, 2);
    text += " ";
    text += CString::fromReal(rect.y, 2);
    text += "; ";
    text += CString::fromReal(rect.width, 2);
    text += " x ";
    text += CString::fromReal(rect.height, 2);
    text += ")";
    return text;
}

// The tolerance is absolute, not relative to the size of the values.
bool CViewArea::sameRect(const CRect &a, const CRect &b) {
    return std::fabs(a.x - b.x) <= kSameRect && std::fabs(a.y - b.y) <= kSameRect &&
           std::fabs(a.width - b.width) <= kSameRect && std::fabs(a.height - b.height) <= kSameRect;
}

// clip is the visible viewport and total is the full content. With scrolling, width 100, scroller
// width 10, ratio 0.5 and offset 0.25 give a clip width of 90, a total width of 180 and total.x =
// clip.x - 45.
void CViewArea::computeRects(CRect &clip, CRect &total) const {
    clip = CRect{cell(kX), cell(kY), cell(kWidth), cell(kHeight)};
    total = clip;
    if (m_isScrollable) {
        clip.width = static_cast<double>(cell(kWidth)) - cell(kScrollerWidth);
        clip.height = static_cast<double>(cell(kHeight)) - cell(kScrollerHeight);
        total = CRect{clip.x - cell(kOffsetX) * clip.width / cell(kRatioX),
                      clip.y - cell(kOffsetY) * clip.height / cell(kRatioY), clip.width / cell(kRatioX),
                      clip.height / cell(kRatioY)};
    }
    // Spread enlarges both rectangles on every side, but only when a rectangle is not empty. An
    // empty one stays empty, so the empty tests in cut still hold.
    for (CRect *r : {&clip, &total}) {
        if (r->width >= kEmpty && r->height >= kEmpty) {
            r->x -= m_spreadLeft;
            r->y -= m_spreadTop;
            r->width += static_cast<double>(m_spreadLeft) + m_spreadRight;
            r->height += static_cast<double>(m_spreadTop) + m_spreadBottom;
        }
    }
}

// This runs on the ancestor and narrows the child's rectangle k. Unless the child is an overlay, k
// is cut to the ancestor's total rectangle minus its insets, and then to the ancestor's own clip.
void CViewArea::cutByAncestor(CRect &k, const CViewArea *child) const {
    CRect clip = m_clipRect;
    CRect inner = m_totalRect;
    if (child->m_placement != kOverlay) {
        inner.x += cell(kInnerLeft);
        inner.y += cell(kInnerTop);
        inner.width -= static_cast<double>(cell(kInnerLeft)) + cell(kInnerRight);
        inner.height -= static_cast<double>(cell(kInnerTop)) + cell(kInnerBottom);
    }
    if (child->m_isScrollerPart && m_isScrollable) {
        // A scroll bar lies beside the viewport, in the room kept for it.
        clip.width += cell(kScrollerWidth);
        clip.height += cell(kScrollerHeight);
        cut(k, clip);
        return;
    }
    cut(k, inner);
    cut(k, clip);
}

// The first n ancestors leave rect alone, and every ancestor above them cuts it. With n = 1 the
// parent does not clip, but the grandparent and all above it do. A window overlay is cut only by
// the root clip, and the walk stops there.
CError *CViewArea::clipByLevel(CRect &rect, int32_t n, bool &ancestorUpdated) {
    if (m_placement == kWindowOverlay) {
        cut(rect, m_root->m_clipRect);
        return nullptr;
    }
    CViewArea *q = m_parent;
    if (q == nullptr)
        return nullptr;
    // A queued ancestor is brought up to date first, so the cut uses its fresh rectangles.
    // ancestorUpdated then makes updateRects compute again.
    if (q->m_isQueued) {
        if (CError *error = updateRects(q))
            return withLocation(error, kUnit, kClipByLevelAncestorLine);
        ancestorUpdated = true;
    }
    // A hidden ancestor ends the walk. Once clipping has begun, it also empties rect.
    if (!q->m_isEffectiveShown) {
        if (n <= 0)
            rect = CRect();
        return nullptr;
    }
    if (n <= 0)
        q->cutByAncestor(rect, this);
    return withLocation(q->clipByLevel(rect, n > 0 ? n - 1 : 0, ancestorUpdated), kUnit, kClipByLevelUpLine);
}

// Only scrollable ancestors cut rect here, and a hidden ancestor just stops the walk without
// emptying the rectangle.
CError *CViewArea::clipByScrollers(CRect &rect, bool &ancestorUpdated) {
    if (m_placement == kWindowOverlay) {
        cut(rect, m_root->m_clipRect);
        return nullptr;
    }
    CViewArea *q = m_parent;
    if (q == nullptr)
        return nullptr;
    if (q->m_isQueued) {
        if (CError *error = updateRects(q))
            return withLocation(error, kUnit, kClipByScrollersAncestorLine);
        ancestorUpdated = true;
    }
    if (!q->m_isEffectiveShown)
        return nullptr;
    if (q->m_isScrollable)
        q->cutByAncestor(rect, this);
    return withLocation(q->clipByScrollers(rect, ancestorUpdated), kUnit, kClipByScrollersUpLine);
}

// This is called on one area but works on another: m_root and m_solver come from the area it is
// called on. If the handler fails, area->m_isQueued stays set.
CError *CViewArea::updateRects(CViewArea *area) {
    if (!area->m_isEffectiveShown) {
        area->m_totalRect = CRect();
        if (area->m_handler != nullptr)
            if (CError *error = area->m_handler->handleViewAreaUpdate(CRect(), CRect()))
                return withLocation(error, kUnit, kHiddenReportLine);
        area->m_isQueued = false;
        return nullptr;
    }
    CRect clip;
    CRect total;
    // The unclip level picks the walk: -1 clips by scrolling ancestors only, and n >= 0 skips n
    // ancestors.
    for (;;) {
        area->computeRects(clip, total);
        bool ancestorUpdated = false;
        const int32_t level = area->m_unclipLevel;
        if (level == -1) {
            if (CError *error = area->clipByScrollers(clip, ancestorUpdated))
                return withLocation(error, kUnit, kScrollerClipLine);
        } else if (level >= 0) {
            if (CError *error = area->clipByLevel(clip, level, ancestorUpdated))
                return withLocation(error, kUnit, kLevelClipLine);
        } else {
            // -2, and any lower level: only the window clips.
            cut(clip, m_root->m_clipRect);
        }
        // An ancestor updated on the way may have moved what the cells say: start again with its values.
        if (!ancestorUpdated)
            break;
    }
    // m_isForceReport sends a report even when nothing moved. After a report, the area is also
    // queued on the solver's reported list.
    if (area->m_isForceReport || !sameRect(clip, area->m_clipRect) || !sameRect(total, area->m_totalRect)) {
        area->m_totalRect = total;
        area->m_clipRect = clip;
        area->m_isForceReport = false;
        if (area->m_handler != nullptr)
            if (CError *error = area->m_handler->handleViewAreaUpdate(total, clip))
                return withLocation(error, kUnit, kReportLine);
        m_solver->queueReported(area);
    }
    area->m_isQueued = false;
    return nullptr;
}

} // namespace tarn
