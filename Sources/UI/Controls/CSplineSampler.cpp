/*
 * setResolution fills a table with four blend weights per step. render walks each segment between
 * neighbouring points with that table, blending four points per step. Every step joins the
 * previous point to the new one with a straight line and writes only the columns still holding the
 * empty marker, so the first pass over a column keeps it. The last point, then the fill value,
 * take the columns left empty, and decimate may shrink the result in place.
 */
#include "UI/Controls/CSplineSampler.h"

#include "Core/Nearest.h"

#include <cmath>

namespace tarn {

namespace {

// A column counts as empty while it holds more than this.
constexpr double kEmptyAbove = 100000.0;
// The marker written into every column before drawing; a curve value above kEmptyAbove would read
// as empty too.
constexpr double kEmpty = 1e7;

} // namespace

void CSplineSampler::setResolution(int32_t steps, double stepDensity, bool isLinear) {
    // A count of zero or below is raised to one, so the table is never empty.
    stepCount = steps > 0 ? steps : 1;
    density = stepDensity;
    weights.resize(4 * stepCount);
    // Row i - 1 holds t = i / N; t = 0 is left out because each step starts where the previous one
    // ended. At t = 1 both weight sets reduce to 0, 0, 1, 0, so the last row lands exactly on the
    // segment's end point.
    for (int32_t i = 1; i <= stepCount; ++i) {
        const double t = static_cast<double>(i) / stepCount;
        double *row = &weights[4 * (i - 1)];
        if (isLinear) {
            row[0] = 0.0;
            row[1] = 1.0 - t;
            row[2] = t;
            row[3] = 0.0;
        } else {
            const double t2 = t * t;
            const double t3 = t2 * t;
            row[0] = -0.5 * t3 + t2 - 0.5 * t;
            row[1] = 1.5 * t3 - 2.5 * t2 + 1.0;
            row[2] = -1.5 * t3 + 2.0 * t2 + 0.5 * t;
            row[3] = 0.5 * t3 - 0.5 * t2;
        }
    }
}

int32_t CSplineSampler::render(const double *xs, const double *ys, int32_t count, double *out, int32_t m, double fill,
                               int32_t d) const {
    if (m < 1 || out == nullptr)
        return -1;
    const int32_t r = m - 1;
    const int32_t step = d < 2 ? 1 : d;
    const int32_t last = r / step;
    // Zero or one point draws a flat line of 0 or of that point's y over out[0..last], without
    // decimation.
    if (count <= 1) {
        const double value = count == 1 ? ys[0] : 0.0;
        for (int32_t c = 0; c <= last; ++c)
            out[c] = value;
        return last;
    }
    for (int32_t c = 0; c < m; ++c)
        out[c] = kEmpty;
    const auto isEmpty = [out](int32_t c) { return out[c] > kEmptyAbove; };
    const int32_t n = stepCount;
    double px = xs[0];
    double py = ys[0];
    for (int32_t i = 0; i + 1 < count; ++i) {
        const int32_t i0 = i > 0 ? i - 1 : 0;
        const int32_t i2 = i + 1;
        // Neighbour indices are clamped, so the first and last segments repeat their end points.
        const int32_t i3 = i + 2 < count ? i + 2 : count - 1;
        // Steps wanted for the segment are its length times the column count times the density: a
        // segment 0.1 long with m = 100 and density 0.5 asks for 5.
        const int32_t k = nearest(std::hypot(xs[i2] - xs[i], ys[i2] - ys[i]) * m * density);
        int32_t steps;
        double h;
        double dh;
        // A segment of at most one step jumps straight to its end with the t = 1 row.
        if (k <= 1) {
            steps = 1;
            h = n - 1;
            dh = 0.0;
        } else if (k < n) {
            steps = k;
            h = static_cast<double>(n) / k;
            dh = h;
        } else {
            steps = n;
            h = 1.0;
            dh = 1.0;
        }
        for (int32_t s = 0; s < steps; ++s) {
            int32_t row = nearest(h) - 1;
            row = row < 0 ? 0 : (row >= n ? n - 1 : row);
            const double *w = &weights[4 * row];
            const auto blend = [&](const double *v) {
                return w[0] * v[i0] + w[1] * v[i] + w[2] * v[i2] + w[3] * v[i3];
            };
            const double nx = blend(xs);
            const double ny = blend(ys);
            const int32_t c0 = nearest(px * r);
            const int32_t c1 = nearest(nx * r);
            if (c0 != c1) {
                const bool forward = c0 < c1;
                const double xa = forward ? px : nx;
                const double ya = forward ? py : ny;
                const double xb = forward ? nx : px;
                const double yb = forward ? ny : py;
                int32_t ca = forward ? c0 : c1;
                int32_t cb = forward ? c1 : c0;
                // The y change per column along this step's line.
                const double slope = (yb - ya) / (xb * r - xa * r);
                if (ca < m && cb > 0) {
                    // u is the line's y at column ca, which lies up to half a column before xa *
                    // r.
                    double u = ya - (xa * r - ca) * slope;
                    if (ca < 0) {
                        // A line that starts left of column 0 is cut there, with u moved along the
                        // slope.
                        u -= ca * slope;
                        ca = 0;
                    }
                    // A curve that overshoots past x = 1 stops at the last column.
                    if (cb > m)
                        cb = m;
                    // Column cb itself is left for the next step or for the end point below.
                    for (int32_t c = ca; c < cb; ++c)
                        if (isEmpty(c))
                            out[c] = u + (c - ca) * slope;
                }
            } else if (c0 >= 0 && c0 < m && isEmpty(c0)) {
                out[c0] = ny;
            }
            px = nx;
            py = ny;
            h += dh;
        }
    }
    // The end point's column is written here because no step fills its own last column.
    const int32_t end = nearest(xs[count - 1] * r);
    if (end >= 0 && end < m && isEmpty(end))
        out[end] = ys[count - 1];
    for (int32_t c = 0; c < m; ++c)
        if (isEmpty(c))
            out[c] = fill;
    return d < 2 ? r : decimate(out, m, d);
}

// Box-averages groups of d columns in place; the first and last values average a half group and repeat the end
// column for the missing half.
int32_t CSplineSampler::decimate(double *out, int32_t m, int32_t d) {
    // With m = 9 and d = 4, last = 2 and f = 2; out[0] = (3 out[0] + out[1]) / 4, out[1] averages
    // columns 2..5, and out[2] = (out[7] + 3 out[8]) / 4.
    const int32_t last = (m - 1) / d;
    const int32_t f = (d + 1) / 2;
    // Both end sums are taken before the loop, which overwrites out[1] onwards.
    double first = out[0] * (d - f);
    for (int32_t c = 0; c < f && c < m; ++c)
        first += out[c];
    double tail = out[m - 1] * (d - f);
    for (int32_t c = m - f; c < m; ++c)
        if (c >= 0)
            tail += out[c];
    // Group i starts at column f + (i - 1) d, never below i, so writing out[i] never destroys a
    // column that a later group reads.
    for (int32_t i = 1; i < last; ++i) {
        double sum = 0.0;
        const int32_t start = f + (i - 1) * d;
        for (int32_t c = start; c < start + d && c < m; ++c)
            sum += out[c];
        out[i] = sum / d;
    }
    out[0] = first / d;
    out[last] = tail / d;
    return last;
}

} // namespace tarn
