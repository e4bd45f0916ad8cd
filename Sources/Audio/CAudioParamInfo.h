#pragma once

#include "Audio/CAudioParamData.h"
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CStringList.h"

#include <cstdint>

namespace tarn {

struct CAudioParamChange;
class CAudioParamConverter;
class CError;
class CInputStream;
class COutputStream;

// One default group of a description: elements x element size values, element after element (16 inline).
using CAudioParamValueArray = CArray<double, 16 * sizeof(double)>;

// The complete, self-contained description of an audio parameter: value shape, data type, flags, names, one
// converter per component with the component's plain minimum and maximum, and the default values of every
// default group. Definitions build it once; runtime parameters keep a copy (assign); the editor side rebuilds
// it from the description stream (load).
//
// No lock of its own: a definition's description is read-only after the tree's initialisation, a parameter's
// copy is used under that parameter's lock.
class CAudioParamInfo {
public:
    // Data types.
    static constexpr uint32_t kNumeric = 0;
    static constexpr uint32_t kString = 1;
    static constexpr uint32_t kRaw = 2;
    // The plain range of every string and raw description.
    static constexpr double kItemKeyMax = 8388608.0;

    CAudioParamInfo() = default;
    CAudioParamInfo(const CAudioParamInfo &) = delete;
    CAudioParamInfo &operator=(const CAudioParamInfo &) = delete;
    ~CAudioParamInfo() = default;

    // Makes this description a deep copy of the source; the converters are shared.
    void assign(const CAudioParamInfo &source);
    // Writes this description's shape (element size, data type, the single flags, definition version) into a
    // change the parameter builds for itself.
    void describeChange(CAudioParamChange &change) const;

    // Resolves every converter name from the shared root and appends the converters. An empty name, or one
    // that names no converter, fails; so does a list shorter than the element size.
    CError *parseConverterNames();
    // Fills the minimum and maximum values from the definition's two texts (blank-separated, one per
    // component); string and raw descriptions get 0 and kItemKeyMax without reading them.
    CError *convertMinMaxValues(const CString &minText, const CString &maxText);
    // Appends the default groups (";"), elements (",") and, with an element size above 1, components (" ")
    // of a "def-values" text; string and raw values become items.
    CError *parseDefValues(const CString &text);

    // Writes the description stream: version 0 alone for an undefined description, else version 1 and
    // every field.
    CError *save(COutputStream &stream) const;
    // Replaces the description by one read from the stream and resolves its converters again.
    CError *load(CInputStream &stream);

    // Number of elements in default group g (values / element size).
    int32_t getDefaultElementCount(int32_t g) const;

    uint8_t defined = 0;
    int32_t elementSize = 0;
    uint32_t dataType = kNumeric;
    uint8_t isSingleGroup = 0;
    uint8_t isSingleElement = 0;
    uint32_t definitionVersion = 0;
    uint8_t isGlobal = 0;
    uint8_t isStorable = 0;
    uint8_t isPersistent = 0;
    uint8_t isDiscrete = 0;
    uint8_t isUndoDisabled = 0;
    CString visualName;
    // Full name of the definition's object.
    CString name;
    // The registry whose preset the parameter selects ("param-registry"); may be empty.
    CString registryPath;
    // One object path per component, and the converters resolved from them (not owned).
    CStringList converterNames;
    CArray<CAudioParamConverter *> converters;
    CArray<double> minValues;
    CArray<double> maxValues;
    COwningArray<CAudioParamValueArray> defaultGroups;
    // The items that the keys of string and raw default values refer to.
    CAudioParamData items;
};

} // namespace tarn
