/*
 * Builds and compares undo steps. recordBefore and recordAfter fill a tree of per-parameter
 * records keyed by full name, with one entry per group, and the entries capture the values. The
 * undo history asks changesAnything whether a step is worth keeping, asks continues and foldInto
 * whether and how to merge it into the step before, and uses clone for deep copies.
 */
#include "Audio/CAudioParamUndoData.h"

#include "Audio/CAudioParamStorage.h"
#include "Core/PoolAlloc.h"

#include <cstdlib>

namespace tarn {

void *CAudioParamUndoData::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioParamUndoData::operator delete(void *block) noexcept { poolFree(block); }

CAudioParamUndoParam *CAudioParamUndoData::findParam(const CString &paramName) const {
    auto *node = params.find(paramName);
    return node != nullptr ? node->value : nullptr;
}

void CAudioParamUndoData::recordBefore(const CString &paramName, int32_t group, const CAudioParamStorage &snapshot,
                                       bool absent) {
    // findOrInsert leaves a new node with a null value, so the record is created on the
    // parameter's first write in the step.
    auto *node = params.findOrInsert(paramName);
    if (node->value == nullptr) {
        node->value = new CAudioParamUndoParam();
        if (node->value == nullptr)
            std::abort();
    }
    CAudioParamUndoParam &param = *node->value;
    // Only the first write of a group keeps before-values; a second write returns here, so the
    // state from before the step stays.
    if (param.findEntry(group) != nullptr)
        return;
    auto *entry = new CAudioParamUndoEntry();
    if (entry == nullptr)
        std::abort();
    // The entry is appended at once, so entries keep the order of first write, which continues
    // compares index by index.
    param.entries.append(entry);
    entry->group = group;
    entry->setShape(snapshot);
    entry->recordBefore(snapshot, absent);
}

void CAudioParamUndoData::recordAfter(const CString &paramName, int32_t group, const CAudioParamStorage &snapshot,
                                      bool absent) {
    CAudioParamUndoParam *param = findParam(paramName);
    CAudioParamUndoEntry *entry = param != nullptr ? param->findEntry(group) : nullptr;
    // A snapshot whose size, type, single flags or definition version differ from the first
    // write's is ignored, so after-values always fit the entry's shape.
    if (entry == nullptr || !entry->hasShapeOf(snapshot))
        return;
    entry->recordAfter(snapshot, absent);
}

int32_t CAudioParamUndoData::countGroupRecords() const {
    int32_t count = 0;
    for (const auto &node : params)
        count += node.value->entries.count();
    return count;
}

bool CAudioParamUndoData::changesAnything() const {
    for (const auto &node : params)
        for (const CAudioParamUndoEntry *entry : node.value->entries)
            if (!entry->isUnchanged())
                return true;
    return false;
}

CAudioParamUndoData *CAudioParamUndoData::clone() const {
    auto *copy = new CAudioParamUndoData(label);
    if (copy == nullptr)
        std::abort();
    copy->isMergeable = isMergeable;
    copy->mergeId = mergeId;
    for (const auto &node : params)
        copy->params.findOrInsert(node.key)->value = node.value->clone();
    return copy;
}

bool CAudioParamUndoData::continues(const CAudioParamUndoData &earlier) const {
    // With equal parameter counts, finding every earlier name below proves both steps hold the
    // same names.
    if (!isMergeable || !earlier.isMergeable || mergeId != earlier.mergeId || params.count() != earlier.params.count())
        return false;
    for (const auto &node : earlier.params) {
        const CAudioParamUndoParam *mine = findParam(node.key);
        const CAudioParamUndoParam &theirs = *node.value;
        if (mine == nullptr || mine->entries.count() != theirs.entries.count())
            return false;
        for (int32_t i = 0; i < theirs.entries.count(); ++i)
            if (!theirs.entries[i]->isContinuedBy(*mine->entries[i]))
                return false;
    }
    return true;
}

void CAudioParamUndoData::foldInto(CAudioParamUndoData &earlier) const {
    for (const auto &node : earlier.params) {
        const CAudioParamUndoParam *mine = findParam(node.key);
        if (mine == nullptr)
            continue;
        // Bounding by both counts keeps the indexing in range even when the entry lists differ in
        // length.
        for (int32_t i = 0; i < node.value->entries.count() && i < mine->entries.count(); ++i)
            node.value->entries[i]->takeAfterFrom(*mine->entries[i]);
    }
}

void CAudioParamUndoData::collectParams(CArray<CEditMark, 8 * sizeof(CEditMark)> &marks) const {
    marks.clear();
    for (const auto &node : params)
        for (const auto &mark : node.value->editMarks)
            marks.append(CEditMark{mark.value, mark.key >> 8, mark.key & 0xFF});
}

} // namespace tarn
