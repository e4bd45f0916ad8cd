#pragma once
// A point in (sub-)pixel coordinates.

namespace tarn {

struct CPoint {
    double x = 0.0;
    double y = 0.0;
};

} // namespace tarn
