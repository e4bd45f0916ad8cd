/*
 * Keeps the render clock in one process-wide variable, read and set directly.
 */
#include "UI/RenderClock.h"

namespace tarn {

namespace {
double clockSeconds = 0.0;
} // namespace

double renderClock() { return clockSeconds; }

void setRenderClock(double seconds) { clockSeconds = seconds; }

} // namespace tarn
