#pragma once
// The coverage grid of a bitmap's strokes: a brush is stamped along a polyline, overlapping stamps keep the
// larger coverage, and the grid is then blended into the bitmap in one colour. Owned by its CLinearBitmap.
#include "Core/CMemoryBlock.h"
#include "UI/CPixelRect.h"
#include "UI/CPoint.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CBrush;
class CColor;
class CLinearBitmap;

class CRasterBuffer {
public:
    // Lives in the pooled allocator; a failed allocation yields null.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Sizes the grid for a bitmap of this size (powers of two above each side, kept while the bit lengths
    // stay). False when the coverage bytes cannot be had: the stroke is then skipped.
    bool fitTo(int32_t bitmapWidth, int32_t bitmapHeight);
    // Stage one: stamps the brush along the polyline into the grid, within 8 pixels around clip.
    void stampPolyline(const CPoint *points, int32_t count, double offsetX, double offsetY, const CBrush &brush,
                       const CPixelRect &clip);
    // Stage two: blends the grid's coverage inside clip into the bitmap with ramp entry rampIndex.
    void blendToBitmap(CLinearBitmap &bitmap, const CPixelRect &clip, const CColor &colour, int32_t rampIndex,
                       double opacity);

private:
    uint8_t *row(int32_t gridRow) { return m_coverage.data() + static_cast<size_t>(gridRow) * m_rowStride; }
    bool clipSegment(double &x0, double &y0, double &x1, double &y1) const;
    void stampSegment(double x0, double y0, double x1, double y1);
    void placeStamp(int32_t fixedX, int32_t fixedY);
    void mergeRow(uint8_t *gridRow, int32_t column, const uint8_t *stampRow);

    double m_clipLeft = 0.0, m_clipTop = 0.0, m_clipRight = 0.0, m_clipBottom = 0.0;
    const uint8_t *m_stamps = nullptr;
    double m_stepLength = 0.0;
    int32_t m_stampSize = 0;
    int32_t m_stampBytes = 0;
    int32_t m_subPixelBits = 0;
    int32_t m_subPixelMask = 0;
    int32_t m_shift = 0;
    int32_t m_widthBits = 0;
    int32_t m_width = 0;
    int32_t m_heightBits = 0;
    int32_t m_height = 0;
    CMemoryBlock m_coverage;
    int32_t m_rowStride = 0;
};

} // namespace tarn
