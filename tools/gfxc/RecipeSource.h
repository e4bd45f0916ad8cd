#pragma once
// The numbers a recipe reads from its ".imageset" source: each a line "key n1 n2 ...", so that every size,
// radius, shade and blur of a drawing can be tuned in the source without touching the drawing code.
#include "Core/CError.h"
#include "SourceText.h"

#include <initializer_list>

namespace gfxc {

// The line whose first word is key, with exactly as many numbers as values given; a missing line is an error.
tarn::CError *readNumbers(const ember::SourceText &source, const char *key, std::initializer_list<double *> values);

// The same for an optional line: absent, the values keep what they hold.
tarn::CError *readOptionalNumbers(const ember::SourceText &source, const char *key,
                                  std::initializer_list<double *> values);

} // namespace gfxc
