/*
 * Routes heap allocation of pairs through the pool allocator, as CString does.
 */
#include "Core/CStringPair.h"

namespace tarn {

void *CStringPair::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CStringPair::operator delete(void *block) noexcept { poolFree(block); }

} // namespace tarn
