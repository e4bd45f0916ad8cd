/*
 * Routes CKeyedString heap allocation and release through poolAlloc and poolFree.
 */
#include "Core/CKeyedString.h"

#include "Core/PoolAlloc.h"

namespace tarn {

void *CKeyedString::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CKeyedString::operator delete(void *block) noexcept { poolFree(block); }

} // namespace tarn
