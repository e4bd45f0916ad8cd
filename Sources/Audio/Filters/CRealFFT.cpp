#include "Audio/Filters/CRealFFT.h"

#include <cmath>

namespace tarn {

namespace {

constexpr double kTwoPi = 6.283185307179586;

} // namespace

CRealFFT::CRealFFT(int32_t order) {
    if (order < 1 || order > kMaxOrder)
        return;
    m_order = order;
    m_size = 1 << order;
    m_scale = 2.0 / m_size;
    m_work.append(0);
}

double CRealFFT::cosOf(int32_t k) const {
    // Fold k into 0 .. n/4 with the symmetries of the cosine.
    const int32_t n = m_size;
    k &= n - 1;
    if (k > n / 2)
        k = n - k;
    if (k <= n / 4)
        return m_table[k];
    return -m_table[n / 2 - k];
}

void CRealFFT::makeTables() {
    const int32_t n = m_size;
    const int32_t quarter = n / 4;
    m_table.resize(quarter + 1);
    for (int32_t k = 0; k <= quarter; ++k)
        m_table[k] = std::cos(kTwoPi * k / n);
    if (n >= 4)
        m_table[quarter] = 0.0;
    // Swap pairs of the bit reversal over n/2 points.
    m_work.clear();
    const int32_t half = n / 2;
    for (int32_t i = 0, j = 0; i < half; ++i) {
        if (i < j) {
            m_work.append(i);
            m_work.append(j);
        }
        int32_t bit = half >> 1;
        while (bit > 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    m_tablesMade = true;
}

void CRealFFT::complexTransform(double *data, int32_t sign) const {
    const int32_t points = m_size / 2;
    for (int32_t p = 0; p + 1 < m_work.count(); p += 2) {
        const int32_t i = m_work[p], j = m_work[p + 1];
        std::swap(data[2 * i], data[2 * j]);
        std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    // Radix-2 passes; the twiddle of step s at position k is e^(sign i 2 pi k / s) = W_n^(k n / s).
    for (int32_t span = 1; span < points; span <<= 1) {
        const int32_t stride = m_size / (2 * span); // n / (2 span): twiddle index step in units of 2 pi / n
        for (int32_t k = 0; k < span; ++k) {
            const double wr = cosOf(k * stride);
            const double wi = sign * sinOf(k * stride);
            for (int32_t i = k; i < points; i += 2 * span) {
                double *a = data + 2 * i;
                double *b = data + 2 * (i + span);
                const double tr = b[0] * wr - b[1] * wi;
                const double ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

void CRealFFT::transform(int32_t direction, double *data) {
    if (!isValid() || (direction != 1 && direction != -1))
        return;
    if (!m_tablesMade)
        makeTables();
    const int32_t n = m_size;
    const int32_t half = n / 2;

    if (direction == 1) {
        // The even and odd samples as one complex sequence z[m] = x[2m] + i x[2m+1], transformed with
        // e^(-i..); then X[k] = E[k] + W^k O[k], W = e^(-2 pi i / n), split from Z[k] and conj Z[half - k].
        complexTransform(data, -1);
        const double z0r = data[0], z0i = data[1];
        data[0] = z0r + z0i; // X[0]
        data[1] = z0r - z0i; // X[n/2]
        for (int32_t k = 1; k <= half / 2; ++k) {
            const int32_t m = half - k;
            const double zr = data[2 * k], zi = data[2 * k + 1];
            const double cr = data[2 * m], ci = -data[2 * m + 1]; // conj Z[half - k]
            const double er = 0.5 * (zr + cr), ei = 0.5 * (zi + ci);
            // O = (Z - conj Z') / 2i
            const double orr = 0.5 * (zi - ci), oi = -0.5 * (zr - cr);
            const double wr = cosOf(k), wi = -sinOf(k);
            const double tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
            // X[k] = E + W^k O and X[half - k] = conj(E - W^k O); the layout stores the conjugate spectrum.
            data[2 * k] = er + tr;
            data[2 * k + 1] = -(ei + ti);
            if (m != k) {
                data[2 * m] = er - tr;
                data[2 * m + 1] = ei - ti;
            }
        }
        return;
    }

    // Inverse: rebuild Z[k] = E[k] + i O[k] with E = (X[k] + conj X[half - k]) / 2 and
    // O = (X[k] - conj X[half - k]) / (2 W^k), then the inverse complex transform gives (n/2) x.
    {
        const double x0 = data[0], xh = data[1];
        data[0] = 0.5 * (x0 + xh);
        data[1] = 0.5 * (x0 - xh);
    }
    for (int32_t k = 1; k <= half / 2; ++k) {
        const int32_t m = half - k;
        // X[k] from the layout (which holds conj X), and conj X[half - k].
        const double xr = data[2 * k], xi = -data[2 * k + 1];
        const double cr = data[2 * m], ci = data[2 * m + 1];
        const double er = 0.5 * (xr + cr), ei = 0.5 * (xi + ci);
        const double dr = 0.5 * (xr - cr), di = 0.5 * (xi - ci);
        // O = D / W^k = D e^(+2 pi i k / n)
        const double wr = cosOf(k), wi = sinOf(k);
        const double orr = dr * wr - di * wi, oi = dr * wi + di * wr;
        // Z[k] = E + i O; Z[half - k] = conj E' + i conj... computed from the mirrored terms.
        data[2 * k] = er - oi;
        data[2 * k + 1] = ei + orr;
        if (m != k) {
            // At half - k: E' = conj E, O' = -conj O (the same symmetry the forward split uses).
            data[2 * m] = er + oi;
            data[2 * m + 1] = -ei + orr;
        }
    }
    complexTransform(data, 1);
}

} // namespace tarn
