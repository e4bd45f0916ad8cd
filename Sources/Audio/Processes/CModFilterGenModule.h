#pragma once
// The base of the filter modules designed by a generator array: the array that the definition's "gen-array"
// names, and every parameter allocation but the module's own handed to its generators under its name (its
// position in the values), all of them marking one changed byte.
#include "Audio/CAudioModule.h"
#include "Audio/Filters/CAudioFilterGen.h"
#include "Core/CArray.h"

#include <initializer_list>

namespace tarn {

class CAudioFilterGenArray;

class CModFilterGenModule : public CAudioModule {
public:
    const CAudioFilterGenArray *generatorArray() const { return m_genArray; }

protected:
    // Once per module object: finds the generator array (logged when missing) and binds every allocation not
    // named in ownNames as a generator parameter. True when it bound, false when it had already or there is
    // no definition.
    bool bindGenArray(std::initializer_list<const char *> ownNames);
    // True when a generator parameter is unbound or holds no values.
    bool genValuesMissing() const;

    uint8_t m_bindPending = 1;
    CAudioFilterValueNames m_names;
    CAudioFilterGenArray *m_genArray = nullptr;
    CArray<CAudioProcessParam *, 4 * sizeof(void *)> m_genParams;
    uint8_t m_genChanged = 0;
};

} // namespace tarn
