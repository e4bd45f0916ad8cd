#pragma once
// Draws the curve through a few points (x in 0..1, ascending) into a column buffer: Catmull-Rom or linear
// segments stepped by a weight table, each step's line filling the columns it crosses that are still empty,
// then the empty columns filled, and an optional box decimation. Used to resample a layer's points into a
// fixed number of evenly spaced ones. A plain record owned by its user.
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CSplineSampler {
public:
    // N rows of weights for t = 1/N .. 1; density is steps per output column along a segment.
    void setResolution(int32_t stepCount, double density, bool isLinear);
    // Writes M columns (column c stands for x = c / (M - 1)) and returns the index of the last value written
    // (R / D with R = M - 1); nothing is ever written outside out[0..M-1].
    int32_t render(const double *xs, const double *ys, int32_t count, double *out, int32_t outputCount, double fill,
                   int32_t decimation) const;

    int32_t stepCount = 0;
    double density = 0.0;
    CArray<double> weights;

private:
    static int32_t decimate(double *out, int32_t m, int32_t d);
};

} // namespace tarn
