#pragma once
// A frame buffer whose pixels are a section of the window system, selected into a memory context, so that a
// finished buffer reaches a window in one block copy. The window renderer keeps one per sector of a window.
#include "Platform/Surface.h"
#include "UI/CLinearBitmap.h"

namespace tarn {

class CLinearBitmapDC : public CLinearBitmap {
public:
    CLinearBitmapDC() = default;
    ~CLinearBitmapDC() override;

    // Replaces the context and the section by new ones of this size. On failure the bitmap is empty (0 x 0)
    // and the error names the window-system step that failed, with the system's error number.
    CError *resize(int32_t newWidth, int32_t newHeight) override;

    // Copies the whole bitmap to (x, y) of the target context; nothing while the bitmap has no context.
    void blitTo(platform::SurfaceContext target, int32_t x, int32_t y) const;

    platform::SurfaceContext memoryDC = nullptr;
    platform::SurfaceSection dib = nullptr;
    platform::SurfaceObject previousObject = nullptr;

private:
    // Selects the new section into the new context; on failure releases both.
    CError *initBitmapDC();
    // Empties the bitmap and gives back its context and section, after pending drawing is done.
    void release();
};

} // namespace tarn
