/*
 * Keeps a test-chosen failing step and its error number in two atomics, which surfaceStepFails
 * reads.
 */
#include "Platform/Surface.h"

#include <atomic>

namespace tarn::platform {

namespace {
std::atomic<SurfaceStep> failingStep{SurfaceStep::none};
std::atomic<SystemError> failingError{0};
} // namespace

void setSurfaceStepFailure(SurfaceStep step, SystemError error) {
    failingError.store(error, std::memory_order_relaxed);
    // Stored last, with release: a reader that acquires this step also sees its error.
    failingStep.store(step, std::memory_order_release);
}

bool surfaceStepFails(SurfaceStep step, SystemError *error) {
    // Asking about none is always false, so setting none clears the failure.
    if (step == SurfaceStep::none || failingStep.load(std::memory_order_acquire) != step)
        return false;
    if (error)
        *error = failingError.load(std::memory_order_relaxed);
    return true;
}

} // namespace tarn::platform
