#pragma once
// A plain real FFT for filter design (not the audio path's transform kit): its own packed layout and scaling,
// tables made on the first transform and kept for the next.
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

// Layout of the n doubles of a spectrum (n a power of two, at least 2):
//   data[0] = sum x[j], data[1] = sum x[j] (-1)^j,
//   data[2k] = sum x[j] cos(2 pi j k / n), data[2k+1] = sum x[j] sin(2 pi j k / n) for 1 <= k < n/2.
// The inverse takes that layout back to n samples with the DC and Nyquist terms halved, so forward then inverse
// multiplies the data by n/2: the caller scales by getScale() = 2/n.
class CRealFFT {
public:
    // A transform of 2^order points; order 1 to kMaxOrder (others give an unusable object: isValid false).
    explicit CRealFFT(int32_t order);
    CRealFFT(const CRealFFT &) = delete;
    CRealFFT &operator=(const CRealFFT &) = delete;

    static constexpr int32_t kMaxOrder = 26;

    bool isValid() const { return m_size > 0; }
    int32_t getOrder() const { return m_order; }
    int32_t getSize() const { return m_size; }
    double getScale() const { return m_scale; }

    // In place: direction +1 forward, -1 inverse; any other direction, or an invalid object, does nothing.
    void transform(int32_t direction, double *data);

private:
    void makeTables();
    // In-place complex FFT of n/2 points over interleaved pairs: sign -1 for e^(-i..), +1 for e^(+i..); no
    // scaling.
    void complexTransform(double *data, int32_t sign) const;
    // cos and sin of 2 pi k / n for 0 <= k < n, from the quarter-wave table.
    double cosOf(int32_t k) const;
    double sinOf(int32_t k) const { return cosOf(k - m_size / 4); }

    int32_t m_order = 0;
    int32_t m_size = 0;
    double m_scale = 0.0;
    // Bit-reversal partners of the n/2 complex points (only the pairs that swap); element 0 is 0 until the
    // tables are made.
    CArray<int32_t, 32> m_work;
    // cos(2 pi k / n) for k = 0 .. n/4.
    CArray<double, 32> m_table;
    bool m_tablesMade = false;
};

} // namespace tarn
