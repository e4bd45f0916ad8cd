#pragma once
// Window-system surfaces of the frame buffer: a memory drawing context with a section of 32-bit pixels
// selected into it, whose bits the frame buffer writes directly, and one block copy from such a context to
// another (a window's, or another memory context).
//
// Windows: memory device contexts, top-down DIB sections and BitBlt.
// POSIX: contexts and sections live in memory and nothing is shown. A context with a section selected is the
// target of a copy: its section is the plain pixel buffer that a window can own as its backing bitmap.
#include "Platform/SystemError.h"

#include <cstdint>

namespace tarn::platform {

using SurfaceContext = void *; // a memory drawing context
using SurfaceSection = void *; // a section of pixels
using SurfaceObject = void *;  // whatever a context had selected before a section

// Lets the window system finish its pending drawing, so that no batched operation still refers to a
// section that is about to be released or written.
void flushSurfaceDrawing();

// A memory context compatible with the screen; null on failure, with the system's error number in *error.
SurfaceContext createSurfaceContext(SystemError *error);
// A section of width x height pixels for the context: 4 bytes each (blue, green, red, unused), rows top down
// with a stride of width x 4 bytes, directly writable at *bits. Null on failure, with *error.
SurfaceSection createSurfaceSection(SurfaceContext context, std::int32_t width, std::int32_t height,
                                    std::uint8_t **bits, SystemError *error);
// Selects the section into the context and returns the object selected before, which must be selected back
// before the context is deleted. Null on failure, with *error.
SurfaceObject selectSurfaceSection(SurfaceContext context, SurfaceSection section, SystemError *error);
void restoreSurfaceObject(SurfaceContext context, SurfaceObject previous);
void deleteSurfaceContext(SurfaceContext context);
void deleteSurfaceSection(SurfaceSection section);

// Copies width x height pixels from (0, 0) of source to (x, y) of target, all four bytes as they are; the
// parts outside either side's selected section are left out.
void copySurface(SurfaceContext target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 SurfaceContext source);

// For tests: makes every later call of one step fail with the given error number, until the failure is set
// back to none. The steps that can fail are the three above that return null.
enum class SurfaceStep : std::uint8_t { none, createContext, createSection, selectSection };
void setSurfaceStepFailure(SurfaceStep step, SystemError error);
// True, with the chosen number in *error, when a test has made this step fail.
bool surfaceStepFails(SurfaceStep step, SystemError *error);

} // namespace tarn::platform
