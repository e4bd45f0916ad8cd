/*
 * Checks that the converter objects of the shared parameter description load with the expected
 * class, label, discreteness and state, and then that each one turns a value into the expected
 * text. The first test looks each path up through the fixture's sharedObject, checks its
 * attributes, and checks the name lists of the enumeration rows. The second test builds a
 * one-component range for each row and calls formatValue with that row's value and text form.
 */
#include "Audio/Converters/CAudioParamConverterBW.h"
#include "Audio/Converters/CAudioParamConverterEnum.h"
#include "Audio/Converters/CAudioParamConverterFreq.h"
#include "Audio/Converters/CAudioParamConverterGain.h"
#include "Audio/Converters/CAudioParamConverterPercent.h"
#include "Audio/Converters/CAudioParamConverterPreset.h"
#include "Audio/Converters/CAudioParamConverterReal.h"
#include "Audio/Converters/CAudioParamConverterText.h"
#include "Audio/Converters/CAudioParamConverterTime.h"
#include "Support/ConverterTestSupport.h"
#include "Support/SharedParamsFixture.h"

#include <typeinfo>

namespace tarn::test {
namespace {

using SharedConverters = SharedParamsTree;

// The sixteen converter objects of the shared description with their classes and attributes.
TEST_F(SharedConverters, AllSixteenLoad) {
    // One row per converter path; a names value of -1 means the row has no name lists to check.
    struct Case {
        const char *path;
        const std::type_info &type;
        const char *label;
        uint8_t discrete;
        int32_t names;
    };
    const Case cases[] = {
        {"audio.paramcvt.gain", typeid(CAudioParamConverterGain), "dB", 0, -1},
        {"audio.paramcvt.enum", typeid(CAudioParamConverterEnum), "", 1, 0},
        {"audio.paramcvt.enum-enable", typeid(CAudioParamConverterEnum), "", 1, 2},
        {"audio.paramcvt.enum-beeper", typeid(CAudioParamConverterEnum), "", 1, 3},
        {"audio.paramcvt.freq", typeid(CAudioParamConverterFreq), "Hz", 0, -1},
        {"audio.paramcvt.real", typeid(CAudioParamConverterReal), "", 0, -1},
        {"audio.paramcvt.percent", typeid(CAudioParamConverterPercent), "%", 0, -1},
        {"audio.paramcvt.time", typeid(CAudioParamConverterTime), "ms", 0, -1},
        {"audio.paramcvt.time-sec", typeid(CAudioParamConverterTime), "ms", 0, -1},
        {"audio.paramcvt.text", typeid(CAudioParamConverterText), "", 1, -1},
        {"audio.paramcvt.bw", typeid(CAudioParamConverterBW), "Oct", 0, -1},
        {"audio.paramcvt.enum-filters-std", typeid(CAudioParamConverterEnum), "", 1, 6},
        {"audio.paramcvt.enum-filters-hp1", typeid(CAudioParamConverterEnum), "", 1, 3},
        {"audio.paramcvt.enum-dedoz", typeid(CAudioParamConverterPreset), "", 1, -1},
        {"audio.paramcvt.enum-oversampling", typeid(CAudioParamConverterEnum), "", 1, 5},
        {"audio.paramcvt-mode", typeid(CAudioParamConverterEnum), "", 1, 2},
    };
    for (const Case &c : cases) {
        auto *converter = sharedObject<CAudioParamConverter>(c.path);
        ASSERT_NE(converter, nullptr);
        // typeid of the dereferenced pointer gives the dynamic class, so the preset converter
        // under an enum-like path still has to match exactly.
        EXPECT_EQ(typeid(*converter), c.type) << c.path;
        EXPECT_EQ(str(converter->label), c.label) << c.path;
        EXPECT_EQ(converter->isDiscrete, c.discrete) << c.path;
        EXPECT_EQ(converter->getState(), CObject::kLoaded) << c.path;
        // Every row with names >= 0 is typed CAudioParamConverterEnum in the table, which is what
        // makes the static_cast below valid.
        if (c.names >= 0) {
            auto *enumeration = static_cast<CAudioParamConverterEnum *>(converter);
            // The long and short name lists must hold the same number of entries, so each state
            // has both forms.
            EXPECT_EQ(enumeration->stateNames.count(), c.names) << c.path;
            EXPECT_EQ(enumeration->shortNames.count(), c.names) << c.path;
        }
    }
    // The decimals checked here set the digits shown in the second test: one for gain ("-6.0") and
    // two for real ("58.50").
    EXPECT_EQ(sharedObject<CAudioParamConverterGain>("audio.paramcvt.gain")->decimals, 1);
    EXPECT_EQ(sharedObject<CAudioParamConverterReal>("audio.paramcvt.real")->decimals, 2);
    auto *time = sharedObject<CAudioParamConverterTime>("audio.paramcvt.time");
    EXPECT_DOUBLE_EQ(time->scale, 0.001);
    // Summing the three flags lets one assertion cover all of them.
    EXPECT_EQ(time->isLog + time->isExact + time->isPrecise, 0);
    // Both time converters are labelled "ms", but this one has scale 1.0 against 0.001 for the
    // other.
    EXPECT_DOUBLE_EQ(sharedObject<CAudioParamConverterTime>("audio.paramcvt.time-sec")->scale, 1.0);
    // The path forms the definitions use.
    EXPECT_EQ(shared->findObject("shared::audio.paramcvt.gain"), shared->findObject("audio.paramcvt.gain"));
    // A leading "/" and a "shared::" prefix must resolve to the same object as the bare path.
    EXPECT_EQ(shared->findObject("/audio.paramcvt-mode"), shared->findObject("audio.paramcvt-mode"));
}

TEST_F(SharedConverters, TextsOfTheLoadedObjects) {
    // min and max set the range the value is formatted against, and form selects which text form
    // is produced.
    struct Case {
        const char *path;
        double min, max, value;
        int32_t form;
        const char *text;
    };
    // Example: the gain value 0.5011872336 gives 20·log10 ≈ -6.0 dB, shown with one decimal. The
    // filters-std value 3 gives "Hi-shlf" in form 2 and "Hi-shelf" in form 0.
    const Case cases[] = {
        {"audio.paramcvt.enum-enable", 0, 1, 1, 0, "On"},
        {"audio.paramcvt.enum-beeper", 0, 2, 2, 2, "Mute"},
        {"audio.paramcvt.enum-filters-std", 0, 5, 3, 2, "Hi-shlf"},
        {"audio.paramcvt.enum-filters-std", 0, 5, 3, 0, "Hi-shelf"},
        {"audio.paramcvt.enum-filters-hp1", 0, 2, 2, 0, "HP-12dB"},
        {"audio.paramcvt.enum-oversampling", 0, 4, 1, 2, "1x"},
        {"audio.paramcvt-mode", 0, 1, 1, 2, "Lvl.dep"},
        {"audio.paramcvt.enum", 0, 7, 5, 0, "5"},
        // Past the seven stored tube models (ConverterPresetStoreTest names them).
        {"audio.paramcvt.enum-dedoz", 0, 12, 9, 0, "Reserve"},
        {"audio.paramcvt.gain", 0.25, 4, 0.5011872336, 0, "-6.0"},
        {"audio.paramcvt.real", 1, 150, 58.5, 0, "58.50"},
        {"audio.paramcvt.percent", 0, 1, 0.25, 0, "25.0"},
        {"audio.paramcvt.freq", 20, 22050, 22050, 2, "22.1k"},
        {"audio.paramcvt.time", 0.0001, 5, 0.75, 1, "0.8*"},
        {"audio.paramcvt.time-sec", 0.1, 5000, 750, 0, "750"},
        {"audio.paramcvt.bw", 0.01, 7, 3.1, 1, "3.10"},
    };
    for (const Case &c : cases) {
        auto *converter = sharedObject<CAudioParamConverter>(c.path);
        ASSERT_NE(converter, nullptr);
        // The converter only needs the range's info, and this one-component range supplies it.
        OneComponent range(c.min, c.max);
        CString out;
        // The formatted string is narrowed with text8 before it is compared with the expected
        // text.
        EXPECT_EQ(text8(converter->formatValue(out, range.info, 0, c.value, nullptr, c.form)), c.text) << c.path;
    }
}

} // namespace
} // namespace tarn::test
