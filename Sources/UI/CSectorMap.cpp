#include "UI/CSectorMap.h"

namespace tarn {

CSectorMap::~CSectorMap() = default;

void CSectorMap::invalidateRect(const CRect &) {}

void CSectorMap::moveView(CView *, const CRect &, const CRect &) {}

void CSectorMap::removeView(CView *, const CRect &) {}

} // namespace tarn
