// Knob labels: one text label per title of the child list "scale", on a circle round the view's centre
// over the knob's 252-degree arc, rebuilt on every change of the list and placed at every layout pass.
#include "UI/Controls/CKnobLabels.h"

#include "Support/TemplateElement.h"
#include "Support/UIScaleOverride.h"
#include "Support/ViewTree.h"

#include "Core/CStringList.h"
#include "UI/CTextView.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

// Layout cells hold single precision.
constexpr double kCell = 1e-4;

// Loads a template "ui:knob-labels-label" whose element type is the label type under test, and a
// 100 x 100 knob-labels view whose list "scale" splits titles at ";".
class KnobLabels : public Views {
protected:
    // A knob-labels view of 100 x 100 at (20, 30) in "main", with an empty list "scale".
    std::string loadLabels(const char *labelType = "ui:textview") {
        std::string result =
            load({templateElement("ui:knob-labels-label", labelType,
                                  element(labelType, "", {{"is-read-only", "true"}, {"is-click-through", "true"}})),
                  element("ui:knob-labels", "knob-labels",
                          {{"knob-labels-label-tag", "ui:knob-labels-label"},
                           {"placement", "overlay"},
                           {"outer-border", "L20 T30"},
                           {"width", "100"},
                           {"height", "100"}},
                          {element("ui:value-list-manual", "scale", {{"separator-char", ";"}})})});
        // The labels pointer is set only after a load that succeeded.
        if (!result.empty())
            return result;
        labels = dynamic_cast<CKnobLabels *>(root->findObject("main.knob-labels"));
        // A layout pass gives the view its rectangle, from which the radius and the label places
        // are computed.
        return errorMessage(at("main")->viewArea()->updateLayout());
    }
    // Replacing the list's values makes the view rebuild its labels; the layout pass that follows
    // is what places them.
    std::string setTitles(std::vector<const char *> titles) {
        CStringList list;
        for (const char *title : titles)
            list.add(CString(title));
        auto *scale = dynamic_cast<CValueList *>(root->findObject("main.knob-labels.scale"));
        if (std::string e = errorMessage(scale->setValues(list)); !e.empty())
            return e;
        return errorMessage(at("main")->viewArea()->updateLayout());
    }
    // The label's centre relative to the view's centre, as radius and angle in degrees (0 to the left,
    // growing clockwise on screen, as the arc runs).
    struct Polar {
        double radius;
        double degrees;
    };
    // Works from total rectangles in window coordinates. Screen y grows downward, so atan2(-dy,
    // -dx) gives 0 for a label left of the centre, 90 above it and 180 right of it.
    Polar polar(int32_t i) {
        const CRect &view = labels->viewArea()->totalRect();
        const CRect &label = labels->labels()[i]->viewArea()->totalRect();
        const double dx = label.x + label.width / 2 - (view.x + view.width / 2);
        const double dy = label.y + label.height / 2 - (view.y + view.height / 2);
        const double degrees = std::atan2(-dy, -dx) * 180.0 / std::numbers::pi;
        // Angles below -90 are moved up by 360 so the arc stays continuous: a label down and to
        // the right, at atan2 -144, reads as 216.
        return {std::hypot(dx, dy), degrees < -90.0 ? degrees + 360.0 : degrees};
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (CTextView *label : labels->labels())
            out.push_back(str(label->getAttrString("title")));
        return out;
    }

    CKnobLabels *labels = nullptr;
};

// Seven titles split the 252-degree arc into six steps of 42, from -36 to 216. At scale 1.25 the
// radius 38 becomes 47.5 and a 16 x 12 label becomes 20 x 15, while its width and height
// attributes stay 16 and 12.
TEST_F(KnobLabels, SevenLabelsRun42DegreesApartOverTheArcAtEveryScale) {
    struct Case {
        double scale;
        double radius;
        double width;
        double height;
    };
    for (const Case c : {Case{1.0, 38.0, 16.0, 12.0}, Case{1.25, 47.5, 20.0, 15.0}}) {
        // The override holds only for this loop pass, so each scale gets its own load.
        UIScaleOverride scale(c.scale);
        ASSERT_EQ(loadLabels(), "");
        EXPECT_EQ(labels->radius(), c.radius);
        ASSERT_EQ(setTitles({"-12", "-8", "-4", "0", "4", "8", "12"}), "");
        ASSERT_EQ(labels->labels().count(), 7);
        EXPECT_EQ(titles(), (std::vector<std::string>{"-12", "-8", "-4", "0", "4", "8", "12"}));
        for (int32_t i = 0; i < 7; ++i) {
            const Polar p = polar(i);
            EXPECT_NEAR(p.radius, c.radius, kCell) << "label " << i << " at scale " << c.scale;
            EXPECT_NEAR(p.degrees, -36.0 + 42.0 * i, kCell) << "label " << i;
            CTextView *label = labels->labels()[i];
            EXPECT_NEAR(label->viewArea()->totalRect().width, c.width, kCell);
            EXPECT_NEAR(label->viewArea()->totalRect().height, c.height, kCell);
            EXPECT_EQ(label->getAttrInt("width"), 16) << "the attributes stay unscaled";
            EXPECT_EQ(label->getAttrInt("height"), 12);
            EXPECT_EQ(str(label->getAttrString("text-alignment")), "center");
            EXPECT_EQ(str(label->getAttrString("placement")), "overlay");
        }
        // Releasing "main" and "ui" lets the next pass load the same names again.
        for (const char *name : {"main", "ui"})
            releaseObject(root->findObject(name));
    }
}

// A single title goes to the middle of the arc, at 90 degrees; two titles go to the two ends, -36
// and 216.
TEST_F(KnobLabels, OneTitleStandsAboveTheCentreAndTwoAtTheEndsOfTheArc) {
    ASSERT_EQ(loadLabels(), "");
    ASSERT_EQ(setTitles({"only"}), "");
    ASSERT_EQ(labels->labels().count(), 1);
    EXPECT_NEAR(polar(0).degrees, 90.0, kCell);
    EXPECT_NEAR(polar(0).radius, 38.0, kCell);

    // Only the part before ";" becomes a label's title.
    ASSERT_EQ(setTitles({"min;1", "max;2"}), "");
    ASSERT_EQ(labels->labels().count(), 2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"min", "max"})) << "titles are cut at the separator";
    EXPECT_NEAR(polar(0).degrees, -36.0, kCell);
    EXPECT_NEAR(polar(1).degrees, 216.0, kCell);

    ASSERT_EQ(setTitles({}), "");
    EXPECT_EQ(labels->labels().count(), 0) << "an empty list makes no labels";
}

// Each change makes new label views even when the count stays the same.
TEST_F(KnobLabels, EveryChangeReplacesEveryLabelAndPlacesTheNewOnes) {
    ASSERT_EQ(loadLabels(), "");
    ASSERT_EQ(setTitles({"a", "b", "c"}), "");
    const std::vector<CTextView *> before(labels->labels().begin(), labels->labels().end());
    // Cleared so the count below covers only the second rebuild.
    bridge.posts.clear();
    ASSERT_EQ(setTitles({"x", "y", "z"}), "");
    ASSERT_EQ(labels->labels().count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(labels->labels()[i], before[i]) << "a new view for label " << i;
        EXPECT_NEAR(polar(i).radius, 38.0, kCell) << "placed though the view's rectangle stayed";
    }
    // The three old labels are handed to the bridge as posts rather than released during the
    // rebuild.
    EXPECT_EQ(bridge.posts.size(), 3u) << "the old labels are released later";
    EXPECT_EQ(titles(), (std::vector<std::string>{"x", "y", "z"}));
}

// A template that makes a plain view fails the rebuild and leaves no labels; so does a tag that
// names no template, when the rebuild runs through the "scale-values-change" event.
TEST_F(KnobLabels, ALabelTemplateThatIsNoTextViewOrMissingStopsTheRebuild) {
    ASSERT_EQ(loadLabels("ui:view"), "");
    EXPECT_NE(setTitles({"a", "b"}).find("Unable to create scale labels."), std::string::npos);
    EXPECT_EQ(labels->labels().count(), 0);

    ASSERT_EQ(errorMessage(labels->setAttr("knob-labels-label-tag", "no-such-template", true)), "");
    EXPECT_NE(errorMessage(labels->runEvent("scale-values-change")).find("no-such-template"), std::string::npos);
    EXPECT_EQ(labels->labels().count(), 0);
}

} // namespace
} // namespace tarn::test
