#include "UI/CViewCommand.h"

#include "Core/PassOn.h"
#include "UI/CView.h"

namespace tarn {

namespace {
const char *const kUnit = "Sources/UI/CViewCommand";
} // namespace

CObject *CViewCommand::create(CObjectClass *record) {
    CViewCommand *object = new CViewCommand();
    if (object)
        object->setClassRecord(record);
    return object;
}

CViewCommand::~CViewCommand() = default;

CError *CViewCommand::init() {
    TARN_PASS_ON(CObject::init());
    CView *parent = dynamic_cast<CView *>(getParent());
    if (parent == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CViewCommand_init_InvalidParent Parent object is not a view.");
    m_view = parent;
    m_eventName = getAttrString("on-event");
    m_view->registerCommand(m_eventName, this);
    return nullptr;
}

void CViewCommand::detachFromParent() {
    if (m_view != nullptr)
        m_view->unregisterCommand(m_eventName, this);
    m_view = nullptr;
    CObject::detachFromParent();
}

} // namespace tarn
