/*
 * Binds a filter module to the generator array its definition names and to every parameter
 * allocation the module does not own. bindGenArray does its work only on the first call: it clears
 * m_bindPending before any check, so a later call returns false even when the first call found no
 * definition. genValuesMissing lets a subclass hold back a design until every bound generator
 * parameter carries values.
 */
#include "Audio/Processes/CModFilterGenModule.h"

#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/Filters/CAudioFilterGenArray.h"
#include "Core/CError.h"
#include "Core/DebugLog.h"

namespace tarn {

bool CModFilterGenModule::bindGenArray(std::initializer_list<const char *> ownNames) {
    if (!m_bindPending)
        return false;
    m_bindPending = 0;
    if (definition == nullptr)
        return false;
    // A lookup error is logged and released, and the array is set to null so that the not-found
    // log below also covers that case.
    if (CError *error = definition->findObjectByAttr(&m_genArray, "gen-array", false)) {
        logAndRelease(error);
        m_genArray = nullptr;
    }
    if (m_genArray == nullptr) {
        CString line("The 'gen-array' '");
        line.append(definition->getAttrString("gen-array"));
        line.append("' not found in '");
        line.append(processName != nullptr ? *processName : emptyString);
        line.append("'.");
        writeDebugLog(line);
    }
    // Each allocation not named in ownNames maps its name to the current count of m_genParams
    // before being appended, so a generator finds its value at that position. With ownNames count,
    // index and points and allocations gain, freq and count, gain maps to 0 and freq to 1. A
    // repeated name keeps its last position.
    for (auto &node : definition->allocations) {
        const CString &name = node.value->paramName;
        bool own = false;
        for (const char *ownName : ownNames)
            own = own || name.equals(ownName);
        if (own)
            continue;
        const int32_t k = node.key;
        m_names.findOrInsert(name)->value = m_genParams.count();
        // Keys outside 0 to kMaxParams - 1 still get a parameter slot but no change flag. All
        // generator parameters share the single m_genChanged byte.
        if (k >= 0 && k < kMaxParams)
            changeFlags[k] = &m_genChanged;
        CAudioProcessParam *param = nullptr;
        process->regModuleParam(static_cast<uint32_t>(k), &param);
        m_genParams.append(param);
    }
    return true;
}

// A null entry is a slot that regModuleParam left unbound, and one such slot is enough to report
// values missing.
bool CModFilterGenModule::genValuesMissing() const {
    for (const CAudioProcessParam *param : m_genParams)
        if (param == nullptr || !param->hasValues())
            return true;
    return false;
}

} // namespace tarn
