/*
 * Routes every allocation and release of checked objects, single or array, through poolAlloc and
 * poolFree.
 */
#include "Core/CCheckedObject.h"

#include "Core/PoolAlloc.h"

namespace tarn {

CCheckedObject::~CCheckedObject() = default;

void *CCheckedObject::operator new(std::size_t size) noexcept { return poolAlloc(size); }
void *CCheckedObject::operator new[](std::size_t size) noexcept { return poolAlloc(size); }
void CCheckedObject::operator delete(void *block) noexcept { poolFree(block); }
void CCheckedObject::operator delete[](void *block) noexcept { poolFree(block); }

} // namespace tarn
