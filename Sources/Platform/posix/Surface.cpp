/*
 * Implements drawing surfaces in plain memory: a section is a zeroed buffer of 4 bytes per pixel,
 * and a context points at one selected section and adds an origin and an optional clip. A new
 * context starts on a shared empty section, and selecting a section returns the one it replaces so
 * the caller can restore it. Contexts never own their sections: each section is freed through
 * deleteSurfaceSection, and the shared one never is. copySurface moves a rectangle from the
 * source's selected section onto the target's, through the target's origin and clip only. Each
 * create or select step first returns null if surfaceStepFails reports that step as failing.
 */
#include "Platform/Surface.h"
#include "Platform/WindowPaint.h"
#include "Platform/posix/SurfaceRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn::platform {

namespace {

using Section = SurfaceSectionRecord;
using Context = SurfaceContextRecord;

// What a new context holds before a section is selected: no pixels, as the system's stock bitmap of one
// pixel is nothing a copy could use.
Section stockSection;

// A null context yields no section, so copySurface treats it as nothing to copy.
Section *selectedIn(SurfaceContext context) { return context ? static_cast<Context *>(context)->selected : nullptr; }

} // namespace

// Drawing writes straight into section memory, so nothing is left buffered to flush.
void flushSurfaceDrawing() {}

SurfaceContext createSurfaceContext(SystemError *error) {
    if (surfaceStepFails(SurfaceStep::createContext, error))
        return nullptr;
    Context *context = new (std::nothrow) Context;
    if (!context) {
        if (error)
            *error = ENOMEM;
        return nullptr;
    }
    // The stock section has null bits, so copySurface skips any copy to or from it until a real
    // section is selected.
    context->selected = &stockSection;
    return context;
}

SurfaceSection createSurfaceSection(SurfaceContext context, std::int32_t width, std::int32_t height,
                                    std::uint8_t **bits, SystemError *error) {
    if (surfaceStepFails(SurfaceStep::createSection, error))
        return nullptr;
    // The size is computed in 64 bits. For example, 1000 by 500 pixels gives 2,000,000 bytes.
    // Anything above 0x7FFFFFFF bytes is refused along with non-positive sizes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height);
    if (!context || width <= 0 || height <= 0 || bytes > 0x7FFFFFFFu) {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
    // If the nothrow allocation fails, calloc is skipped, memory stays null, and deleting the null
    // section does nothing.
    Section *section = new (std::nothrow) Section;
    // A new section reads as black, as the system's does.
    std::uint8_t *memory = section ? static_cast<std::uint8_t *>(std::calloc(bytes, 1)) : nullptr;
    if (!memory) {
        delete section;
        if (error)
            *error = ENOMEM;
        return nullptr;
    }
    section->bits = memory;
    section->width = width;
    section->height = height;
    if (bits)
        *bits = memory;
    return section;
}

// The context only records the pointer. The returned previous section is what restoreSurfaceObject
// expects back.
SurfaceObject selectSurfaceSection(SurfaceContext context, SurfaceSection section, SystemError *error) {
    if (surfaceStepFails(SurfaceStep::selectSection, error))
        return nullptr;
    if (!context || !section) {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
    Context *c = static_cast<Context *>(context);
    Section *previous = c->selected;
    c->selected = static_cast<Section *>(section);
    return previous;
}

// A null previous object, as returned by a failed select, is ignored.
void restoreSurfaceObject(SurfaceContext context, SurfaceObject previous) {
    if (context && previous)
        static_cast<Context *>(context)->selected = static_cast<Section *>(previous);
}

// The selected section is left alone; its memory is freed only by deleteSurfaceSection.
void deleteSurfaceContext(SurfaceContext context) { delete static_cast<Context *>(context); }

void deleteSurfaceSection(SurfaceSection section) {
    Section *s = static_cast<Section *>(section);
    // The static stock section can come back as a previous object, so it is never freed.
    if (!s || s == &stockSection)
        return;
    std::free(s->bits);
    delete s;
}

void copySurface(SurfaceContext target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 SurfaceContext source) {
    const Section *from = selectedIn(source);
    const Section *to = selectedIn(target);
    if (!from || !to || !from->bits || !to->bits)
        return;
    const Context *targetContext = static_cast<const Context *>(target);
    // The target rectangle in section pixels, in 64 bits so no offset overflows.
    const std::int64_t dx = static_cast<std::int64_t>(x) - targetContext->originX;
    const std::int64_t dy = static_cast<std::int64_t>(y) - targetContext->originY;
    std::int64_t clipLeft = 0, clipTop = 0, clipRight = to->width, clipBottom = to->height;
    if (targetContext->clipped) {
        clipLeft = std::max<std::int64_t>(clipLeft, targetContext->clip.left);
        clipTop = std::max<std::int64_t>(clipTop, targetContext->clip.top);
        clipRight = std::min<std::int64_t>(clipRight, targetContext->clip.right);
        clipBottom = std::min<std::int64_t>(clipBottom, targetContext->clip.bottom);
    }
    // The rectangle within both sections and the clip, in the source's coordinates.
    std::int64_t left = std::max<std::int64_t>(0, clipLeft - dx);
    std::int64_t top = std::max<std::int64_t>(0, clipTop - dy);
    std::int64_t right = std::min<std::int64_t>({width, from->width, clipRight - dx});
    std::int64_t bottom = std::min<std::int64_t>({height, from->height, clipBottom - dy});
    if (left >= right || top >= bottom)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 4u;
    const std::size_t fromStride = static_cast<std::size_t>(from->width) * 4u;
    const std::size_t toStride = static_cast<std::size_t>(to->width) * 4u;
    // A section may be copied onto itself: moving down, the rows go bottom first.
    const bool upward = from == to && dy > 0;
    for (std::int64_t i = 0; i < bottom - top; ++i) {
        const std::int64_t row = upward ? bottom - 1 - i : top + i;
        const std::uint8_t *s =
            from->bits + static_cast<std::size_t>(row) * fromStride + static_cast<std::size_t>(left) * 4u;
        std::uint8_t *d =
            to->bits + static_cast<std::size_t>(row + dy) * toStride + static_cast<std::size_t>(left + dx) * 4u;
        std::memmove(d, s, rowBytes);
    }
}

bool setContextOrigin(SurfaceContext context, std::int32_t x, std::int32_t y) {
    if (!context)
        return false;
    Context *c = static_cast<Context *>(context);
    // A clip set earlier stays where it is on the section.
    c->originX = x;
    c->originY = y;
    return true;
}

bool intersectContextClip(SurfaceContext context, std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
    if (!context)
        return false;
    Context *c = static_cast<Context *>(context);
    // The rectangle is converted with the origin in force at the time of this call and intersected
    // with any earlier clip. An empty result makes copySurface do nothing.
    const WindowRect rect{left - c->originX, top - c->originY, right - c->originX, bottom - c->originY};
    c->clip = c->clipped ? overlapOf(rect, c->clip) : rect;
    c->clipped = true;
    return true;
}

} // namespace tarn::platform
