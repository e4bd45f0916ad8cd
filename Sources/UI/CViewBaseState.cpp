#include "UI/CViewBaseState.h"

#include "Core/CObjectClass.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/CViewBaseState";
const char *const kTableUnit = "Sources/UI/Controls/../CViewBaseState";
} // namespace

CViewBaseState::~CViewBaseState() = default;

void CViewBaseState::buildAttrTable(CObjectClass *record) {
    CViewBasePlacement::buildAttrTable(record);
    record->addEvent("set-state", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onSetState(params), kTableUnit,
                                             103);
                     }));
    record->addEvent("timer", static_cast<CEventHandler>([](CObject *object) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onTimer(), kTableUnit, 112);
                     }));
    record->addEvent("unset-state", static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) {
                         return withLocation(static_cast<CViewBaseState *>(object)->onUnsetState(params), kTableUnit,
                                             122);
                     }));
}

CError *CViewBaseState::init() {
    if (CError *error = CViewBasePlacement::init())
        return withLocation(error, kUnit, __LINE__, getFullName());
    m_baseColorState = getAttrString("color-state");
    m_baseImageSetRange = getAttrString("image-set-range");
    m_lookTargetColorState = m_lookToColorState = m_lookFromColorState = m_baseColorState;
    m_lookTargetImageSetRange = m_lookToImageSetRange = m_lookFromImageSetRange = m_baseImageSetRange;
    return nullptr;
}

CError *CViewBaseState::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getFullName());
    return applyStates(false);
}

CError *CViewBaseState::onSetState(CAttrMap &params) {
    return setState(params.findOrInsert("state")->value.getText(), false);
}

CError *CViewBaseState::onTimer() { return nullptr; }

CError *CViewBaseState::onUnsetState(CAttrMap &params) {
    return unsetState(params.findOrInsert("state")->value.getText(), false);
}

CError *CViewBaseState::runCommand(const CString &, CAttrMap *) { return nullptr; }

CError *CViewBaseState::setState(const CString &names, bool immediate) { return editStates(names, immediate, true); }

CError *CViewBaseState::unsetState(const CString &names, bool immediate) {
    return editStates(names, immediate, false);
}

CError *CViewBaseState::editStates(const CString &names, bool immediate, bool add) {
    if (names.isEmpty())
        return nullptr;
    const int32_t length = names.length();
    int32_t i = 0;
    while (i < length) {
        if (names.charAt(i) == ' ') {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < length && names.charAt(end) != ' ')
            ++end;
        const CString name = names.substring(i, end - i);
        if (add)
            m_activeStates.findOrInsert(name);
        else
            m_activeStates.remove(name);
        i = end;
    }
    // Before the children exist the states are only recorded; initChilds applies them the first time.
    if (getState() < kChildrenInitialised)
        return nullptr;
    return applyStates(immediate);
}

CError *CViewBaseState::applyStates(bool) { return nullptr; }

} // namespace tarn
