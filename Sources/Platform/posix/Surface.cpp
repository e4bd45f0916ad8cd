#include "Platform/Surface.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarn::platform {

namespace {

struct Section {
    std::uint8_t *bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Context {
    Section *selected = nullptr;
};

// What a new context holds before a section is selected: no pixels, as the system's stock bitmap of one
// pixel is nothing a copy could use.
Section stockSection;

Section *selectedIn(SurfaceContext context) { return context ? static_cast<Context *>(context)->selected : nullptr; }

} // namespace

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
    context->selected = &stockSection;
    return context;
}

SurfaceSection createSurfaceSection(SurfaceContext context, std::int32_t width, std::int32_t height,
                                    std::uint8_t **bits, SystemError *error) {
    if (surfaceStepFails(SurfaceStep::createSection, error))
        return nullptr;
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * 4u * static_cast<std::uint64_t>(height);
    if (!context || width <= 0 || height <= 0 || bytes > 0x7FFFFFFFu) {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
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

void restoreSurfaceObject(SurfaceContext context, SurfaceObject previous) {
    if (context && previous)
        static_cast<Context *>(context)->selected = static_cast<Section *>(previous);
}

void deleteSurfaceContext(SurfaceContext context) { delete static_cast<Context *>(context); }

void deleteSurfaceSection(SurfaceSection section) {
    Section *s = static_cast<Section *>(section);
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
    // The rectangle within both sections, in the source's coordinates, in 64 bits so no offset overflows.
    std::int64_t left = 0, top = 0;
    std::int64_t right = width < from->width ? width : from->width;
    std::int64_t bottom = height < from->height ? height : from->height;
    if (left < -static_cast<std::int64_t>(x))
        left = -static_cast<std::int64_t>(x);
    if (top < -static_cast<std::int64_t>(y))
        top = -static_cast<std::int64_t>(y);
    if (right > static_cast<std::int64_t>(to->width) - x)
        right = static_cast<std::int64_t>(to->width) - x;
    if (bottom > static_cast<std::int64_t>(to->height) - y)
        bottom = static_cast<std::int64_t>(to->height) - y;
    if (left >= right || top >= bottom)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 4u;
    const std::size_t fromStride = static_cast<std::size_t>(from->width) * 4u;
    const std::size_t toStride = static_cast<std::size_t>(to->width) * 4u;
    // A section may be copied onto itself: moving down, the rows go bottom first.
    const bool upward = from == to && y > 0;
    for (std::int64_t i = 0; i < bottom - top; ++i) {
        const std::int64_t row = upward ? bottom - 1 - i : top + i;
        const std::uint8_t *s =
            from->bits + static_cast<std::size_t>(row) * fromStride + static_cast<std::size_t>(left) * 4u;
        std::uint8_t *d =
            to->bits + static_cast<std::size_t>(row + y) * toStride + static_cast<std::size_t>(left + x) * 4u;
        std::memmove(d, s, rowBytes);
    }
}

} // namespace tarn::platform
