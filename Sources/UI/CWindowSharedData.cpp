#include "UI/CWindowSharedData.h"

#include "UI/CHIDInfoUpdateHandler.h"

namespace tarn {

CObject *CWindowSharedData::create(CObjectClass *record) {
    CWindowSharedData *object = new CWindowSharedData();
    if (object)
        object->setClassRecord(record);
    return object;
}

void CWindowSharedData::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

CView *CWindowSharedData::findViewAtPoint(double, double, int32_t) { return nullptr; }

CError *CWindowSharedData::setHoverView(CView *) { return nullptr; }

void CWindowSharedData::tellCursorWarp() {
    for (int32_t i = 0; i < m_warpHandlers.count(); ++i)
        m_warpHandlers[i]->onCursorWarp();
}

void CWindowSharedData::removeWarpHandler(CHIDInfoUpdateHandler *handler) {
    for (int32_t i = 0; i < m_warpHandlers.count(); ++i)
        if (m_warpHandlers[i] == handler) {
            m_warpHandlers.remove(i);
            return;
        }
}

} // namespace tarn
