#include "Core/CTarget.h"

namespace tarn {

// The links whose target class lives in this unit's neighbourhood; every other target class instantiates its
// own link in its unit.
template class CTarget<CObject *>;

} // namespace tarn
