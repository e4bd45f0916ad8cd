#pragma once
// The render clock: seconds since the library's first render frame, shared by every window of the process.
// The window renderer advances it once per frame, after the frame's "render" notification, so that the
// listeners see the time of the frame before; gradient animations and state morphs read it.

namespace tarn {

double renderClock();
// The renderer's step, and the tests' way of moving time.
void setRenderClock(double seconds);

} // namespace tarn
