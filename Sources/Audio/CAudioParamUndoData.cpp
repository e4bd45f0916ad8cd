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
    auto *node = params.findOrInsert(paramName);
    if (node->value == nullptr) {
        node->value = new CAudioParamUndoParam();
        if (node->value == nullptr)
            std::abort();
    }
    CAudioParamUndoParam &param = *node->value;
    if (param.findEntry(group) != nullptr)
        return;
    auto *entry = new CAudioParamUndoEntry();
    if (entry == nullptr)
        std::abort();
    param.entries.append(entry);
    entry->group = group;
    entry->setShape(snapshot);
    entry->recordBefore(snapshot, absent);
}

void CAudioParamUndoData::recordAfter(const CString &paramName, int32_t group, const CAudioParamStorage &snapshot,
                                      bool absent) {
    CAudioParamUndoParam *param = findParam(paramName);
    CAudioParamUndoEntry *entry = param != nullptr ? param->findEntry(group) : nullptr;
    if (entry == nullptr || !entry->hasShapeOf(snapshot))
        return;
    entry->recordAfter(snapshot, absent);
}

} // namespace tarn
