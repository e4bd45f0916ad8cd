#include "UI/FocusOnMousePress.h"

#include <atomic>

namespace tarn {

namespace {

// Set from the thread that creates a plug-in instance, read on the user-interface thread.
std::atomic<bool> focusFlag{true};

} // namespace

bool focusOnMousePress() { return focusFlag.load(); }

void setFocusOnMousePress(bool value) { focusFlag.store(value); }

} // namespace tarn
