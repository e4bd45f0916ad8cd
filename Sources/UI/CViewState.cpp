#include "UI/CViewState.h"

#include "Core/PassOn.h"
#include "UI/CViewBaseState.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/CViewState";
} // namespace

CObject *CViewState::create(CObjectClass *record) {
    CViewState *object = new CViewState();
    if (object)
        object->setClassRecord(record);
    return object;
}

CViewState::~CViewState() = default;

CError *CViewState::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    m_view = dynamic_cast<CViewBaseState *>(getParent());
    if (m_view == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewState_initChilds_InvalidParent Parent object is not a view.");
    m_stateName = getAttrString("state-name");
    if (m_stateName.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewState_initChilds_NoStateName State name is empty.");
    return withLocation(m_view->registerViewState(m_stateName, this), kUnit, __LINE__, getFullName());
}

void CViewState::detachFromParent() {
    if (m_view != nullptr)
        m_view->removeViewState(m_stateName);
    m_view = nullptr;
    CObject::detachFromParent();
}

void CViewState::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("state-name", CAttrType::text);
    // Read by the view that owns the state (CViewBaseState) when the state changes: the timing, the list of
    // attributes the state gives its view, and each attribute of that list, under whatever names the
    // description chooses.
    record->declareAttr("duration", CAttrType::real);
    record->declareAttr("morph-duration", CAttrType::real);
    record->declareAttr("state-attrs", CAttrType::list);
    record->acceptsAnyAttr = true;
}

} // namespace tarn
