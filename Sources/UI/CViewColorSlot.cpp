/*
 * Creates the colour-slot object and, at init, writes its "color" attribute into its parent view's
 * colour set at "slot-index". Init fails when the parent is not a view or the view has no colour
 * set.
 */
#include "UI/CViewColorSlot.h"

#include "Core/PassOn.h"
#include "UI/CView.h"
#include "UI/CViewColorSet.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/CViewColorSlot";
} // namespace

CObject *CViewColorSlot::create(CObjectClass *record) {
    CViewColorSlot *object = new CViewColorSlot();
    if (object)
        object->setClassRecord(record);
    return object;
}

CError *CViewColorSlot::init() {
    TARN_PASS_ON(CObject::init());
    auto *view = dynamic_cast<CView *>(getParent());
    if (view == nullptr || view->colorSet() == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewColorSlot_init_NoParentView Parent object is not a view.");
    m_parentView = view;
    // A slot index outside the set's range is only logged by setSlotName; init still succeeds.
    view->colorSet()->setSlotName(getAttrInt("slot-index"), getAttrString("color"));
    return nullptr;
}

void CViewColorSlot::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("color", CAttrType::text);
    record->declareAttr("slot-index", CAttrType::integer);
}

} // namespace tarn
