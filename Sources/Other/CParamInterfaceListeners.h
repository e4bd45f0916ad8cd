#pragma once
// What editor objects implement to hear from the engine through their editor's interface client: a
// parameter's description and values, and a registry's program and preset lists and requested data.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CAudioPreset;
class CAudioPresetBank;
class CInputStream;
class CString;
class CStringList;
struct CAudioParamChange;

class CParamInterfaceParamListener : public CCheckedObject {
public:
    // Reads one parameter description (exactly: more fields follow in the stream) and takes it over.
    virtual CError *onParamInfo(CInputStream &stream) = 0;
    // One change of the parameter's values; the record lives for the call only.
    virtual void onParamValue(const CAudioParamChange &change) = 0;
};

class CParamInterfaceRegistryListener : public CCheckedObject {
public:
    // Right after "listen-registry" went out for this listener (its answers have run when the engine answered
    // on this thread).
    virtual void onRegistryListen() = 0;
    // One program list (factory false) or factory preset list, with the current program (-1 for the factory
    // list). The list lives for the call only.
    virtual void onRegistryUpdate(bool factory, const CString &registryId, const CStringList &names, int32_t current);
    // A requested preset or bank, with the request's tag; it lives for the call only.
    virtual void onPresetData(uint32_t requestTag, const CAudioPreset &preset);
    virtual void onBankData(uint32_t requestTag, const CAudioPresetBank &bank);
};

} // namespace tarn
