// Process, link and bypass-state definitions: their attributes, the sorting of a definition's children and
// the resolution of the names written in definitions.
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioProcessBypassStateDef.h"
#include "Audio/CAudioProcessDef.h"
#include "Audio/CAudioProcessLinkDef.h"
#include "Support/ProcessTestSupport.h"

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using ProcessDefinitions = ProcessTree;

// Each of the three type names must have a creator in the global registry. Loading one element of
// each then shows that the definitions land in the shared tree under the "audio." prefix, so "l"
// is found as "audio.l".
TEST_F(ProcessDefinitions, TheAreaRegistersItsThreeTypes) {
    CClassRegistry &registry = CClassRegistry::global();
    for (const char *type : {"audio:process-def", "audio:process-link", "audio:process-bypass-state"})
        EXPECT_NE(registry.findCreator(type), nullptr) << type;
    // load returns an empty message when every element loads. The link gets both endpoints and the
    // bypass state a parameter, since the later tests show that each fails init without them.
    ASSERT_EQ(
        load({element("audio:process-def", "main"), element("audio:process-link", "l", {{"src", "*"}, {"dst", "*"}}),
              element("audio:process-bypass-state", "b", {{"param", "p"}})}),
        "");
    EXPECT_NE(definition<CAudioProcessDef>("main"), nullptr);
    EXPECT_NE(dynamic_cast<CAudioProcessLinkDef *>(shared->findObject("audio.l")), nullptr);
    EXPECT_NE(dynamic_cast<CAudioProcessBypassStateDef *>(shared->findObject("audio.b")), nullptr);
}

// Three definitions of the test gain type: "plain" sets nothing, "full" sets every attribute, and
// "odd" gives texts that do not read as numbers or booleans. A boolean accepts "1" as well as
// "true", while "perhaps" reads as 0 and "many" leaves the shift at 0 without failing the load.
TEST_F(ProcessDefinitions, AttributesReadAsWrittenAndMissingOnesAsTheirDefaults) {
    ASSERT_EQ(
        load({gain("plain"),
              gain("full", {{"is-stacked", "true"},
                            {"is-smooth-update", "1"},
                            {"multiband-freq-param", "freqs"},
                            {"multiband-count-param", "^count"},
                            {"stack-param", "^band-count"},
                            {"stack-index-shift", "2"},
                            {"is-multiband", "true"},
                            {"is-channel-stack", "true"},
                            {"is-terminal-whole", "true"},
                            {"is-prototype", "true"},
                            {"is-outoforder", "true"},
                            {"is-group0", "true"},
                            {"is-element0", "true"},
                            {"bypass-state-id", "11"},
                            {"use-all-param-groups", "true"},
                            {"use-all-param-elements", "true"},
                            {"use-time-shift", "true"},
                            {"is-weighted-input", "true"}}),
              gain("odd", {{"stack-index-shift", "many"}, {"is-stacked", "perhaps"}, {"bypass-state-id", "-1"}})}),
        "");
    const CAudioProcessDefBase *plain = definition("plain");
    const CAudioProcessDefBase *full = definition("full");
    const CAudioProcessDefBase *odd = definition("odd");
    ASSERT_TRUE(plain && full && odd);
    // Gathers the 13 flags in a fixed order so that one vector comparison checks all of them; a
    // flag added to the base class is not covered unless it is added here and to both counts
    // below.
    auto flags = [](const CAudioProcessDefBase *d) {
        return std::vector<int>{d->isStacked,       d->isSmoothUpdate,    d->isMultiband,         d->isChannelStack,
                                d->isTerminalWhole, d->isPrototype,       d->isOutOfOrder,        d->isGroup0,
                                d->isElement0,      d->useAllParamGroups, d->useAllParamElements, d->useTimeShift,
                                d->isWeightedInput};
    };
    EXPECT_EQ(flags(plain), std::vector<int>(13, 0));
    EXPECT_EQ(flags(full), std::vector<int>(13, 1));
    EXPECT_EQ(plain->stackIndexShift, 0);
    EXPECT_EQ(plain->bypassStateId, 0);
    // Concatenating the three names checks in one line that each of them is empty when not
    // written.
    EXPECT_EQ(str(plain->stackParam) + str(plain->multibandFreqParam) + str(plain->multibandCountParam), "");
    EXPECT_EQ(full->stackIndexShift, 2);
    EXPECT_EQ(full->bypassStateId, 11);
    EXPECT_EQ(str(full->stackParam), "^band-count");
    EXPECT_EQ(str(full->multibandFreqParam), "freqs");
    EXPECT_EQ(str(full->multibandCountParam), "^count");
    // The unreadable shift and flag stay at their defaults, while a bypass-state-id of -1 is kept
    // as written, unlike a negative stack-index-shift, which the next test shows failing.
    EXPECT_EQ(odd->stackIndexShift, 0);
    EXPECT_EQ(odd->isStacked, 0);
    EXPECT_EQ(odd->bypassStateId, -1);
}

// The definition is built by hand with add and setAttr so that init's own error entries can be
// read: setAttr accepts "-3" without complaint, and the check on the shift only runs in init.
TEST_F(ProcessDefinitions, ANegativeStackIndexShiftFailsTheLoad) {
    auto *def = dynamic_cast<CAudioProcessDefBase *>(add(shared, "test:mod-gain", "shifted"));
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(errorMessage(def->setAttr("stack-index-shift", "-3", true)), "");
    ASSERT_EQ(errorMessage(def->setAttr("is-group0", "true", true)), "");
    // init reports two entries: the message itself, then a location entry naming the source file
    // and, after "// ", the object's name.
    std::vector<std::string> entries = errorEntries(def->init());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Invalid stack index shift value '-3' specified.");
    EXPECT_NE(entries[1].find("Sources/Audio/CAudioProcessDefBase"), std::string::npos);
    EXPECT_NE(entries[1].find("// shifted"), std::string::npos);
    // The values read stay set.
    EXPECT_EQ(def->isGroup0, 1);
}

// Parameters are gathered from the definition's direct audio:param children and from those one
// core:object below it; "x" inside grp.deeper is two levels down and is left out. Each keeps its
// dotted path below the definition as its suffix.
TEST_F(ProcessDefinitions, ParametersComeAlongDirectlyAndFromGroupsOneLevelDown) {
    // Shared attributes for each parameter: a one-element value in [0;1] with its converter named
    // by an absolute shared path.
    const Attrs number{{"element-size", "1"},
                       {"min-values", "0"},
                       {"max-values", "1"},
                       {"def-values", "0"},
                       {"converter", "shared::audio.paramcvt.real"}};
    // The converter is loaded under "paramcvt" so that the path "shared::audio.paramcvt.real" in
    // each parameter resolves to it.
    ASSERT_EQ(load({element("core:object", "paramcvt", {},
                            {element("audio:cvt-real", "real", {{"is-discrete", "false"}, {"decimals", "2"}})}),
                    element("test:mod-gain", "m", {},
                            {element("audio:param", "gain", number),
                             element("core:object", "grp", {},
                                     {element("audio:param", "a", number),
                                      element("core:object", "deeper", {}, {element("audio:param", "x", number)})}),
                             element("audio:param", "mute", number)})}),
              "");
    const CAudioProcessDefBase *def = definition("m");
    ASSERT_NE(def, nullptr);
    std::vector<std::string> suffixes;
    for (const CAudioProcessDefParam *param : def->params)
        suffixes.push_back(str(param->suffix) + "=" + str(param->definition->getName()));
    // Document order holds: gain, then grp.a, then mute, which comes after the group.
    EXPECT_EQ(suffixes, (std::vector<std::string>{".gain=gain", ".grp.a=a", ".mute=mute"}));
}

// Each leading "^" drops the last dot-separated segment of the process name before the rest is
// joined with a dot, and a leading "/" takes the rest as an absolute name. Worked: "^band-count"
// in "plugin.modMain.modEmberline.modEQ" drops "modEQ" and gives
// "plugin.modMain.modEmberline.band-count". Climbing past the root leaves an empty prefix, so "^x"
// in "plugin" gives ".x".
TEST_F(ProcessDefinitions, NamesResolveAgainstTheProcessName) {
    struct Case {
        const char *name;
        const char *process;
        const char *full;
    };
    // A dot right after the carets or at the start is not doubled ("^.x" and ".x"), while an empty
    // name still adds the joining dot, giving "plugin.a."; "/" alone resolves to the empty name.
    const Case cases[] = {
        {"^band-count", "plugin.modMain.modEmberline.modEQ", "plugin.modMain.modEmberline.band-count"},
        {"gain", "plugin.modMain.modEmberline.modEQ", "plugin.modMain.modEmberline.modEQ.gain"},
        {"^oversampling", "plugin.modMain.modUpsampler", "plugin.modMain.oversampling"},
        {"^^x", "plugin.modMain.modEmberline.modEQ", "plugin.modMain.x"},
        {"^", "plugin.modMain.modEQ", "plugin.modMain"},
        {"^^", "plugin.modMain.modEQ", "plugin"},
        {"/plugin.other", "plugin.modMain", "plugin.other"},
        {"/", "plugin.modMain", ""},
        {"^x", "plugin", ".x"},
        {"^^^x", "plugin.a", ".x"},
        {"^.x", "plugin.a.b", "plugin.a.x"},
        {".x", "plugin.a", "plugin.a.x"},
        {"", "plugin.a", "plugin.a."},
        {"dedoz-params.mu", "plugin.modMain.modEmberline", "plugin.modMain.modEmberline.dedoz-params.mu"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(CAudioProcessDefBase::resolveName(c.name, c.process)), c.full) << c.name << " in " << c.process;
}

// A process definition sorts its children by type, each in document order: process definitions
// into childDefinitions, links into per-state lists and bypass states into bypassStates. The plain
// core:object "other" appears in none of them.
TEST_F(ProcessDefinitions, ContainersSortTheirChildrenIntoTheirLists) {
    ASSERT_EQ(load({element("audio:process-def", "main", {{"is-auto-links", "true"}},
                            {gain("a"), link("*", "a"),
                             element("audio:process-bypass-state", "s1", {{"param", "p"}, {"id", "4"}}), gain("b"),
                             link("a", "b", {{"state-id", "2"}}), link("b", "*"), element("audio:process-def", "inner"),
                             element("core:object", "other"),
                             element("audio:process-bypass-state", "s2", {{"param", "q"}, {"id", "4"}})})}),
              "");
    const auto *main = definition<CAudioProcessDef>("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->isAutoLinks, 1);
    std::vector<std::string> children;
    for (const CAudioProcessDefBase *child : main->childDefinitions)
        children.push_back(str(child->getName()));
    EXPECT_EQ(children, (std::vector<std::string>{"a", "b", "inner"}));
    // Links without a state-id fall under state -1: "*"->"a" and "b"->"*", in that order, so index
    // 1 has source "b"; the link with state-id 2 has its own list.
    ASSERT_NE(main->linksOfState(-1), nullptr);
    ASSERT_EQ(main->linksOfState(-1)->count(), 2);
    EXPECT_EQ(str((*main->linksOfState(-1))[1]->sourceName), "b");
    ASSERT_NE(main->linksOfState(2), nullptr);
    EXPECT_EQ(main->linksOfState(2)->count(), 1);
    // A state that no link names has no list at all, and linksOfState returns null rather than an
    // empty list.
    EXPECT_EQ(main->linksOfState(0), nullptr);
    // Two bypass states with the same id 4 are both kept, in document order, so the second one's
    // parameter is "q".
    ASSERT_EQ(main->bypassStates.count(), 2);
    EXPECT_EQ(str(main->bypassStates[1]->param), "q");
}

// --- links ---

struct LinkCase {
    Attrs attrs;
    const char *message; // "" when the link loads
    const char *source;
    // The port written after '/' in src; 0 when src has none.
    int32_t sourcePort;
    const char *destination;
    int32_t destinationPort;
    // -1 when state-id is missing or does not read as a number.
    int32_t stateId;
    // The ids kept from the whitespace-separated bypass-state-id list.
    std::vector<int32_t> bypassIds;
};

// An endpoint is a process name with an optional "/port". The port reads as decimal, or as hex
// after "0x" or "#", so "a/0x10" gives 16 and "b/#f" gives 15, and "*" is taken as a name. A
// non-numeric state-id leaves -1 but a negative one fails. In the bypass id list "3 word  -1 4"
// the word and the negative entry are dropped, leaving {3, 4}.
TEST_F(ProcessDefinitions, LinksParseTheirEndpointsStateAndBypassIds) {
    const LinkCase cases[] = {
        {{{"src", "*"}, {"dst", "modEQ"}}, "", "*", 0, "modEQ", 0, -1, {}},
        {{{"src", "modDCFilter"}, {"dst", "*"}}, "", "modDCFilter", 0, "*", 0, -1, {}},
        {{{"src", "modHilb"}, {"dst", "modDedoz/1"}}, "", "modHilb", 0, "modDedoz", 1, -1, {}},
        {{{"src", "a/0x10"}, {"dst", "b/#f"}}, "", "a", 16, "b", 15, -1, {}},
        {{{"src", "a"}, {"dst", "b"}, {"state-id", "3"}}, "", "a", 0, "b", 0, 3, {}},
        {{{"src", "a"}, {"dst", "b"}, {"state-id", "soon"}}, "", "a", 0, "b", 0, -1, {}},
        {{{"src", "a"}, {"dst", "b"}, {"bypass-state-id", "3 word  -1 4"}}, "", "a", 0, "b", 0, -1, {3, 4}},
        {{{"dst", "b"}}, "No 'src' attribute defined.", "", 0, "", 0, -1, {}},
        {{{"src", "a"}}, "No 'dst' attribute defined.", "", 0, "", 0, -1, {}},
        {{{"src", "a/"}, {"dst", "b"}},
         "Invalid port in the 'src' attribute value 'a/' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
        {{{"src", "a/-1"}, {"dst", "b"}},
         "Invalid port in the 'src' attribute value 'a/-1' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
        {{{"src", "/1"}, {"dst", "b"}},
         "Invalid process in the 'src' attribute value '/1' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
        {{{"src", "a"}, {"dst", "b/x"}},
         "Invalid port in the 'dst' attribute value 'b/x' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
        {{{"src", "a"}, {"dst", "/2"}},
         "Invalid process in the 'dst' attribute value '/2' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
        {{{"src", "a"}, {"dst", "b"}, {"state-id", "-2"}},
         "Invalid state identifier '-2' specified.",
         "",
         0,
         "",
         0,
         -1,
         {}},
    };
    int n = 0;
    for (const LinkCase &c : cases) {
        // Each case gets its own object name, so that objects added to the shared tree stay
        // distinct and the location entry can be matched against this case.
        std::string name = "link" + std::to_string(n++);
        auto *def = dynamic_cast<CAudioProcessLinkDef *>(add(shared, "audio:process-link", name.c_str()));
        ASSERT_NE(def, nullptr);
        for (const auto &[attr, value] : c.attrs)
            ASSERT_EQ(errorMessage(def->setAttr(attr.c_str(), value.c_str(), true)), "");
        std::vector<std::string> entries = errorEntries(def->init());
        // An empty expected message marks a case that loads. Any other case must fail with exactly
        // that message and a location entry, and its fields are not checked.
        if (*c.message != 0) {
            ASSERT_EQ(entries.size(), 2u) << name;
            EXPECT_EQ(entries[0], c.message) << name;
            EXPECT_NE(entries[1].find("Sources/Audio/CAudioProcessLinkDef"), std::string::npos);
            EXPECT_NE(entries[1].find("// " + name), std::string::npos);
            continue;
        }
        EXPECT_TRUE(entries.empty()) << name;
        EXPECT_EQ(str(def->sourceName), c.source) << name;
        EXPECT_EQ(def->sourcePort, c.sourcePort) << name;
        EXPECT_EQ(str(def->destinationName), c.destination) << name;
        EXPECT_EQ(def->destinationPort, c.destinationPort) << name;
        EXPECT_EQ(def->stateId, c.stateId) << name;
        // Copies the id list into a vector so it can be compared with the expected ids in one
        // step.
        EXPECT_EQ(std::vector<int32_t>(def->bypassStateIds.begin(), def->bypassStateIds.end()), c.bypassIds) << name;
    }
}

// --- bypass states ---

// A text that does not parse names nothing but its text and false.
struct RangeCase {
    const char *text;
    bool parses;
    // Bounds are held as whole counts of the step, not as the written numbers: with the default
    // step 0.01, "[0;1]" gives 0 and 100.
    int32_t lower = 0;
    bool lowerUnbounded = false;
    bool lowerInclusive = false;
    int32_t upper = 0;
    bool upperUnbounded = false;
    bool upperInclusive = false;
    // 0.01 when the text has no third part.
    double step = 0;
};

// A range starts with '[' or '(' for an inclusive or exclusive lower end, has two or three parts
// split by ';', and ends with ']' or ')' for the upper end. '*' leaves an end unbounded and keeps
// its bracket's inclusive flag, ',' works as a decimal point and spaces are allowed. Worked:
// "[1;2;0,5]" stores 2 and 4 steps of 0.5, and "[-0.015;0.015]" stores -2 and 2.
TEST_F(ProcessDefinitions, RangeTextsFollowTheirGrammar) {
    // Rejected are reversed bounds, a missing bracket or part, braces, more than three parts, an
    // explicit '+', an exponent, letters, a step of zero or below, and a bound too large for
    // int32_t.
    const RangeCase cases[] = {
        {"[0;1]", true, 0, false, true, 100, false, true, 0.01},
        {"[1,5;2]", true, 150, false, true, 200, false, true, 0.01},
        {"(0.5;*;0.5)", true, 1, false, false, 0, true, false, 0.5},
        {"[1;2;0,5]", true, 2, false, true, 4, false, true, 0.5},
        {"[*;*]", true, 0, true, true, 0, true, true, 0.01},
        {"( -1 ; 1 )", true, -100, false, false, 100, false, false, 0.01},
        {"[-0.015;0.015]", true, -2, false, true, 2, false, true, 0.01},
        {"[2;1]", false},
        {"[0;1", false},
        {"0;1]", false},
        {"{0;1}", false},
        {"[0]", false},
        {"[1;]", false},
        {"[0;1;2;3]", false},
        {"[+1;2]", false},
        {"[1e2;3]", false},
        {"[a;2]", false},
        {"[0;1;0]", false},
        {"[0;1;-1]", false},
        {"[0;99999999999]", false},
    };
    for (const RangeCase &c : cases) {
        CAudioBypassRange range;
        // A nonzero start value, so that a case expecting a lower bound of 0 shows that parseRange
        // wrote the field.
        range.lower = 77;
        const bool parsed = CAudioProcessBypassStateDef::parseRange(range, c.text);
        EXPECT_EQ(parsed, c.parses) << c.text;
        // set records whether the range was parsed: 1 on success and 0 after a failure.
        EXPECT_EQ(range.set, c.parses ? 1 : 0) << c.text;
        if (!c.parses)
            continue;
        EXPECT_EQ(range.lowerUnbounded, c.lowerUnbounded) << c.text;
        EXPECT_EQ(range.lowerInclusive, c.lowerInclusive) << c.text;
        EXPECT_EQ(range.upperUnbounded, c.upperUnbounded) << c.text;
        EXPECT_EQ(range.upperInclusive, c.upperInclusive) << c.text;
        // For an unbounded end only its flags are compared, not its number.
        if (!c.lowerUnbounded) {
            EXPECT_EQ(range.lower, c.lower) << c.text;
        }
        if (!c.upperUnbounded) {
            EXPECT_EQ(range.upper, c.upper) << c.text;
        }
        EXPECT_DOUBLE_EQ(range.step, c.step) << c.text;
    }
}

// A bypass state reads an id, a parameter and a value or a range, plus an optional and-parameter
// with its own value or range; the flags read as booleans.
TEST_F(ProcessDefinitions, BypassStatesReadValueOrRangeAndCheckThem) {
    ASSERT_EQ(load({element("audio:process-bypass-state", "denorm",
                            {{"id", "11"},
                             {"param", "denorm-enable"},
                             {"value", "1.0"},
                             {"is-inverted", "true"},
                             {"is-group0", "true"},
                             {"is-and-group0", "true"}}),
                    element("audio:process-bypass-state", "ranged",
                            {{"param", "a"},
                             {"value", "3"},
                             {"range", "[0;1]"},
                             {"and-param", "^b"},
                             {"and-value", "0.5"},
                             {"is-multiband", "true"}})}),
              "");
    const auto *denorm = dynamic_cast<CAudioProcessBypassStateDef *>(shared->findObject("audio.denorm"));
    const auto *ranged = dynamic_cast<CAudioProcessBypassStateDef *>(shared->findObject("audio.ranged"));
    ASSERT_TRUE(denorm && ranged);
    EXPECT_EQ(denorm->id, 11);
    EXPECT_EQ(str(denorm->param), "denorm-enable");
    EXPECT_EQ(denorm->value, 1.0);
    // No range was written, so set stays 0, and the and-parameter is empty when not given.
    EXPECT_EQ(denorm->range.set, 0);
    EXPECT_EQ(str(denorm->andParam), "");
    EXPECT_EQ(denorm->isInverted + denorm->isGroup0 + denorm->isAndGroup0, 3);
    EXPECT_EQ(denorm->isMultiband, 0);
    // With a range the value is not read; the and-pair reads its value.
    EXPECT_EQ(ranged->id, 0);
    EXPECT_EQ(ranged->value, 0.0);
    EXPECT_EQ(ranged->range.set, 1);
    EXPECT_EQ(ranged->andValue, 0.5);
    EXPECT_EQ(str(ranged->andParam), "^b");
    EXPECT_EQ(ranged->isMultiband, 1);

    struct Case {
        Attrs attrs;
        const char *message;
    };
    // Init fails without a parameter name, and a range or and-range that cannot be parsed is
    // reported naming the attribute and its text.
    const Case failures[] = {
        {{{"value", "1"}}, "Invalid parameter name specified."},
        {{{"param", "p"}, {"range", "[2;1]"}}, "Invalid 'range' attribute value '[2;1]' specified."},
        {{{"param", "p"}, {"and-range", "(1;2"}}, "Invalid 'and-range' attribute value '(1;2' specified."},
    };
    int n = 0;
    for (const Case &c : failures) {
        // Unique names keep the objects apart and let the location entry be matched.
        std::string name = "bad" + std::to_string(n++);
        auto *def =
            dynamic_cast<CAudioProcessBypassStateDef *>(add(shared, "audio:process-bypass-state", name.c_str()));
        ASSERT_NE(def, nullptr);
        for (const auto &[attr, value] : c.attrs)
            ASSERT_EQ(errorMessage(def->setAttr(attr.c_str(), value.c_str(), true)), "");
        std::vector<std::string> entries = errorEntries(def->init());
        ASSERT_EQ(entries.size(), 2u) << name;
        EXPECT_EQ(entries[0], c.message);
        EXPECT_NE(entries[1].find("Sources/Audio/CAudioProcessBypassStateDef"), std::string::npos);
        EXPECT_NE(entries[1].find("// " + name), std::string::npos);
    }
}

} // namespace
} // namespace tarn::test
