#pragma once

#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CAudioParamCollector;
class CAudioParamUndoData;
class CAudioParamUndoHistory;

// The undo history of a plug-in instance: finished undo steps are submitted here, folded into the previous
// step when they continue one edit, bounded to undo-count-max steps, and replayed backwards and forwards
// through the parameters. The engine side of the editor channel derives from it (and overrides
// onHistoryChanged to tell its editors); the parameter registries swap whole histories in and out per program
// and for the A/B comparison.
//
// Locks: `lock` guards the history and every step handed over. Moving through the history takes parameter
// locks and the collector's lock inside it; the registries take it inside their own lock.
class CAudioParamUndo : public CObject {
public:
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);
    // The text of position 0 in the list of history names.
    static constexpr const char *kHistoryStart = "Undo history start";
    // The bound when the attribute "undo-count-max" asks for fewer.
    static constexpr int32_t kMinUndoCount = 4;

    CAudioParamUndo();
    // Deletes the history.
    ~CAudioParamUndo() override;

    // Initialisation: the base's init, then undo-count-max from the attribute "undo-count-max" (at least 4).
    CError *init() override;
    // History change: runs under the lock after a submission that adds a step, after setHistoryPos with notify, and
    // after a registry replaced the history. Nothing here.
    virtual void onHistoryChanged();

    // Takes a finished step. A step that recorded nothing is deleted without trace; a step that continues
    // the step before the position (both mergeable with one merge key, the same parameters, groups, after
    // counts and shapes) gives that step its after-values; any other step discards the redo tail and is
    // appended, the oldest step dropped when the history is full. lockHeld: the caller holds `lock`.
    void submitUndoData(CAudioParamUndoData *record, bool lockHeld);
    // Empties the list, then "Undo history start" and the label of every step from the oldest; returns the
    // position. Name i is the state that position i gives.
    int32_t getHistoryNames(CStringList &list);
    // Undoes or redoes steps one by one until the position equals target; each step is applied as one batch
    // of changes to the parameters and one hand-over to the audio side. An invalid or unchanged target does
    // nothing. With notify, onHistoryChanged runs afterwards.
    void setHistoryPos(int32_t target, bool notify);

    // For the registries: puts another history in place of the current one (either may be null) and returns
    // the one taken out; with notify, onHistoryChanged runs afterwards. copyHistory makes a deep copy of the
    // current one (null when there is none). Both take the lock.
    CAudioParamUndoHistory *exchangeHistory(CAudioParamUndoHistory *other, bool notify = false);
    CAudioParamUndoHistory *copyHistory();

    int32_t getUndoCountMax() const { return m_undoCountMax; }
    // The history as it stands (null before the first step); read it under the lock.
    const CAudioParamUndoHistory *getHistory() const { return m_history; }

    CCriticalSection lock;
    // Finds the recorded parameters again; set by the derived class at its init.
    CAudioParamCollector *collector = nullptr;

private:
    // Applies one step to the parameters: its before-values (undo) or after-values (redo).
    void applyStep(const CAudioParamUndoData &step, bool redo);

    int32_t m_undoCountMax = kMinUndoCount;
    CAudioParamUndoHistory *m_history = nullptr;
};

} // namespace tarn
