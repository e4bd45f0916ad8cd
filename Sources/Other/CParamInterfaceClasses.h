#pragma once
// The registry records of the editor channel: the engine-side and editor-side interfaces and both
// connectors. The editor's visualisation exchange, which follows them in registry order, is the user
// interface's (UI/CVizExchange).
#include "Core/CClassRegistry.h"

namespace tarn {

extern const CRegistryRecord interfaceClassTable[];

} // namespace tarn
