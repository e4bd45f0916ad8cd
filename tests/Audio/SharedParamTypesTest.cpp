/*
 * Checks the shared parameter definitions a host sees: each parameter's single converter, its
 * range and its default, with gains read back in decibels. It then checks the filter, remap and
 * allocation definitions by name and order. Finally it checks that the two filters over the
 * emphasis and equaliser gains recompute their outputs on each write. Every object is looked up by
 * dotted path in the tree that the fixture loads.
 */
#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamRemapDef.h"
#include "Support/ParamFilterSupport.h"
#include "Support/SharedParamsFixture.h"
#include "Audio/ParamFilters/CAudioParamFilterMult.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using SharedParamTypes = SharedParamsTree;

// Converts a linear factor to decibels: 2 gives about 6.02 and 0.5 about -6.02.
double decibels(double factor) { return 20.0 * std::log10(factor); }

// The definitions of the parameters the host sees, read through the shared converters.
TEST_F(SharedParamTypes, DefinitionsOfTheHostParameters) {
    struct Case {
        const char *path;
        const char *converter;
        // For gains these are decibels, while the stored values are linear factors.
        double min, max, def; // display units
        bool gain;
    };
    const Case cases[] = {
        {"audio.modMain.oversampling", "audio.paramcvt.enum-oversampling", 0, 4, 1, false},
        {"audio.modMain.bypass-enable", "audio.paramcvt.enum-enable", 0, 1, 0, false},
        {"audio.modMain.modEmberline.dedoz-model", "audio.paramcvt.enum-dedoz", 0, 12, 0, false},
        {"audio.modMain.modEmberline.mode", "audio.paramcvt-mode", 0, 1, 0, false},
        {"audio.modMain.modEmberline.voltage", "audio.paramcvt.gain", -12, 0, -6, true},
        {"audio.modMain.modEmberline.current", "audio.paramcvt.gain", -12, 0, -6, true},
        {"audio.modMain.modEmberline.em-gain", "audio.paramcvt.gain", -24, 24, 0, true},
        {"audio.modMain.modEmberline.eq-gain", "audio.paramcvt.gain", -12, 12, 0, true},
        {"audio.modMain.modEmberline.em-gain-inv", "audio.paramcvt.gain", -12, 12, 0, true},
        {"audio.modMain.modEmberline.eq-gain-in", "audio.paramcvt.gain", -36, 36, 0, true},
        {"audio.modMain.modOutGain.gain", "audio.paramcvt.gain", -12, 12, 0, true},
    };
    for (const Case &c : cases) {
        auto *def = sharedObject<CAudioParamDef>(c.path);
        ASSERT_NE(def, nullptr);
        const CAudioParamInfo &info = def->info;
        ASSERT_EQ(info.converters.count(), 1) << c.path;
        EXPECT_EQ(info.converters[0], shared->findObject(c.converter)) << c.path;
        // Gain limits are stored as factors, so 1.0 is shown as 0 dB; other types are compared as
        // stored.
        auto shown = [&](double plain) { return c.gain ? decibels(plain) : plain; };
        EXPECT_NEAR(shown(info.minValues[0]), c.min, 1e-9) << c.path;
        EXPECT_NEAR(shown(info.maxValues[0]), c.max, 1e-9) << c.path;
        // The default is the first element of the first default group.
        EXPECT_NEAR(shown((*info.defaultGroups[0])[0]), c.def, 1e-9) << c.path;
    }
    // The dedoz model parameter also names its registry path.
    EXPECT_EQ(str(sharedObject<CAudioParamDef>("audio.modMain.modEmberline.dedoz-model")->info.registryPath),
              "plugin.param-registry-dedoz");
}

TEST_F(SharedParamTypes, FiltersRemapsAndAllocations) {
    auto *inverter = sharedObject<CAudioParamFilterDef>("audio.modMain.modEmberline.filter-em-gain-inv");
    auto *mixer = sharedObject<CAudioParamFilterDef>("audio.modMain.modEmberline.filter-eq-gain-in");
    ASSERT_NE(inverter, nullptr);
    ASSERT_NE(mixer, nullptr);
    // The mixer reads two sources, the second of which is eq-gain.
    ASSERT_EQ(mixer->sourceNames.count(), 2);
    EXPECT_EQ(str(*mixer->sourceNames[1]), "eq-gain");
    EXPECT_EQ(str(*inverter->destinationNames[0]), "em-gain-inv");

    auto *remaps = sharedObject<CAudioParamRemapDef>("audio.modMain.modEmberline.remap-section");
    ASSERT_NE(remaps, nullptr);
    std::vector<std::string> pairs;
    for (const CStringPair *pair : remaps->remaps)
        pairs.push_back(str(pair->first) + "=" + str(pair->second));
    // Remaps are compared in their stored order, each written as first=second.
    EXPECT_EQ(pairs,
              (std::vector<std::string>{"modDedoz.mode=mode", "modDedoz.voltage=voltage", "modDedoz.current=current",
                                        "modEQ.gain=eq-gain-in", "modEmphOut.gain=em-gain-inv"}));

    const char *names[] = {"gain", "mute", "phaseinvert"};
    for (int32_t i = 0; i < 3; ++i) {
        std::string path = std::string("audio.modMain.modOutGain.alloc-") + names[i];
        auto *alloc = sharedObject<CAudioParamAllocDef>(path.c_str());
        ASSERT_NE(alloc, nullptr);
        EXPECT_EQ(str(alloc->paramName), names[i]);
        // Each allocation's index is its place in names: gain 0, mute 1, phaseinvert 2.
        EXPECT_EQ(alloc->index, i);
    }
}

// The product's two filters over parameters described by the shared definitions: the emphasis gain's
// mirror and the sum in decibels of the emphasis and equaliser gains follow every write.
TEST_F(SharedParamTypes, TheProductsFiltersFollowTheirSources) {
    NamedParam emGain("em-gain"), eqGain("eq-gain"), emGainInv("em-gain-inv"), eqGainIn("eq-gain-in");
    for (NamedParam *p : {&emGain, &eqGain, &emGainInv, &eqGainIn}) {
        std::string path = "audio.modMain.modEmberline." + str(p->name);
        // Each parameter takes its range, default and converter from the shared definition of the
        // same name.
        p->param.setInfo(sharedObject<CAudioParamDef>(path.c_str())->info, nullptr, {});
    }
    auto make = [&](const char *path, std::vector<CAudioParam *> from, std::vector<CAudioParam *> to) {
        return attachFilter(*sharedObject<CAudioParamFilterDef>(path), std::move(from), std::move(to), 0.0);
    };
    auto inverter = make("audio.modMain.modEmberline.filter-em-gain-inv", {&emGain.param}, {&emGainInv.param});
    auto mixer =
        make("audio.modMain.modEmberline.filter-eq-gain-in", {&emGain.param, &eqGain.param}, {&eqGainIn.param});
    // The mixer multiplies; multiplying linear factors adds their decibels, so eq-gain-in equals
    // em-gain plus eq-gain in dB.
    EXPECT_FALSE(static_cast<CAudioParamFilterMult *>(mixer.get())->isDivision);

    struct Case {
        double em0, em1, eq0, eq1;
    };
    const Case cases[] = {{6, -3, 0, 0}, {24, -24, 12, -12}, {-7.5, 1, 3, 9}};
    for (const Case &c : cases) {
        // Two elements per write, converted from decibels; for em 6 and eq 0, the mirror should
        // read -6 dB and the sum 6 dB.
        write(emGain.param, 0, 0, {fromDecibels(c.em0), fromDecibels(c.em1)});
        write(eqGain.param, 0, 0, {fromDecibels(c.eq0), fromDecibels(c.eq1)});
        Values inv = valuesOf(emGainInv.param, 0);
        Values in = valuesOf(eqGainIn.param, 0);
        ASSERT_EQ(inv.size(), 2u);
        ASSERT_EQ(in.size(), 2u);
        // The mirror negates the decibels, which means it inverts the factor.
        EXPECT_NEAR(decibels(inv[0]), -c.em0, 1e-9);
        EXPECT_NEAR(decibels(inv[1]), -c.em1, 1e-9);
        EXPECT_NEAR(decibels(in[0]), c.em0 + c.eq0, 1e-9);
        EXPECT_NEAR(decibels(in[1]), c.em1 + c.eq1, 1e-9);
    }
}

} // namespace
} // namespace tarn::test
