#pragma once

#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CAudioParam;

// The side of a parameter registry that the parameter collector sees. The collector groups its registries by
// the length of their hierarchy prefix and offers each parameter once: first to the enumerated registries,
// longest prefix first, until one claims it; when none does, to every other registry.
class CAudioParamRegistryBase {
public:
    // True when the name lies strictly below the prefix: the name is longer and begins with it, code unit
    // for code unit.
    bool coversName(const CString &name) const {
        const int32_t n = hierarchyPrefix.length();
        if (n >= name.length())
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (hierarchyPrefix.charAt(i) != name.charAt(i))
                return false;
        return true;
    }

    // The registry's full object name, which findRegistry compares.
    virtual const CString &getRegistryName() const = 0;
    // Called under the collector's lock with the collector-owned name: claims the parameter exactly when
    // coversName holds, and then lists it.
    virtual bool claimParam(const CString &name, CAudioParam *param) = 0;
    // Called once, under the collector's lock, after every parameter has been offered by assignParams. May
    // acquire further parameters from the collector.
    virtual void finishAssignment() = 0;

    // The registry's hierarchy with "." appended; fixed before the registry is added to the collector.
    CString hierarchyPrefix;
    // An enumerated registry owns the parameters it claims alone.
    uint8_t isEnumerated = 0;

protected:
    ~CAudioParamRegistryBase() = default;
};

} // namespace tarn
