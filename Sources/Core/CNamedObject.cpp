/*
 * Routes CNamedObject heap allocation and release through poolAlloc and poolFree.
 */
#include "Core/CNamedObject.h"

#include "Core/PoolAlloc.h"

namespace tarn {

void *CNamedObject::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CNamedObject::operator delete(void *block) noexcept { poolFree(block); }

} // namespace tarn
