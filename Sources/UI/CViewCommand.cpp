/*
 * Creates view commands and ties them to their parent view. At init a command registers under its
 * "on-event" value, and at detach it unregisters under the same stored name. The attribute table
 * declares what the view reads when it runs a command.
 */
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
    // Copied here so detach unregisters under the name used for registration, even if the
    // attribute changes later.
    m_eventName = getAttrString("on-event");
    m_view->registerCommand(m_eventName, this);
    return nullptr;
}

// A command whose init never reached registration has no view and skips unregistering. m_view is
// cleared before the base detach, so a second detach does not unregister again.
void CViewCommand::detachFromParent() {
    if (m_view != nullptr)
        m_view->unregisterCommand(m_eventName, this);
    m_view = nullptr;
    CObject::detachFromParent();
}

void CViewCommand::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("on-event", CAttrType::text);
    // Read by the view that owns the command (CViewBaseState) when the command runs.
    record->declareAttr("condition-state-set", CAttrType::list);
    record->declareAttr("condition-state-unset", CAttrType::list);
    record->declareAttr("is-run-event-bridged", CAttrType::boolean);
    record->declareAttr("reset-shared-attr", CAttrType::text);
    record->declareAttr("run-event", CAttrType::text);
    record->declareAttr("run-event-forward-params", CAttrType::list);
    record->declareAttr("run-event-params", CAttrType::path);
    record->declareAttr("run-event-target", CAttrType::path);
    record->declareAttr("set-attr", CAttrType::text);
    record->declareAttr("set-attr-target", CAttrType::path);
    record->declareAttr("set-attr-value", CAttrType::text);
    record->declareAttr("set-state", CAttrType::text);
    record->declareAttr("state-target", CAttrType::path);
    record->declareAttr("toggle-attr", CAttrType::text);
    record->declareAttr("toggle-attr-target", CAttrType::path);
    record->declareAttr("toggle-state", CAttrType::text);
    record->declareAttr("unset-state", CAttrType::text);
}

} // namespace tarn
