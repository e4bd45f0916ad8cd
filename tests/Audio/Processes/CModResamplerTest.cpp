// The resampler: the chain of two-times stages after the oversampling mode (and the host's mode in "Auto"),
// its part names and order, the latency its stages announce, what it does with definitions or parts that
// are missing, and the silent start of the stages it adds.
#include "Audio/Processes/CModResampler.h"

#include "Support/ProcessTestSupport.h"
#include "Audio/Processes/CModFilterFIR.h"
#include "Support/DebugLogCapture.h"
#include "Support/KernelTrace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarn::test {
namespace {

// A stand-in for the FIR low-pass parts ("test:lat-filter"): passes its input on at its rate, adding the
// latency of its definition's attribute "latency" ("fail-create" makes no process).
class CLatencyFilterDef : public CAudioProcessDefBase {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CLatencyFilterDef();
        object->setClassRecord(record);
        return object;
    }
    CAudioProcessBase *newProcess() override {
        return getAttrBool("fail-create") ? nullptr : new PassProcess(getAttrInt("latency"));
    }
};

void registerLatencyFilter() {
    CClassRegistry &registry = CClassRegistry::global();
    if (registry.findCreator("test:lat-filter") != nullptr)
        return;
    auto *classRecord = new CObjectClass();
    CObject::buildAttrTable(classRecord);
    EXPECT_EQ(CObject::registerCreator("test:lat-filter", CLatencyFilterDef::create, classRecord), nullptr);
}

// The stage definitions of the shared description, with stand-ins for the low-passes that add the
// latencies of the real steep (386) and soft (154) ones; and the converter the parameters name.
std::vector<TestElement> stageDefinitions(bool withSoft = true) {
    std::vector<TestElement> list{
        element("core:object", "paramcvt", {}, {element("audio:cvt-real", "real", {{"is-discrete", "false"}})}),
        element("audio:modInterpolator", "modUpsamplerInterpolator"),
        element("audio:modDecimator", "modDownsamplerDecimator"),
        element("test:lat-filter", "modResamplerFilterSteep", {{"latency", "386"}}),
    };
    if (withSoft)
        list.push_back(element("test:lat-filter", "modResamplerFilterSoft", {{"latency", "154"}}));
    return list;
}

// The same with the real low-passes: FIR filters of the low-pass design with the steep and soft shapes (their
// lengths in seconds at 44100 Hz: 253 and 30 taps, the steep one in transform stages, unless given).
std::vector<TestElement> realStageDefinitions(const char *steepLength = "0.005736961451247166",
                                              const char *softLength = "0.00068027210884354") {
    auto param = [](const char *name, const char *def) {
        return element("audio:param", name,
                       {{"element-size", "1"},
                        {"min-values", "-100000"},
                        {"max-values", "100000"},
                        {"def-values", def},
                        {"converter", "shared::audio.paramcvt.real"}});
    };
    auto lowPass = [&](const char *name, const char *length) {
        return element(
            "audio:modFilterFIR", name,
            {{"gen-array", "shared::audio.fltarray.firlp"}, {"is-smooth-update", "true"}, {"xfade-length", "0.015"}},
            {param("latency", "7"), param("fixsr", "1"), param("length", length), param("freq", "10788"),
             param("power", "1"),
             element("audio:param-alloc", "alloc-count", {{"index", "0"}, {"param-name", "count"}}),
             element("audio:param-alloc", "alloc-index", {{"index", "1"}, {"param-name", "index"}}),
             element("audio:param-alloc", "alloc-latency", {{"index", "2"}, {"param-name", "latency"}}),
             element("audio:param-alloc", "alloc-fixsr", {{"index", "3"}, {"param-name", "fixsr"}}),
             element("audio:param-alloc", "alloc-length", {{"index", "4"}, {"param-name", "length"}}),
             element("audio:param-alloc", "alloc-freq", {{"index", "5"}, {"param-name", "freq"}}),
             element("audio:param-alloc", "alloc-power", {{"index", "6"}, {"param-name", "power"}})});
    };
    std::vector<TestElement> list = stageDefinitions();
    list.resize(3);
    list.push_back(element("core:object", "flt", {}, {element("audio:fltgen-firlp", "firlp")}));
    list.push_back(element("core:object", "fltarray", {},
                           {element("audio:fltgen-array", "firlp", {},
                                    {element("audio:fltgen-array-item", "lowpass",
                                             {{"index", "0"}, {"fltgen", "shared::audio.flt.firlp"}})})}));
    list.push_back(lowPass("modResamplerFilterSteep", steepLength));
    list.push_back(lowPass("modResamplerFilterSoft", softLength));
    return list;
}

TestElement realParam(const char *name, const char *def, Attrs more = {}) {
    Attrs attrs{{"element-size", "1"},
                {"min-values", "-10"},
                {"max-values", "10"},
                {"def-values", def},
                {"converter", "shared::audio.paramcvt.real"}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return element("audio:param", name, std::move(attrs));
}

TestElement resampler(const char *name, const char *upsampler, bool allocate = true) {
    Attrs attrs{{"use-all-param-groups", "true"}};
    if (upsampler != nullptr)
        attrs.push_back({"is-upsampler", upsampler});
    std::vector<TestElement> children{realParam("mode", "1")};
    if (allocate) {
        children.push_back(element("audio:param-alloc", "alloc-mode", {{"index", "0"}, {"param-name", "mode"}}));
        children.push_back(
            element("audio:param-alloc", "alloc-host-mode", {{"index", "1"}, {"param-name", "host-mode"}}));
    }
    children.push_back(element("audio:param-remap", "remap-mode", {{"orig", "mode"}, {"new", "^oversampling"}}));
    children.push_back(
        element("audio:param-remap", "remap-host", {{"orig", "host-mode"}, {"new", "^host-oversampling-mode"}}));
    return element("audio:modResampler", name, std::move(attrs), std::move(children));
}

// A container "main" with the two mode parameters, an up-sampler and a down-sampler in a row.
TestElement chain() {
    return element("audio:process-def", "main", {{"is-auto-links", "true"}},
                   {realParam("oversampling", "1", {{"is-global", "true"}}),
                    realParam("host-oversampling-mode", "0", {{"is-global", "true"}}), resampler("up", "true"),
                    resampler("down", "false")});
}

class Resampler : public ProcessTree {
protected:
    void SetUp() override {
        ProcessTree::SetUp();
        registerLatencyFilter();
    }
    std::string make(std::vector<TestElement> extra = {}, bool withSoft = true) {
        std::vector<TestElement> definitions = stageDefinitions(withSoft);
        definitions.push_back(chain());
        for (TestElement &e : extra)
            definitions.push_back(std::move(e));
        if (std::string message = load(std::move(definitions)); !message.empty())
            return message;
        return create("main", "modMain", 2);
    }
    CModResampler *part(const char *name) const {
        CAudioProcessChild *child = container()->findChild(name);
        return child != nullptr ? dynamic_cast<CModResampler *>(child->process) : nullptr;
    }
    // The names of a resampler's parts without the resampler's own name.
    static std::vector<std::string> parts(const CModResampler *r) {
        std::vector<std::string> names;
        const std::string prefix = str(*r->name()) + ".";
        for (int32_t i = 0; i < r->partCount(); ++i)
            names.push_back(str(r->part(i).name).substr(prefix.size()));
        return names;
    }
    static std::string kinds(const CModResampler *r) {
        std::string text;
        for (int32_t i = 0; i < r->partCount(); ++i) {
            const CAudioProcessDefBase *d = r->part(i).process->definition();
            const std::string n = str(d->getName());
            text += n == "modResamplerFilterSteep"    ? "S"
                    : n == "modResamplerFilterSoft"   ? "s"
                    : n == "modUpsamplerInterpolator" ? "I"
                                                      : "D";
        }
        return text;
    }
    void mode(double oversampling, double host = -1) {
        write("plugin.modMain.oversampling", {oversampling});
        if (host >= 0)
            write("plugin.modMain.host-oversampling-mode", {host});
    }
};

TEST_F(Resampler, TheStageCountFollowsTheModeAndInAutoTheHostMode) {
    struct Case {
        double mode;
        double host;
        int32_t stages;
    };
    for (const Case &c :
         {Case{1, 3, 0}, Case{2, 3, 1}, Case{3, 0, 2}, Case{4, 0, 3}, Case{0, 2, 2}, Case{0, 0, 0}, Case{2.5, 0, 2},
          Case{2.49, 0, 1}, Case{0, 2.5, 3}, Case{0, -1, 0}, Case{-3, 0, 0}, Case{9, 0, 3}, Case{0, 7, 3}})
        EXPECT_EQ(CModResampler::stageCount(c.mode, c.host), c.stages) << c.mode << " " << c.host;
}

TEST_F(Resampler, EightTimesFromNothingNumbersThePartsInOrder) {
    ASSERT_EQ(make(), "");
    mode(4);
    run();
    EXPECT_EQ(parts(part("up")), (std::vector<std::string>{"modInterpDecim0", "modFilter1", "modInterpDecim2",
                                                           "modFilter3", "modInterpDecim4", "modFilter5"}));
    EXPECT_EQ(kinds(part("up")), "ISIsIs");
    EXPECT_EQ(kinds(part("down")), "sDsDSD");
    EXPECT_EQ(str(*part("up")->part(0).process->name()), "plugin.modMain.up.modInterpDecim0");
}

TEST_F(Resampler, ADownSamplerGoingEightTwoEightKeepsItsSteepStageNextToTheBaseRate) {
    ASSERT_EQ(make(), "");
    mode(4);
    run();
    mode(2);
    run();
    EXPECT_EQ(kinds(part("down")), "SD");
    EXPECT_EQ(parts(part("down")), (std::vector<std::string>{"modFilter1", "modInterpDecim0"}));
    mode(4);
    run();
    EXPECT_EQ(kinds(part("down")), "sDsDSD");
    EXPECT_EQ(parts(part("down")), (std::vector<std::string>{"modFilter9", "modInterpDecim8", "modFilter7",
                                                             "modInterpDecim6", "modFilter1", "modInterpDecim0"}));
    EXPECT_EQ(part("down")->nextSerial(), 10);
}

struct FactorCase {
    double mode;
    int32_t up;
    int32_t down;
    double upRate;
};

class ResamplerFactors : public Resampler, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(ResamplerFactors, LatencyAndRateThroughBothResamplers) {
    const FactorCase &c = GetParam();
    ASSERT_EQ(make(), "");
    SinkProcess probe;
    CAudioProcessSetup setup;
    setup.owner.context = &context;
    probe.setUp(setup);
    mode(c.mode);
    run(64);
    CModResampler *up = part("up");
    delete up->addLink(&probe, 0, 0);
    run(64);
    probe.process();
    EXPECT_EQ(probe.channelOf(0, 0).latency, c.up) << c.mode;
    EXPECT_EQ(probe.sampleRate(), c.upRate) << c.mode;
    EXPECT_EQ(sink->channelOf(0, 0).latency, c.down) << c.mode;
    EXPECT_EQ(sink->sampleRate(), 44100.0) << c.mode;
    up->removeLink(&probe, 0, 0);
    probe.disconnect();
}

INSTANTIATE_TEST_SUITE_P(Modes, ResamplerFactors,
                         ::testing::Values(FactorCase{1, 0, 0, 44100}, FactorCase{2, 386, 386, 88200},
                                           FactorCase{3, 926, 463, 176400}, FactorCase{4, 2006, 502, 352800}),
                         [](const auto &info) { return "Mode" + std::to_string(static_cast<int>(info.param.mode)); });

TEST_F(Resampler, AtOneTimesTheInputPassesThroughAndChangesAreCutAtTheEvent) {
    ASSERT_EQ(make(), "");
    run(100);
    EXPECT_EQ(part("up")->partCount(), 0);
    EXPECT_EQ(sink->samples(0, 1), std::vector<double>(100, 2.0));
    // At 2x the test filters pass the interpolator's 2x, 0 through; the decimator keeps the even samples.
    mode(2);
    run(100);
    EXPECT_EQ(part("up")->partCount(), 2);
    EXPECT_EQ(sink->samples(0, 1).size(), 200u);
    EXPECT_EQ(sink->samples(0, 1).back(), 4.0);
    mode(1);
    run(100);
    EXPECT_EQ(part("down")->partCount(), 0);
    EXPECT_EQ(sink->samples(0, 1).back(), 2.0);
}

TEST_F(Resampler, NewStagesStartFromSilenceSoAConstantRisesFromZeroAfterASwitch) {
    // A constant 1 (channel 0) and 2 (channel 1) through both resamplers with the real low-passes, switched
    // from 1x to 2x and then to 8x while running. The up-sampler's interpolator stuffs zeros at twice the gain:
    // a low-pass primed from that stream's first sample would hold twice the level; started from silence the
    // output rises from zero with the filters' step response.
    std::vector<TestElement> definitions = realStageDefinitions();
    definitions.push_back(chain());
    ASSERT_EQ(load(std::move(definitions)), "");
    ASSERT_EQ(create("main", "modMain", 2), "");
    run(512);
    // A probe on the up-sampler's output (unlinked again however the test ends).
    SinkProcess probe;
    CAudioProcessSetup setup;
    setup.owner.context = &context;
    probe.setUp(setup);
    struct Unlink {
        CModResampler *up;
        SinkProcess *probe;
        ~Unlink() {
            up->removeLink(probe, 0, 0);
            probe->disconnect();
        }
    } unlink{part("up"), &probe};
    delete part("up")->addLink(&probe, 0, 0);
    run(512);
    probe.process();
    ASSERT_EQ(sink->samples(0, 0).size(), 1024u);
    ASSERT_EQ(probe.samples(0, 0).back(), 1.0);
    for (double oversampling : {2.0, 4.0}) {
        const size_t upBefore = probe.samples(0, 0).size();
        const size_t downBefore = sink->samples(0, 0).size();
        mode(oversampling);
        for (int i = 0; i < 16; ++i) {
            run(256);
            probe.process();
        }
        for (CModResampler *r : {part("up"), part("down")})
            for (int32_t i = 0; i < r->partCount(); ++i)
                if (const auto *lowPass = dynamic_cast<const CModFilterFIR *>(r->part(i).process)) {
                    EXPECT_TRUE(lowPass->startsSilent()) << str(*lowPass->name());
                }
        for (int32_t channel = 0; channel < 2; ++channel) {
            const double level = 1.0 + channel;
            for (const auto &[out, from] :
                 {std::pair{&probe.samples(0, channel), upBefore}, std::pair{&sink->samples(0, channel), downBefore}}) {
                ASSERT_GT(out->size(), from + 3000);
                // From 1x every stage is new: the first samples after the switch are silence.
                if (oversampling == 2.0) {
                    EXPECT_NEAR((*out)[from], 0.0, 1e-12) << oversampling << " channel " << channel;
                }
                double top = 0.0;
                for (size_t i = from; i < out->size(); ++i)
                    top = std::max(top, std::fabs((*out)[i]));
                // The step response's overshoot (measured 13.6 % at the up-sampler's output, 1.8 % after both
                // resamplers at 2x; 12.3 % and 7.5 % at 8x); primed from the stream's first sample the up-sampler
                // would hold twice the level.
                EXPECT_LE(top, level * 1.2) << oversampling << " channel " << channel;
                EXPECT_NEAR(out->back(), level, 1e-3 * level) << oversampling << " channel " << channel;
            }
        }
    }
}

TEST_F(Resampler, InitNeedsEveryDefinitionEvenTheSoftOne) {
    DebugLogCapture log;
    ASSERT_EQ(make({}, false), "");
    // The container logs the failed init of its children; the resamplers stay and pass their input on.
    run();
    std::string text;
    for (const std::string &line : log.lines())
        text += line + "\n";
    EXPECT_NE(text.find("Unable to find object 'shared::audio.modResamplerFilterSoft'"), std::string::npos) << text;
    EXPECT_NE(text.find("Sources/Audio/Processes/CModResampler( 31 )"), std::string::npos) << text;
}

// Each stage definition that is missing fails init at the line of its own look-up, which the error names.
struct MissingDefinition {
    size_t index; // in stageDefinitions()
    const char *isUpsampler;
    const char *path;
    const char *location;
};

class ResamplerMissingDefinition : public Resampler, public testing::WithParamInterface<MissingDefinition> {};

TEST_P(ResamplerMissingDefinition, FailsInitAtTheLineOfItsLookUp) {
    const MissingDefinition &c = GetParam();
    std::vector<TestElement> definitions = stageDefinitions();
    definitions.erase(definitions.begin() + static_cast<std::ptrdiff_t>(c.index));
    definitions.push_back(resampler("r", c.isUpsampler));
    ASSERT_EQ(load(std::move(definitions)), "");
    processName = CString("plugin.r");
    std::vector<std::string> entries =
        errorEntries(definition("r")->createProcess(&process, &processName, owner, 0.0, 0, 0, false, false, false));
    ASSERT_GE(entries.size(), 3u);
    EXPECT_NE(entries[0].find(std::string("Unable to find object '") + c.path + "'"), std::string::npos) << entries[0];
    // The look-up's own location (the object tree's), then the resampler's, then those of the callers.
    EXPECT_EQ(entries[1].rfind("Sources/Core/CObject( ", 0), 0u) << entries[1];
    EXPECT_EQ(entries[2], c.location);
}

INSTANTIATE_TEST_SUITE_P(EachLookUp, ResamplerMissingDefinition,
                         testing::Values(MissingDefinition{1, "true", "shared::audio.modUpsamplerInterpolator",
                                                           "Sources/Audio/Processes/CModResampler( 25 )"},
                                         MissingDefinition{2, "false", "shared::audio.modDownsamplerDecimator",
                                                           "Sources/Audio/Processes/CModResampler( 25 )"},
                                         MissingDefinition{3, "true", "shared::audio.modResamplerFilterSteep",
                                                           "Sources/Audio/Processes/CModResampler( 28 )"},
                                         MissingDefinition{4, "false", "shared::audio.modResamplerFilterSoft",
                                                           "Sources/Audio/Processes/CModResampler( 31 )"}));

TEST_F(Resampler, AWrongDefinitionClassFailsInit) {
    std::vector<TestElement> definitions = stageDefinitions();
    definitions[1] = element("core:object", "modUpsamplerInterpolator");
    definitions.push_back(resampler("up", "true"));
    ASSERT_EQ(load(std::move(definitions)), "");
    const std::string message = create("up", "up");
    EXPECT_NE(message.find("Incompatible type of object 'shared::audio.modUpsamplerInterpolator'"), std::string::npos)
        << message;
}

TEST_F(Resampler, WithoutIsUpsamplerItIsADownSampler) {
    std::vector<TestElement> definitions = stageDefinitions();
    definitions.push_back(resampler("r", nullptr));
    ASSERT_EQ(load(std::move(definitions)), "");
    ASSERT_EQ(create("r", "r"), "");
    EXPECT_FALSE(dynamic_cast<CModResampler *>(process)->isUpsampler());
}

TEST_F(Resampler, UnallocatedModesReadAsOneTimes) {
    std::vector<TestElement> definitions = stageDefinitions();
    definitions.push_back(resampler("r", "true", false));
    ASSERT_EQ(load(std::move(definitions)), "");
    ASSERT_EQ(create("r", "r"), "");
    run();
    EXPECT_EQ(dynamic_cast<CModResampler *>(process)->partCount(), 0);
    EXPECT_EQ(sink->samples().size(), 64u);
}

TEST_F(Resampler, APartThatCannotBeMadeIsDroppedAndTheChainStaysWired) {
    std::vector<TestElement> definitions = stageDefinitions();
    definitions[4] = element("test:lat-filter", "modResamplerFilterSoft", {{"fail-create", "true"}});
    definitions.push_back(chain());
    ASSERT_EQ(load(std::move(definitions)), "");
    ASSERT_EQ(create("main", "modMain", 1), "");
    mode(4);
    run(64);
    // Only the steep stage could be made: 2x, with every sample arriving.
    EXPECT_EQ(kinds(part("up")), "IS");
    EXPECT_EQ(kinds(part("down")), "SD");
    EXPECT_EQ(sink->samples().size(), 64u);
    EXPECT_EQ(sink->channelOf(0, 0).latency, 386);
}

TEST_F(Resampler, AResetKeepsTheChainAndResetsTheParts) {
    ASSERT_EQ(make(), "");
    mode(3);
    run(3);
    CModResampler *down = part("down");
    ASSERT_EQ(down->partCount(), 4);
    process->reset();
    EXPECT_EQ(down->partCount(), 4);
    run(64);
    EXPECT_EQ(sink->samples(0, 0).size(), 67u);
}

// A down-sampler between the feeder and the sink, with the real low-passes: its output for one scenario of
// block lengths, stage-count changes, resets and changes of the input latency, with the low-passes computing
// only what the decimators keep or (the reference) every output.
class ResamplerKeptOutputs : public Resampler, public ::testing::WithParamInterface<std::tuple<int32_t, const char *>> {
protected:
    struct Result {
        std::vector<uint64_t> bits[2];
        int32_t halfKernels[2] = {0, 0}; // the even and the odd one
        int32_t fullKernels = 0;         // of more than one sample
        int32_t firstOutputs = 0;        // the full kernel on one sample
    };

    // Channel k's sample i: a fixed pseudo-random value in -1 .. 1.
    static double sample(int32_t channel, int64_t i) {
        uint64_t v = static_cast<uint64_t>(i) * 2 + static_cast<uint64_t>(channel) + 0x9E3779B97F4A7C15ULL;
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ULL;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBULL;
        v ^= v >> 31;
        return static_cast<double>(v >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

    Result scenario(bool every) {
        const auto [latency, steepLength] = GetParam();
        Result result;
        std::vector<TestElement> definitions = realStageDefinitions(steepLength);
        definitions.push_back(
            element("audio:process-def", "main", {{"is-auto-links", "true"}},
                    {realParam("oversampling", "1", {{"is-global", "true"}}),
                     realParam("host-oversampling-mode", "0", {{"is-global", "true"}}), resampler("down", "false")}));
        EXPECT_EQ(load(std::move(definitions)), "");
        EXPECT_EQ(create("main", "modMain", {{0, 0, latency}, {1, 0, latency}}), "");
        if (process == nullptr)
            return result;
        KernelTrace trace(context);
        std::mt19937_64 rng(51);
        int64_t written = 0;
        auto feed = [&](int32_t n) {
            feeder->append(n, [&](int32_t channel, int32_t i) { return sample(channel, written + i); });
            written += n;
            collector->handOverChanges(process->time());
            process->process();
            sink->process();
            for (const RecordedKernel &k : trace.kernels()) {
                result.halfKernels[0] += k.name == "ORVEL_firdirecteven";
                result.halfKernels[1] += k.name == "ORVEL_firdirectodd";
                result.fullKernels += k.name == "ORVEL_firdirect" && k.intArg > 1;
                result.firstOutputs += k.name == "ORVEL_firdirect" && k.intArg == 1;
            }
            trace.clear();
        };
        // Fixed lengths (one, odd, 17, a power of two, long) and random ones from 1 to 300.
        auto blocks = [&](int32_t count) {
            const int32_t fixed[] = {1, 1, 3, 17, 128, 1000, 5, 64, 2, 255};
            for (int32_t b = 0; b < count; ++b)
                feed(b < 10 ? fixed[b] : 1 + static_cast<int32_t>(rng() % 300));
        };
        // The container makes its children with its first step: at 1x, before any stage.
        feed(5);
        CModResampler *down = part("down");
        EXPECT_NE(down, nullptr);
        if (down == nullptr)
            return result;
        down->setFiltersEveryOutput(every);
        mode(4); // 8x
        blocks(24);
        mode(3); // 4x
        blocks(16);
        process->reset();
        blocks(12);
        // The input latency changes parity: every stage sees a new layout.
        feeder->startSet({{0, 0, latency + 1}, {1, 0, latency + 1}});
        blocks(14);
        mode(2); // 2x
        blocks(8);
        mode(4); // 8x again: new stages in front of the old one
        blocks(12);
        feeder->startSet({{0, 0, latency + 4}, {1, 0, latency + 4}});
        blocks(12);
        process->reset();
        mode(1);
        blocks(4);
        mode(4);
        blocks(16);
        for (int32_t c = 0; c < 2; ++c)
            for (double v : sink->samples(0, c))
                result.bits[c].push_back(std::bit_cast<uint64_t>(v));
        process->disconnect();
        sink.reset();
        delete process;
        process = nullptr;
        return result;
    }
};

TEST_P(ResamplerKeptOutputs, TheOutputIsBitForBitTheSameAsWithEveryOutputFiltered) {
    const Result reference = scenario(true);
    const Result kept = scenario(false);
    // The reference filters every output; the other run only what the decimators keep, at both parities, and
    // the first output of a step alone where a fresh alignment delay may read it.
    EXPECT_EQ(reference.halfKernels[0] + reference.halfKernels[1], 0);
    EXPECT_GT(kept.halfKernels[0], 0);
    EXPECT_GT(kept.halfKernels[1], 0);
    EXPECT_EQ(kept.fullKernels, 0);
    // Only the first steps after resets and new layouts (measured 6 to 18 of 300 odd and even blocks).
    EXPECT_GT(kept.firstOutputs, 0);
    EXPECT_LT(kept.firstOutputs * 4, kept.halfKernels[1]);
    for (int32_t c = 0; c < 2; ++c) {
        ASSERT_GT(reference.bits[c].size(), 2000u);
        ASSERT_EQ(kept.bits[c].size(), reference.bits[c].size()) << c;
        for (size_t i = 0; i < reference.bits[c].size(); ++i)
            ASSERT_EQ(kept.bits[c][i], reference.bits[c][i]) << "channel " << c << " sample " << i;
    }
}

// Even and odd input latencies; the steep low-pass in transform stages (253 taps) or also direct (44 taps), so
// that the stage next to the base rate, alone at 2x, runs in both forms.
INSTANTIATE_TEST_SUITE_P(LatenciesAndSteepForms, ResamplerKeptOutputs,
                         ::testing::Combine(::testing::Values(0, 1, 6, 7),
                                            ::testing::Values("0.005736961451247166", "0.001")));

} // namespace
} // namespace tarn::test
