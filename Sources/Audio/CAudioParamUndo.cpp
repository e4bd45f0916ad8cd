/*
 * Keeps the undo history of parameter edits under `lock`. submitUndoData folds a record that
 * continues the step just before the position into that step, drops a record that changes nothing,
 * or else appends it as a new step. setHistoryPos moves the position back or forward, replaying
 * each passed step's before or after values into the collector's parameters. The history object
 * can also be swapped out or cloned under the same lock, and onHistoryChanged runs after each
 * change to the list or position.
 */
#include "Audio/CAudioParamUndo.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioParamUndoHistory.h"
#include "Core/PassOn.h"

#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamUndo";

} // namespace

CAudioParamUndo::CAudioParamUndo() = default;

CAudioParamUndo::~CAudioParamUndo() { delete m_history; }

CError *CAudioParamUndo::init() {
    TARN_PASS_ON(CObject::init());
    const int32_t count = getAttrInt("undo-count-max");
    // Counts below kMinUndoCount are raised to it, so the history never keeps fewer steps than
    // that.
    m_undoCountMax = count < kMinUndoCount ? kMinUndoCount : count;
    return nullptr;
}

void CAudioParamUndo::onHistoryChanged() {}

void CAudioParamUndo::submitUndoData(CAudioParamUndoData *record, bool lockHeld) {
    if (record == nullptr)
        return;
    // Callers that already hold the lock pass true, so it is not entered a second time.
    if (!lockHeld)
        lock.enter();
    // The step just before the position is the last one that can be undone; any steps after it
    // form the redo tail.
    CAudioParamUndoData *previous =
        m_history != nullptr && m_history->position > 0 ? m_history->steps[m_history->position - 1] : nullptr;
    if (previous != nullptr && record->countGroupRecords() > 0 && record->continues(*previous)) {
        // A continued edit that ends where the step began (a wheel turned there and back) leaves no step.
        record->foldInto(*previous);
        delete record;
        if (!previous->changesAnything()) {
            // The position is one past the removed step, so decrementing it both picks that index
            // and leaves the position on the step before. For example, position 3 removes steps[2]
            // and ends at 2.
            m_history->steps.remove(--m_history->position);
            onHistoryChanged();
        }
    } else if (!record->changesAnything()) {
        // Writes that put back the values that were there (a reset at the defaults) are no step.
        delete record;
    } else {
        if (m_history == nullptr) {
            m_history = new CAudioParamUndoHistory();
            if (m_history == nullptr)
                std::abort();
        }
        CAudioParamUndoHistory &history = *m_history;
        // A new step ends the redo tail; a full history forgets its oldest step.
        history.steps.resize(history.position);
        if (history.steps.count() >= m_undoCountMax)
            history.steps.remove(0);
        history.steps.append(record);
        history.position = history.steps.count();
        onHistoryChanged();
    }
    if (!lockHeld)
        lock.leave();
}

int32_t CAudioParamUndo::getHistoryNames(CStringList &list) {
    list.clear();
    list.add(CString(kHistoryStart));
    // The start entry is index 0 of the list, so the returned position is also the list index of
    // the current entry.
    CCriticalSectionLock hold(lock);
    if (m_history == nullptr)
        return 0;
    for (const CAudioParamUndoData *step : m_history->steps)
        list.add(step->label);
    return m_history->position;
}

void CAudioParamUndo::setHistoryPos(int32_t target, bool notify) {
    CCriticalSectionLock hold(lock);
    // Valid targets run from 0 to the step count. Reaching the current position applies nothing
    // and sends no notification.
    if (m_history == nullptr || target < 0 || target > m_history->steps.count() || target == m_history->position)
        return;
    CAudioParamUndoHistory &history = *m_history;
    // Undo decrements first and replays before values. Position 2 with target 0 applies steps[1]
    // and then steps[0].
    while (history.position > target) {
        --history.position;
        applyStep(*history.steps[history.position], false);
    }
    while (history.position < target) {
        applyStep(*history.steps[history.position], true);
        ++history.position;
    }
    if (notify)
        onHistoryChanged();
}

void CAudioParamUndo::applyStep(const CAudioParamUndoData &step, bool redo) {
    if (collector == nullptr)
        return;
    auto *queue = new CAudioParamEventQueue();
    if (queue == nullptr)
        std::abort();
    CAudioParamChangeContext context;
    context.queue = queue;
    for (const auto &node : step.params) {
        CAudioParam *param = collector->acquireParam(node.key);
        for (const CAudioParamUndoEntry *entry : node.value->entries) {
            CAudioParamChange change;
            change.group = entry->group;
            // Starting at element 0 and replacing, the group ends up holding exactly the saved
            // before or after elements.
            change.firstElement = 0;
            change.elementCount = redo ? entry->afterCount : entry->beforeCount;
            change.isReplacing = 1;
            change.originator = &step;
            change.elementSize = entry->elementSize;
            change.dataType = entry->dataType;
            change.isSingleGroup = entry->isSingleGroup;
            change.isSingleElement = entry->isSingleElement;
            change.definitionVersion = entry->definitionVersion;
            change.values = redo ? entry->afterValues.data() : entry->beforeValues.data();
            change.dataSet = &entry->dataSet;
            param->applyChange(change, nullptr, context);
        }
    }
    // Events from every entry of the step are gathered in one queue and handed over together. The
    // queue is then freed here.
    collector->queueEvents(queue);
    delete queue;
}

CAudioParamUndoHistory *CAudioParamUndo::exchangeHistory(CAudioParamUndoHistory *other, bool notify) {
    CCriticalSectionLock hold(lock);
    // The caller takes ownership of the returned history, and this object takes ownership of
    // `other`, which the destructor deletes.
    CAudioParamUndoHistory *taken = m_history;
    m_history = other;
    if (notify)
        onHistoryChanged();
    return taken;
}

CAudioParamUndoHistory *CAudioParamUndo::copyHistory() {
    CCriticalSectionLock hold(lock);
    return m_history != nullptr ? m_history->clone() : nullptr;
}

void CAudioParamUndo::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("undo-count-max", CAttrType::integer);
}

} // namespace tarn
