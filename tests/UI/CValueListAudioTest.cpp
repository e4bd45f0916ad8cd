// Audio value lists against an engine in the same process: the items of every mode (group and channel names,
// letters, inputs and outputs, knob-scale values, enumeration states, element texts), readiness emptying the
// list, the current group, the format taken from the description, and the routing labels in each of their
// modes, with mid/side pairs, side-chains, mutes, groups and group colours.
#include "UI/CValueListAudio.h"

#include "Core/FormatDouble.h"
#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "UI/CParamGroupSelector.h"
#include "UI/RoutingLabels.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Four internal channels (A, B in group 0; C, D in group 1), three inputs of which the last is a side-chain
// input, two outputs.
class CChannelHost : public CHostLog {
public:
    // Input 3 is the one side-chain input, so the input lists show it in parentheses.
    uint32_t getInternalChannelCount() override { return 4; }
    uint32_t getInputChannelCount() override { return 3; }
    uint32_t getSideChainChannelCount() override { return 1; }
};

// Manual list item: a text view whose "content" child carries the item text in "value".
TestElement item(const char *text) {
    return element("ui:textview-p", "", {}, {element("content", "", {{"value", text}})});
}

class AudioList : public UIParamEngine {
protected:
    void SetUp() override {
        // Calls InterfaceEngine::SetUp directly, so UIParamEngine's own SetUp does not run and
        // this fixture builds the engine itself.
        InterfaceEngine::SetUp();
        registerParamTypes();
        // "content" is registered as a plain object so that manual items' children load.
        static const CRegistryRecord types[] = {
            {"content", CObject::create, CObject::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        // A discrete enumeration converter whose state names are separated by ";".
        auto cvt = [](const char *name, const char *states) {
            return element("audio:cvt-enum", name, {{"is-discrete", "true"}, {"state-names", states}});
        };
        TestElement definitions;
        // The defaults set up the routing: grouping 0,0,1,1 puts A,B in group 0 and C,D in group
        // 1; in-routing 1,2,3 sends L, R and S to channels 1, 2 and 3 (0 means none); sidechain
        // 0,1,2,3 points each channel at itself; mute and ms-pairs start at zero.
        definitions.children.push_back(element(
            "core:object", "audio", {},
            {element("core:object", "paramcvt", {},
                     {element("test:kilo-cvt", "num"), cvt("ab", "A;B"), cvt("reserve", "Reserve;X"),
                      cvt("inputs", "L;R;S"), cvt("groups", "Main;Side;Aux")}),
             number("param-enable-viz", "", "0", "1", "0", false),
             element("core:object", "modMain", {},
                     {number("gain", "V Param", "0", "10", "1", false), number("level", "Level", "0", "100", "0", true),
                      number("freq", "Freq", "0", "10000", "2500", false),
                      number("group-names", "", "0", "9", "1,2,3", false), enumParam("states", "ab", "3", "0"),
                      enumParam("numbered", "reserve", "3", "0"), enumParam("in-names", "inputs", "2", "0,1,2"),
                      enumParam("grp-names", "groups", "2", "0,1,2"), number("grouping", "", "0", "3", "0,0,1,1", true),
                      number("in-routing", "", "0", "8", "1,2,3", true),
                      number("ms-pairs", "", "0", "8", "0,0,0,0", true),
                      number("sidechain", "", "0", "8", "0,1,2,3", true), number("mute", "", "0", "1", "0,0,0,0", true),
                      number("group-color", "", "-5", "9", "0", false)})}));
        // The listed names are the modMain parameters the engine serves. channels supplies the
        // counts the list modes read.
        startEngine(definitions,
                    {engineRegistry("param-registry", {{"id", "818w"},
                                                       {"hierarchy", "plugin.modMain"},
                                                       {"is-master", "true"},
                                                       {"preset-naming", "Master preset"}})},
                    {"gain", "level", "freq", "group-names", "states", "numbered", "in-names", "grp-names", "grouping",
                     "in-routing", "ms-pairs", "sidechain", "mute", "group-color"},
                    channels);
    }

    // Single-group, one-element parameter with range 0..max, using a converter from
    // "audio.paramcvt" by name.
    static TestElement enumParam(const char *name, const char *cvt, const char *max, const char *def) {
        return element("audio:param", name,
                       {{"element-size", "1"},
                        {"converter", std::string("shared::audio.paramcvt.") + cvt},
                        {"min-values", "0"},
                        {"max-values", max},
                        {"def-values", def},
                        {"is-single-group", "true"}});
    }

    // The editor with the template of the lists' UI parameters, the bridges at the paths the lists use, the
    // selector "sel" (group 0), a colour swatch (0 Red, 1 Blue) and the given lists.
    std::string open(std::vector<TestElement> lists) {
        // The template "ui:ui-param" is what lists instantiate through "ui-param-tag". Each bridge
        // name is the path a list or routing label reads.
        std::vector<TestElement> objects = {
            templateElement("ui:ui-param", "ui:ui-param", element("ui:ui-param", "p")),
            bridge("states-bridge", "states"),
            bridge("numbered-bridge", "numbered"),
            bridge("in-channel-names-bridge", "in-names"),
            bridge("group-names-bridge", "grp-names"),
            bridge("grouping-bridge", "grouping"),
            bridge("in-routing-bridge", "in-routing"),
            bridge("ms-pairs-bridge", "ms-pairs"),
            bridge("sidechain-bridge", "sidechain"),
            bridge("sidechain-mute-bridge", "mute"),
            bridge("group-color-bridge", "group-color"),
            element("ui:param-group-selector", "sel"),
            element("ui:color-swatch", "swatch", {},
                    {element("core:object", "", {{"is-color", "true"}, {"index", "0"}, {"color", "Red"}}),
                     element("core:object", "", {{"is-color", "true"}, {"index", "1"}, {"color", "Blue"}})})};
        // Lists come after the bridges, selector and swatch, which they refer to by path.
        for (TestElement &list : lists)
            objects.push_back(std::move(list));
        return openEditor(std::move(objects));
    }

    // Every list takes its UI parameters from the template and follows the selector "ui.sel".
    static TestElement list(const char *name, Attrs attrs, std::vector<TestElement> children = {}) {
        attrs.push_back({"ui-param-tag", "ui:ui-param"});
        attrs.push_back({"group-selector", "ui.sel"});
        return element("ui:value-list", name, std::move(attrs), std::move(children));
    }
    // A routing-label list in one of the label modes, plus any extra attributes.
    static TestElement routingList(const char *name, const char *mode, Attrs more = {}) {
        more.push_back({"mode", "audio-routing-labels"});
        more.push_back({"routing-label-mode", mode});
        return list(name, std::move(more));
    }

    // Null when no list of that name exists or the object is not an audio value list.
    CValueListAudio *at(const char *name) {
        return dynamic_cast<CValueListAudio *>(editor->findObject((std::string("ui.") + name).c_str()));
    }
    // Reads the display texts; values reads the stored values, which can differ (for example
    // "Main;1" against its title).
    Names titles(const char *name) {
        Names out;
        if (CValueListAudio *l = at(name))
            for (const CString *t : l->titles)
                out.push_back(str(*t));
        return out;
    }
    Names values(const char *name) {
        Names out;
        if (CValueListAudio *l = at(name))
            for (const CString *v : l->values)
                out.push_back(str(*v));
        return out;
    }
    // Writes every element of a single-group parameter (group 0) through its bridge; the echo is handled at
    // once.
    void set(const char *bridgeName, std::vector<double> plain) {
        // Writes group 0 from element 0 for plain.size() elements. The final true makes the echo
        // handled at once, so lists are rebuilt before the next check.
        bridgeAt(bridgeName)->changeValues(0, 0, static_cast<int32_t>(plain.size()), plain.data(), true);
    }

    // Member so it outlives the engine that SetUp starts with it.
    CChannelHost channels;
};

// --- modes ---

TEST_F(AudioList, TheCountModesListNamesLettersInputsAndOutputs) {
    ASSERT_EQ(open({list("grouplist", {{"mode", "audio-groups"}}), list("cur", {{"mode", "audio-curgroup"}}),
                    list("letters", {{"mode", "audio-channels"}}), list("ins", {{"mode", "audio-ins"}}),
                    list("outs", {{"mode", "audio-outs"}})}),
              "");
    // Group names come from the "groups" converter states. Outputs are numbered OUT1.. from a
    // count of two.
    EXPECT_EQ(titles("grouplist"), (Names{"Main", "Side", "Aux"}));
    EXPECT_EQ(titles("cur"), Names{"Main"});
    EXPECT_EQ(titles("letters"), (Names{"A", "B", "C", "D"}));
    EXPECT_EQ(titles("ins"), (Names{"L", "R", "(S)"})) << "the side-chain input in parentheses";
    EXPECT_EQ(titles("outs"), (Names{"OUT1", "OUT2"}));

    auto *selector = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.sel"));
    // Changing the selector's group renames the current-group item and sets currentGroup.
    ASSERT_EQ(errorMessage(selector->setGroupIndex(1)), "");
    EXPECT_EQ(titles("cur"), Names{"Side"});
    EXPECT_EQ(at("cur")->currentGroup, 1);
}

TEST_F(AudioList, AGroupChangeReadsAnIntegerTextOrNoGroup) {
    ASSERT_EQ(open({list("cur", {{"mode", "audio-curgroup"}})}), "");
    // The index is read as integer text: "0x2" and "$1" are hexadecimal forms giving 2 and 1,
    // while "abc" and "" give -1.
    const std::pair<const char *, int32_t> cases[] = {{"0x2", 2}, {"1", 1}, {"abc", -1}, {"$1", 1}, {"", -1}};
    for (const auto &[text, group] : cases) {
        CAttrMap params;
        params.findOrInsert("index")->value.setFromText(CString(text));
        ASSERT_EQ(errorMessage(at("cur")->runEvent("group-change", params)), "");
        EXPECT_EQ(at("cur")->currentGroup, group) << text;
    }
    // After the last case (-1) the current-group list shows "?".
    EXPECT_EQ(titles("cur"), Names{"?"}) << "no current group";
    CAttrMap none;
    // A group-change without an "index" also resets to -1.
    ASSERT_EQ(errorMessage(at("cur")->runEvent("group-change", none)), "");
    EXPECT_EQ(at("cur")->currentGroup, -1);
}

TEST_F(AudioList, AKnobScaleFormatsEvenlySpacedValues) {
    ASSERT_EQ(open({list("plain", {{"mode", "audio-min-max"},
                                   {"min-value", "-12"},
                                   {"max-value", "12"},
                                   {"value-count", "3"},
                                   {"format", "%1.0f"}}),
                    list("knob", {{"mode", "audio-min-max"},
                                  {"bridge", "ui.freq"},
                                  {"value-count", "3"},
                                  {"format-id", "knob-circle"}}),
                    list("one", {{"mode", "audio-min-max"},
                                 {"bridge", "ui.freq"},
                                 {"value-count", "1"},
                                 {"format-id", "knob-circle"}}),
                    list("empty", {{"mode", "audio-min-max"}, {"format", "%1.0f"}})}),
              "");
    // Evenly spaced from min to max: (12 - (-12)) / (3 - 1) = 12, so -12, 0, 12.
    EXPECT_EQ(titles("plain"), (Names{"-12", "0", "12"}));
    // With a bridge and no explicit limits, the range is freq's 0..10000: 0, 5000 and 10000,
    // formatted by "knob-circle".
    EXPECT_EQ(titles("knob"), (Names{"0.0", "5.0k", "10.0k"}));
    // A count of 1 gives the middle of the range, 5000.
    EXPECT_EQ(titles("one"), Names{"5.0k"});
    // Without a count there are no items. Setting the count later to 2 rebuilds the list with both
    // ends at the default 0.
    EXPECT_EQ(titles("empty"), Names{});
    ASSERT_EQ(errorMessage(at("empty")->setAttr("value-count", CString("2"), true)), "");
    EXPECT_EQ(titles("empty"), (Names{"0", "0"}));
}

// The format comes from the description: one f, e or g conversion with literal text and "%%" is used as it
// stands; anything else prints the plain number, and the text stays bounded.
TEST_F(AudioList, AFormatFromTheDescriptionIsUsedOnlyWhenItTakesOneDouble) {
    // Each case formats the single value 12. Only one double conversion with literal text and "%%"
    // passes; text without any conversion is printed as it stands ("gain"); everything else,
    // including "%9999f", falls back to "12".
    const std::pair<const char *, const char *> cases[] = {
        {"%+.1f dB%%", "+12.0 dB%"},
        {"%-6.1e|", "1.2e+01|"},
        {"%G", "12"},
        {"%s", "12"},
        {"%d", "12"},
        {"%n", "12"},
        {"%f %f", "12"},
        {"%*f", "12"},
        {"gain", "gain"},
        {"%9999f", "12"},
    };
    for (const auto &[format, expected] : cases) {
        ASSERT_EQ(open({list("scale", {{"mode", "audio-min-max"},
                                       {"min-value", "12"},
                                       {"max-value", "12"},
                                       {"value-count", "1"},
                                       {"format", format}})}),
                  "");
        EXPECT_EQ(titles("scale"), Names{expected}) << format;
        // The editor is rebuilt for each format, so the old one is released and cleared first.
        releaseObject(editor);
        editor = nullptr;
    }
    // The width 999 is accepted, but the output is cut to kMaxFormattedLength characters.
    std::string wide = "%999.1f";
    ASSERT_EQ(open({list("scale", {{"mode", "audio-min-max"}, {"value-count", "1"}, {"format", wide}})}), "");
    ASSERT_EQ(titles("scale").size(), 1u);
    EXPECT_EQ(titles("scale")[0].size(), static_cast<size_t>(kMaxFormattedLength));
}

TEST_F(AudioList, EnumerationStatesEndBeforeAReserveOrAreNumbered) {
    ASSERT_EQ(open({list("hidden",
                         {{"mode", "audio-enum-value"}, {"bridge", "ui.states-bridge"}, {"is-hide-reserve", "true"}}),
                    list("shown", {{"mode", "audio-enum-value"}, {"bridge", "ui.states-bridge"}}),
                    list("numbers", {{"mode", "audio-enum-value"}, {"bridge", "ui.numbered-bridge"}}),
                    list("ids", {{"mode", "audio-enum-value"},
                                 {"bridge", "ui.numbered-bridge"},
                                 {"add-empty-value", "true"},
                                 {"separator-char", ";"}}),
                    list("indices", {{"mode", "audio-enum-value"},
                                     {"bridge", "ui.in-channel-names-bridge"},
                                     {"is-enum-index-mode", "true"},
                                     {"enum-min-index", "1"},
                                     {"enum-max-index", "2"}}),
                    list("texts", {{"mode", "audio-param-values"}, {"bridge", "ui.in-channel-names-bridge"}})}),
              "");
    // "states" has four values 0..3 but only two names, so states 2 and 3 read "Reserve".
    // is-hide-reserve ends the list at the first of them.
    EXPECT_EQ(titles("hidden"), (Names{"A", "B"}));
    EXPECT_EQ(titles("shown"), (Names{"A", "B", "Reserve", "Reserve"}));
    // The "reserve" converter's first state is itself a reserve, so every state is listed by its
    // number.
    EXPECT_EQ(titles("numbers"), (Names{"0", "1", "2", "3"}));
    // With the empty item first, the remaining items store the number joined to itself by the
    // separator ";".
    EXPECT_EQ(values("ids"), (Names{"---", "1;1", "2;2", "3;3"}));
    EXPECT_EQ(titles("ids"), (Names{"---", "1", "2", "3"}));
    // Index mode keeps only states 1..2 of the input names, R and S.
    EXPECT_EQ(titles("indices"), (Names{"R", "S"}));
    EXPECT_EQ(titles("texts"), (Names{"L", "R", "S"}));
}

TEST_F(AudioList, ManualItemsKeepTheEmptyItemOutsideTheCapacity) {
    ASSERT_EQ(open({list("manual", {{"mode", "manual"}, {"add-empty-value", "true"}, {"max-capacity", "2"}},
                         {item("a"), item("b"), item("c"), item("d"), item("e")})}),
              "");
    // The capacity of 2 keeps a and b and drops c to e, while the empty item "---" is added
    // outside that capacity.
    EXPECT_EQ(titles("manual"), (Names{"---", "a", "b"}));
}

TEST_F(AudioList, AListWhoseUIParameterIsUnusableHoldsNoItems) {
    ASSERT_EQ(open({list("hidden",
                         {{"mode", "audio-enum-value"},
                          {"bridge", "ui.states-bridge"},
                          {"is-hide-reserve", "true"},
                          {"add-empty-value", "true"}},
                         {element("ui:ui-param", "ui-param-other", {{"bridge", "ui.none"}})})}),
              "");
    EXPECT_EQ(titles("hidden"), (Names{"---", "A", "B"})) << "a child of another name has no effect";
    // The template creates the list's own "ui-param-value" child, which is the parameter that
    // readiness depends on.
    CObject *value = editor->findObject("ui.hidden.ui-param-value");
    ASSERT_NE(value, nullptr);
    // Pointing it at a missing bridge makes the list not ready and empties it. Restoring the
    // bridge refills the same three items.
    ASSERT_EQ(errorMessage(value->setAttr("bridge", CString("ui.none"), true)), "");
    EXPECT_FALSE(at("hidden")->isReady);
    EXPECT_EQ(titles("hidden"), Names{});
    ASSERT_EQ(errorMessage(value->setAttr("bridge", CString("ui.states-bridge"), true)), "");
    EXPECT_EQ(titles("hidden"), (Names{"---", "A", "B"}));
}

TEST_F(AudioList, UnknownModesFailTheLoad) {
    // The mode is checked at load, so the editor never opens with an unknown mode.
    EXPECT_EQ(open({list("bad", {{"mode", "audio-everything"}})}),
              "Invalid value list mode specified: audio-everything");
    releaseObject(editor);
    editor = nullptr;
    EXPECT_EQ(open({routingList("bad", "fancy")}), "Invalid routing label mode specified: fancy");
}

// --- routing labels ---

class RoutingLabels : public AudioList {
protected:
    void SetUp() override {
        AudioList::SetUp();
        // All routing lists share one editor. "colored" gets its group colours through a UI
        // parameter updated on any group and the swatch "ui.swatch".
        ASSERT_EQ(
            open({routingList("full", "full"), routingList("letters", "active-channels"),
                  routingList("names", "active-channel-names"), routingList("active", "active-groups"),
                  routingList("with", "active-groups-with-channels"), routingList("per", "active-group-per-channel"),
                  routingList("marked", "active-groups", {{"routing-label-disable-current", "true"}}),
                  list("colored",
                       {{"mode", "audio-routing-labels"},
                        {"routing-label-mode", "active-groups"},
                        {"group-color-swatch", "ui.swatch"}},
                       {element("ui:ui-param", "ui-param-group-color",
                                {{"bridge", "ui.group-color-bridge"}, {"is-update-on-any-group", "true"}})})}),
            "");
    }
};

TEST_F(RoutingLabels, EachModeDescribesTheDefaultRouting) {
    // L feeds A, R feeds B (group 0), S feeds C (group 1); D has no input.
    EXPECT_EQ(titles("full"), (Names{"L[SUP]A[/SUP]", "R[SUP]B[/SUP]"}));
    EXPECT_EQ(titles("letters"), (Names{"A", "B"}));
    EXPECT_EQ(titles("names"), (Names{"L", "R"}));
    // One entry per channel: A and B are in the current group 0, C is outside it and D has no
    // input, so both of those give -1.
    EXPECT_EQ(titles("per"), (Names{"0", "0", "-1", "-1"}));
    // Each value is the group name, ";", and its 1-based number. marked prefixes the current group
    // with "[N/A]".
    EXPECT_EQ(values("active"), (Names{"Main;1", "Side;2"}));
    EXPECT_EQ(values("marked"), (Names{"[N/A]Main;1", "Side;2"}));
    EXPECT_EQ(at("active")->currentGroup, -1);

    // Showing all groups adds C, fed by S, even though C is in group 1.
    ASSERT_EQ(errorMessage(at("full")->setAttr("routing-label-show-all-groups", CString("true"), true)), "");
    EXPECT_EQ(titles("full"), (Names{"L[SUP]A[/SUP]", "R[SUP]B[/SUP]", "S[SUP]C[/SUP]"}));
}

TEST_F(RoutingLabels, FullLabelsJoinInputsPairsAndSideChains) {
    struct Case {
        std::vector<double> routing, pairs, sideChain, mute;
        Names full;
        Names names;
    };
    const Case cases[] = {
        {{2, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, {"(L+R)[SUP]B[/SUP]"}, {"L", "R"}},
        {{1, 2, 3}, {1, 1, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, {"m(L & R)[SUP]A[/SUP]", "s(L & R)[SUP]B[/SUP]"}, {}},
        // A pair of three channels is no pair.
        {{1, 2, 3}, {1, 1, 1, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, {"L[SUP]A[/SUP]", "R[SUP]B[/SUP]"}, {"L", "R"}},
        {{1, 0, 2}, {0, 0, 0, 0}, {1, 1, 2, 3}, {0, 0, 0, 0}, {"L:sc(S)[SUP]A[/SUP]", "S[SUP]B[/SUP]"}, {"L", "S"}},
        // A side-chain source without inputs adds nothing.
        {{1, 0, 0}, {0, 0, 0, 0}, {1, 1, 2, 3}, {0, 0, 0, 0}, {"L[SUP]A[/SUP]"}, {"L"}},
        {{1, 2, 3}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 1, 0, 0}, {"L[SUP]A[/SUP]"}, {"L"}},
        // An input routed beyond the channels feeds none of them.
        {{1, 9, 0}, {0, 0, 0, 0}, {0, 1, 2, 3}, {0, 0, 0, 0}, {"L[SUP]A[/SUP]"}, {"L"}},
    };
    for (const Case &c : cases) {
        set("in-routing-bridge", c.routing);
        set("ms-pairs-bridge", c.pairs);
        set("sidechain-bridge", c.sideChain);
        set("sidechain-mute-bridge", c.mute);
        // The first expected label identifies the failing case.
        EXPECT_EQ(titles("full"), c.full) << c.full.front();
        EXPECT_EQ(titles("names"), c.names) << c.full.front();
    }
}

TEST_F(RoutingLabels, GroupEntriesCountUnmutedChannelsWithOrWithoutInputs) {
    set("in-routing-bridge", {1, 2, 0});
    EXPECT_EQ(values("active"), (Names{"Main;1", "Side;2"})) << "group 1 has channels, none with inputs";
    EXPECT_EQ(values("with"), Names{"Main;1"});
    set("sidechain-mute-bridge", {0, 0, 1, 1});
    EXPECT_EQ(values("active"), Names{"Main;1"}) << "muted channels count for no group";
    set("sidechain-mute-bridge", {0, 0, 0, 0});
    set("grouping-bridge", {0, 2, 1, 1});
    set("in-routing-bridge", {1, 2, 3});
    EXPECT_EQ(values("with"), (Names{"Main;1", "Side;2", "Aux;3"}));
    EXPECT_EQ(titles("per"), (Names{"0", "-1", "-1", "-1"}));
    ASSERT_EQ(errorMessage(at("per")->setAttr("routing-label-show-all-groups", CString("true"), true)), "");
    // Showing all groups fills in B's group 2 and C's group 1. D still has no input and stays -1.
    EXPECT_EQ(titles("per"), (Names{"0", "2", "1", "-1"}));
}

// A group's colour index picks the swatch's colour; an index the swatch does not hold adds none.
TEST_F(RoutingLabels, GroupColoursComeFromTheSwatchWhereItHoldsTheIndex) {
    CParamBridge *colors = bridgeAt("group-color-bridge");
    // Group 0 gets index 1 (Blue) and group 1 gets index 7, which the swatch lacks. Then group 1
    // gets 0 (Red) and group 0 gets -3, which gives no colour.
    colors->setValues(0, 0, record(1.0));
    colors->setValues(1, 0, record(7.0));
    EXPECT_EQ(values("colored"), (Names{groupColorMarkup(CString("Blue")).text8() + std::string(" Main;1"), "Side;2"}));
    colors->setValues(1, 0, record(0.0));
    colors->setValues(0, 0, record(-3.0));
    EXPECT_EQ(values("colored"), (Names{"Main;1", groupColorMarkup(CString("Red")).text8() + std::string(" Side;2")}));
}

TEST_F(RoutingLabels, AColourWithoutASwatchFailsTheRebuild) {
    CValueListAudio *colored = at("colored");
    const Names before = values("colored");
    ASSERT_EQ(errorMessage(colored->setAttr("group-color-swatch", CString("ui.nowhere"), true)), "");
    // A path that names no swatch makes the rebuild return an error.
    EXPECT_NE(errorMessage(colored->runEvent("update-values")), "");
    ASSERT_EQ(errorMessage(colored->setAttr("group-color-swatch", CString(""), true)), "");
    set("in-routing-bridge", {1, 0, 0});
    EXPECT_EQ(values("colored"), before) << "the failing build keeps the previous items";
}

TEST_F(RoutingLabels, TheCurrentGroupFollowsTheSelector) {
    auto *selector = dynamic_cast<CParamGroupSelector *>(editor->findObject("ui.sel"));
    // Group 1 shows only C and its input S, and marks Side instead of Main as current.
    ASSERT_EQ(errorMessage(selector->setGroupIndex(1)), "");
    EXPECT_EQ(titles("full"), Names{"S[SUP]C[/SUP]"});
    EXPECT_EQ(titles("letters"), Names{"C"});
    EXPECT_EQ(values("marked"), (Names{"Main;1", "[N/A]Side;2"}));
}

} // namespace
} // namespace tarn::test
