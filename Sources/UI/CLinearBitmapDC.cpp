/*
 * Gives a bitmap pixels that live in a window-system section, so that a finished frame reaches a
 * window through one surface copy. resize releases the old context and section, creates a memory
 * context and a section of the new size, and selects the section into the context through
 * initBitmapDC. Only after all of that does it expose the section's memory as pixels. release
 * undoes these steps in reverse and empties the bitmap. The destructor calls release, which sets
 * pixels to null before the base destructor runs, so poolFree receives null instead of the
 * section's memory.
 */
#include "UI/CLinearBitmapDC.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CLinearBitmapDC";

// Error numbers of the window system are quoted as its own calls report them.
CString errorNumber(platform::SystemError error) { return CString::fromInt(static_cast<int32_t>(error)); }

} // namespace

CLinearBitmapDC::~CLinearBitmapDC() { release(); }

// The fields are zeroed first, so the bitmap reads as empty while its handles are released.
void CLinearBitmapDC::release() {
    width = height = stride = 0;
    pixels = nullptr;
    // No batched drawing may still refer to the section.
    platform::flushSurfaceDrawing();
    // The object the context held before the section is selected back before the context is
    // deleted, and the section is deleted last, once it has left the context.
    if (memoryDC) {
        platform::restoreSurfaceObject(memoryDC, previousObject);
        platform::deleteSurfaceContext(memoryDC);
    }
    if (dib)
        platform::deleteSurfaceSection(dib);
    memoryDC = nullptr;
    dib = nullptr;
    previousObject = nullptr;
}

CError *CLinearBitmapDC::resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth == width && newHeight == height)
        return nullptr;
    // Everything old is released before the checks, so any failure below leaves a 0 x 0 bitmap.
    release();
    if (newWidth <= 0 || newHeight <= 0)
        return nullptr;
    // Same limit as the base bitmap: the byte count must fit a signed 32-bit value.
    if (static_cast<uint64_t>(newWidth) * 4u * static_cast<uint64_t>(newHeight) > 0x7FFFFFFFu)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CLinearBitmapDC_resize_TooLarge A bitmap of %1 x %2 pixels is too large.",
                        CString::fromInt(newWidth), CString::fromInt(newHeight));

    platform::SystemError error = 0;
    platform::SurfaceContext context = platform::createSurfaceContext(&error);
    if (!context)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CLinearBitmapDC_resize_CreateCompatibleDC CreateCompatibleDC() execution error %1.",
                        errorNumber(error));
    uint8_t *bits = nullptr;
    platform::SurfaceSection section = platform::createSurfaceSection(context, newWidth, newHeight, &bits, &error);
    // The context created just above is deleted here, since nothing else holds it yet.
    if (!section) {
        platform::deleteSurfaceContext(context);
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CLinearBitmapDC_resize_CreateDIBSection CreateDIBSection() error %1 (width=%2, "
                        "height=%3).",
                        errorNumber(error), CString::fromInt(newWidth), CString::fromInt(newHeight));
    }
    // The handles are stored in the members first because initBitmapDC works on the members and
    // clears them on failure.
    memoryDC = context;
    dib = section;
    if (CError *failure = initBitmapDC())
        return withLocation(failure, kUnit, __LINE__);

    platform::flushSurfaceDrawing();
    // pixels, stride and the size are set only after every step has succeeded.
    pixels = bits;
    stride = newWidth * 4;
    width = newWidth;
    height = newHeight;
    return nullptr;
}

CError *CLinearBitmapDC::initBitmapDC() {
    platform::SystemError error = 0;
    previousObject = platform::selectSurfaceSection(memoryDC, dib, &error);
    // A null previous object means the section could not be selected.
    if (previousObject)
        return nullptr;
    platform::deleteSurfaceContext(memoryDC);
    platform::deleteSurfaceSection(dib);
    memoryDC = nullptr;
    dib = nullptr;
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_CLinearBitmapDC_initBitmapDC_SelectObject SelectObject() error %1.", errorNumber(error));
}

// Copies width x height pixels from the memory context to (x, y) of target.
void CLinearBitmapDC::blitTo(platform::SurfaceContext target, int32_t x, int32_t y) const {
    if (memoryDC)
        platform::copySurface(target, x, y, width, height, memoryDC);
}

} // namespace tarn
