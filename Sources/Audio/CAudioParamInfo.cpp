/*
 * Holds an audio parameter's shape (element size, data type, a converter and a min/max per
 * element), its default value groups and, for string and raw data, the items those values are keys
 * of. Definition text is read in dependent steps: parseConverterNames resolves converters in the
 * shared root, and convertMinMaxValues and numeric parseDefValues then parse through them. save
 * writes a versioned binary form. load reads it into a separate instance, resolving converters
 * again and re-keying items, and only then assigns it.
 */
#include "Audio/CAudioParamInfo.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CObject.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamInfo";

// Errors of this unit carry no object name; a1 and a2 fill the message's %1 and %2.
CError *newError(int line, const char *message, const CString &a1 = emptyString, const CString &a2 = emptyString) {
    return addError(nullptr, kUnit, line, emptyString, message, a1, a2);
}

// In default text, ';' ends a group and ',' ends an element. A blank ends a value only when blanks
// is set, so at element size 1 a blank stays inside the token.
bool isSeparator(uint32_t c, bool blanks) { return c == ';' || c == ',' || (blanks && c == ' '); }

} // namespace

void CAudioParamInfo::describeChange(CAudioParamChange &change) const {
    change.elementSize = elementSize;
    change.dataType = dataType;
    change.isSingleGroup = isSingleGroup;
    change.isSingleElement = isSingleElement;
    change.definitionVersion = definitionVersion;
}

void CAudioParamInfo::assign(const CAudioParamInfo &source) {
    // Without this guard, clearing defaultGroups below would drop the very rows about to be
    // copied.
    if (&source == this)
        return;
    defined = source.defined;
    elementSize = source.elementSize;
    dataType = source.dataType;
    isSingleGroup = source.isSingleGroup;
    isSingleElement = source.isSingleElement;
    definitionVersion = source.definitionVersion;
    isGlobal = source.isGlobal;
    isStorable = source.isStorable;
    isPersistent = source.isPersistent;
    isDiscrete = source.isDiscrete;
    isUndoDisabled = source.isUndoDisabled;
    visualName = source.visualName;
    name = source.name;
    registryPath = source.registryPath;
    converterNames.assign(source.converterNames);
    converters = source.converters;
    minValues = source.minValues;
    maxValues = source.maxValues;
    defaultGroups.clear();
    for (const CAudioParamValueArray *row : source.defaultGroups)
        *defaultGroups.appendNew() = *row;
    items.assign(source.items);
}

int32_t CAudioParamInfo::getDefaultElementCount(int32_t g) const {
    // Counts whole elements by integer division: 7 values at element size 3 give 2. An
    // out-of-range group, or a size below 1, gives 0 instead of dividing.
    if (g < 0 || g >= defaultGroups.count() || elementSize < 1)
        return 0;
    return defaultGroups[g]->count() / elementSize;
}

CError *CAudioParamInfo::parseConverterNames() {
    CObject *shared = CObject::getSharedRoot();
    for (const CString *name : converterNames) {
        CAudioParamConverter *converter = nullptr;
        if (name != nullptr && !name->isEmpty() && shared != nullptr)
            converter = dynamic_cast<CAudioParamConverter *>(shared->findObject(*name));
        // A null or empty name, an unknown name, an object that is not a converter, or a missing
        // shared root all fail here, reporting the name.
        if (converter == nullptr)
            return newError(__LINE__,
                            "@tarnstr_CAudioParamInfo_parseConverterNames_ConverterNotFound Audio parameter "
                            "converter '%1' not found.",
                            name != nullptr ? *name : emptyString);
        converters.append(converter);
    }
    // Fewer converters than elements fail, while extra names are accepted: one name at element
    // size 2 fails.
    if (converters.count() < elementSize)
        return newError(__LINE__,
                        "@tarnstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters "
                        "defined %1 (should be %2).",
                        CString::fromInt64(converters.count()), CString::fromInt64(elementSize));
    return nullptr;
}

CError *CAudioParamInfo::convertMinMaxValues(const CString &minText, const CString &maxText) {
    minValues.clear();
    maxValues.clear();
    // String and raw values are item keys, so each element's range is fixed at 0 to kItemKeyMax
    // and neither text is read.
    if (dataType != kNumeric) {
        for (int32_t c = 0; c < elementSize; ++c) {
            minValues.append(0.0);
            maxValues.append(kItemKeyMax);
        }
        return nullptr;
    }
    // Numeric ranges are parsed by each element's own converter, so parseConverterNames must have
    // run first.
    if (converters.count() < elementSize)
        return newError(__LINE__,
                        "@tarnstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters "
                        "defined %1 (should be %2).",
                        CString::fromInt64(converters.count()), CString::fromInt64(elementSize));
    CStringList pieces;
    // The pieces are blank-separated, one per element, and pieces past the element size are
    // ignored. No success flag is passed, so whatever the converter returns is kept.
    minText.split(pieces, ' ', true);
    if (pieces.count() < elementSize)
        return newError(__LINE__,
                        "@tarnstr_CAudioParamInfo_convertMinMaxValues_NotEnoughMin Not enough minimum values "
                        "defined %1 (should be %2).",
                        CString::fromInt64(pieces.count()), CString::fromInt64(elementSize));
    for (int32_t c = 0; c < elementSize; ++c)
        minValues.append(converters[c]->parseDefinitionValue(*this, c, *pieces[c], nullptr));
    maxText.split(pieces, ' ', true);
    if (pieces.count() < elementSize)
        return newError(__LINE__,
                        "@tarnstr_CAudioParamInfo_convertMinMaxValues_NotEnoughMax Not enough maximum values "
                        "defined %1 (should be %2).",
                        CString::fromInt64(pieces.count()), CString::fromInt64(elementSize));
    for (int32_t c = 0; c < elementSize; ++c) {
        maxValues.append(converters[c]->parseDefinitionValue(*this, c, *pieces[c], nullptr));
        // Equal min and max fail. The values already appended stay, because the lists were cleared
        // only on entry.
        if (maxValues[c] - minValues[c] == 0.0)
            return newError(__LINE__,
                            "@tarnstr_CAudioParamInfo_convertMinMaxValues_Zero Zero default min-max values "
                            "difference detected in element %1.",
                            CString::fromInt64(c));
    }
    return nullptr;
}

CError *CAudioParamInfo::parseDefValues(const CString &text) {
    static const char kParseError[] = "@tarnstr_CAudioParamInfo_parseDefValues_Error Default values parsing error.";
    const int32_t size = elementSize;
    if (size < 1)
        return newError(__LINE__, kParseError);
    const bool blanks = size > 1;
    const int32_t length = text.length();
    // Parsed groups are appended after any already held. s marks where the token starts; g, e and
    // c are the group, element and value it fills.
    int32_t g = defaultGroups.count();
    int32_t e = 0;
    int32_t c = 0;
    int32_t s = 0;
    for (;;) {
        int32_t p = s;
        while (p < length && !isSeparator(text.charAt(p), blanks))
            ++p;
        // An empty token fails: empty text, a leading separator or two separators in a row. c
        // reaching size means an element has too many values.
        if (p == s || c >= size)
            return newError(__LINE__, kParseError);
        CString token = text.substring(s, p - s);

        double value;
        if (dataType == kString) {
            // A string token becomes an item, while for raw data a new item is added and the
            // token's text is unused. Either way, the item's key is stored as the value.
            value = items.addString(token);
        } else if (dataType == kRaw) {
            value = items.addRaw();
        } else {
            if (c >= converters.count())
                return newError(__LINE__, kParseError);
            uint8_t ok = 0;
            value = converters[c]->parseDefinitionValue(*this, c, token, &ok);
            // Values and items added before any failure are kept.
            if (!ok)
                return newError(__LINE__, kParseError);
        }

        if (g == defaultGroups.count())
            defaultGroups.appendNew();
        CAudioParamValueArray &row = *defaultGroups[g];
        // A row grows by one element when that element's first value arrives: at size 2, element 1
        // turns a 2-value row into 4.
        if (row.count() == e * size)
            row.resize(row.count() + size);
        row[e * size + c] = value;

        // The end of the text acts as ';', so the last element must be complete too.
        uint32_t separator = p < length ? text.charAt(p) : ';';
        // Any separator other than a blank closes the element, which must then hold all its
        // values: at size 2, "1,2 3" fails at position 1.
        if (separator != ' ' && c != size - 1)
            return newError(__LINE__,
                            "@tarnstr_CAudioParamInfo_parseDefValues_NoElements Not enough default elements at "
                            "pos %1.",
                            CString::fromInt64(p));
        // Trace at size 2 of "1 2,3 4;5 6": 1 and 2 fill element 0 of group 0, 3 and 4 fill
        // element 1, then 5 and 6 fill element 0 of group 1, and the end of the text returns.
        if (separator == ' ') {
            ++c;
        } else if (separator == ',') {
            ++e;
            c = 0;
        } else if (p >= length) {
            return nullptr;
        } else {
            ++g;
            e = 0;
            c = 0;
        }
        s = p + 1;
    }
}

CError *CAudioParamInfo::save(COutputStream &stream) const {
    // An undefined description is written as a lone 0, which load accepts as complete.
    if (!defined) {
        if (CError *error = stream.writeUInt32(0))
            return withLocation(error, kUnit, __LINE__);
        return nullptr;
    }
    // The leading 1 is the format version that load checks; flags are written as 0 or 1.
    const uint32_t head[] = {
        1, isGlobal != 0, isStorable != 0, isPersistent != 0, isDiscrete != 0, isUndoDisabled != 0};
    for (uint32_t v : head)
        if (CError *error = stream.writeUInt32(v))
            return withLocation(error, kUnit, __LINE__);
    for (const CString *text : {&visualName, &name, &registryPath})
        if (CError *error = stream.writeString(*text))
            return withLocation(error, kUnit, __LINE__);
    const uint32_t shape[] = {static_cast<uint32_t>(elementSize), dataType, isSingleGroup != 0, isSingleElement != 0,
                              definitionVersion};
    for (uint32_t v : shape)
        if (CError *error = stream.writeUInt32(v))
            return withLocation(error, kUnit, __LINE__);
    // Each element is written as converter name, min and max, using an empty name or 0.0 where a
    // list is short; load then refuses the empty name.
    for (int32_t c = 0; c < elementSize; ++c) {
        const CString *converterName = c < converterNames.count() ? converterNames[c] : nullptr;
        if (CError *error = stream.writeString(converterName != nullptr ? *converterName : emptyString))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeDouble(c < minValues.count() ? minValues[c] : 0.0))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeDouble(c < maxValues.count() ? maxValues[c] : 0.0))
            return withLocation(error, kUnit, __LINE__);
    }
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(defaultGroups.count())))
        return withLocation(error, kUnit, __LINE__);

    if (dataType == kNumeric) {
        for (const CAudioParamValueArray *row : defaultGroups) {
            if (CError *error = stream.writeUInt32(static_cast<uint32_t>(row->count())))
                return withLocation(error, kUnit, __LINE__);
            for (double v : *row)
                if (CError *error = stream.writeDouble(v))
                    return withLocation(error, kUnit, __LINE__);
        }
        return nullptr;
    }

    // Items renumbered 1, 2, 3 ... in walking order, one per value; the keys wait in a buffer because the
    // item block comes first.
    CAudioParamData fresh;
    CMemoryWriteBuffer keys;
    for (const CAudioParamValueArray *row : defaultGroups) {
        if (CError *error = keys.writeUInt32(static_cast<uint32_t>(row->count())))
            return withLocation(error, kUnit, __LINE__);
        for (double v : *row) {
            int32_t key;
            int32_t newKey;
            // A value that is not a valid key, or whose item is missing, gets a new empty string
            // or raw item, so every key written resolves on load.
            if (CAudioParamData::keyFromValue(v, key) && items.findItem(key) != nullptr)
                newKey = fresh.copyItem(key, items);
            else
                newKey = dataType == kRaw ? fresh.addRaw() : fresh.addString(emptyString);
            if (CError *error = keys.writeUInt32(static_cast<uint32_t>(newKey)))
                return withLocation(error, kUnit, __LINE__);
        }
    }
    // The item block precedes the keys because load reads the items before any row.
    if (CError *error = fresh.save(stream))
        return withLocation(error, kUnit, __LINE__);
    if (CError *error = keys.writeToStream(stream))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioParamInfo::load(CInputStream &stream) {
    // Cleared first so that every failure return leaves the description undefined.
    defined = 0;
    uint32_t version;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, __LINE__);
    // A 0 is the whole form save writes for an undefined description, so loading it succeeds with
    // nothing more read; any version but 1 is refused.
    if (version == 0)
        return nullptr;
    if (version != 1)
        return newError(__LINE__, "@tarnstr_CAudioParamInfo_load_VersionError Unsupported data set version %1.",
                        CString::fromInt64(version));

    // Read into a description of its own: a damaged stream leaves this one as it was, only undefined.
    CAudioParamInfo read;
    uint32_t head[5];
    for (uint32_t &v : head)
        if (CError *error = stream.readUInt32(v))
            return withLocation(error, kUnit, __LINE__);
    read.isGlobal = head[0] != 0;
    read.isStorable = head[1] != 0;
    read.isPersistent = head[2] != 0;
    read.isDiscrete = head[3] != 0;
    read.isUndoDisabled = head[4] != 0;
    for (CString *text : {&read.visualName, &read.name, &read.registryPath})
        if (CError *error = stream.readString(*text))
            return withLocation(error, kUnit, __LINE__);
    uint32_t shape[5];
    for (uint32_t &v : shape)
        if (CError *error = stream.readUInt32(v))
            return withLocation(error, kUnit, __LINE__);
    read.elementSize = static_cast<int32_t>(shape[0]);
    read.dataType = shape[1];
    read.isSingleGroup = shape[2] != 0;
    read.isSingleElement = shape[3] != 0;
    read.definitionVersion = shape[4];
    // The shape is checked before anything is sized by it: element size at least 1, data type no
    // higher than kRaw, and size 1 for string and raw data.
    if (read.elementSize < 1 || read.dataType > kRaw || (read.dataType != kNumeric && read.elementSize != 1))
        return newError(__LINE__,
                        "@tarnstr_CAudioParamInfo_load_ShapeError Invalid description shape (esize=%1, dtype=%2).",
                        CString::fromInt64(shape[0]), CString::fromInt64(shape[1]));

    for (int32_t c = 0; c < read.elementSize; ++c) {
        CString converterName;
        double min;
        double max;
        if (CError *error = stream.readString(converterName))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readDouble(min))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.readDouble(max))
            return withLocation(error, kUnit, __LINE__);
        read.converterNames.add(converterName);
        read.minValues.append(min);
        read.maxValues.append(max);
    }
    // Every element needs a converter found in the shared root, even for string and raw data, so
    // an unknown name makes the load fail.
    if (CError *error = read.parseConverterNames())
        return withLocation(error, kUnit, __LINE__);

    uint32_t groupCount;
    if (CError *error = stream.readUInt32(groupCount))
        return withLocation(error, kUnit, __LINE__);
    if (groupCount > static_cast<uint32_t>(CAudioParamStorage::kMaxGroups))
        return newError(__LINE__, "@tarnstr_CAudioParamInfo_load_GroupCountError Group count %1 out of range.",
                        CString::fromInt64(groupCount));
    CAudioParamData received;
    // For string and raw data the item block comes before the rows, matching save.
    if (read.dataType != kNumeric)
        if (CError *error = received.load(stream))
            return withLocation(error, kUnit, __LINE__);
    for (uint32_t g = 0; g < groupCount; ++g) {
        uint32_t n;
        if (CError *error = stream.readUInt32(n))
            return withLocation(error, kUnit, __LINE__);
        if (n > static_cast<uint32_t>(CAudioParamStorage::kMaxValues))
            return newError(__LINE__, "@tarnstr_CAudioParamInfo_load_CountError Value count %1 out of range.",
                            CString::fromInt64(n));
        CAudioParamValueArray &row = *read.defaultGroups.appendNew();
        // Storage grows with the values that arrive, never ahead of them.
        for (uint32_t i = 0; i < n; ++i) {
            if (read.dataType == kNumeric) {
                double v;
                if (CError *error = stream.readDouble(v))
                    return withLocation(error, kUnit, __LINE__);
                row.append(v);
                continue;
            }
            uint32_t key;
            if (CError *error = stream.readUInt32(key))
                return withLocation(error, kUnit, __LINE__);
            // Each key must name an item in the block just read; that item is copied in under a
            // new key, which is what the row holds.
            if (received.findItem(static_cast<int32_t>(key)) == nullptr)
                return newError(__LINE__, "@tarnstr_CAudioParamInfo_load_KeyError Item key %1 not found.",
                                CString::fromInt64(static_cast<int32_t>(key)));
            row.append(read.items.copyItem(static_cast<int32_t>(key), received));
        }
    }
    // The description is marked defined and copied over this one only after it has been read
    // completely.
    read.defined = 1;
    assign(read);
    return nullptr;
}

} // namespace tarn
