/*
 * Checks how an "audio:param" object turns its attributes into a CAudioParamInfo description, and
 * how that description is saved and loaded. A fixture registers a number converter once in the
 * global class registry, builds converters under the shared root, and puts a "plugin" object under
 * the root. define adds a parameter "p" below "plugin", sets attributes in order and then calls
 * init, so a later setting of the same attribute overrides an earlier one. Init errors are checked
 * by their message and by the location and object path in the last error entry. Stream tests patch
 * single words in a saved description and expect load to fail while prior fields are kept.
 */
#include "Audio/CAudioParamDef.h"

#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamInfo.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/StreamTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// A converter of plain decimal numbers ("-1.5", "2,25"); anything else is ill-formed and reads as 0.
class CNumberConverter : public CAudioParamConverter {
public:
    // Factory registered for "test:cvt-number": it builds the converter and attaches the class
    // record it is given.
    static CObject *create(CObjectClass *record) {
        auto *object = new CNumberConverter();
        object->setClassRecord(record);
        return object;
    }

    // Parses the text as a definition value, then clamps it to this component's range from info;
    // with min 0 and max 10, the text "12" gives 10.
    double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text, uint8_t *ok) const override {
        double v = parseDefinitionValue(info, component, text, ok);
        double lo = info.minValues[component], hi = info.maxValues[component];
        return v < lo ? lo : v > hi ? hi : v;
    }
    // Accepts plain decimals with '.' or ',' as the point, so "2,25" becomes "2.25" and reads
    // 2.25. strtod must consume the whole text, and any 'e', 'E', 'x', 'X', '+' or blank marks it
    // ill-formed; "1e3" therefore gives 0 with *ok false. An empty text counts as well-formed and
    // reads 0, and ok may be null.
    double parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text, uint8_t *ok) const override {
        std::string s = str(text);
        for (char &c : s)
            if (c == ',')
                c = '.';
        char *end = nullptr;
        double v = s.empty() ? 0.0 : std::strtod(s.c_str(), &end);
        bool good = s.empty() || (end != nullptr && *end == 0 && s.find_first_of("eExX+ ") == std::string::npos);
        if (ok != nullptr)
            *ok = good;
        return good ? v : 0.0;
    }
    // Formats through CString::fromReal with 2 as its second argument; the data set and the last
    // argument are ignored.
    CString &formatValue(CString &out, const CAudioParamInfo &, int32_t, double value, const CAudioParamData *,
                         int32_t) const override {
        out = CString::fromReal(value, 2);
        return out;
    }
};

class ParamDefinitions : public ObjectTree {
protected:
    // The creator is registered only when absent because the global registry outlives each test.
    // The cases below reach "num" through a relative path, a leading '/' and a "shared::" prefix,
    // while "plain" is an object that is not a converter.
    void SetUp() override {
        ObjectTree::SetUp();
        CClassRegistry &registry = CClassRegistry::global();
        if (registry.findCreator("test:cvt-number") == nullptr) {
            auto *record = new CObjectClass();
            CObject::buildAttrTable(record);
            EXPECT_EQ(CObject::registerCreator("test:cvt-number", CNumberConverter::create, record), nullptr);
        }
        CObject *audio = add(shared, "core:object", "audio");
        CObject *paramcvt = add(audio, "core:object", "paramcvt");
        number = static_cast<CAudioParamConverter *>(add(paramcvt, "test:cvt-number", "num"));
        add(paramcvt, "test:cvt-number", "text");
        add(audio, "core:object", "plain");
        plugin = add(root, "core:object", "plugin");
    }

    // An "audio:param" below "plugin" with the attributes, initialised; its init error in *error.
    CAudioParamDef *define(const std::vector<std::pair<const char *, const char *>> &attrs, CError **error) {
        // The parameter is named "p" under "plugin", which gives the path "plugin.p" in names and
        // errors. Each setAttr must succeed, and init's result goes out through error. The object
        // is returned even when init fails, so the caller can release it.
        auto *def = static_cast<CAudioParamDef *>(add(plugin, "audio:param", "p"));
        for (const auto &[name, value] : attrs)
            EXPECT_EQ(errorMessage(def->setAttr(name, value, true)), "");
        *error = def->init();
        return def;
    }

    // Like define, but init must report no error.
    CAudioParamDef *defineOk(const std::vector<std::pair<const char *, const char *>> &attrs) {
        CError *error = nullptr;
        CAudioParamDef *def = define(attrs, &error);
        EXPECT_EQ(errorMessage(error), "");
        return def;
    }

    CAudioParamConverter *number = nullptr;
    CObject *plugin = nullptr;
};

// Copies each default group into a vector of doubles so that whole descriptions compare in one
// step.
std::vector<std::vector<double>> rows(const CAudioParamInfo &info) {
    std::vector<std::vector<double>> out;
    for (const CAudioParamValueArray *row : info.defaultGroups)
        out.emplace_back(row->begin(), row->end());
    return out;
}

// Each case appends to the base attributes and overrides them. The element size must be a positive
// number, and an absent value prints as an empty gap in the message. Non-float data allows only
// size 1, and size 2 needs "converter2" too. In def-values, ';' ends a group, ',' ends an element
// and one blank separates components. Empty pieces, trailing or doubled separators and ill-formed
// numbers are parse errors, while an element with too few components, such as "1,2 3" at size 2,
// gets its own message.
TEST_F(ParamDefinitions, InitReportsBadDefinitions) {
    using Attrs = std::vector<std::pair<const char *, const char *>>;
    const Attrs base{
        {"converter", "shared::audio.paramcvt.num"}, {"min-values", "0"}, {"max-values", "1"}, {"def-values", "0"}};
    struct Case {
        const char *name;
        Attrs attrs;
        const char *message;
    } cases[] = {
        {"size missing", {}, "Invalid element size  specified."},
        {"size 0", {{"element-size", "0"}}, "Invalid element size 0 specified."},
        {"size negative", {{"element-size", "-3"}}, "Invalid element size -3 specified."},
        {"size text", {{"element-size", "two"}}, "Invalid element size two specified."},
        {"string of size 2",
         {{"element-size", "2"}, {"data-type", "string"}},
         "Invalid element size 2 for non-float data specified."},
        {"no converter", {{"element-size", "1"}, {"converter", ""}}, "Audio parameter converter '' not found."},
        {"not a converter",
         {{"element-size", "1"}, {"converter", "/audio.plain"}},
         "Audio parameter converter '/audio.plain' not found."},
        {"missing second converter", {{"element-size", "2"}}, "Audio parameter converter '' not found."},
        {"no minimum",
         {{"element-size", "1"}, {"min-values", ""}},
         "Not enough minimum values defined 0 (should be 1)."},
        {"one maximum for two",
         {{"element-size", "2"}, {"converter2", "audio.paramcvt.num"}, {"min-values", "0 0"}, {"max-values", "1"}},
         "Not enough maximum values defined 1 (should be 2)."},
        {"zero range",
         {{"element-size", "1"}, {"min-values", "0"}, {"max-values", "0"}},
         "Zero default min-max values difference detected in element 0."},
        {"no defaults", {{"element-size", "1"}, {"def-values", ""}}, "Default values parsing error."},
        {"trailing semicolon", {{"element-size", "1"}, {"def-values", "1;"}}, "Default values parsing error."},
        {"trailing comma", {{"element-size", "1"}, {"def-values", "1,"}}, "Default values parsing error."},
        {"two commas", {{"element-size", "1"}, {"def-values", "1,,2"}}, "Default values parsing error."},
        {"bad number", {{"element-size", "1"}, {"def-values", "1x"}}, "Default values parsing error."},
        {"element cut short by comma",
         {{"element-size", "2"},
          {"converter2", "audio.paramcvt.num"},
          {"min-values", "0 0"},
          {"max-values", "1 1"},
          {"def-values", "1,2 3"}},
         "Not enough default elements at pos 1."},
        {"element cut short at end",
         {{"element-size", "2"},
          {"converter2", "audio.paramcvt.num"},
          {"min-values", "0 0"},
          {"max-values", "1 1"},
          {"def-values", "5"}},
         "Not enough default elements at pos 1."},
        {"three components",
         {{"element-size", "2"},
          {"converter2", "audio.paramcvt.num"},
          {"min-values", "0 0"},
          {"max-values", "1 1"},
          {"def-values", "1 2 3"}},
         "Default values parsing error."},
        {"two blanks",
         {{"element-size", "2"},
          {"converter2", "audio.paramcvt.num"},
          {"min-values", "0 0"},
          {"max-values", "1 1"},
          {"def-values", "1  2"}},
         "Default values parsing error."},
    };
    // The first entry carries the message, and the last names the source file and, after " // ",
    // the object path plugin.p.
    for (const Case &c : cases) {
        Attrs attrs = base;
        attrs.insert(attrs.end(), c.attrs.begin(), c.attrs.end());
        CError *error = nullptr;
        CAudioParamDef *def = define(attrs, &error);
        std::vector<std::string> entries = errorEntries(error);
        ASSERT_FALSE(entries.empty()) << c.name;
        EXPECT_EQ(entries.front(), c.message) << c.name;
        EXPECT_NE(entries.back().find("Sources/Audio/CAudioParamDef( "), std::string::npos) << c.name;
        EXPECT_NE(entries.back().find(" // plugin.p"), std::string::npos) << c.name;
        releaseObject(def);
    }
}

// is-persistent wins over is-storable, which comes out cleared. In both flagged cases isGlobal is
// 1, even against is-global "false". "true" and "1" read as true and "yes" does not. Init leaves
// defined at 0.
TEST_F(ParamDefinitions, FlagRules) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> flags;
        uint8_t persistent, storable, global;
    } cases[] = {
        {{}, 0, 0, 0},
        {{{"is-persistent", "true"}, {"is-storable", "true"}}, 1, 0, 1},
        {{{"is-storable", "true"}, {"is-global", "false"}}, 0, 1, 1},
        {{{"is-global", "1"}}, 0, 0, 1},
        {{{"is-global", "yes"}}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<const char *, const char *>> attrs{{"element-size", "1"},
                                                                 {"converter", "audio.paramcvt.num"},
                                                                 {"min-values", "0"},
                                                                 {"max-values", "1"},
                                                                 {"def-values", "0"}};
        attrs.insert(attrs.end(), c.flags.begin(), c.flags.end());
        CAudioParamDef *def = defineOk(attrs);
        EXPECT_EQ(def->info.isPersistent, c.persistent);
        EXPECT_EQ(def->info.isStorable, c.storable);
        EXPECT_EQ(def->info.isGlobal, c.global);
        EXPECT_EQ(def->info.defined, 0);
        releaseObject(def);
    }
}

// Min values and converters are cut to elementSize: "0 0 7" keeps two values at size 2 and one at
// size 1, and converter2 adds nothing at size 1. Inside a group, the components of every element
// lie flat, so "1 2,3 4" at size 2 gives one group {1, 2, 3, 4}.
TEST_F(ParamDefinitions, DefaultValueGrammar) {
    struct Case {
        const char *size;
        const char *text;
        std::vector<std::vector<double>> rows;
    } cases[] = {
        {"1", "2,3", {{2, 3}}},
        {"1", "2;3", {{2}, {3}}},
        {"1", "-1.5;2,2,2", {{-1.5}, {2, 2, 2}}},
        {"2", "1 2,3 4", {{1, 2, 3, 4}}},
        {"2", "1 2;3 4,5 6", {{1, 2}, {3, 4, 5, 6}}},
    };
    for (const Case &c : cases) {
        CAudioParamDef *def = defineOk({{"element-size", c.size},
                                        {"converter", "/audio.paramcvt.num"},
                                        {"converter2", "shared::audio.paramcvt.num"},
                                        {"min-values", "0 0 7"},
                                        {"max-values", "10 10"},
                                        {"def-values", c.text}});
        EXPECT_EQ(rows(def->info), c.rows) << c.text;
        EXPECT_EQ(def->info.converters.count(), def->info.elementSize);
        EXPECT_EQ(def->info.minValues.count(), def->info.elementSize);
        EXPECT_EQ(def->info.maxValues[0], 10.0);
        releaseObject(def);
    }
}

// For text and raw data, each default text becomes an item and the group stores its key, so "a;b"
// gives groups {1} and {2}. The range is then fixed at 0..8388608 whatever min-values says. The
// type name must match exactly: "string", "str" and "1" select type 1 and "raw" selects type 2,
// while "String" falls back to 0 and "5" is read as a number.
TEST_F(ParamDefinitions, StringDefaultsAreItems) {
    struct Case {
        const char *dataType;
        const char *text;
        uint32_t type;
        std::vector<std::vector<double>> rows;
    } cases[] = {
        {"string", "Unnamed instance", 1, {{1}}},
        {"str", "a;b", 1, {{1}, {2}}},
        {"1", "*", 1, {{1}}},
        {"raw", "x,y", 2, {{1, 2}}},
        {"String", "5", 0, {{5}}},
    };
    for (const Case &c : cases) {
        CAudioParamDef *def = defineOk({{"element-size", "1"},
                                        {"data-type", c.dataType},
                                        {"converter", "audio.paramcvt.text"},
                                        {"def-values", c.text},
                                        {"min-values", "0"},
                                        {"max-values", "9"}});
        EXPECT_EQ(def->info.dataType, c.type) << c.dataType;
        EXPECT_EQ(rows(def->info), c.rows) << c.dataType;
        if (c.type != 0) {
            EXPECT_EQ(def->info.minValues[0], 0.0);
            EXPECT_EQ(def->info.maxValues[0], 8388608.0);
        }
        releaseObject(def);
    }
    // A text parameter initialises without min or max values, and its default text lands at key 1.
    CAudioParamDef *def = defineOk({{"element-size", "1"},
                                    {"data-type", "string"},
                                    {"converter", "audio.paramcvt.text"},
                                    {"def-values", "Unnamed instance"}});
    EXPECT_EQ(str(def->info.items.getString(1)), "Unnamed instance");
}

// Saves the description, asserting no error, and returns its bytes.
Bytes saved(const CAudioParamInfo &info) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(info.save(buffer), nullptr);
    return contents(buffer);
}

// Loads from a reader over the bytes and returns the load's error or nullptr.
CError *loadBytes(CAudioParamInfo &info, const Bytes &bytes) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return info.load(reader);
}

// Byte tally: 4 version, 20 of flags, and three length-prefixed strings of 4, 5 and 4 bytes, with
// "n" in the middle. Then come five u32 words (20), the converter name "c" (5), two doubles (16),
// a group count (4), and one group made of a count and a double (12), for 94 in all. On load the
// converter is found by name as the object "c" under shared.
TEST_F(ParamDefinitions, TheMinimalNumericDescriptionIs94Bytes) {
    add(shared, "test:cvt-number", "c");
    CAudioParamInfo info;
    info.defined = 1;
    info.elementSize = 1;
    info.name = "n";
    info.converterNames.add("c");
    info.minValues.append(0);
    info.maxValues.append(1);
    info.defaultGroups.appendNew()->append(0.5);
    Bytes bytes = saved(info);
    EXPECT_EQ(bytes.size(), 94u);

    CAudioParamInfo loaded;
    ASSERT_EQ(errorMessage(loadBytes(loaded, bytes)), "");
    EXPECT_EQ(loaded.defined, 1);
    EXPECT_EQ(str(loaded.name), "n");
    ASSERT_EQ(loaded.converters.count(), 1);
    EXPECT_EQ(loaded.converters[0], shared->findObject("c"));
    EXPECT_EQ(saved(loaded), bytes);
}

// The round trip renumbers keys. "renamed" is added under key 4, since keys are never reused, yet
// the loaded copy holds it at 1 with groups {1, 2} and {3}, and saving the loaded copy gives the
// same bytes. As the flag rules show, is-storable brings isGlobal 1.
TEST_F(ParamDefinitions, SaveAndLoadReproduceEveryField) {
    CAudioParamDef *def = defineOk({{"element-size", "1"},
                                    {"data-type", "string"},
                                    {"converter", "audio.paramcvt.text"},
                                    {"def-values", "first,second;third"},
                                    {"is-storable", "true"},
                                    {"is-undo-disabled", "true"},
                                    {"is-single-group", "true"},
                                    {"visual-name", "Preset name"},
                                    {"param-registry", "plugin.param-registry"}});
    CAudioParamInfo info;
    info.assign(def->info);
    info.defined = 1;
    info.definitionVersion = 4;
    info.items.removeItem(1);
    info.defaultGroups[0]->data()[0] = info.items.addString("renamed");

    CAudioParamInfo loaded;
    ASSERT_EQ(errorMessage(loadBytes(loaded, saved(info))), "");
    EXPECT_EQ(loaded.isStorable, 1);
    EXPECT_EQ(loaded.isGlobal, 1);
    EXPECT_EQ(loaded.isUndoDisabled, 1);
    EXPECT_EQ(loaded.isSingleGroup, 1);
    EXPECT_EQ(loaded.definitionVersion, 4u);
    EXPECT_EQ(str(loaded.visualName), "Preset name");
    EXPECT_EQ(str(loaded.name), "plugin.p");
    EXPECT_EQ(str(loaded.registryPath), "plugin.param-registry");
    EXPECT_EQ(rows(loaded), (std::vector<std::vector<double>>{{1, 2}, {3}}));
    EXPECT_EQ(str(loaded.items.getString(1)), "renamed");
    EXPECT_EQ(str(loaded.items.getString(2)), "second");
    EXPECT_EQ(str(loaded.items.getString(3)), "third");
    EXPECT_EQ(saved(loaded), saved(info));
}

TEST_F(ParamDefinitions, DamagedDescriptionStreamsFail) {
    CAudioParamInfo undefined;
    // An undefined description saves as a zero version word alone.
    EXPECT_EQ(saved(undefined), (Bytes{0, 0, 0, 0}));

    CAudioParamDef *def = defineOk({{"element-size", "1"},
                                    {"converter", "audio.paramcvt.num"},
                                    {"min-values", "0"},
                                    {"max-values", "10"},
                                    {"def-values", "1,2;3"}});
    CAudioParamInfo info;
    info.assign(def->info);
    info.defined = 1;
    Bytes good = saved(info);
    // Copies the good stream and overwrites the four bytes at offset with v, in host byte order.
    auto at = [&](size_t offset, uint32_t v) {
        Bytes b = good;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    // Offsets: 4 version, 20 flags, strings "" / "plugin.p" / "", then five u32, converter name, two doubles.
    const size_t shape = 4 + 20 + 4 + 12 + 4;
    // Shape plus five u32 words (20), the name "audio.paramcvt.num" (4 + 18) and two doubles (16)
    // gives 102, the group count, with the first group's value count right after.
    const size_t groups = shape + 20 + 4 + 18 + 16;
    Bytes version2 = at(0, 2);
    Bytes badSize = at(shape, 0);
    Bytes badType = at(shape + 4, 5);
    Bytes hugeGroups = at(groups, 0xFFFFFFFF);
    Bytes hugeValues = at(groups + 4, 0x7FFFFFFF);
    Bytes cut(good.begin(), good.end() - 3);
    struct Case {
        const char *name;
        const Bytes *bytes;
        const char *message;
    } cases[] = {
        {"version", &version2, "Unsupported data set version 2."},
        {"element size", &badSize, "Invalid description shape (esize=0, dtype=0)."},
        {"data type", &badType, "Invalid description shape (esize=1, dtype=5)."},
        {"group count", &hugeGroups, "Group count 4294967295 out of range."},
        {"value count", &hugeValues, "Value count 2147483647 out of range."},
        {"cut short", &cut, nullptr},
    };
    // Every failure must leave defined at 0 while the name and groups already in the target stay
    // as they were. Only the cut stream has no fixed message.
    for (const Case &c : cases) {
        CAudioParamInfo target;
        target.assign(info);
        target.name = "kept";
        CError *error = loadBytes(target, *c.bytes);
        ASSERT_NE(error, nullptr) << c.name;
        std::string message = errorMessage(error);
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message) << c.name;
        }
        EXPECT_EQ(target.defined, 0) << c.name;
        EXPECT_EQ(str(target.name), "kept") << c.name;
        EXPECT_EQ(rows(target), rows(info)) << c.name;
    }

    // A zero version word is no error: it clears defined and keeps the other fields.
    CAudioParamInfo zero;
    zero.assign(info);
    ASSERT_EQ(loadBytes(zero, Bytes{0, 0, 0, 0}), nullptr);
    EXPECT_EQ(zero.defined, 0);
    EXPECT_EQ(str(zero.name), "plugin.p");

    // A string description whose key list names an item its block lacks.
    CAudioParamDef *text = defineOk(
        {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.paramcvt.text"}, {"def-values", "a"}});
    CAudioParamInfo strings;
    strings.assign(text->info);
    strings.defined = 1;
    Bytes missing = saved(strings);
    // Setting this byte to 9 makes the key list refer to key 9, which the item block lacks, and
    // load names that key in its error.
    missing[missing.size() - 4] = 9;
    CAudioParamInfo target;
    EXPECT_EQ(errorMessage(loadBytes(target, missing)), "Item key 9 not found.");
}

} // namespace
} // namespace tarn::test
