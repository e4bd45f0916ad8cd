/*
 * Defines the virtual destructor of the context-owned workspace base.
 */
#include "Audio/CORVELContextWorkspace.h"

namespace tarn {

CORVELContextWorkspace::~CORVELContextWorkspace() = default;

} // namespace tarn
