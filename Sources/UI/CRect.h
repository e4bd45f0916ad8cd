#pragma once
// A rectangle in window coordinates with fractional pixels: the form in which layout areas report where a
// view lies and what of it may be drawn.

namespace tarn {

struct CRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

} // namespace tarn
