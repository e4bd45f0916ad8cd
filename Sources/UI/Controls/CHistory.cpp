#include "UI/Controls/CHistory.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/PassOn.h"
#include "UI/CValueList.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CHistory";

} // namespace

CHistory::CHistory() = default;
CHistory::~CHistory() = default;

CObject *CHistory::create(CObjectClass *record) {
    auto *history = new CHistory();
    if (history != nullptr)
        history->setClassRecord(record);
    return history;
}

void CHistory::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    record->addEvent("history-change", TARN_EVENT_WRAPPER(CHistory, onHistoryChange, kUnit));
    record->addEvent("redo-clicked", TARN_EVENT_WRAPPER(CHistory, onRedoClicked, kUnit));
    record->addEvent("undo-clicked", TARN_EVENT_WRAPPER(CHistory, onUndoClicked, kUnit));
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
    // Kept: the description format gives the control its own full name here for references in its children;
    // nothing reads it at present.
    record->declareAttr("history-full-name", CAttrType::text);
}

CError *CHistory::initChilds() {
    TARN_PASS_ON(CView::initChilds());
    TARN_PASS_ON(findObjectChecked(&m_redoButton, ".button-redo"));
    TARN_PASS_ON(findObjectChecked(&m_selectButton, ".button-select"));
    TARN_PASS_ON(findObjectChecked(&m_undoButton, ".button-undo"));
    TARN_PASS_ON(findObjectChecked(&m_historyList, ".history-list"));
    m_client.bind(this, emptyString, "history-change", this, "interface-client");
    m_client.setReportMissing(true);
    m_client.listenEvent("undo-history-changed", "history-change");
    return nullptr;
}

CError *CHistory::onHistoryChange() {
    CAudioInterfaceClient *client = m_client.get();
    if (client == nullptr)
        return nullptr;
    const int32_t position = client->getUndoHistoryPos();
    // Every row is replaced: a history that shrank keeps none of its old rows.
    m_historyList->titles.assign(client->getUndoHistoryNames());
    m_historyList->values.assign(m_historyList->titles);
    TARN_PASS_ON(m_historyList->notify("values-changed"));
    TARN_PASS_ON(m_selectButton->setAttrInt("selected-item", position, true));
    return withLocation(updateButtons(), kUnit, __LINE__, getFullName());
}

CError *CHistory::updateButtons() {
    const int32_t count = m_historyList->titles.count();
    const int32_t position = currentPosition();
    const bool known = count != 0 && position != -1;
    TARN_PASS_ON(m_redoButton->setAttrInt("is-disabled", !known || position == count - 1 ? 1 : 0, true));
    return withLocation(m_undoButton->setAttrInt("is-disabled", !known || position == 0 ? 1 : 0, true), kUnit, __LINE__,
                        getFullName());
}

int32_t CHistory::currentPosition() const { return m_selectButton->getAttrInt("selected-item"); }

void CHistory::requestPosition(int32_t position) {
    if (CAudioInterfaceClient *client = m_client.find())
        client->setUndoHistoryPos(position);
}

// The buttons are disabled where there is nothing to undo or redo, so the position is not checked here; a
// position outside the history is the engine's to refuse.
CError *CHistory::onUndoClicked() {
    requestPosition(currentPosition() - 1);
    return nullptr;
}

CError *CHistory::onRedoClicked() {
    requestPosition(currentPosition() + 1);
    return nullptr;
}

CError *CHistory::onPopupResult(CAttrMap &params) {
    requestPosition(params.findOrInsert("index")->value.getInt());
    return nullptr;
}

} // namespace tarn
