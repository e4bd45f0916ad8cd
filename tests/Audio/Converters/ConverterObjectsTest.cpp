/*
 * Checks converter classes as objects of a description tree: each registered converter type must
 * build as a CAudioParamConverter under the fixture's "shared" node, and its lifecycle must read
 * label, discrete flag, decimals, scale and state names from attributes. Its own init must refuse
 * out-of-range decimals and scales with an error that names where it happened. The helper make
 * sets the attributes first, then runs init, initAttrs and initChilds in that order and keeps the
 * first error. The last test builds a parameter definition in another branch that names a gain
 * converter by path, and checks that its range and defaults arrive as linear factors read through
 * that converter.
 */
#include "Audio/CAudioParamDef.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterGain.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterTime.h"
#include "Core/CClassRegistry.h"
#include "Support/ObjectTreeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn::test {
namespace {

// Converters as objects of a description: their registry types, the attributes read in their lifecycle and
// the errors of their own init.
class ConverterObjects : public ObjectTree {
protected:
    // A converter of the type below "shared", its attributes set, taken through init, initAttrs and
    // initChilds; the first error of the three in *error.
    CAudioParamConverter *make(const char *type, const std::vector<std::pair<const char *, const char *>> &attrs,
                               CError **error) {
        // Named "cvt" in every call; the location text of an init error is expected to contain "//
        // cvt".
        CObject *object = add(shared, type, "cvt");
        // Setting an attribute must itself succeed, even for a name the class has no handler for
        // (the "other" case below), so any error reported comes from the lifecycle calls.
        for (const auto &[name, value] : attrs)
            EXPECT_EQ(errorMessage(object->setAttr(name, value, false)), "");
        *error = object->init();
        // Each later stage runs only while no error is held, so *error ends as the first failing
        // stage's error and no stage runs after a failure.
        if (*error == nullptr)
            *error = object->initAttrs();
        if (*error == nullptr)
            *error = object->initChilds();
        // Null when the type is not a converter; makeOk's callers use the result without a check.
        return dynamic_cast<CAudioParamConverter *>(object);
    }
    CAudioParamConverter *makeOk(const char *type, const std::vector<std::pair<const char *, const char *>> &attrs) {
        CError *error = nullptr;
        CAudioParamConverter *converter = make(type, attrs, &error);
        // The type is streamed with the message so a failure names the converter.
        EXPECT_EQ(errorMessage(error), "") << type;
        return converter;
    }
};

TEST_F(ConverterObjects, EveryTypeIsAConverter) {
    for (const char *type : {"audio:cvt-bw", "audio:cvt-enum", "audio:cvt-freq", "audio:cvt-gain", "audio:cvt-percent",
                             "audio:cvt-preset", "audio:cvt-real", "audio:cvt-text", "audio:cvt-time"}) {
        // An ASSERT here ends the whole test, so the types after a missing one go unchecked.
        ASSERT_NE(CClassRegistry::global().findCreator(type), nullptr) << type;
        // The type string doubles as the object name, giving each of the nine objects its own name
        // under shared.
        CObject *object = add(shared, type, type);
        auto *converter = dynamic_cast<CAudioParamConverter *>(object);
        ASSERT_NE(converter, nullptr) << type;
        // Only add has run and no lifecycle call, so these are the values a converter holds before
        // any attribute is read.
        EXPECT_TRUE(converter->label.isEmpty());
        EXPECT_EQ(converter->isDiscrete, 0);
        // Only the enumeration handles an attribute of its own.
        bool handlesNames = object->getClassRecord()->findAttrHandler("state-names") != nullptr;
        // "audio:cvt-preset" also holds state and short names but must not answer to
        // "state-names"; its names arrive through setPresetNames and its store.
        EXPECT_EQ(handlesNames, std::string(type) == "audio:cvt-enum") << type;
    }
}

TEST_F(ConverterObjects, LabelAndDiscreteFlag) {
    struct Case {
        const char *discrete;
        uint8_t expected;
    };
    // A null discrete leaves the attribute unset; among the texts only "true" and "1" set the
    // flag, while "yes" and the empty text read as false without an error.
    const Case cases[] = {{nullptr, 0}, {"true", 1}, {"1", 1}, {"false", 0}, {"0", 0}, {"yes", 0}, {"", 0}};
    for (const Case &c : cases) {
        // The label is kept as given, whatever the converter's kind: "dB" on a percent converter
        // is accepted.
        std::vector<std::pair<const char *, const char *>> attrs = {{"label", "dB"}};
        if (c.discrete != nullptr)
            attrs.push_back({"is-discrete", c.discrete});
        CAudioParamConverter *converter = makeOk("audio:cvt-percent", attrs);
        EXPECT_EQ(str(converter->label), "dB");
        EXPECT_EQ(converter->isDiscrete, c.expected) << (c.discrete ? c.discrete : "(none)");
    }
    EXPECT_TRUE(makeOk("audio:cvt-text", {})->label.isEmpty());
}

TEST_F(ConverterObjects, DecimalsAndScaleChecked) {
    // One followed by 400 zeros and ".5", about 1e400, well beyond the largest double near
    // 1.8e308.
    const std::string hugeScale = "1" + std::string(400, '0') + ".5";
    struct Case {
        const char *type;
        const char *attr;
        const char *value;
        const char *error;
    };
    // Decimals are accepted from 0 through 10 and refused outside that span, while a non-number
    // such as "abc" is not an error. A comma reads as the decimal point ("-2,5" gives -2.5), and
    // the message shows the scale with four decimals. An unknown attribute leaves the scale at 0,
    // which init then refuses.
    const Case cases[] = {
        {"audio:cvt-gain", "decimals", "1", ""},
        {"audio:cvt-gain", "decimals", "10", ""},
        {"audio:cvt-gain", "decimals", "11", "Invalid decimals 11 specified."},
        {"audio:cvt-gain", "decimals", "-1", "Invalid decimals -1 specified."},
        {"audio:cvt-real", "decimals", "2", ""},
        {"audio:cvt-real", "decimals", "12", "Invalid decimals 12 specified."},
        {"audio:cvt-real", "decimals", "abc", ""},
        {"audio:cvt-time", "scale", "0.001", ""},
        {"audio:cvt-time", "scale", "1", ""},
        {"audio:cvt-time", "scale", "0", "Invalid scale 0.0000 specified."},
        {"audio:cvt-time", "scale", "-2,5", "Invalid scale -2.5000 specified."},
        {"audio:cvt-time", "other", "1", "Invalid scale 0.0000 specified."},
        // A decimal scale too large for a double reads as infinite and is refused like one of 0 or less.
        {"audio:cvt-time", "scale", hugeScale.c_str(), "Invalid scale inf specified."},
    };
    for (const Case &c : cases) {
        CError *error = nullptr;
        make(c.type, {{c.attr, c.value}}, &error);
        // The first entry is the message and the second its location, which the block below
        // inspects.
        std::vector<std::string> entries = errorEntries(error);
        // No error gives no entries, compared as the empty text.
        EXPECT_EQ(entries.empty() ? std::string() : entries.front(), c.error) << c.type << " " << c.value;
        if (!entries.empty()) {
            // The location names the class's unit and the converter.
            EXPECT_NE(entries[1].find("Sources/Audio/Converters/CAudioParamConverter"), std::string::npos);
            // The object name from make, so the location points at this converter and not only at
            // its class.
            EXPECT_NE(entries[1].find("// cvt"), std::string::npos) << entries[1];
        }
    }
    auto *time = static_cast<CAudioParamConverterTime *>(
        makeOk("audio:cvt-time", {{"scale", "0.001"}, {"is-log", "true"}, {"is-exact", "1"}, {"is-precise", "true"}}));
    EXPECT_DOUBLE_EQ(time->scale, 0.001);
    EXPECT_EQ(time->isLog, 1);
    EXPECT_EQ(time->isExact, 1);
    EXPECT_EQ(time->isPrecise, 1);
    auto *gain = static_cast<CAudioParamConverterGain *>(makeOk("audio:cvt-gain", {}));
    // Decimals are 0 when the attribute is absent.
    EXPECT_EQ(gain->decimals, 0);
}

// "state-names" is applied with the deferred handlers, and again whenever it is set later.
TEST_F(ConverterObjects, StateNamesFollowTheAttribute) {
    // Given before init, the text is applied during the lifecycle, so the names exist once makeOk
    // returns.
    auto *converter = static_cast<CAudioParamConverterEnum *>(makeOk("audio:cvt-enum", {{"state-names", "Off;On"}}));
    ASSERT_EQ(converter->stateNames.count(), 2);
    EXPECT_EQ(str(*converter->stateNames[1]), "On");
    // Set again after the lifecycle with the last argument true: the three new names replace the
    // two old ones, and "Third|3rd" gives the short form "3rd".
    EXPECT_EQ(errorMessage(converter->setAttr("state-names", "Omni;Lvl.dep;Third|3rd", true)), "");
    ASSERT_EQ(converter->stateNames.count(), 3);
    EXPECT_EQ(str(*converter->stateNames[0]), "Omni");
    EXPECT_EQ(str(*converter->shortNames[2]), "3rd");
    // The empty text clears both lists rather than keeping the previous names.
    EXPECT_EQ(errorMessage(converter->setAttr("state-names", "", true)), "");
    EXPECT_EQ(converter->stateNames.count(), 0);
    EXPECT_EQ(converter->shortNames.count(), 0);
}

// A definition reads its range and defaults through the converters it names.
TEST_F(ConverterObjects, DefinitionsReadThroughConverters) {
    // These three nodes make the path "shared::audio.paramcvt.gain" resolve to the gain converter.
    CObject *audio = add(shared, "core:object", "audio");
    CObject *paramcvt = add(audio, "core:object", "paramcvt");
    CObject *gain = add(paramcvt, "audio:cvt-gain", "gain");
    EXPECT_EQ(errorMessage(gain->setAttr("decimals", "1", false)), "");
    // Only init is run on this converter, with one decimal set beforehand.
    EXPECT_EQ(gain->init(), nullptr);
    // The definition lives under root, apart from shared, so its converter reference names the
    // shared tree explicitly.
    CObject *plugin = add(root, "core:object", "plugin");
    auto *def = static_cast<CAudioParamDef *>(add(plugin, "audio:param", "em-gain"));
    // Bounds and defaults are decibel texts; in "0,-6" the comma separates two defaults of one
    // group, 0 dB and -6 dB.
    for (auto [name, value] :
         std::vector<std::pair<const char *, const char *>>{{"element-size", "1"},
                                                            {"converter", "shared::audio.paramcvt.gain"},
                                                            {"min-values", "-24"},
                                                            {"max-values", "24"},
                                                            {"def-values", "0,-6"}})
        EXPECT_EQ(errorMessage(def->setAttr(name, value, false)), "");
    ASSERT_EQ(errorMessage(def->init()), "");
    // -24 dB is 10^(-24/20) ≈ 0.0630957 and 24 dB is 10^(24/20) ≈ 15.8489319, so the stored range
    // is in linear factors.
    EXPECT_NEAR(def->info.minValues[0], 0.0630957, 1e-7);
    EXPECT_NEAR(def->info.maxValues[0], 15.8489319, 1e-7);
    ASSERT_EQ(def->info.defaultGroups.count(), 1);
    // 0 dB reads as the factor 1 and -6 dB as 10^(-6/20) ≈ 0.5011872.
    EXPECT_DOUBLE_EQ((*def->info.defaultGroups[0])[0], 1.0);
    EXPECT_NEAR((*def->info.defaultGroups[0])[1], 0.5011872336, 1e-10);

    // A default the converter cannot read refuses the definition.
    auto *bad = static_cast<CAudioParamDef *>(add(plugin, "audio:param", "bad"));
    // "+3" fails the number grammar, which takes no leading plus sign.
    for (auto [name, value] :
         std::vector<std::pair<const char *, const char *>>{{"element-size", "1"},
                                                            {"converter", "shared::audio.paramcvt.gain"},
                                                            {"min-values", "-24"},
                                                            {"max-values", "24"},
                                                            {"def-values", "+3"}})
        EXPECT_EQ(errorMessage(bad->setAttr(name, value, false)), "");
    // The failed default makes the definition's init report an error.
    EXPECT_NE(errorMessage(bad->init()), "");
}

} // namespace
} // namespace tarn::test
