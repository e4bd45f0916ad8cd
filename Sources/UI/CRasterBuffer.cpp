#include "UI/CRasterBuffer.h"

#include "Core/PoolAlloc.h"
#include "Other/CBrush.h"
#include "Other/CColor.h"
#include "UI/CLinearBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarn {

namespace {

// Stamp positions are signed 32-bit fixed point with 22 fractional bits, so grid coordinates stay below 512;
// with the 16 pixels of margin the clip rectangle must end before 496.
constexpr double kFixedOne = 4194304.0; // 2^22
constexpr int32_t kFixedBits = 22;
constexpr int64_t kClipLimit = 496;
// A stamp wider than the largest grid a stroke can use never fits.
constexpr int32_t kMaxStampSize = 512;
// Cohen-Sutherland moves one end point at most once per edge; rounding may ask for a few more.
constexpr int kMaxClipMoves = 8;

// The grid's rows begin with two i32 values (span start and end); rows need not be 4-byte aligned.
inline int32_t loadInt(const uint8_t *p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storeInt(uint8_t *p, int32_t v) { std::memcpy(p, &v, 4); }

constexpr int32_t kRowHeader = 8;
constexpr int32_t kMargin = 8;

inline void maxBytes(uint8_t *grid, const uint8_t *stamp, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (stamp[i] > grid[i])
            grid[i] = stamp[i];
}

// Significant bits of a size, 0 counting as 1.
int32_t bitLength(int32_t value) {
    int32_t bits = 1;
    while (bits < 31 && (value >> bits) > 0)
        ++bits;
    return bits;
}

} // namespace

void *CRasterBuffer::operator new(std::size_t size) noexcept { return poolAlloc(size); }
void CRasterBuffer::operator delete(void *block) noexcept { poolFree(block); }

bool CRasterBuffer::fitTo(int32_t bitmapWidth, int32_t bitmapHeight) {
    const int32_t widthBits = bitLength(bitmapWidth > 0 ? bitmapWidth : 0);
    const int32_t heightBits = bitLength(bitmapHeight > 0 ? bitmapHeight : 0);
    if (widthBits == m_widthBits && heightBits == m_heightBits && !m_coverage.isEmpty())
        return true;
    m_coverage.clear();
    m_widthBits = m_heightBits = m_width = m_height = m_rowStride = 0;
    const int64_t gridWidth = int64_t{1} << widthBits, gridHeight = int64_t{1} << heightBits;
    const int64_t bytes = (gridWidth + 24) * (gridHeight + 16);
    if (bytes > 0x7FFFFFFF)
        return false;
    void *block = poolAlloc(static_cast<uint64_t>(bytes));
    if (!block)
        return false;
    // The bytes stay uncleared: only spans, reset per stroke, are ever read.
    m_coverage.adopt(block, static_cast<int32_t>(bytes));
    m_widthBits = widthBits;
    m_heightBits = heightBits;
    m_width = static_cast<int32_t>(gridWidth);
    m_height = static_cast<int32_t>(gridHeight);
    m_rowStride = m_width + 24;
    for (int32_t r = 0; r < m_height + 16; ++r)
        storeInt(row(r), -1);
    return true;
}

void CRasterBuffer::stampPolyline(const CPoint *points, int32_t count, double offsetX, double offsetY,
                                  const CBrush &brush, const CPixelRect &clip) {
    if (m_coverage.isEmpty())
        return;
    // Every stroke starts from empty rows, also one that is refused below: nothing of an earlier stroke may
    // be blended again.
    for (int32_t r = 0; r < m_height + 16; ++r)
        storeInt(row(r), -1);

    const uint8_t *stamps = brush.stamps();
    const int32_t k = brush.stampSize;
    const uint32_t subPixelBits = brush.subPixelBits;
    const double stepLength = 0.25 * brush.size;
    if (!points || count < 2 || !stamps || k <= 0 || k >= kMaxStampSize || subPixelBits > kFixedBits)
        return;
    if (!(stepLength > 0.0) || !std::isfinite(stepLength))
        return;
    // An own copy knows its size: it must hold every sub-pixel position's stamp.
    const uint64_t tableBytes = (static_cast<uint64_t>(k) * static_cast<uint64_t>(k)) << (2 * subPixelBits);
    if (!brush.stampReference && static_cast<uint64_t>(brush.stampCopy.size()) < tableBytes)
        return;
    if (clip.x < 0 || clip.y < 0 || clip.width < 0 || clip.height < 0)
        return;
    const int64_t clipRight = static_cast<int64_t>(clip.x) + clip.width;
    const int64_t clipBottom = static_cast<int64_t>(clip.y) + clip.height;
    if (clipRight >= kClipLimit || clipBottom >= kClipLimit || clipRight > m_width || clipBottom > m_height)
        return;

    m_clipLeft = clip.x + 0.00001;
    m_clipTop = clip.y + 0.00001;
    m_clipRight = static_cast<double>(clipRight - k + 16) - 0.00001;
    m_clipBottom = static_cast<double>(clipBottom - k + 16) - 0.00001;
    if (m_clipLeft > m_clipRight || m_clipTop > m_clipBottom)
        return; // no stamp fits
    m_stamps = stamps;
    m_stepLength = stepLength;
    m_stampSize = k;
    m_stampBytes = k * k;
    m_subPixelBits = static_cast<int32_t>(subPixelBits);
    m_subPixelMask = (1 << m_subPixelBits) - 1;
    m_shift = kFixedBits - m_subPixelBits;

    // Points are mapped to the top-left corner of the stamp centred on them.
    const double shiftX = offsetX + kMargin - brush.centreOffset;
    const double shiftY = offsetY + kMargin - brush.centreOffset;
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x + shiftX) || !std::isfinite(points[i].y + shiftY))
            return;
    for (int32_t i = 0; i + 1 < count; ++i) {
        double x0 = points[i].x + shiftX, y0 = points[i].y + shiftY;
        double x1 = points[i + 1].x + shiftX, y1 = points[i + 1].y + shiftY;
        if (clipSegment(x0, y0, x1, y1))
            stampSegment(x0, y0, x1, y1);
    }
}

bool CRasterBuffer::clipSegment(double &x0, double &y0, double &x1, double &y1) const {
    auto outcode = [this](double x, double y) {
        int code = 0;
        if (x < m_clipLeft)
            code |= 8;
        if (x > m_clipRight)
            code |= 4;
        if (y < m_clipTop)
            code |= 2;
        if (y > m_clipBottom)
            code |= 1;
        return code;
    };
    int code0 = outcode(x0, y0), code1 = outcode(x1, y1);
    for (int moves = 0;; ++moves) {
        if ((code0 | code1) == 0)
            break;
        if ((code0 & code1) != 0 || moves == kMaxClipMoves)
            return false;
        const bool first = code0 != 0;
        double &x = first ? x0 : x1;
        double &y = first ? y0 : y1;
        const int code = first ? code0 : code1;
        const double dx = x1 - x0, dy = y1 - y0;
        if (code & 8) {
            y += (m_clipLeft - x) * dy / dx;
            x = m_clipLeft;
        } else if (code & 4) {
            y += (m_clipRight - x) * dy / dx;
            x = m_clipRight;
        } else if (code & 2) {
            x += (m_clipTop - y) * dx / dy;
            y = m_clipTop;
        } else {
            x += (m_clipBottom - y) * dx / dy;
            y = m_clipBottom;
        }
        (first ? code0 : code1) = outcode(x, y);
    }
    // Far-off end points can leave a NaN behind, which no comparison above catches.
    return x0 >= m_clipLeft && x0 <= m_clipRight && x1 >= m_clipLeft && x1 <= m_clipRight && y0 >= m_clipTop &&
           y0 <= m_clipBottom && y1 >= m_clipTop && y1 <= m_clipBottom;
}

void CRasterBuffer::stampSegment(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double steps = std::floor(std::sqrt(dx * dx + dy * dy) / m_stepLength);
    if (!(steps >= 1.0) || steps > 2147483647.0)
        return;
    const int32_t n = static_cast<int32_t>(steps);
    // Both end points lie in the clip box, so these fit 32 bits.
    const int64_t startX = static_cast<int64_t>(std::floor(x0 * kFixedOne));
    const int64_t startY = static_cast<int64_t>(std::floor(y0 * kFixedOne));
    const int64_t stepX = static_cast<int64_t>(std::round(dx / (n + 1.0) * kFixedOne));
    const int64_t stepY = static_cast<int64_t>(std::round(dy / (n + 1.0) * kFixedOne));
    // The rounded steps drift; with absurdly many stamps the last one could leave the grid. Stamps lie on a
    // line, so the first and the last staying inside keeps all inside.
    const int64_t lastX = startX + (n - 1) * stepX, lastY = startY + (n - 1) * stepY;
    const int64_t limitX = (static_cast<int64_t>(m_width) + 16 - m_stampSize + 1) << kFixedBits;
    const int64_t limitY = (static_cast<int64_t>(m_height) + 16 - m_stampSize + 1) << kFixedBits;
    if (lastX < 0 || lastY < 0 || lastX >= limitX || lastY >= limitY || lastX > 0x7FFFFFFF || lastY > 0x7FFFFFFF)
        return;
    int32_t fixedX = static_cast<int32_t>(startX), fixedY = static_cast<int32_t>(startY);
    for (int32_t s = 0;; ++s) {
        placeStamp(fixedX, fixedY);
        if (s + 1 == n)
            break;
        fixedX += static_cast<int32_t>(stepX);
        fixedY += static_cast<int32_t>(stepY);
    }
}

void CRasterBuffer::placeStamp(int32_t fixedX, int32_t fixedY) {
    const int32_t u = fixedX >> m_shift, v = fixedY >> m_shift;
    const int32_t column = u >> m_subPixelBits, sx = u & m_subPixelMask;
    const int32_t gridRow = v >> m_subPixelBits, sy = v & m_subPixelMask;
    const uint64_t index = (static_cast<uint64_t>(sy) << m_subPixelBits) + static_cast<uint64_t>(sx);
    const uint8_t *stamp = m_stamps + index * static_cast<uint64_t>(m_stampBytes);
    for (int32_t r = 0; r < m_stampSize; ++r)
        mergeRow(row(gridRow + r), column, stamp + r * m_stampSize);
}

// Merges one stamp row into a grid row's span [start, end): bytes outside the old span are copied (and any
// gap between them zeroed), overlapping bytes keep the larger coverage.
void CRasterBuffer::mergeRow(uint8_t *gridRow, int32_t column, const uint8_t *stampRow) {
    const int32_t k = m_stampSize;
    int32_t start = loadInt(gridRow);
    int32_t end = loadInt(gridRow + 4);
    uint8_t *coverage = gridRow + kRowHeader;
    const int32_t stampEnd = column + k;
    if (start < 0) {
        std::memcpy(coverage + column, stampRow, k);
        start = column;
        end = stampEnd;
    } else if (column < start) {
        // A span is at least one stamp wide, so a stamp beginning before it ends inside it.
        if (stampEnd <= start) {
            std::memcpy(coverage + column, stampRow, k);
            std::memset(coverage + stampEnd, 0, start - stampEnd);
        } else {
            std::memcpy(coverage + column, stampRow, start - column);
            maxBytes(coverage + start, stampRow + (start - column), stampEnd - start);
        }
        start = column;
    } else if (stampEnd <= end) {
        maxBytes(coverage + column, stampRow, k);
    } else if (column < end) {
        maxBytes(coverage + column, stampRow, end - column);
        std::memcpy(coverage + end, stampRow + (end - column), stampEnd - end);
        end = stampEnd;
    } else {
        std::memset(coverage + end, 0, column - end);
        std::memcpy(coverage + column, stampRow, k);
        end = stampEnd;
    }
    storeInt(gridRow, start);
    storeInt(gridRow + 4, end);
}

void CRasterBuffer::blendToBitmap(CLinearBitmap &bitmap, const CPixelRect &clip, const CColor &colour,
                                  int32_t rampIndex, double opacity) {
    if (m_coverage.isEmpty() || !bitmap.pixels || !colour.ramp())
        return;
    if (clip.x < 0 || clip.y < 0 || clip.width <= 0 || clip.height <= 0)
        return;
    const int64_t clipRight = static_cast<int64_t>(clip.x) + clip.width;
    const int64_t clipBottom = static_cast<int64_t>(clip.y) + clip.height;
    if (clipRight > bitmap.width || clipBottom > bitmap.height || clipRight > m_width || clipBottom > m_height)
        return;
    const int32_t p = CColor::fixedOpacity(opacity * colour.opacity, 32768);
    if (p == 0)
        return;
    const int32_t red = colour.red(rampIndex), green = colour.green(rampIndex), blue = colour.blue(rampIndex);
    for (int32_t y = clip.y; y < clipBottom; ++y) {
        const uint8_t *gridRow = row(y + kMargin);
        const int32_t start = loadInt(gridRow);
        if (start < 0)
            continue;
        const int32_t end = loadInt(gridRow + 4);
        const int32_t from = std::max(start - kMargin, clip.x);
        const int32_t to = static_cast<int32_t>(std::min<int64_t>(end - kMargin, clipRight));
        const uint8_t *coverage = gridRow + kRowHeader + kMargin;
        uint8_t *d = bitmap.pixels + static_cast<intptr_t>(y) * bitmap.stride;
        for (int32_t x = from; x < to; ++x) {
            const int32_t a = coverage[x];
            if (a == 0)
                continue;
            uint8_t *px = d + static_cast<intptr_t>(x) * 4;
            if (p >= 32768) {
                CLinearBitmap::mixPixel(px, red, green, blue, a);
            } else {
                const int32_t ap = a * p;
                px[0] = static_cast<uint8_t>(px[0] + (((blue - px[0]) * ap) >> 23));
                px[1] = static_cast<uint8_t>(px[1] + (((green - px[1]) * ap) >> 23));
                px[2] = static_cast<uint8_t>(px[2] + (((red - px[2]) * ap) >> 23));
            }
        }
    }
}

} // namespace tarn
