#pragma once
// Registry type "ui:history": the editor's undo control. Its children are an undo button (".button-undo"), a
// button that opens the list of undo entries (".button-select", whose "selected-item" is the current history
// position), a redo button (".button-redo") and the value list of the entry names (".history-list").
//
// The history lives in the engine; the interface client ("interface-client") keeps a copy of the names and
// the position. The control follows that copy and only asks the engine to move to a position: the display
// changes when the engine's new history comes back ("undo-history-changed").
//
// Editor thread only; no lock.
#include "Core/CTarget.h"
#include "UI/CView.h"

namespace tarn {

class CAudioInterfaceClient;
class CValueList;

class CHistory : public CView {
public:
    CHistory();
    ~CHistory() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *initChilds() override;
    // A row picked in the popup list: its "index" is the position to go to.
    CError *onPopupResult(CAttrMap &params) override;
    virtual CError *onHistoryChange();
    virtual CError *onRedoClicked();
    virtual CError *onUndoClicked();

    // Redo is disabled at the last position, undo at the first; both without a history.
    CError *updateButtons();

private:
    // Sends the position to the engine through the client, when there is one.
    void requestPosition(int32_t position);
    int32_t currentPosition() const;

    CObject *m_undoButton = nullptr;
    CObject *m_selectButton = nullptr;
    CObject *m_redoButton = nullptr;
    CValueList *m_historyList = nullptr;
    CTarget<CAudioInterfaceClient *> m_client;
};

} // namespace tarn
