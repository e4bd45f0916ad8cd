#pragma once
// The registry records of the editor channel: both connectors, the engine-side and editor-side interfaces
// and the editor's visualisation exchange.
#include "Core/CClassRegistry.h"

namespace tarn {

extern const CRegistryRecord interfaceClassTable[];

} // namespace tarn
