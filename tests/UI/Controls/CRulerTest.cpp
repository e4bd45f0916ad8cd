// Rulers: the attribute setters and the stepping table, the tick points and label views of each layout pass
// beside the ruled view, the label views kept for reuse, the hairline images by side, the hint export and a
// range source that drives the scale.
#include "UI/Controls/CRuler.h"

#include "Support/UIScaleOverride.h"
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"

#include "Core/CStringList.h"
#include "UI/Controls/CMinMax.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

namespace {

// A range source: its attributes "min", "max", "exponent" (1 when missing) and "is-logarithmic".
class CTestMinMax : public CObject, public CMinMax {
public:
    // Factory for the registry table below, which gives the new object its class record.
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestMinMax();
        object->setClassRecord(record);
        return object;
    }
    bool isLogarithmic() const override { return getAttrBool("is-logarithmic"); }
    double getMinValue() const override { return getAttrReal("min"); }
    // A missing "max" reads as 1, so a source that sets only "min" still has a range that ends at
    // 1.
    double getMaxValue() const override { return getAttrString("max").isEmpty() ? 1.0 : getAttrReal("max"); }
    double getExponent() const override { return getAttrString("exponent").isEmpty() ? 1.0 : getAttrReal("exponent"); }
};

// A list of texts: its attribute "values", split at commas.
class CTestTitles : public CObject, public CRulerScale::TitleSource {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CTestTitles();
        object->setClassRecord(record);
        return object;
    }
    // Splits "values" again on each call, so a later setAttr on "values" shows at the next update.
    // The list is a member, so the returned reference outlives the call.
    const CStringList &titleTexts() override {
        getAttrString("values").split(m_texts, ',', true);
        return m_texts;
    }

private:
    CStringList m_texts;
};

// Hears the "ruler-ready" and "hairlines-update" of the sibling "ruler" and counts them.
class CRulerListener : public CObject {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CRulerListener();
        object->setClassRecord(record);
        return object;
    }
    // Adds the two events this listener hears, each of which only raises its counter.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("ready-heard", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             ++static_cast<CRulerListener *>(object)->ready;
                             return nullptr;
                         }));
        record->addEvent("hairlines-heard", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             ++static_cast<CRulerListener *>(object)->hairlines;
                             return nullptr;
                         }));
    }
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        // "^ruler" is resolved from the listener's place in the tree, giving the full name of the
        // ruler beside it.
        const CString ruler = resolveFullName("^ruler");
        listenObject(ruler, "ruler-ready", "ready-heard");
        listenObject(ruler, "hairlines-update", "hairlines-heard");
        return nullptr;
    }
    int ready = 0;
    int hairlines = 0;
};

void registerRulerTestTypes() {
    // Three test types are registered by tag with their factories and attribute tables. The table
    // ends with an empty entry.
    static const CRegistryRecord table[] = {
        {"test:ruler-listener", CRulerListener::create, CRulerListener::buildAttrTable},
        {"test:ruler-min-max", CTestMinMax::create, CObject::buildAttrTable},
        {"test:titles", CTestTitles::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

// Builds a template under the given name whose instances are views of the given type with
// "overlay" placement. The ruler makes its label views from this template.
TestElement labelTemplate(const char *name, const char *type) {
    return templateElement(name, type, element(type, "", {{"placement", "overlay"}}));
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Fixture that loads a ruler, its range source, a titles list, a listener and the ruled view
// "center" into one root, and reads back ticks and label views.
class Rulers : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        registerRulerTestTypes();
    }

    // A ruler at the given side of a ruled view "center" of 200 x 241, the range -12 .. 12 from "range".
    std::string loadRuler(const char *placement, Attrs extra = {}, Attrs rangeAttrs = {{"min", "-12"}, {"max", "12"}}) {
        // The default attributes that the expected pixels of the tests are computed with: steps
        // 1/6, the pairs 1/3 3/6 6/12, label size 13, label shift 3 and thickness 10.
        Attrs attrs = {{"placement", placement},   {"ruled-view", "^center"},
                       {"min-max", "^range"},      {"ruler-stepping", "1/3 3/6 6/12"},
                       {"step-minor", "1"},        {"step-major", "6"},
                       {"label-format", "%.0f"},   {"label-size", "13.0"},
                       {"label-shift", "3.0"},     {"label-font-height", "14"},
                       {"ruler-size", "10"},       {"is-show-hairlines", "true"},
                       {"is-show-labels", "true"}, {"label-tag", "ui:ruler-label"},
                       {"tab-group", "axis"}};
        // An extra pair replaces a default of the same key and is otherwise appended. rangeAttrs,
        // by contrast, replaces the whole range list.
        for (auto &attr : extra) {
            bool replaced = false;
            for (auto &own : attrs)
                if (own.first == attr.first) {
                    own.second = attr.second;
                    replaced = true;
                }
            if (!replaced)
                attrs.push_back(attr);
        }
        // The ruled view is 241 pixels long along the ruler in both orientations. Its span is then
        // 240 pixels and -12 .. 12 gives 10 pixels per unit.
        const bool vertical = std::string(placement) == "left" || std::string(placement) == "right";
        return load({labelTemplate("ui:ruler-label", "test:probe-view"), element("test:ruler-listener", "listener"),
                     element("test:ruler-min-max", "range", std::move(rangeAttrs)),
                     element("test:titles", "titles", {{"values", "A,B,C,D"}}), element("ui:ruler", "ruler", attrs),
                     view("center", {{"placement", placement},
                                     {"width", vertical ? "200" : "241"},
                                     {"height", vertical ? "241" : "200"}})});
    }

    CRuler *ruler() { return dynamic_cast<CRuler *>(root->findObject("main.ruler")); }
    CView *center() { return dynamic_cast<CView *>(root->findObject("main.center")); }

    // Returns the ruler's pixel points of one line kind, or an empty list when the kind is absent.
    Points points(int32_t kind) {
        Points out;
        if (auto *node = ruler()->hairlinePixels().find(kind))
            for (const CRuler::Point &point : node->value)
                out.emplace_back(point.x, point.y);
        return out;
    }

    // Title and draw opacity of each label view.
    std::vector<std::pair<std::string, double>> labelViews() {
        std::vector<std::pair<std::string, double>> out;
        for (CView *v : ruler()->labelViews())
            out.emplace_back(str(v->getAttrString("title")), v->drawOpacity());
        return out;
    }

    // Runs a layout pass of the root view area and returns its error text, empty on success.
    std::string relayout() { return errorMessage(at("main")->viewArea()->updateLayout()); }
};

} // namespace

TEST_F(Rulers, LeftRulerTicksAtTheViewsEdgeAndLabelsBesideIt) {
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVertical());
    const CRect &ruled = center()->viewArea()->totalRect();
    ASSERT_EQ(ruled.height, 241.0);
    const int32_t x = static_cast<int32_t>(ruled.x);
    const int32_t y = static_cast<int32_t>(ruled.y);
    EXPECT_EQ(r->viewArea()->totalRect().width, 10.0);

    // Kinds 0, 1 and 2 hold the minor, major and edge lines of the scale. All sit at the ruled
    // view's left x, offset down from its top.
    EXPECT_EQ(points(0), (Points{{x, y + 30}, {x, y + 90}, {x, y + 150}, {x, y + 210}}));
    EXPECT_EQ(points(1), (Points{{x, y + 60}, {x, y + 180}}));
    EXPECT_EQ(points(2), (Points{{x, y + 0}, {x, y + 240}, {x, y + 120}}));

    EXPECT_EQ(labelViews(), (std::vector<std::pair<std::string, double>>{{"12", 1.0},
                                                                         {"-12", 1.0},
                                                                         {"0", 1.0},
                                                                         {"6", 1.0},
                                                                         {"-6", 1.0},
                                                                         {"9", 1.0},
                                                                         {"3", 1.0},
                                                                         {"-3", 1.0},
                                                                         {"-9", 1.0}}));
    // Each label box is as thick as the ruler and 13 long, centred on its line, ending 3 before the view.
    CView *zero = r->labelViews()[2];
    EXPECT_EQ(cell(zero, CViewArea::kWidth), 10.0);
    EXPECT_EQ(cell(zero, CViewArea::kHeight), 13.0);
    const CRect &own = r->viewArea()->totalRect();
    // 13 is the ruler thickness of 10 plus the label shift of 3. The box top is 6 pixels above the
    // zero line at 120.
    EXPECT_EQ(cell(zero, CViewArea::kOuterLeft), x - 13 - own.x);
    EXPECT_EQ(cell(zero, CViewArea::kOuterTop), y + 120 - 7 + 1 - own.y);
    EXPECT_EQ(str(zero->getAttrString("tab-group")), "axis");
    EXPECT_EQ(str(zero->getAttrString("text-alignment-v")), "center");
    // The zero label is the third label, so its view carries element 2, which is its index among
    // the labels.
    EXPECT_EQ(zero->getAttrInt("element"), 2);
    EXPECT_EQ(zero->getParent(), r);
}

TEST(RulerPixels, RoundToTenthsThenToWholePixels) {
    const std::pair<double, int32_t> cases[] = {{69.45, 70}, {69.44, 69}, {69.5, 70}, {0.0, 0},
                                                {-0.45, -1}, {-0.44, 0},  {-2.5, -3}, {12.049, 12}};
    for (const auto &[value, pixel] : cases)
        EXPECT_EQ(CRuler::pixelOf(value), pixel) << value;
}

TEST_F(Rulers, TicksAndLabelsBeyondTheVisibleRowsAreLeftOutOrHidden) {
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    // Twice the view's height: the lower half of the scale lies below the visible rows.
    r->setFixedRange(0.0, 480.0);
    ASSERT_EQ(relayout(), "");
    const int32_t y = static_cast<int32_t>(center()->viewArea()->totalRect().y);
    int32_t ticks = 0;
    for (const auto &kind : r->hairlinePixels())
        for (const CRuler::Point &point : kind.value) {
            EXPECT_GE(point.y, y);
            EXPECT_LE(point.y, y + 240);
            ++ticks;
        }
    EXPECT_GT(ticks, 3);
    int32_t shown = 0;
    int32_t hidden = 0;
    // There is one label view per scale label, with the same index. A view is shown only if its
    // label's pixel is at most 240, the last visible row.
    ASSERT_EQ(r->labelViews().count(), r->scale().labels.count());
    for (int32_t i = 0; i < r->scale().labels.count(); ++i) {
        const double position = r->scale().labels[i]->position;
        const double opacity = r->labelViews()[i]->drawOpacity();
        EXPECT_EQ(opacity, CRuler::pixelOf(position) <= 240 ? 1.0 : 0.0) << position;
        (opacity == 1.0 ? shown : hidden) += 1;
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0);
}

TEST_F(Rulers, SideAndDirectionChooseTheHairlineImage) {
    struct Case {
        const char *placement;
        const char *inward;
        int32_t kind;
        int32_t image;
    };
    const Case cases[] = {
        {"right", "false", 0, 7}, {"right", "false", 2, 23}, {"top", "true", 1, 8},
        {"top", "false", 0, 1},   {"bottom", "true", 2, 18}, {"left", "false", 1, 13},
    };
    for (const Case &c : cases) {
        // Each case rebuilds the fixture, so every placement loads into a fresh root.
        SCOPED_TRACE(c.placement);
        TearDown();
        SetUp();
        ASSERT_EQ(loadRuler(c.placement, {{"is-hairline-inward", c.inward}}), "");
        // The expected image numbers are compared as they stand, per placement, inward flag and
        // line kind.
        EXPECT_EQ(ruler()->hairlineImage(c.kind), c.image);
    }
}

TEST_F(Rulers, ANewLabelViewWithAnEmptyFirstTextKeepsItsPlaceholder) {
    // A format that prints nothing (no conversion, no text): the range labels stay, with empty texts.
    ASSERT_EQ(loadRuler("left", {{"label-format", ""}}), "");
    // The views show "?" rather than the empty text that the format printed.
    EXPECT_EQ(labelViews(), (std::vector<std::pair<std::string, double>>{{"?", 1.0}, {"?", 1.0}, {"?", 1.0}}));
    ASSERT_EQ(errorMessage(ruler()->setAttr("label-format", "%.1f", true)), "");
    ASSERT_EQ(relayout(), "");
    // Once a format prints text, the same views take it.
    EXPECT_EQ(labelViews()[0], (std::pair<std::string, double>{"12.0", 1.0}));
}

TEST_F(Rulers, HorizontalRulerRunsFromTheRight) {
    ASSERT_EQ(loadRuler("bottom"), "");
    CRuler *r = ruler();
    EXPECT_FALSE(r->isVertical());
    EXPECT_EQ(r->viewArea()->totalRect().height, 10.0);
    const CRect &ruled = center()->viewArea()->totalRect();
    const int32_t x = static_cast<int32_t>(ruled.x);
    const int32_t bottom = static_cast<int32_t>(ruled.y + ruled.height);
    // The edge points run from x + 240, where 12 sits, down to x + 0, all on the ruled view's
    // bottom row.
    EXPECT_EQ(points(2), (Points{{x + 240, bottom}, {x + 0, bottom}, {x + 120, bottom}}));
    EXPECT_EQ(points(1), (Points{{x + 180, bottom}, {x + 60, bottom}}));
    // A label below the bottom edge, 3 down, centred on its line.
    CView *zero = r->labelViews()[2];
    EXPECT_EQ(cell(zero, CViewArea::kWidth), 13.0);
    EXPECT_EQ(cell(zero, CViewArea::kHeight), 10.0);
    const CRect &own = r->viewArea()->totalRect();
    // The label box is 13 wide and 10 thick, starting 7 pixels left of its line and 3 pixels below
    // the bottom edge.
    EXPECT_EQ(cell(zero, CViewArea::kOuterLeft), x + 120 - 7 - own.x);
    EXPECT_EQ(cell(zero, CViewArea::kOuterTop), bottom + 3 - own.y);
    // The vertical text alignment is set on labels of the left ruler but stays empty on a bottom
    // ruler.
    EXPECT_TRUE(zero->getAttrString("text-alignment-v").isEmpty());
}

TEST_F(Rulers, HiddenLabelsStillGiveTicksAndTheirNotification) {
    ASSERT_EQ(loadRuler("left", {{"is-show-labels", "false"}}), "");
    EXPECT_TRUE(ruler()->labelViews().isEmpty());
    // With labels off, no label views are made, yet the three edge ticks are still computed.
    EXPECT_EQ(points(2).size(), 3u);
    auto *listener = dynamic_cast<CRulerListener *>(root->findObject("main.listener"));
    ASSERT_NE(listener, nullptr);
    // "ruler-ready" is heard exactly once during the load.
    EXPECT_EQ(listener->ready, 1);
    const int heard = listener->hairlines;
    EXPECT_GE(heard, 1);
    ASSERT_EQ(errorMessage(ruler()->runEvent("update-ruler")), "");
    ASSERT_EQ(relayout(), "");
    // One "update-ruler" followed by a relayout sends exactly one more "hairlines-update".
    EXPECT_EQ(listener->hairlines, heard + 1);
}

TEST_F(Rulers, LabelViewsAreHiddenForReuseAndShownAgain) {
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    ASSERT_EQ(r->labelViews().count(), 9);
    const std::vector<CView *> before(r->labelViews().begin(), r->labelViews().end());
    const int32_t children = r->getChildCount();

    // No pair fits on 0 .. 1 with "%.0f" and 6/12 steps: the range labels and zero only.
    CObject *range = root->findObject("main.range");
    ASSERT_EQ(errorMessage(range->setAttr("min", "0", true)), "");
    ASSERT_EQ(errorMessage(range->setAttr("max", "1", true)), "");
    ASSERT_EQ(errorMessage(r->runEvent("update-ruler")), "");
    ASSERT_EQ(relayout(), "");
    auto views = labelViews();
    ASSERT_EQ(views.size(), 9u);
    EXPECT_EQ(views[0], (std::pair<std::string, double>{"1", 1.0}));
    EXPECT_EQ(views[1], (std::pair<std::string, double>{"0", 1.0}));
    for (size_t i = 2; i < views.size(); ++i)
        EXPECT_EQ(views[i].second, 0.0) << i;
    EXPECT_EQ(r->getChildCount(), children);

    ASSERT_EQ(errorMessage(range->setAttr("min", "-12", true)), "");
    ASSERT_EQ(errorMessage(range->setAttr("max", "12", true)), "");
    ASSERT_EQ(errorMessage(r->runEvent("update-ruler")), "");
    ASSERT_EQ(relayout(), "");
    // Restoring the range brings back the same view objects in the same order, with their texts
    // rewritten.
    EXPECT_EQ(std::vector<CView *>(r->labelViews().begin(), r->labelViews().end()), before);
    EXPECT_EQ(labelViews()[8], (std::pair<std::string, double>{"-9", 1.0}));
    EXPECT_EQ(r->getChildCount(), children);
}

TEST_F(Rulers, SettersQueueALayoutOnlyForAChange) {
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    ASSERT_EQ(relayout(), "");
    ASSERT_FALSE(solver()->hasRectUpdates());

    // Neither the same format nor a text that reads as the double 6.0 counts as a change, so no
    // rect update is queued.
    EXPECT_EQ(errorMessage(r->setAttr("label-format", "%.0f", true)), "");
    EXPECT_EQ(errorMessage(r->setAttr("step-major", "6.0000000000000001", true)), "");
    EXPECT_FALSE(solver()->hasRectUpdates());

    // A real change is written through to the scale and queues a layout.
    EXPECT_EQ(errorMessage(r->setAttr("step-major", "12", true)), "");
    EXPECT_TRUE(solver()->hasRectUpdates());
    EXPECT_EQ(r->scale().majorStep, 12.0);
    ASSERT_EQ(relayout(), "");

    // A bad piece keeps the pairs before it and queues nothing.
    const std::string message = errorMessage(r->setAttr("ruler-stepping", "2/4 5 6/12", true));
    EXPECT_NE(message.find("Invalid ruler-stepping format."), std::string::npos) << message;
    EXPECT_FALSE(solver()->hasRectUpdates());
    ASSERT_EQ(r->scale().steppings.count(), 1);
    EXPECT_EQ(r->scale().steppings[0]->minorStep, 2.0);
    EXPECT_EQ(r->scale().steppings[0]->majorStep, 4.0);
}

TEST_F(Rulers, LabelSizeIsScaledAndRoundedHalfAwayFromZero) {
    UIScaleOverride scale(1.5);
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    // At a UI scale of 1.5, 13 becomes 19.5 and rounds to 20. The room of a minor step, 24, equals
    // 1.2 x 20.
    EXPECT_EQ(r->scale().labelSize, 20.0);
    EXPECT_EQ(r->scale().minStepSpacing, 24.0);
    ASSERT_EQ(errorMessage(r->setAttr("label-size", "-13", true)), "");
    // -13 becomes -19.5, which rounds away from zero to -20.
    EXPECT_EQ(r->scale().labelSize, -20.0);
    // The room of a minor step stays as init read it.
    EXPECT_EQ(r->scale().minStepSpacing, 24.0);
}

TEST_F(Rulers, WithoutHairlinesNothingIsDrawnButTicksAreComputed) {
    ASSERT_EQ(loadRuler("left", {{"is-show-hairlines", "false"}}), "");
    // Without hairlines prepareDraw returns false, yet the edge ticks are computed all the same.
    EXPECT_FALSE(ruler()->prepareDraw(1));
    EXPECT_EQ(points(2).size(), 3u);
    TearDown();
    // A fresh fixture with hairlines on is loaded to show that prepareDraw then returns true.
    SetUp();
    ASSERT_EQ(loadRuler("left"), "");
    EXPECT_TRUE(ruler()->prepareDraw(1));
}

TEST_F(Rulers, WithoutARangeSourceTheScaleRunsFromZeroToOne) {
    // "^titles" names a CTestTitles, which has no min-max interface, so the scale falls back to 0
    // .. 1. The labels then start with "1.00" at the top end and "0.00" at the bottom.
    ASSERT_EQ(loadRuler("left", {{"min-max", "^titles"},
                                 {"ruler-stepping", ""},
                                 {"step-minor", "0.25"},
                                 {"step-major", "0.5"},
                                 {"label-format", "%.2f"}}),
              "");
    CRuler *r = ruler();
    EXPECT_EQ(r->scale().minValue, 0.0);
    EXPECT_EQ(r->scale().maxValue, 1.0);
    EXPECT_EQ(labelViews().front().first, "1.00");
    EXPECT_EQ(labelViews()[1].first, "0.00");
}

TEST_F(Rulers, TitlesLabelsComeFromTheTitlesList) {
    // With titles and "is-labels-linear", the labels are the four list entries in order and no
    // hairlines are filed.
    ASSERT_EQ(loadRuler("left", {{"titles", "^titles"}, {"is-labels-linear", "true"}}), "");
    std::vector<std::string> titles;
    for (const auto &[title, opacity] : labelViews())
        titles.push_back(title);
    EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_TRUE(ruler()->hairlinePixels().isEmpty());
}

TEST_F(Rulers, AFixedRangeOutlastsTheRuledViewsSize) {
    ASSERT_EQ(loadRuler("left"), "");
    CRuler *r = ruler();
    // The fixed range of 0 .. 120 puts the ends at 0 and 120 and zero at 60, whatever the ruled
    // view's height.
    r->setFixedRange(0.0, 120.0);
    ASSERT_EQ(relayout(), "");
    EXPECT_TRUE(r->isRangeFixed());
    const CRect &ruled = center()->viewArea()->totalRect();
    const int32_t x = static_cast<int32_t>(ruled.x);
    const int32_t y = static_cast<int32_t>(ruled.y);
    EXPECT_EQ(points(2), (Points{{x, y + 0}, {x, y + 120}, {x, y + 60}}));
    ASSERT_EQ(set("main.center", "height", "200"), "");
    ASSERT_EQ(relayout(), "");
    const int32_t moved = static_cast<int32_t>(center()->viewArea()->totalRect().y);
    EXPECT_EQ(center()->viewArea()->totalRect().height, 200.0);
    // After the ruled view shrinks to 200 pixels and moves, the points follow its new top but keep
    // the fixed span.
    EXPECT_EQ(points(2), (Points{{x, moved + 0}, {x, moved + 120}, {x, moved + 60}}));
}

TEST_F(Rulers, HintListsTheRoutingLabels) {
    ASSERT_EQ(loadRuler("left", {{"is-export-channels-to-hint", "true"},
                                 {"hint", "In %s, out %s"},
                                 {"audio-routing-labels", "^titles"}}),
              "");
    CRuler *r = ruler();
    // Each "%s" in the hint is filled with the routing labels joined by ", ".
    EXPECT_EQ(str(r->getAttrString("hint")), "In A, B, C, D, out A, B, C, D");

    CObject *titles = root->findObject("main.titles");
    // A label that reads "%s" is inserted as text, so the hint reads like its own template.
    ASSERT_EQ(errorMessage(titles->setAttr("values", "%s", true)), "");
    ASSERT_EQ(errorMessage(r->runEvent("update-hint")), "");
    EXPECT_EQ(str(r->getAttrString("hint")), "In %s, out %s");
    ASSERT_EQ(errorMessage(titles->setAttr("values", "", true)), "");
    ASSERT_EQ(errorMessage(r->runEvent("update-hint")), "");
    // With an empty list, each "%s" reads "N/A".
    EXPECT_EQ(str(r->getAttrString("hint")), "In N/A, out N/A");
}

TEST_F(Rulers, HintTakesRoutingLabelsWithBracesAsTheyStand) {
    ASSERT_EQ(
        loadRuler("left",
                  {{"is-export-channels-to-hint", "true"}, {"hint", "In %s"}, {"audio-routing-labels", "^titles"}}),
        "");
    CRuler *r = ruler();
    CObject *titles = root->findObject("main.titles");
    ASSERT_EQ(errorMessage(titles->setAttrText("values", "{hint},{/^ min-max}", true)), "");
    ASSERT_EQ(errorMessage(r->runEvent("update-hint")), "");
    // Braces inside a label are copied as text and not expanded.
    EXPECT_EQ(str(r->getAttrString("hint")), "In {hint}, {/^ min-max}");
}

TEST_F(Rulers, AFailedLabelLeavesOnlyTheViewsMade) {
    Attrs attrs = {{"label-tag", "ui:not-a-view"}};
    const TestElement notView = templateElement("ui:not-a-view", "core:object", element("core:object", ""));
    // No "ui:not-a-view" template is in this load, so creating the label fails and the error names
    // the tag.
    const std::string message = loadRuler("left", attrs);
    // Without the template the creation fails at once.
    EXPECT_NE(message.find("ui:not-a-view"), std::string::npos) << message;
    EXPECT_TRUE(ruler() == nullptr || ruler()->labelViews().isEmpty());

    TearDown();
    SetUp();
    TestElement description;
    // Second part: the template exists but makes a core:object, which is not a view.
    description.children.push_back(
        element("core:object", "ui", {},
                {element("test:dynamic-palette", "palette"), element("ui:window-shared-data", "window-shared-data")}));
    description.children.push_back(notView);
    description.children.push_back(
        view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}},
             {element("test:ruler-min-max", "range", {{"min", "0"}, {"max", "0"}}),
              element("ui:ruler", "ruler",
                      {{"placement", "left"},
                       {"ruled-view", "^center"},
                       {"min-max", "^range"},
                       {"step-minor", "3"},
                       {"step-major", "6"},
                       {"label-format", "%.0f"},
                       {"is-show-labels", "true"},
                       {"ruler-size", "10"},
                       {"label-tag", "ui:not-a-view"}}),
              view("center", {{"placement", "left"}, {"width", "200"}, {"height", "241"}})}));
    // No labels while the range is 0 .. 0; the first update with labels fails.
    ASSERT_EQ(errorMessage(loader.load(root, description)), "");
    CRuler *r = ruler();
    ASSERT_NE(r, nullptr);
    CObject *range = root->findObject("main.range");
    ASSERT_EQ(errorMessage(range->setAttr("max", "12", true)), "");
    // Raising max to 12 needs labels. The update is run directly, so its error reaches the test.
    const std::string failed = errorMessage(r->handleViewAreaUpdate(r->lastTotalRect(), r->lastClipRect()));
    EXPECT_NE(failed.find("Unable to create a label."), std::string::npos) << failed;
    EXPECT_TRUE(r->labelViews().isEmpty());
    // The failure leaves no label view and no child behind.
    EXPECT_EQ(r->getChildCount(), 0);
    // The next update fails the same way and never meets an empty slot.
    const std::string again = errorMessage(r->handleViewAreaUpdate(r->lastTotalRect(), r->lastClipRect()));
    EXPECT_NE(again.find("Unable to create a label."), std::string::npos) << again;
    EXPECT_TRUE(r->labelViews().isEmpty());
}

} // namespace tarn::test
