#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamHostBridge.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Core/CResourceReader.h"
#include "Support/ParamFilterSupport.h"
#include "Support/ScratchStores.h"
#include "Support/SharedParamsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace tarn::test {
namespace {

// The host side of the binding: every report with the parameter lock's state at that moment.
class CRecordingHost : public CAudioExtParamHostBridge {
public:
    struct Report {
        int32_t index;
        double value;
        bool lockFree;
    };
    void onExtParamChanged(int32_t hostIndex, double value) override {
        bool lockFree = true;
        if (watched != nullptr) {
            // Another thread must be able to take the parameter's lock: no parameter lock is held.
            std::thread other([this, &lockFree] {
                lockFree = watched->lock.tryEnter();
                if (lockFree)
                    watched->lock.leave();
            });
            other.join();
        }
        reports.push_back({hostIndex, value, lockFree});
    }
    std::vector<Report> reports;
    CAudioParam *watched = nullptr;
};

// Records the changes of one parameter as its subscribers see them.
class CChangeRecorder : public CBridge {
public:
    void onNotify(const CBridgeNotification *record) override {
        const CAudioParamChange &c = *static_cast<const CAudioParamNotification *>(record)->change;
        changes.push_back({c.group, c.firstElement, Values(c.values, c.values + c.elementCount)});
    }
    struct Seen {
        int32_t group;
        int32_t first;
        Values values;
    };
    std::vector<Seen> changes;
};

const char *const kHostNames[] = {"Bypass", "Oversmp", "Model", "Mode", "VParam", "IParam",
                                  "EmphLo", "EmphHi",  "EQLo",  "EQHi", "OutGain"};

// An instance made from the test description's "plugin" template, its host parameters described from the
// shared definitions (as the master registry does) and bound to a recording host.
class ExtParams : public SharedParamsTree {
protected:
    void SetUp() override {
        // The Model list comes from the product's settings item "dedoz-presets": the user's store is a scratch
        // one here, and the embedded default (the tube models) is there whatever other tests left behind.
        hadIndex = CResourceReader::indexCount() > 0;
        CResourceReader::buildIndex();
        stores = std::make_unique<ScratchStores>();
        SharedParamsTree::SetUp();
        ASSERT_EQ(errorMessage(root->createChild(&plugin, "plugin", "plugin", true, nullptr, nullptr)), "");
        list = dynamic_cast<CAudioExtParamList *>(plugin->findChild("ext-param-list"));
        collector = dynamic_cast<CAudioParamCollector *>(plugin->findChild("param-collector"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(collector, nullptr);
        ASSERT_EQ(list->params.count(), 11);
        for (CAudioExtParam *p : list->params) {
            std::string name = str(p->param->getName());
            // "plugin.modMain..." is described by "audio.modMain...".
            auto *def = sharedObject<CAudioParamDef>(("audio" + name.substr(6)).c_str());
            ASSERT_NE(def, nullptr);
            p->param->setInfo(def->info, nullptr, {});
        }
        for (int32_t i = 0; i < list->params.count(); ++i) {
            list->params[i]->hostIndex = i;
            list->params[i]->hostBridge = &host;
        }
    }

    void TearDown() override {
        SharedParamsTree::TearDown();
        stores.reset();
        CResourceReader::clearIndex();
        if (hadIndex)
            CResourceReader::buildIndex();
    }

    CAudioExtParam *ext(const char *name) {
        for (CAudioExtParam *p : list->params)
            if (str(p->extName) == name)
                return p;
        ADD_FAILURE() << name;
        return nullptr;
    }
    Values elements(CAudioExtParam *p) { return valuesOf(*p->param, 0); }

    CObject *plugin = nullptr;
    CAudioExtParamList *list = nullptr;
    CAudioParamCollector *collector = nullptr;
    CRecordingHost host;
    std::unique_ptr<ScratchStores> stores;
    bool hadIndex = false;
};

TEST_F(ExtParams, ElevenHostParametersInOrder) {
    struct Case {
        const char *param;
        int32_t element;
        const char *label;
    };
    const Case cases[] = {
        {"plugin.modMain.bypass-enable", 0, ""},
        {"plugin.modMain.oversampling", 0, ""},
        {"plugin.modMain.modEmberline.dedoz-model", 0, ""},
        {"plugin.modMain.modEmberline.mode", 0, ""},
        {"plugin.modMain.modEmberline.voltage", 0, "dB"},
        {"plugin.modMain.modEmberline.current", 0, "dB"},
        {"plugin.modMain.modEmberline.em-gain", 0, "dB"},
        {"plugin.modMain.modEmberline.em-gain", 1, "dB"},
        {"plugin.modMain.modEmberline.eq-gain", 0, "dB"},
        {"plugin.modMain.modEmberline.eq-gain", 1, "dB"},
        {"plugin.modMain.modOutGain.gain", 0, "dB"},
    };
    for (int32_t i = 0; i < 11; ++i) {
        CAudioExtParam *p = list->params[i];
        EXPECT_EQ(str(p->extName), kHostNames[i]);
        EXPECT_EQ(p->param, collector->findParam(CString(cases[i].param))) << kHostNames[i];
        EXPECT_EQ(p->group, 0);
        EXPECT_EQ(p->element, cases[i].element) << kHostNames[i];
        EXPECT_EQ(str(p->getLabel()), cases[i].label) << kHostNames[i];
        EXPECT_EQ(p->collector, collector);
    }
    // EmphLo and EmphHi share one parameter.
    EXPECT_EQ(ext("EmphLo")->param, ext("EmphHi")->param);
}

// The defaults as the host first sees them, and display texts of host values (the short form).
TEST_F(ExtParams, ValuesAndTexts) {
    struct Case {
        const char *name;
        double initial;
        double hostValue;
        const char *display;
    };
    const Case cases[] = {
        {"Bypass", 0.0, 1.0, "On"},    {"Oversmp", 0.25, 0.5, "2x"},   {"Model", 0.0, 0.25, "12AX7"},
        {"Mode", 0.0, 1.0, "Lvl.dep"}, {"VParam", 0.5, 0.25, "-9.0"},  {"IParam", 0.5, 1.0, "0.0"},
        {"EmphLo", 0.5, 0.75, "12.0"}, {"EmphHi", 0.5, 0.0, "-24.0"},  {"EQLo", 0.5, 0.5, "0.0"},
        {"EQHi", 0.5, 0.625, "3.0"},   {"OutGain", 0.5, 0.0, "-12.0"},
    };
    for (const Case &c : cases) {
        CAudioExtParam *p = ext(c.name);
        EXPECT_NEAR(p->hostValue.load(), c.initial, 1e-12) << c.name;
        EXPECT_EQ(str(p->formatNormalizedValue(c.hostValue)), c.display) << c.name;
        p->setNormalizedValue(c.hostValue);
        EXPECT_EQ(str(p->getDisplay()), c.display) << c.name;
    }
    // Values past the seven tube models name no model.
    EXPECT_EQ(str(ext("Model")->formatNormalizedValue(0.75)), "Reserve");
}

// A host write reaches its element; the host hears no echo of it, the other host parameter of the same
// parameter is not told (its element did not change), and writing the same value again changes nothing.
TEST_F(ExtParams, AWriteThroughEmphHiReachesItsElementWithoutEcho) {
    CChangeRecorder recorder;
    CAudioExtParam *hi = ext("EmphHi");
    recorder.connect(collector, hi->param);
    host.watched = hi->param;

    hi->setNormalizedValue(0.75);
    Values values = elements(hi);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 1.0, 1e-12);
    EXPECT_NEAR(values[1], fromDecibels(12), 1e-12);
    EXPECT_DOUBLE_EQ(hi->hostValue.load(), 0.75);
    EXPECT_TRUE(host.reports.empty());
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].first, 1);

    hi->setNormalizedValue(0.75);
    EXPECT_EQ(recorder.changes.size(), 1u);
    EXPECT_TRUE(host.reports.empty());
    recorder.disconnect();
}

// A write for element 1 while group 0 holds no element writes element 0 with its common value too, in one
// change.
TEST_F(ExtParams, AWriteBeyondTheGroupFillsTheGapInOneChange) {
    CAudioExtParam *hi = ext("EmphHi");
    write(*hi->param, 0, 0, {}, true);
    ASSERT_TRUE(elements(hi).empty());
    CChangeRecorder recorder;
    recorder.connect(collector, hi->param);
    hi->setNormalizedValue(0.25);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].first, 0);
    ASSERT_EQ(recorder.changes[0].values.size(), 2u);
    EXPECT_NEAR(recorder.changes[0].values[0], 1.0, 1e-12);
    EXPECT_NEAR(recorder.changes[0].values[1], fromDecibels(-12), 1e-12);
    recorder.disconnect();
}

// Changes made elsewhere reach the host once per outermost lock with the last value, after the lock is left;
// a change of element 1 does not concern element 0's host parameter.
TEST_F(ExtParams, OtherWritersAreReportedOnceAfterTheLock) {
    CAudioExtParam *lo = ext("EmphLo");
    CAudioExtParam *hi = ext("EmphHi");
    host.watched = lo->param;
    {
        CAudioParamLock outer(*lo->param, nullptr);
        for (double dB : {3.0, 6.0, 12.0}) {
            CAudioParamChange change;
            lo->param->info.describeChange(change);
            change.group = 0;
            change.firstElement = 0;
            change.elementCount = 1;
            double v = fromDecibels(dB);
            change.values = &v;
            lo->param->applyChange(change, &outer, {});
        }
        EXPECT_TRUE(host.reports.empty());
    }
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].index, 6);
    EXPECT_DOUBLE_EQ(host.reports[0].value, 0.75);
    EXPECT_TRUE(host.reports[0].lockFree);

    host.reports.clear();
    write(*hi->param, 0, 1, {fromDecibels(-24)});
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].index, 7);
    EXPECT_NEAR(host.reports[0].value, 0.0, 1e-12);

    // A change of every group concerns both, whoever made it.
    host.reports.clear();
    CAudioParamChange all;
    lo->param->info.describeChange(all);
    all.group = CAudioParamChange::kAllGroups;
    all.elementCount = 1;
    all.isReplacing = 1;
    double one = 1.0;
    all.values = &one;
    all.originator = static_cast<CObject *>(lo);
    lo->param->applyChange(all, nullptr, {});
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_NEAR(lo->hostValue.load(), 0.5, 1e-12);
    EXPECT_NEAR(hi->hostValue.load(), 0.5, 1e-12);
}

// A change that replaces a group's elements takes those past its run back to the common value: a group reset
// (no elements) or a shorter run reaches the host parameter of every band it dropped, none of those it kept.
TEST_F(ExtParams, AReplacingChangeReachesTheElementsItDrops) {
    CAudioExtParam *lo = ext("EmphLo");
    CAudioExtParam *hi = ext("EmphHi");
    struct Case {
        Values replacement;
        std::vector<int32_t> told;
    };
    for (const Case &c : {Case{{}, {6, 7}}, Case{{fromDecibels(12)}, {7}}, Case{{fromDecibels(12), 1.0}, {7}}}) {
        write(*lo->param, 0, 0, {fromDecibels(12), fromDecibels(-12)});
        host.reports.clear();
        write(*lo->param, 0, 0, c.replacement, true);
        std::vector<int32_t> told;
        for (const auto &report : host.reports)
            told.push_back(report.index);
        std::sort(told.begin(), told.end());
        EXPECT_EQ(told, c.told) << c.replacement.size() << " elements";
        EXPECT_NEAR(hi->hostValue.load(), 0.5, 1e-12);
    }
}

// A second host parameter bound to the same element hears the first one's write.
TEST_F(ExtParams, AnotherHostParameterOfTheSameElementIsTold) {
    CObject *extra = nullptr;
    ASSERT_EQ(errorMessage(list->addChild(&extra, "audio:ext-param", "Twin", false)), "");
    for (auto [name, value] :
         std::vector<std::pair<const char *, const char *>>{{"ext-name", "Twin"},
                                                            {"param-name", "plugin.modMain.modOutGain.gain"},
                                                            {"param-collector", "plugin.param-collector"}})
        EXPECT_EQ(errorMessage(extra->setAttr(name, value, false)), "");
    ASSERT_EQ(errorMessage(extra->init()), "");
    ASSERT_EQ(list->params.count(), 12);
    auto *twin = static_cast<CAudioExtParam *>(extra);
    twin->hostIndex = 11;
    twin->hostBridge = &host;
    EXPECT_DOUBLE_EQ(twin->hostValue.load(), 0.5);

    ext("OutGain")->setNormalizedValue(0.25);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].index, 11);
    EXPECT_DOUBLE_EQ(host.reports[0].value, 0.25);
    releaseObject(extra);
    EXPECT_EQ(list->params.count(), 11);
}

// Host values that are not numbers are refused; values outside 0..1 are clamped first.
TEST_F(ExtParams, HostValuesAreCheckedAndClamped) {
    struct Case {
        double written;
        double hostValue;
        double decibels;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.75, 0.75, 6},  {std::numeric_limits<double>::quiet_NaN(), 0.75, 6},
        {inf, 0.75, 6},   {-inf, 0.75, 6},
        {1.5, 1.0, 12},   {-0.25, 0.0, -12},
        {1e300, 1.0, 12},
    };
    CAudioExtParam *out = ext("OutGain");
    for (const Case &c : cases) {
        out->setNormalizedValue(c.written);
        EXPECT_DOUBLE_EQ(out->hostValue.load(), c.hostValue) << c.written;
        EXPECT_NEAR(20 * std::log10(elements(out)[0]), c.decibels, 1e-9) << c.written;
    }
    EXPECT_EQ(str(out->formatNormalizedValue(std::numeric_limits<double>::quiet_NaN())), "");
    EXPECT_EQ(str(out->formatNormalizedValue(7.0)), "12.0");
}

TEST_F(ExtParams, ParsingTexts) {
    struct Case {
        const char *name;
        const char *text;
        double normalized;
        bool read;
    };
    // EmphLo and Oversmp hold 0.5 and 0.25 (1x): a text that does not read gives that and false.
    const Case cases[] = {
        {"EmphLo", "6", 0.625, true},      {"EmphLo", "-24", 0.0, true},   {"EmphLo", "99", 1.0, true},
        {"EmphLo", "abc", 0.5, false},     {"EmphLo", "", 0.5, false},     {"EmphLo", " 6 dB ", 0.625, true},
        {"EmphLo", "6dB", 0.625, true},    {"EmphLo", "dB", 0.5, false},   {"Oversmp", "4", 1.0, true},
        {"Oversmp", "#2", 0.5, true},      {"Oversmp", "2x", 0.5, true},   {"Oversmp", "8X", 1.0, true},
        {"Oversmp", " auto\t", 0.0, true}, {"Oversmp", "3x", 0.25, false}, {"Bypass", "1", 1.0, true},
        {"OutGain", "-6,0", 0.25, true},   {"Mode", "LVL.DEP", 1.0, true}, {"Model", "12ax7", 0.25, true},
    };
    for (const Case &c : cases) {
        double normalized = -1.0;
        EXPECT_EQ(ext(c.name)->parseNormalizedValue(CString(c.text), normalized), c.read) << c.name << " " << c.text;
        EXPECT_NEAR(normalized, c.normalized, 1e-12) << c.name << " " << c.text;
    }
    // What does not read gives the element's current value, not its default.
    ext("OutGain")->setNormalizedValue(0.75);
    double normalized = -1.0;
    EXPECT_FALSE(ext("OutGain")->parseNormalizedValue(CString("loud"), normalized));
    EXPECT_NEAR(normalized, 0.75, 1e-12);
}

// Every display text of every host parameter reads back to its value, whatever the case of its letters and
// with blanks around it: display text -> value -> the same display text.
TEST_F(ExtParams, EveryDisplayTextReadsBackToItsValue) {
    for (CAudioExtParam *p : list->params) {
        const CAudioParamInfo &info = p->param->info;
        const double span = CAudioParamConverter::getMax(info, 0) - CAudioParamConverter::getMin(info, 0);
        std::vector<double> points;
        if (info.converters[0]->isDiscrete)
            for (int32_t step = 0; step <= static_cast<int32_t>(span); ++step)
                points.push_back(step / span);
        else
            points = {0.0, 0.05, 0.25, 0.4, 0.5, 0.625, 0.9, 1.0};
        for (double x : points) {
            const std::string shown = str(p->formatNormalizedValue(x));
            ASSERT_FALSE(shown.empty()) << str(p->extName) << " " << x;
            std::string lower = shown, upper = shown;
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string &typed : {shown, lower, upper, "  " + shown + " "}) {
                double normalized = -1.0;
                EXPECT_TRUE(p->parseNormalizedValue(CString(typed.c_str()), normalized))
                    << str(p->extName) << " '" << typed << "'";
                EXPECT_EQ(str(p->formatNormalizedValue(normalized)), shown) << str(p->extName) << " '" << typed << "'";
                if (info.converters[0]->isDiscrete && shown != "Reserve") {
                    EXPECT_NEAR(normalized, x, 1e-12) << str(p->extName) << " '" << typed << "'";
                }
            }
        }
    }
}

// A parameter without a description answers neutrally and takes no writes.
TEST_F(ExtParams, WithoutADescription) {
    CObject *extra = nullptr;
    ASSERT_EQ(errorMessage(list->addChild(&extra, "audio:ext-param", "Loose", false)), "");
    for (auto [name, value] : std::vector<std::pair<const char *, const char *>>{
             {"ext-name", "Loose"}, {"param-name", "plugin.nowhere"}, {"param-collector", "plugin.param-collector"}})
        EXPECT_EQ(errorMessage(extra->setAttr(name, value, false)), "");
    ASSERT_EQ(errorMessage(extra->init()), "");
    auto *loose = static_cast<CAudioExtParam *>(extra);
    loose->setNormalizedValue(0.3);
    EXPECT_DOUBLE_EQ(loose->hostValue.load(), 0.0);
    EXPECT_FALSE(loose->param->valueSnapshot.isInitialised());
    EXPECT_EQ(str(loose->getLabel()), "");
    EXPECT_EQ(str(loose->getDisplay()), "");
    double normalized = -1.0;
    EXPECT_FALSE(loose->parseNormalizedValue(CString("1"), normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.5);
}

// Names: one to seven characters; the collector must be found.
TEST_F(ExtParams, InitErrors) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> attrs;
        const char *error;
    };
    const Case cases[] = {
        {{{"ext-name", "Oversmp"}, {"param-collector", "plugin.param-collector"}}, ""},
        {{{"ext-name", "Oversamp"}, {"param-collector", "plugin.param-collector"}},
         "Externalized parameter name 'Oversamp' is too long"},
        {{{"ext-name", ""}, {"param-collector", "plugin.param-collector"}},
         "Externalized parameter name '' is too long"},
        {{{"param-collector", "plugin.param-collector"}}, "Externalized parameter name '' is too long"},
        {{{"ext-name", "X"}}, "Object name attribute 'param-collector' cannot be empty."},
        {{{"ext-name", "X"}, {"param-collector", "plugin.cctable"}},
         "Name attribute 'param-collector' refers to object 'plugin.cctable'"},
    };
    for (const Case &c : cases) {
        CObject *extra = nullptr;
        ASSERT_EQ(errorMessage(list->addChild(&extra, "audio:ext-param", "Extra", false)), "");
        for (const auto &[name, value] : c.attrs)
            EXPECT_EQ(errorMessage(extra->setAttr(name, value, false)), "");
        std::vector<std::string> entries = errorEntries(extra->init());
        std::string message = entries.empty() ? std::string() : entries[0];
        EXPECT_EQ(message.substr(0, std::string(c.error).size()), c.error);
        if (*c.error != 0) {
            EXPECT_NE(entries.back().find("// Extra"), std::string::npos) << entries.back();
        }
        releaseObject(extra);
    }
}

TEST_F(ExtParams, ListIndexesOnlyHostParameters) {
    CObject *other = nullptr;
    ASSERT_EQ(errorMessage(list->addChild(&other, "core:object", "note", false)), "");
    EXPECT_EQ(list->params.count(), 11);
    releaseObject(ext("Mode"));
    ASSERT_EQ(list->params.count(), 10);
    EXPECT_EQ(str(list->params[3]->extName), "VParam");
}

TEST(ExtParamTexts, CopiedToTheHostsLimit) {
    struct Case {
        CString text;
        const char *expected;
    };
    CString wide(u"\u0394ab");
    const Case cases[] = {{CString("Lo-shelf"), "Lo-shel"},
                          {CString("dB"), "dB"},
                          {CString(""), ""},
                          {wide, "\x94"
                                 "ab"}};
    for (const Case &c : cases) {
        char buffer[9];
        std::memset(buffer, 'x', sizeof buffer);
        CAudioExtParam::copyToHost(c.text, buffer, CAudioExtParam::kHostTextChars);
        EXPECT_STREQ(buffer, c.expected);
        for (size_t i = std::strlen(c.expected); i < 8; ++i)
            EXPECT_EQ(buffer[i], 0) << i;
        EXPECT_EQ(buffer[8], 'x');
    }
}

} // namespace
} // namespace tarn::test
