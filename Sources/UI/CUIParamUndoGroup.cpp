/*
 * Keeps one engine undo record open per gesture. addParam points each listed parameter's bridge at
 * the open record's id. close, reached through commit, commitTitled or cancel, either submits the
 * record under a title built from the changed bridges' visual names grouped by group name, or
 * removes it. It then clears every bridge's id and opens the next record, so init must run first
 * and a record exists whenever a client is set.
 */
#include "UI/CUIParamUndoGroup.h"

#include "Audio/CAudioInterfaceClient.h"
#include "UI/CParamBridge.h"
#include "UI/CUIParam.h"

namespace tarn {

namespace {
constexpr uint32_t kNoMergeKey = static_cast<uint32_t>(-1);
}

int32_t CUIParamUndoGroup::init(CAudioInterfaceClient *client) {
    undoClient = client;
    // Without a client no record is opened and the id stays -1, which makes close skip both
    // submitting and removing.
    undoId = client != nullptr ? client->createUndoData(emptyString, false, kNoMergeKey) : -1;
    return undoId;
}

void CUIParamUndoGroup::addParam(CUIParam *param) {
    if (param == nullptr || param->getBridge() == nullptr)
        return;
    if (gestureParams.indexOf(param) >= 0)
        return;
    gestureParams.append(param);
    CParamBridge *bridge = param->getBridge();
    // One multi-group bridge among the listed ones is enough for the title to carry group names.
    if (!bridge->isSingleGroup())
        isAllSingleGroup = false;
    bridge->setUndoId(undoId);
}

void CUIParamUndoGroup::commit() { close(emptyString, true, true); }

void CUIParamUndoGroup::commitTitled(const CString &title) { close(title, true, false); }

void CUIParamUndoGroup::cancel() { close(emptyString, false, false); }

void CUIParamUndoGroup::close(const CString &title, bool submit, bool mergeNext) {
    // Cleared first so that the title lists only this gesture's changes.
    titleNames.clear();
    if (undoId != -1 && undoClient != nullptr) {
        if (submit) {
            for (CUIParam *param : gestureParams) {
                CParamBridge *bridge = param->getBridge();
                if (bridge == nullptr || !bridge->isChanged)
                    continue;
                // Names are collected per group name, with each visual name once, so two UI
                // parameters on the same bridge appear only once in the title.
                CStringList &names = titleNames.findOrInsert(undoClient->getGroupName(param->getGroup()))->value;
                bool listed = false;
                for (const CString *name : names)
                    listed = listed || *name == bridge->paramInfo.visualName;
                if (!listed)
                    names.add(bridge->paramInfo.visualName);
            }
        }
        // A cancel, or a gesture in which no listed bridge reports a change, leaves no entry in
        // the history.
        if (!submit || titleNames.isEmpty()) {
            undoClient->removeUndoData(undoId);
        } else {
            CString text;
            undoClient->submitUndoData(undoId, makeTitle(text, title));
        }
        undoId = -1;
    }
    releaseParams();
    // The next record opens whenever there is a client, even if none was open before; only commit
    // makes it mergeable.
    if (undoClient != nullptr)
        undoId = undoClient->createUndoData(emptyString, mergeNext, kNoMergeKey);
}

void CUIParamUndoGroup::releaseParams() {
    for (CUIParam *param : gestureParams)
        if (CParamBridge *bridge = param->getBridge())
            bridge->setUndoId(-1);
    gestureParams.clear();
    isAllSingleGroup = true;
}

CString &CUIParamUndoGroup::makeTitle(CString &out, const CString &title) const {
    out = emptyString;
    const auto *first = titleNames.first();
    if (first == nullptr)
        return out;
    const CStringList &names = first->value;
    // With a single name in the first group the caller's title is ignored: one changed parameter
    // "Cutoff" in group "A", with a multi-group bridge listed, gives "Cutoff change (A)".
    if (names.count() == 1) {
        out = *names[0];
        out.append(" change");
        if (!isAllSingleGroup) {
            out.append(" (");
            out.append(first->key);
            out.append(")");
        }
        return out;
    }
    out = title;
    if (out.isEmpty() && names.count() > 0) {
        out = *names[0];
        out.append(" change");
    }
    // Every group name follows, so a title "T" with groups "A" and "B" and a multi-group bridge
    // gives "T (A) (B)".
    if (!isAllSingleGroup)
        for (const auto *node = first; node != nullptr; node = titleNames.next(node)) {
            out.append(" (");
            out.append(node->key);
            out.append(")");
        }
    return out;
}

} // namespace tarn
