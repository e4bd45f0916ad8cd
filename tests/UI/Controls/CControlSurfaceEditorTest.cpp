// The control surface as an x-y graph editor on engine parameters: bands whose count, x, y, band width and
// filter type are elements of parameters kept per group, a simple-xy curve of two-component points with its
// freeform switch, a range source and a spectrum container. Pointer gestures as press/move/release scripts,
// one undo entry per gesture, group sweeps, the axis mapping through a range and the reset of the displays.
#include "UI/Controls/CControlSurface.h"

#include "Support/ControlSurfaceSupport.h"
#include "Support/DebugLogCapture.h"
#include "Support/ScratchFolder.h"
#include "Support/TemplateElement.h"
#include "Support/UIParamEngine.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"
#include "Support/WindowTree.h"

#include "Audio/CAudioInterfaceBase.h"
#include "Audio/CAudioParamUndoHistory.h"
#include "Core/CResourceReader.h"
#include "Other/CBrush.h"
#include "UI/CUIParam.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/Controls/CUIParamController.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

using PointRef = CControlSurfaceStructs::PointRef;

// Eight elements of one value: room for the bands a test adds.
std::string eight(const char *value) {
    std::string out = value;
    for (int32_t i = 1; i < 8; ++i)
        out += std::string(",") + value;
    return out;
}

// The filter types of the bands' popup ("test:filter-types"): three types after the leading items.
class CFilterTypes : public CValueList {
public:
    static CObject *create(CObjectClass *record) {
        auto *list = new CFilterTypes();
        list->setClassRecord(record);
        return list;
    }

protected:
    CError *fill(CStringList &list) override {
        for (const char *type : {"Bell", "Low", "High"})
            list.add(type);
        return nullptr;
    }
};

class SurfaceEditors : public UIParamEngine {
protected:
    void SetUp() override {
        ensureWindowClasses();
        UIParamEngine::SetUp();
        registerViewTestTypes();
        registerWindowTestTypes();
        registerSurfaceTestTypes();
        static const CRegistryRecord types[] = {
            {"test:filter-types", CFilterTypes::create, CValueList::buildAttrTable},
            {"", nullptr, nullptr},
        };
        registerTestTypes(types);
        imagePath = (scratch / "csurface.is").string();
        DrawnImageSet set;
        drawSurfaceImages(set);
        ASSERT_EQ(set.writeTo(imagePath), "");
    }

    // The bands of every group: two of eight, at x 0.25 and 0.75, y 0.5, band width 0.3, filter type 1; the
    // curve of three two-component points; its freeform switch.
    std::vector<TestElement> moreParams() override {
        TestElement xy = element("audio:param", "cs-xy",
                                 {{"element-size", "2"},
                                  {"visual-name", "Curve"},
                                  {"converter", "shared::audio.paramcvt.num"},
                                  {"converter2", "shared::audio.paramcvt.num"},
                                  {"min-values", "0 0"},
                                  {"max-values", "1 1"},
                                  {"def-values", "0 0.5,0.5 0.25,1 0.5"}});
        return {number("cs-count", "Count", "0", "8", "2", false, "step"),
                number("cs-x", "Freq", "0", "1", "0.25,0.75,0.5,0.5,0.5,0.5,0.5,0.5", false),
                number("cs-y", "Gain", "0", "1", eight("0.5").c_str(), false),
                number("cs-bw", "Width", "0", "1", eight("0.3").c_str(), false),
                number("cs-filter", "Type", "0", "9", eight("1").c_str(), false, "step"),
                number("cs-prev", "Previous type", "0", "9", eight("2").c_str(), false, "step"),
                number("cs-reset", "Reset", "0", "1", "1", false, "step"),
                std::move(xy),
                number("cs-draw", "Draw", "0", "1", "0", false, "step")};
    }

    static TestElement groupParam(const char *name, const char *bridgeName) {
        return uiParam(name, {{"bridge", std::string("ui.") + bridgeName}, {"group-selector", "ui.groups"}});
    }

    // The bands: a layer of the x-y editor.
    static TestElement bandLayer(Attrs extra = {}) {
        Attrs attrs = {{"color", "1"}, {"kind", "point"}, {"is-editable", "true"}, {"base-point-num", "1"}};
        attrs.insert(attrs.end(), extra.begin(), extra.end());
        return element("ui:control-surface-layer", "bands", std::move(attrs),
                       {groupParam("ui-param-count", "cs-count"), groupParam("ui-param-x", "cs-x"),
                        groupParam("ui-param-y", "cs-y"), groupParam("ui-param-bw", "cs-bw"),
                        groupParam("ui-param-filter-mode", "cs-filter"),
                        groupParam("ui-param-prev-filter-mode", "cs-prev"), groupParam("ui-param-reset", "cs-reset")});
    }
    // The curve: a layer of the simple-xy editor.
    static TestElement curveLayer(const char *freeformPoints = "5") {
        return element("ui:control-surface-layer", "curve",
                       {{"color", "1"},
                        {"kind", "point"},
                        {"is-editable", "true"},
                        {"freeform-drawing-point-count", freeformPoints},
                        {"freeform-drawing-distance-threshold", "0.05"}},
                       {groupParam("ui-param-xy", "cs-xy"), groupParam("ui-param-freeform-drawing", "cs-draw")});
    }

    // A 300 x 200 x-y editor at (50, 40) of a window at screen (100, 200); the graph is {20, 0, 260, 200}.
    static Attrs editorAttrs(Attrs extra = {}) {
        Attrs attrs = {{"placement", "overlay"},
                       {"outer-border", "L50 T40"},
                       {"width", "300"},
                       {"height", "200"},
                       {"is-slider-mode", "false"},
                       {"timer-tag", "core:timer"},
                       {"update-fps", "15"},
                       {"freehand-right-button-delta", "3"},
                       {"color-swatch", "ui.cs-color-swatch"},
                       {"image-set", "ui.csurface"},
                       {"interface-client", "ui.interface-client"},
                       {"max-point-number-shown", "0"},
                       {"hairlines-tag", "ui:control-surface-hairlines"},
                       {"is-selection-area-enabled", "true"},
                       {"is-dblclick-add-point", "true"},
                       {"temp-point-filter-mode", "3"},
                       {"temp-point-audio-groups", "ui.sweep-groups"},
                       {"label-units-x", "ui.units-x"},
                       {"label-units-y", "ui.units-y"},
                       {"spectrum-container", "ui.spectrum"},
                       {"curpos-alignment", ""}};
        for (auto &[name, value] : extra) {
            bool replaced = false;
            for (auto &entry : attrs)
                if (entry.first == name) {
                    entry.second = value;
                    replaced = true;
                }
            if (!replaced)
                attrs.push_back({name, value});
        }
        return attrs;
    }

    static TestElement paragraph(const char *text) {
        return element("ui:textview-p", "", {{"content", ""}}, {element("content", "", {{"value", text}})});
    }

    std::string load(Attrs surfaceAttrs, std::vector<TestElement> layers,
                     std::vector<const char *> groups = {";1", ";2"}, std::vector<TestElement> views = {}) {
        std::vector<TestElement> items;
        for (const char *text : groups)
            items.push_back(paragraph(text));
        std::vector<TestElement> objects = {
            bridge("cs-count", "cs-count"),
            bridge("cs-x", "cs-x"),
            bridge("cs-y", "cs-y"),
            bridge("cs-bw", "cs-bw"),
            bridge("cs-filter", "cs-filter"),
            bridge("cs-prev", "cs-prev"),
            bridge("cs-reset", "cs-reset"),
            bridge("cs-xy", "cs-xy"),
            bridge("cs-draw", "cs-draw"),
            element("test:dynamic-palette", "palette"),
            element("ui:window-shared-data", "window-shared-data", {},
                    {element("test:closer", "window-closer"), element("test:opener", "window-opener")}),
            element("ui:global-settings", "global-settings",
                    {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}}),
            element("ui:color-swatch", "cs-color-swatch", {},
                    {element("core:object", "c0", {{"is-color", "true"}, {"index", "0"}, {"color", "CSSliderBar"}}),
                     element("core:object", "c1", {{"is-color", "true"}, {"index", "1"}, {"color", "CSPoint"}})}),
            element("imageset", "csurface", {{"file", imagePath}}),
            element("ui:value-list-manual", "sweep-groups", {}, std::move(items)),
            element("core:object", "units-x", {{"title", "kHz"}}),
            element("core:object", "units-y", {{"title", "gain"}}),
            element("test:spectrum", "spectrum"),
            element("test:min-max", "range", {{"min", "0"}, {"max", "0.5"}})};
        // Two leading items (the empty entry and "Remove"), then the three types.
        objects.push_back(element("test:filter-types", "filter-types",
                                  {{"add-empty-value", "true"}, {"is-add-manual-items", "true"}},
                                  {paragraph("Remove")}));
        if (withBrushes) {
            CResourceReader::buildIndex();
            objects.push_back(element("brushset", "brushes", {{"file", "../../../Gfx/Brushes/brushes.bs"}}));
        }
        std::vector<TestElement> children = {
            templateElement("core:timer", "core:timer", element("core:timer", "", {})),
            templateElement("ui:control-surface-hairlines", "ui:view",
                            element("ui:view", "", {{"placement", "overlay"}},
                                    {element("ui:view", "ruler1"), element("ui:view", "ruler2")})),
            element("ui:control-surface", "cs", std::move(surfaceAttrs), std::move(layers)),
            element("test:cs-window", "win",
                    {{"actual-x", "100"}, {"actual-y", "200"}, {"is-blocked", "{*/^ is-blocked}"}})};
        for (TestElement &e : views)
            children.push_back(std::move(e));
        objects.push_back(
            view("main", {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}, {"window", "ui.main.win"}},
                 std::move(children)));
        if (std::string e = openEditor(std::move(objects)); !e.empty())
            return e;
        auto *main = dynamic_cast<CView *>(editor->findObject("ui.main"));
        return errorMessage(main->viewArea()->updateLayout());
    }

    // A zoomable editor of one band whose x axis a scroller below it (at the given ratio and offset) scrolls.
    std::string loadZoomable(const char *ratio, const char *offset) {
        return load(editorAttrs({{"is-zooming-enabled", "true"}, {"scroller-base-view-x", "ui.main.scroller"}}),
                    {bandLayer()}, {";1"},
                    {view("scroller", {{"placement", "overlay"},
                                       {"outer-border", "L0 T250"},
                                       {"width", "300"},
                                       {"height", "40"},
                                       {"is-scrollable", "true"},
                                       {"ratio-x", ratio},
                                       {"offset-x", offset}})});
    }

    CControlSurface *cs() { return dynamic_cast<CControlSurface *>(editor->findObject("ui.main.cs")); }
    CWindowSharedData *shared() {
        return dynamic_cast<CWindowSharedData *>(editor->findObject("ui.window-shared-data"));
    }
    std::string title(const char *label) { return str(editor->findObject(label)->getAttrString("title")); }

    // One line of a gesture script: "press X Y", "move X Y", "release X Y", "press-r X Y", "release-r X Y",
    // each with flags ("ctrl", "shift", "alt", "double"; "button-r" for a move with the right button held), or
    // "tick" of the update timer.
    struct Step {
        const char *verb;
        double x;
        double y;
        std::vector<const char *> flags = {};
    };
    // The shipped brush set under "ui.brushes" (strokes of 1.48, 2.5 and 4.5 pixels).
    bool withBrushes = false;

    std::string run(const std::vector<Step> &script) {
        for (const Step &step : script) {
            moveCursor(shared(), 150 + step.x, 240 + step.y);
            CAttrMap params;
            params.findOrInsert("x")->value.setReal(step.x);
            params.findOrInsert("y")->value.setReal(step.y);
            for (const std::string flag : step.flags) {
                const std::string name = flag == "double" ? "is-double-click" : "is-" + flag;
                params.findOrInsert(name.c_str())->value.setInt(1);
            }
            if (std::string(step.verb) == "tick") {
                // The update timer's tick, which hands the drag to the parameters.
                if (std::string e = errorMessage(cs()->runEvent("update-timer")); !e.empty())
                    return "tick: " + e;
                continue;
            }
            std::string event = std::string("mouse-") + step.verb;
            if (event == "mouse-move") {
                // The left button unless the flag "button-r" tells that the right one is held.
                const bool right = params.find("is-button-r") != nullptr;
                params.findOrInsert("button")->value.setInt(right ? 82 : 76);
                if (!right)
                    params.findOrInsert("is-button-l")->value.setInt(1);
            }
            if (std::string e = errorMessage(cs()->runEvent(event.c_str(), params)); !e.empty())
                return std::string(step.verb) + ": " + e;
        }
        return "";
    }
    // The centre of point p of the bands in view pixels.
    CPoint at(int32_t layer, int32_t point) {
        for (const auto *mark : cs()->painter().marks())
            if (mark->ref == (PointRef{layer, point}))
                return CPoint{mark->x, mark->y};
        ADD_FAILURE() << "no mark for point " << point;
        return CPoint{};
    }

    // A button beside the surface that runs one of the surface's commands, with the given parameters, when
    // it is clicked: the way a description offers them.
    static TestElement commandButton(const char *name, const char *command,
                                     std::vector<std::pair<const char *, const char *>> params = {}) {
        std::vector<TestElement> data;
        for (const auto &[attr, value] : params)
            data.push_back(element("ui:param-data", "param", {{"attr", attr}, {"value", value}}));
        return element("ui:view", name,
                       {{"placement", "overlay"}, {"outer-border", "L0 T260"}, {"width", "40"}, {"height", "20"}},
                       {element("ui:view-command", "command",
                                {{"on-event", "mouse-release"},
                                 {"run-event", command},
                                 {"run-event-target", "ui.main.cs"},
                                 {"run-event-params", "^params"}}),
                        element("core:object", "params", {}, std::move(data))});
    }
    // A click on a button of the main view.
    std::string click(const char *button) {
        CObject *target = editor->findObject((std::string("ui.main.") + button).c_str());
        if (target == nullptr)
            return std::string("no button ") + button;
        for (const char *event : {"mouse-press", "mouse-release"}) {
            CAttrMap params;
            params.findOrInsert("x")->value.setReal(10);
            params.findOrInsert("y")->value.setReal(10);
            if (std::string e = errorMessage(target->runEvent(event, params)); !e.empty())
                return e;
        }
        return "";
    }
    // The press of an extra mouse button (1 or 2) comes up with the pointer at (x, y).
    std::string xbutton(int32_t button, double x, double y) {
        moveCursor(shared(), 150 + x, 240 + y);
        CAttrMap params;
        params.findOrInsert("x")->value.setReal(x);
        params.findOrInsert("y")->value.setReal(y);
        params.findOrInsert("xbutton")->value.setInt(button);
        return errorMessage(cs()->runEvent("mouse-xbutton-release", params));
    }
    // The point popup's result: the item chosen.
    std::string choose(int32_t index) {
        CAttrMap params;
        params.findOrInsert("index")->value.setInt(index);
        return errorMessage(cs()->runEvent("popup-result", params));
    }
    // Writes one element of a layer's parameter in the shown group, as an edit of its own.
    void write(const char *param, int32_t at, double value) {
        CUIParam *p = paramAt((std::string("ui.main.cs.") + param).c_str());
        ASSERT_NE(p, nullptr) << param;
        p->beginEdit(false, -1, nullptr);
        const CUIParamValue v = record(value);
        p->setValue(at, &v);
        p->endEdit();
    }
    std::vector<std::string> popupRequests() {
        auto *opener = dynamic_cast<CTestOpener *>(editor->findObject("ui.window-shared-data.window-opener"));
        return opener != nullptr ? opener->requests : std::vector<std::string>{"no opener"};
    }
    std::vector<PointRef> selection() {
        return std::vector<PointRef>(cs()->model().selection().begin(), cs()->model().selection().end());
    }

    // A layer whose points the user may not edit: a count only, from the previous filter types.
    static TestElement fixedLayer() {
        return element("ui:control-surface-layer", "fixed",
                       {{"color", "1"}, {"kind", "point"}, {"is-editable", "false"}},
                       {groupParam("ui-param-count", "cs-prev")});
    }
    // A layer the surface cannot use: its second parameter has no engine parameter behind it.
    static TestElement brokenLayer() {
        return element("ui:control-surface-layer", "broken",
                       {{"color", "1"}, {"kind", "point"}, {"is-editable", "true"}},
                       {groupParam("ui-param-count", "cs-reset"), groupParam("ui-param-dyn", "none")});
    }

    ScratchFolder scratch;
    std::string imagePath;
};

TEST_F(SurfaceEditors, TheBandsComeFromTheCurrentGroupsElements) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    CControlSurface *s = cs();
    EXPECT_EQ(std::vector<double>({probe(s).graphRect().x, probe(s).graphRect().y, probe(s).graphRect().width,
                                   probe(s).graphRect().height}),
              std::vector<double>({20, 0, 260, 200}));
    ASSERT_EQ(s->model().layerAt(0)->pointCount, 2);
    EXPECT_NEAR(at(0, 0).x, 0.25 * 259 + 20, 1e-9);
    EXPECT_NEAR(at(0, 1).x, 0.75 * 259 + 20, 1e-9);
    EXPECT_EQ(at(0, 0).y, 100);
    EXPECT_EQ(str(s->painter().marks()[0]->colorName), "CSPoint");
}

// Each gesture is one undo entry with its own title, and the engine holds the edit.
TEST_F(SurfaceEditors, EveryGestureIsOneTitledUndoEntry) {
    struct Case {
        const char *title;
        std::vector<Step> script;
        const char *param;
        std::vector<double> values; // the parameter's first elements in group 0 afterwards
    };
    const double x0 = 0.25 * 259 + 20;
    const double x1 = 0.75 * 259 + 20;
    // Drags the first point up and right; with a timer tick before the release or without one.
    const auto drag = [&](std::vector<Step> script, bool tick) {
        script.push_back({"press", x0, 100});
        script.push_back({"move", x0 + 26, 60});
        if (tick)
            script.push_back({"tick", 0, 0});
        script.push_back({"release", x0 + 26, 60});
        return script;
    };
    // Selects the first point, then adds the second with shift.
    const std::vector<Step> selectBoth = {
        {"press", x0, 100}, {"release", x0, 100}, {"press", x1, 100, {"shift"}}, {"release", x1, 100, {"shift"}}};
    const Case cases[] = {
        {"Control point position change", drag({}, true), "cs-x", {0.35, 0.75}},
        {"Control points group position change", drag(selectBoth, true), "cs-y", {0.7, 0.7}},
        // Released before the update timer ticked: the release sends the last moves inside the same entry.
        {"Control point position change", drag({}, false), "cs-x", {0.35, 0.75}},
        {"Control points group position change", drag(selectBoth, false), "cs-y", {0.7, 0.7}},
        {"Control point add", {{"press", 150, 40, {"double"}}, {"release", 150, 40}}, "cs-count", {3}},
        {"Filter type change", {{"press", x1, 100, {"double"}}, {"release", x1, 100}}, "cs-filter", {1, 0}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
        const size_t before = history().size();
        ASSERT_EQ(run(c.script), "") << c.title;
        const std::vector<std::string> names = history();
        ASSERT_EQ(names.size(), before + 1) << c.title << ": " << (names.empty() ? "" : names.back());
        // Entries of parameters kept per group name the group.
        EXPECT_EQ(names.back(), std::string(c.title) + " (1)");
        std::vector<double> values = engineValues(c.param, 0);
        values.resize(c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 5e-5) << c.title << " element " << i;
        TearDown();
        SetUp();
    }
}

// With Alt held, a drag of a point widens its band by the pointer's travel from where Alt took over, over the
// graph's width, and leaves the point where it is; the release files it as the drag's one entry.
TEST_F(SurfaceEditors, AnAltDragWidensTheBandInsteadOfMovingThePoint) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    const double x0 = 0.25 * 259 + 20;
    const size_t before = history().size();
    ASSERT_EQ(run({{"press", x0, 100}, {"move", x0, 100, {"alt"}}, {"move", x0 + 26, 100, {"alt"}}}), "");
    EXPECT_TRUE(cs()->bandwidthGesture().isActive());
    ASSERT_EQ(run({{"release", x0 + 26, 100}}), "");
    EXPECT_FALSE(cs()->bandwidthGesture().isActive());
    EXPECT_NEAR(engineValues("cs-bw", 0)[0], 0.3 + 26.0 / 260, 5e-5);
    EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.25, 5e-5) << "the point stays";
    const std::vector<std::string> names = history();
    ASSERT_EQ(names.size(), before + 1);
    EXPECT_EQ(names.back(), "Control point position change (1)");
}

TEST_F(SurfaceEditors, RemovingABandMovesTheLastIntoItsPlace) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    const size_t before = history().size();
    ASSERT_EQ(errorMessage(cs()->removePoint(PointRef{0, 0}, false, -1)), "");
    ASSERT_EQ(history().size(), before + 1);
    EXPECT_EQ(history().back(), "Control point remove (1)");
    EXPECT_EQ(engineValues("cs-count", 0), std::vector<double>{1});
    EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.75, 1e-9);
    EXPECT_EQ(cs()->model().layerAt(0)->pointCount, 1);
}

TEST_F(SurfaceEditors, SwitchingFreeformDrawingIsOneUndoEntry) {
    ASSERT_EQ(
        load(editorAttrs({{"is-simple-xy-param-mode", "true"}, {"temp-point-filter-mode", "-1"}}), {curveLayer()}), "");
    ASSERT_EQ(cs()->model().layerAt(0)->pointCount, 3);
    const size_t before = history().size();
    CAttrMap params;
    ASSERT_EQ(errorMessage(cs()->runEvent("toggle-freeform-drawing", params)), "");
    ASSERT_EQ(history().size(), before + 1);
    EXPECT_EQ(history().back(), "Freeform drawing mode toggle (1)");
    EXPECT_EQ(engineValues("cs-draw", 0), std::vector<double>{1});
    // Five evenly spaced points of the curve through (0, 0.5), (0.5, 0.25), (1, 0.5).
    const std::vector<double> xy = engineValues("cs-xy", 0);
    ASSERT_EQ(cs()->model().layerAt(0)->pointCount, 5);
    // Two components per point, x first.
    ASSERT_GE(xy.size(), 5u);
    EXPECT_NEAR(xy[0], 0.0, 1e-9);
    EXPECT_NEAR(xy[2], 0.25, 1e-9);
    EXPECT_NEAR(xy[4], 0.5, 1e-9);
}

// A Ctrl+double-click resets the selected points' y; the release that follows does nothing at all.
TEST_F(SurfaceEditors, ACtrlDoubleClickResetsAndItsReleaseIsSilent) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    const double x0 = 0.25 * 259 + 20;
    ASSERT_EQ(run({{"press", x0, 100}, {"move", x0, 60}, {"tick", 0, 0}, {"release", x0, 60}}), "");
    ASSERT_NEAR(engineValues("cs-y", 0)[0], 0.7, 5e-5);
    ASSERT_EQ(cs()->model().selection().count(), 1);
    const size_t before = history().size();
    ASSERT_EQ(run({{"press", x0, 60, {"ctrl", "double"}}}), "");
    EXPECT_NEAR(engineValues("cs-y", 0)[0], 0.5, 1e-9);
    const size_t afterReset = history().size();
    EXPECT_LE(afterReset, before + 1) << "the reset is at most its own entry";
    // A release far from the point: a normal release would clear the selection and commit.
    ASSERT_EQ(run({{"release", 5, 5}}), "");
    EXPECT_EQ(history().size(), afterReset);
    EXPECT_EQ(cs()->model().selection().count(), 1);
    EXPECT_FALSE(cs()->clickGesture().isReleaseSuppressed());
    // The next release is an ordinary one again.
    ASSERT_EQ(run({{"press", 5, 5}, {"release", 5, 5}}), "");
    EXPECT_TRUE(cs()->model().selection().isEmpty());
}

// Ctrl on empty ground starts a sweep in the groups of the list (";1", ";2": groups 0 and 1); the copy of the
// current group is the one selected and dragged, the other follows it, and the release removes both.
TEST_F(SurfaceEditors, AGroupSweepRunsInEveryListedGroupUntilTheRelease) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    CControlSurface *s = cs();
    const size_t before = history().size();
    ASSERT_EQ(run({{"press", 150, 40, {"ctrl"}}}), "");
    EXPECT_EQ(std::vector<int32_t>(probe(s).sweep().groups().begin(), probe(s).sweep().groups().end()),
              (std::vector<int32_t>{0, 1}));
    ASSERT_TRUE(probe(s).sweep().isRunning());
    EXPECT_EQ(engineValues("cs-count", 0), std::vector<double>{3});
    EXPECT_EQ(engineValues("cs-count", 1), std::vector<double>{3});
    EXPECT_EQ(probe(s).sweep().sweptPoint().point, 2);
    ASSERT_EQ(s->model().selection().count(), 1);
    EXPECT_EQ(s->model().selection()[0], (PointRef{0, 2}));
    EXPECT_EQ(s->draggedPoint(), (PointRef{0, 2}));
    EXPECT_EQ(title("ui.units-x"), "Hz");
    EXPECT_EQ(title("ui.units-y"), "dB");
    EXPECT_NEAR(engineValues("cs-filter", 1)[2], 3, 1e-9) << "the sweep's filter type";
    EXPECT_NEAR(engineValues("cs-bw", 1)[2], 0.5, 1e-9) << "the first sweep's band width";

    ASSERT_EQ(run({{"move", 176, 40}}), "");
    // The drag reaches the parameters with the update timer's ticks.
    ASSERT_EQ(errorMessage(s->runEvent("update-timer")), "");
    const double moved = (150 - 20) / 260.0 + 26 / 260.0;
    EXPECT_NEAR(engineValues("cs-x", 0)[2], moved, 5e-4);
    EXPECT_NEAR(engineValues("cs-x", 1)[2], moved, 5e-4) << "the copy follows";
    // The swept band's width when the button comes up is the next sweep's.
    CUIParamValue width;
    width.value[0] = 0.8;
    s->model().layerAt(0)->bwParam->setValue(2, &width);

    ASSERT_EQ(run({{"release", 176, 40}}), "");
    EXPECT_FALSE(probe(s).sweep().isRunning());
    EXPECT_EQ(engineValues("cs-count", 0), std::vector<double>{2});
    EXPECT_EQ(engineValues("cs-count", 1), std::vector<double>{2});
    EXPECT_EQ(title("ui.units-x"), "kHz");
    EXPECT_EQ(title("ui.units-y"), "gain");
    EXPECT_EQ(history().size(), before) << "a sweep leaves no undo entry";
    EXPECT_TRUE(s->model().selection().isEmpty()) << "the selection of the press comes back";
    EXPECT_DOUBLE_EQ(probe(s).sweep().lastBandwidth(), 0.8);

    ASSERT_EQ(run({{"press", 100, 150, {"ctrl"}}}), "");
    EXPECT_NEAR(engineValues("cs-bw", 0)[2], 0.8, 1e-9);
    ASSERT_EQ(run({{"release", 100, 150}}), "");
}

TEST_F(SurfaceEditors, SweepGroupsComeFromTheTextsAfterTheLastSeparator) {
    struct Case {
        std::vector<const char *> texts;
        std::vector<int32_t> groups;
    };
    const Case cases[] = {{{";1", ";2"}, {0, 1}},
                          {{"Low;2", "Mid;x;0x2", "High;#3"}, {1, 2, 0}},
                          {{"plain", "odd;x", "empty;", "a;$1"}, {-1, 0}},
                          {{}, {0}}};
    for (const Case &c : cases) {
        ASSERT_EQ(load(editorAttrs(), {bandLayer()}, c.texts), "");
        probe(cs()).sweep().collectGroups();
        EXPECT_EQ(std::vector<int32_t>(probe(cs()).sweep().groups().begin(), probe(cs()).sweep().groups().end()),
                  c.groups)
            << c.texts.size();
        TearDown();
        SetUp();
    }
}

// A sweep that adds nothing (a layer without a count) leaves no running sweep and the labels' titles as they
// were, even when no label is configured.
TEST_F(SurfaceEditors, ASweepThatAddedNoPointLeavesTheLabelsAlone) {
    for (const char *labels : {"ui.units-x", ""}) {
        TestElement layer = element("ui:control-surface-layer", "fixed", {{"is-editable", "true"}},
                                    {element("ui:cs-point", "a", {{"x", "0.5"}, {"y", "0.5"}})});
        ASSERT_EQ(load(editorAttrs({{"label-units-x", labels}}), {std::move(layer)}, {}), "");
        ASSERT_EQ(run({{"press", 40, 40, {"ctrl"}}}), "") << labels;
        EXPECT_FALSE(probe(cs()).sweep().isRunning());
        EXPECT_EQ(title("ui.units-x"), "kHz");
        EXPECT_EQ(title("ui.units-y"), "gain");
        ASSERT_EQ(run({{"release", 40, 40}}), "");
        EXPECT_EQ(title("ui.units-x"), "kHz");
        TearDown();
        SetUp();
    }
}

// Through the range 0..0.5 a value of 0.25 sits in the middle of the graph; when the range reports a change
// to 0..1 the points move to the values' own places.
TEST_F(SurfaceEditors, TheRangeMapsTheAxisAndItsUpdateMovesThePoints) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer({{"min-max-x", "ui.range"}})}), "");
    CControlSurface *s = cs();
    EXPECT_NEAR(s->model().layerAt(0)->points[0].gx, 0.5, 1e-9);
    EXPECT_NEAR(s->mapAxis(0, 0, 0.5, true), 0.25, 1e-9);
    EXPECT_NEAR(s->mapAxis(1, 0, 0.5, true), 0.5, 1e-9) << "no range on y";
    CObject *range = editor->findObject("ui.range");
    ASSERT_EQ(errorMessage(range->setAttr("max", "1", true)), "");
    EXPECT_NEAR(s->model().layerAt(0)->points[0].gx, 0.5, 1e-9) << "no update told yet";
    ASSERT_EQ(errorMessage(range->runEvent("changed")), "");
    EXPECT_NEAR(s->model().layerAt(0)->points[0].gx, 0.25, 1e-9);
    EXPECT_NEAR(s->model().layerAt(0)->points[1].gx, 0.75, 1e-9);
}

// A click on empty ground with nothing selected before resets the layer and clears the spectrum displays;
// a click that deselects a point does not.
TEST_F(SurfaceEditors, AClickOnEmptyGroundResetsTheDisplays) {
    ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
    auto *spectrum = dynamic_cast<CSurfaceSpectrum *>(editor->findObject("ui.spectrum"));
    const double x0 = 0.25 * 259 + 20;
    ASSERT_EQ(run({{"press", x0, 100}, {"release", x0, 100}}), "");
    ASSERT_EQ(cs()->model().selection().count(), 1);
    ASSERT_EQ(run({{"press", 150, 20}, {"release", 150, 20}}), "");
    EXPECT_EQ(spectrum->resets, 0) << "the press still had a selection";
    EXPECT_EQ(engineValues("cs-reset", 0), std::vector<double>{1});
    ASSERT_EQ(run({{"press", 150, 20}, {"release", 150, 20}}), "");
    EXPECT_EQ(spectrum->resets, 1);
    EXPECT_EQ(engineValues("cs-reset", 0), std::vector<double>{0});
}

// A segment under the pointer is stroked wider, unless its ends no longer match the points it was drawn for.
TEST_F(SurfaceEditors, TheHoveredSegmentIsStrokedWider) {
    withBrushes = true;
    ASSERT_EQ(load(editorAttrs({{"is-draw-segments", "true"}, {"brush-set", "ui.brushes"}}),
                   {bandLayer({{"is-drag-segments", "true"}})}),
              "");
    CControlSurface *s = cs();
    ASSERT_EQ(s->painter().segments().count(), 1);
    struct Case {
        double y;
        bool mismatch;
        double brush;
    };
    const Case cases[] = {{105, false, 4.5}, {130, false, 2.5}, {105, true, 2.5}};
    for (const Case &c : cases) {
        ASSERT_EQ(run({{"move", 150, c.y}}), "");
        probe(s).segmentMismatch() = c.mismatch;
        s->draw();
        ASSERT_NE(s->brush(), nullptr);
        EXPECT_DOUBLE_EQ(s->brush()->size, c.brush) << c.y << " " << c.mismatch;
    }
}

// Hit tests of a press: the nearer of two overlapping points wins; a press 5.9 pixels off a drag segment
// takes it, 6 pixels off does not.
TEST_F(SurfaceEditors, PressesPickTheNearestPointAndSegmentsBelowSixPixels) {
    ASSERT_EQ(load(editorAttrs({{"is-draw-segments", "true"}}), {bandLayer({{"is-drag-segments", "true"}})}), "");
    CControlSurface *s = cs();
    ASSERT_EQ(s->painter().segments().count(), 1);
    struct Case {
        double x;
        double y;
        PointRef point;
        int32_t segment;
    };
    const double x0 = 0.25 * 259 + 20;
    const Case cases[] = {{x0 + 3, 103, PointRef{0, 0}, -1}, {150, 105.9, PointRef{}, 0}, {150, 106, PointRef{}, -1}};
    for (const Case &c : cases) {
        ASSERT_EQ(run({{"press", c.x, c.y}}), "");
        EXPECT_EQ(s->draggedPoint(), c.point) << c.x << "," << c.y;
        EXPECT_EQ(probe(s).dragSegment(), c.segment) << c.x << "," << c.y;
        ASSERT_EQ(run({{"release", c.x, c.y}}), "");
    }
}

// A selection area takes the points within 7 pixels of its edges.
TEST_F(SurfaceEditors, ASelectionAreaReachesSevenPixelsBeyondItsEdges) {
    struct Case {
        double right; // the area's right edge
        int32_t selected;
    };
    const double x0 = 0.25 * 259 + 20;
    // The area's right edge is exclusive once grown: a centre 7 pixels beyond it is outside.
    const Case cases[] = {{x0 - 6.9, 1}, {x0 - 7, 0}};
    for (const Case &c : cases) {
        ASSERT_EQ(load(editorAttrs(), {bandLayer()}), "");
        ASSERT_EQ(run({{"press", 22, 60}, {"move", c.right - 1, 140}, {"release", c.right - 1, 140}}), "");
        EXPECT_EQ(cs()->model().selection().count(), c.selected) << c.right;
        TearDown();
        SetUp();
    }
}

// Freeform drawing resamples the curve into at least two points, whatever the layer asks for.
TEST_F(SurfaceEditors, FreeformDrawingKeepsAtLeastTwoPoints) {
    ASSERT_EQ(
        load(editorAttrs({{"is-simple-xy-param-mode", "true"}, {"temp-point-filter-mode", "-1"}}), {curveLayer("1")}),
        "");
    CAttrMap params;
    ASSERT_EQ(errorMessage(cs()->runEvent("toggle-freeform-drawing", params)), "");
    ASSERT_EQ(cs()->model().layerAt(0)->pointCount, 2);
    const std::vector<double> xy = engineValues("cs-xy", 0);
    ASSERT_GE(xy.size(), 2u);
    EXPECT_NEAR(xy[0], 0.0, 1e-9);
}

// An Alt drag zooms the scrolled view to the dragged span; an Alt double-click shows everything again.
TEST_F(SurfaceEditors, AnAltDragZoomsAndAnAltDoubleClickResets) {
    ASSERT_EQ(loadZoomable("1", "0"), "");
    CObject *scroller = editor->findObject("ui.main.scroller");
    ASSERT_NE(scroller, nullptr);
    ASSERT_EQ(run({{"press", 80, 50, {"alt"}}, {"move", 210, 150, {"alt"}}, {"release", 210, 150, {"alt"}}}), "");
    // The span over the graph's width: from 80 / 260 to 210 / 260.
    EXPECT_NEAR(scroller->getAttrReal("ratio-x"), 130.0 / 260, 1e-6);
    EXPECT_NEAR(scroller->getAttrReal("offset-x"), 80.0 / 260, 1e-6);
    EXPECT_FALSE(cs()->areaGesture().isZoom());
    ASSERT_EQ(run({{"press", 100, 100, {"alt", "double"}}, {"release", 100, 100, {"alt"}}}), "");
    EXPECT_NEAR(scroller->getAttrReal("ratio-x"), 1.0, 1e-9);
    EXPECT_NEAR(scroller->getAttrReal("offset-x"), 0.0, 1e-9);
}

// On a zoomed surface an Alt drag with the right button pans: the visible part moves by the pointer's travel over
// the graph's width, the zoom stays, and the points stay where they are.
TEST_F(SurfaceEditors, AnAltRightDragPansTheZoomedGraph) {
    ASSERT_EQ(loadZoomable("0.5", "0.25"), "");
    CObject *scroller = editor->findObject("ui.main.scroller");
    ASSERT_NE(scroller, nullptr);
    ASSERT_EQ(run({{"press-r", 150, 150, {"alt"}}, {"move", 124, 150, {"alt"}}}), "");
    EXPECT_TRUE(cs()->panGesture().isActive());
    ASSERT_EQ(run({{"release-r", 124, 150}}), "");
    EXPECT_FALSE(cs()->panGesture().isActive());
    EXPECT_NEAR(scroller->getAttrReal("offset-x"), 0.25 - 26.0 / 260, 1e-6);
    EXPECT_NEAR(scroller->getAttrReal("ratio-x"), 0.5, 1e-9);
    EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.25, 5e-5) << "the point stays";
}

// A scaling drag of a controller tied to the surface moves only the gains of the selected bands, each as far as
// a drag with nothing selected moves it; the others keep theirs.
TEST_F(SurfaceEditors, AScalingDragOfATiedControllerMovesOnlyTheSelectedPoints) {
    struct Case {
        std::vector<PointRef> selection;
        std::vector<bool> moved; // of the two bands
    };
    const std::vector<Case> cases = {
        {{}, {true, true}}, // nothing selected: every band (the reference of the others)
        {{PointRef{0, 1}}, {false, true}},
        {{PointRef{0, 0}, PointRef{0, 1}}, {true, true}},
        {{PointRef{1, 0}}, {false, false}}, // a point of another layer selects nothing of the bands
    };
    const double start[] = {0.2, 0.8};
    std::vector<double> scaled;
    for (const Case &c : cases) {
        ASSERT_EQ(load(editorAttrs(), {bandLayer(), curveLayer()}, {";1"},
                       {element("ui:ui-param-controller", "scaler",
                                {{"ui-param", "ui.main.cs.bands.ui-param-y"},
                                 {"ui-param-count", "ui.main.cs.bands.ui-param-count"},
                                 {"control-surface", "ui.main.cs"},
                                 {"sensitivity", "1"}})}),
                  "");
        CUIParam *gain = paramAt("ui.main.cs.bands.ui-param-y");
        gain->beginEdit(false, -1, nullptr);
        for (int32_t e = 0; e < 2; ++e) {
            CUIParamValue v = record(start[e]);
            gain->setNormalizedValue(e, &v, -1);
        }
        gain->endEdit();
        CControlSurfaceStructs::PointRefs selection;
        for (const PointRef &ref : c.selection)
            selection.append(ref);
        cs()->model().restoreSelection(selection);
        auto *scaler = dynamic_cast<CUIParamController *>(editor->findObject("ui.main.scaler"));
        ASSERT_NE(scaler, nullptr);
        moveCursor(shared(), 200, 150);
        scaler->beginDrag(CUIParamController::kModeScale, -1, -1, nullptr);
        moveCursor(shared(), 200, 170);
        scaler->drag(false, false, false);
        scaler->endDrag(false);
        std::vector<double> gains;
        for (int32_t e = 0; e < 2; ++e)
            gains.push_back(gain->getNormalizedValue(e, -1).value[0]);
        if (scaled.empty()) {
            scaled = gains;
            // Down scales towards the middle of the two.
            ASSERT_GT(scaled[0], start[0] + 0.01);
            ASSERT_LT(scaled[1], start[1] - 0.01);
        }
        for (int32_t e = 0; e < 2; ++e)
            EXPECT_EQ(gains[e], c.moved[e] ? scaled[e] : start[e]) << c.selection.size() << " selected, band " << e;
        releaseObject(editor);
        editor = nullptr;
    }
}

// A "copy group" button copies, for each layer the user may edit and the surface can use, the first parameter
// bound in the order count, x-y, x, y, ... from the shown group into the group it names (counted from 1);
// nothing else of the layer is copied. Naming the shown group writes nothing.
TEST_F(SurfaceEditors, CopyGroupCopiesTheFirstBoundParameterOfEachUsableEditableLayer) {
    struct Case {
        const char *group;
        bool copies;
    };
    const Case cases[] = {{"2", true}, {"1", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_EQ(load(editorAttrs(), {bandLayer(), curveLayer(), fixedLayer(), brokenLayer()}, {";1"},
                       {commandButton("copy", "copy-group", {{"text", c.group}})}),
                  "");
        ASSERT_TRUE(cs()->model().layerAt(3)->isInvalid);
        write("bands.ui-param-count", 0, 1);
        write("bands.ui-param-x", 0, 0.9);
        write("curve.ui-param-xy", 1, 0.75);
        write("fixed.ui-param-count", 0, 5);
        write("broken.ui-param-count", 0, 0);
        const std::vector<double> curve = engineValues("cs-xy", 0);
        // The second group of every parameter as it is before the copy.
        const auto secondGroups = [this] {
            std::vector<std::vector<double>> values;
            for (const char *name : {"cs-count", "cs-xy", "cs-x", "cs-prev", "cs-reset"})
                values.push_back(engineValues(name, 1));
            return values;
        };
        const std::vector<std::vector<double>> untouched = secondGroups();
        const std::vector<std::string> before = history();
        ASSERT_EQ(click("copy"), "");
        std::vector<std::string> entries = history();
        entries.erase(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(before.size()));
        std::vector<std::vector<double>> expected = untouched;
        if (c.copies) {
            // The entries name the group written.
            EXPECT_EQ(entries, (std::vector<std::string>{"Count change (2)", "Curve change (2)"}));
            expected[0] = {1};
            expected[1] = curve;
        } else {
            EXPECT_TRUE(entries.empty());
        }
        EXPECT_EQ(secondGroups(), expected);
        TearDown();
        SetUp();
    }
}

// A "reset" button resets every bound parameter of every layer the surface can use, editable or not, in one
// undo entry that continues no other: "Control surface reset", or with a title the title and the group it
// names.
TEST_F(SurfaceEditors, ResetIsOneEntryOverEveryUsableLayer) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> params;
        const char *title;
    };
    const Case cases[] = {
        {{}, "Control surface reset"},
        {{{"title", "Bands"}, {"group", "2"}}, "Bands (3) reset"},
        {{{"title", ""}, {"group", "2"}}, "Control surface reset"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(load(editorAttrs(), {bandLayer(), curveLayer(), fixedLayer(), brokenLayer()}, {";1"},
                       {commandButton("reset", "reset", c.params)}),
                  "");
        write("bands.ui-param-count", 0, 1);
        write("bands.ui-param-x", 0, 0.9);
        write("bands.ui-param-bw", 1, 0.8);
        write("bands.ui-param-filter-mode", 0, 4);
        write("curve.ui-param-xy", 1, 0.75);
        write("fixed.ui-param-count", 0, 5);
        write("broken.ui-param-count", 0, 0);
        const size_t before = history().size();
        ASSERT_EQ(click("reset"), "");
        const std::vector<std::string> names = history();
        ASSERT_EQ(names.size(), before + 1);
        EXPECT_EQ(names.back(), c.title);
        {
            CCriticalSectionLock hold(base->lock);
            const CAudioParamUndoHistory *steps = base->getHistory();
            ASSERT_NE(steps, nullptr);
            ASSERT_GT(steps->steps.count(), 0);
            EXPECT_EQ(steps->steps[steps->steps.count() - 1]->mergeId, -1);
            EXPECT_FALSE(steps->steps[steps->steps.count() - 1]->isMergeable);
        }
        EXPECT_EQ(engineValues("cs-count", 0), std::vector<double>{2});
        EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.25, 1e-9);
        EXPECT_NEAR(engineValues("cs-bw", 0)[1], 0.3, 1e-9);
        EXPECT_NEAR(engineValues("cs-filter", 0)[0], 1, 1e-9);
        EXPECT_NEAR(engineValues("cs-xy", 0)[1], 0.5, 1e-9);
        EXPECT_NEAR(engineValues("cs-prev", 0)[0], 2, 1e-9) << "a layer the user may not edit is reset too";
        EXPECT_EQ(engineValues("cs-reset", 0), std::vector<double>{0}) << "a layer the surface cannot use is not";
        TearDown();
        SetUp();
    }
}

// A range's update moves the points of the layers that map the changed axis through it; a sender that is no
// range is only logged.
TEST_F(SurfaceEditors, ARangeUpdateRereadsTheAxesItMapsAndAnUnknownSenderIsLogged) {
    struct Case {
        TestElement layer;
        double gx, gy; // of the first point after the range became 0..1
    };
    Case cases[] = {
        {bandLayer({{"min-max-y", "ui.range"}}), 0.25, 0.5},
        {curveLayer(), 0.0, 0.5},
    };
    cases[1].layer.attrs.push_back({"min-max-x", "ui.range"});
    for (Case &c : cases) {
        SCOPED_TRACE(c.layer.name);
        ASSERT_EQ(load(editorAttrs(), {std::move(c.layer)}, {";1"},
                       {commandButton("stray", "min-max-update", {{"sender", "ui.units-x"}})}),
                  "");
        CObject *range = editor->findObject("ui.range");
        ASSERT_EQ(errorMessage(range->setAttr("max", "1", true)), "");
        const double gx = cs()->model().layerAt(0)->points[0].gx;
        const double gy = cs()->model().layerAt(0)->points[0].gy;
        {
            DebugLogCapture log;
            ASSERT_EQ(click("stray"), "");
            EXPECT_EQ(log.lines(), std::vector<std::string>{"Unable to find min/max object: ui.units-x // ui.main.cs"});
        }
        EXPECT_EQ(cs()->model().layerAt(0)->points[0].gx, gx);
        EXPECT_EQ(cs()->model().layerAt(0)->points[0].gy, gy);
        ASSERT_EQ(errorMessage(range->runEvent("changed")), "");
        EXPECT_NEAR(cs()->model().layerAt(0)->points[0].gx, c.gx, 1e-9);
        EXPECT_NEAR(cs()->model().layerAt(0)->points[0].gy, c.gy, 1e-9);
        TearDown();
        SetUp();
    }
}

// Without freehand input a right press on a band selects it and opens its popup of filter types; the release
// over it keeps that selection and leaves no undo entry.
TEST_F(SurfaceEditors, ARightPressOnABandOpensItsPopup) {
    ASSERT_EQ(load(editorAttrs({{"popup-list-tag", "ui:cs-popup"}}),
                   {bandLayer({{"filter-mode-value-list", "ui.filter-types"}})}),
              "");
    CControlSurface *s = cs();
    const double x1 = 0.75 * 259 + 20;
    shared()->setPressedView(s);
    const size_t before = history().size();
    ASSERT_EQ(run({{"press-r", x1, 100}}), "");
    EXPECT_EQ(shared()->getPressedView(), nullptr) << "the popup takes the pointer";
    const std::vector<std::string> requests = popupRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("ui.main.cs ui:cs-popup ", 0), 0u) << requests[0];
    EXPECT_EQ(selection(), std::vector<PointRef>{(PointRef{0, 1})});
    EXPECT_FALSE(s->strokeGesture().isActive());
    ASSERT_EQ(run({{"release-r", x1, 100}}), "");
    EXPECT_EQ(selection(), std::vector<PointRef>{(PointRef{0, 1})});
    EXPECT_EQ(history().size(), before);
}

// A right click that is no stroke selects every point of the current layer where that layer is editable, and
// nothing on a layer that is not; with freehand input a right stroke from 3 pixels on is drawing instead: it
// moves the points it passes, files them as "Filter position change" and selects nothing.
TEST_F(SurfaceEditors, APlainRightClickSelectsTheCurrentLayerAndAStrokeDraws) {
    struct Case {
        const char *name;
        bool freehand;
        bool editable;
        double length; // of the stroke to the right
        size_t selected;
        bool drawn;
    };
    const Case cases[] = {
        {"click", false, true, 0, 2, false},
        {"click on a fixed layer", false, false, 0, 0, false},
        {"short stroke", true, true, 2.9, 2, false},
        {"stroke", true, true, 3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(editorAttrs({{"is-freehand-mode-allowed", c.freehand ? "true" : "false"}}),
                       {bandLayer({{"is-editable", c.editable ? "true" : "false"}})}),
                  "");
        const size_t before = history().size();
        ASSERT_EQ(run({{"press-r", 150, 20}}), "");
        EXPECT_EQ(cs()->strokeGesture().isActive(), c.freehand);
        EXPECT_TRUE(popupRequests().empty());
        ASSERT_EQ(run({{"move", 150 + c.length, 20, {"button-r"}}, {"release-r", 150 + c.length, 20}}), "");
        EXPECT_FALSE(cs()->strokeGesture().isActive());
        EXPECT_EQ(selection().size(), c.selected);
        const std::vector<std::string> names = history();
        if (c.drawn) {
            ASSERT_EQ(names.size(), before + 1);
            EXPECT_EQ(names.back(), "Filter position change (1)");
            EXPECT_NEAR(engineValues("cs-x", 0)[0], (150 + c.length - 20) / 260, 5e-5);
        } else {
            EXPECT_EQ(names.size(), before);
            EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.25, 1e-9);
        }
        TearDown();
        SetUp();
    }
}

// In slider mode a right click changes no selection.
TEST_F(SurfaceEditors, ARightClickInSliderModeSelectsNothing) {
    ASSERT_EQ(load(editorAttrs({{"is-slider-mode", "true"}}), {bandLayer()}), "");
    ASSERT_EQ(run({{"press-r", 150, 20}, {"release-r", 150, 20}}), "");
    EXPECT_TRUE(selection().empty());
}

// The extra buttons step the hovered band's filter type through the list's types, round at both ends; the
// type in between two counts as the upper one. Each step is one entry.
TEST_F(SurfaceEditors, TheExtraButtonsStepTheHoveredBandsFilterTypeRound) {
    struct Case {
        double type;
        int32_t button;
        double stepped;
    };
    const Case cases[] = {{2, 1, 0}, {0, 2, 2}, {1, 1, 2}, {1, 2, 0}, {1.5, 2, 1}};
    const double x1 = 0.75 * 259 + 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " button " + std::to_string(c.button));
        ASSERT_EQ(load(editorAttrs(), {bandLayer({{"filter-mode-value-list", "ui.filter-types"}})}), "");
        write("bands.ui-param-filter-mode", 1, c.type);
        ASSERT_EQ(run({{"move", x1, 100}}), "");
        const size_t before = history().size();
        ASSERT_EQ(xbutton(c.button, x1, 100), "");
        EXPECT_NEAR(engineValues("cs-filter", 0)[1], c.stepped, 1e-9);
        EXPECT_NEAR(engineValues("cs-filter", 0)[0], 1, 1e-9) << "the other band";
        ASSERT_EQ(history().size(), before + 1);
        EXPECT_EQ(history().back(), "Type change (1)");
        // Over nothing the buttons do nothing.
        ASSERT_EQ(run({{"move", 150, 20}}), "");
        ASSERT_EQ(xbutton(c.button, 150, 20), "");
        EXPECT_EQ(history().size(), before + 1);
        TearDown();
        SetUp();
    }
}

// The popup's choice: a type sets it on every selected band, each as an entry of its own; the item two
// before the types removes the first selected band only; the item just before them does nothing.
TEST_F(SurfaceEditors, ThePopupsChoiceSetsTheTypeOfTheSelectedBandsOrRemovesOne) {
    struct Case {
        int32_t index;
        std::vector<double> types; // of the bands afterwards
        size_t entries;
    };
    const Case cases[] = {{4, {2, 2}, 2}, {2, {0, 0}, 2}, {0, {1}, 1}, {1, {1, 1}, 0}};
    const double x0 = 0.25 * 259 + 20;
    const double x1 = 0.75 * 259 + 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_EQ(load(editorAttrs(), {bandLayer({{"filter-mode-value-list", "ui.filter-types"}})}), "");
        ASSERT_EQ(run({{"press", x0, 100},
                       {"release", x0, 100},
                       {"press", x1, 100, {"shift"}},
                       {"release", x1, 100, {"shift"}}}),
                  "");
        ASSERT_EQ(selection().size(), 2u);
        const size_t before = history().size();
        ASSERT_EQ(choose(c.index), "");
        EXPECT_EQ(history().size(), before + c.entries);
        std::vector<double> types = engineValues("cs-filter", 0);
        types.resize(engineValues("cs-count", 0)[0]);
        EXPECT_EQ(types, c.types);
        if (c.index == 0) {
            EXPECT_EQ(history().back(), "Control point remove (1)");
            EXPECT_NEAR(engineValues("cs-x", 0)[0], 0.75, 1e-9) << "the first band went, the second took its place";
        }
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace tarn::test
