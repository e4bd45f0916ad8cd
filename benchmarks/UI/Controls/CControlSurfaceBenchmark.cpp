// The control surface in a window of its own (the shipped slider and point images, the shipped palette), headless:
// - rebuild and draw: the display lists made again from the layers (as after a parameter change or a resize)
//   and the frame that draws them, with its paint; for 30 horizontal sliders (one layer of 30 points bound to a
//   UI parameter, 300 x 750) and for an x-y editor of one layer of 100 points on a curve (400 x 200);
// - a drag step: the point held and the pointer moved by 3 pixels: the move handler (the point's new position,
//   its parameters, the marks), with and without the frame that shows it.

#include "Support/EditorBench.h"

#include "EditorSession.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CControlSurface.h"

#include <cmath>
#include <string>

using namespace tarn;

namespace {

constexpr double kStep = 3.0;

// The surface's own attributes, as the settings window writes them out.
std::string surfaceAttrs(bool isSliderMode, int32_t width, int32_t height) {
    return R"(placement="overlay" alignment-h="left" alignment-v="top" outer-border="L20 T20" width=")" +
           std::to_string(width) + R"(" height=")" + std::to_string(height) + R"(" is-slider-mode=")" +
           (isSliderMode ? "true" : "false") +
           R"(" timer-tag="core:timer" update-fps="15" freehand-right-button-delta="3"
                     color-swatch="ui.cs-color-swatch" image-set="shared::is.csurface" max-point-number-shown="0"
                     hairlines-tag="ui:control-surface-hairlines" curpos-alignment="")";
}

// A layer's attributes; the point count is given by children or by the count.
std::string layerAttrs(bool isFixedY, const char *pointCount) {
    return std::string(R"(base-point-num="1" color="0" kind="point" is-balanced="true" is-fixed-y=")") +
           (isFixedY ? "true" : "false") + R"(" is-editable="true" point-count=")" + pointCount +
           R"(" min-distance="-1" freeform-drawing-distance-threshold="0.05" freeform-drawing-point-count="60")";
}

std::string ownParam(const char *name, double value) {
    const std::string v = std::to_string(value);
    return std::string(R"(<ui:ui-param name=")") + name + R"(" is-simple-attr="true" shared-attribute-value=")" + v +
           R"(" simple-def-value=")" + v + R"("/>)";
}

// The template the surface makes its rulers of.
constexpr const char *kSurfaceTemplates = R"(  <template name="ui:control-surface-hairlines" type="ui:view"
            placement="overlay">
    <ui:view name="ruler1"/>
    <ui:view name="ruler2"/>
  </template>
)";

// The services the surface reads: the precisions and its colour swatch.
constexpr const char *kSurfaceServices = R"(    <ui:global-settings name="global-settings" drag-precision="0.8"
                        mouse-wheel-precision="0.5" shift-key-precision="0.5"/>
    <ui:color-swatch name="cs-color-swatch">
      <core:object name="c0" is-color="true" index="0" color="CSSliderBar"/>
      <core:object name="c1" is-color="true" index="1" color="CSPoint"/>
    </ui:color-swatch>
)";

// A window of the given size around the surface, with the services the surface reads.
std::string windowXml(int32_t width, int32_t height, const std::string &surface) {
    const std::string content = R"(      <ui:frame name="panel" placement="overlay" alignment-h="left" alignment-v="top"
                width="full" height="full" has-borders="0" image-set="shared::is.frame" color="Panel"
                color-slots="."/>
)" + surface + "\n";
    return bench::mainWindowXml(width, height, "Surface", kSurfaceTemplates, kSurfaceServices, content);
}

constexpr int32_t kSliders = 30;
constexpr int32_t kPoints = 100;

// 30 sliders of 25 pixels: one layer of 30 points spread over the height, its x bound to a UI parameter.
std::string slidersXml() {
    std::string surface = "      <ui:control-surface name=\"cs\" " + surfaceAttrs(true, 300, 25 * kSliders) + ">\n";
    surface += "        <ui:control-surface-layer name=\"group\" " +
               layerAttrs(true, std::to_string(kSliders).c_str()) + ">" + ownParam("ui-param-x", 0.5) +
               "</ui:control-surface-layer>\n";
    surface += "      </ui:control-surface>";
    return windowXml(340, 25 * kSliders + 40, surface);
}

// 100 points along a curve over the whole width.
std::string graphXml() {
    std::string surface = "      <ui:control-surface name=\"cs\" " + surfaceAttrs(false, 400, 200) + ">\n";
    surface += "        <ui:control-surface-layer name=\"xy\" " + layerAttrs(false, "0") + ">\n";
    for (int32_t i = 0; i < kPoints; ++i) {
        const double x = (i + 0.5) / kPoints;
        const double y = 0.5 + 0.4 * std::sin(6.283185307179586 * 2.0 * x);
        surface += "          <ui:cs-point name=\"p" + std::to_string(i) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
                   std::to_string(y) + "\"/>\n";
    }
    surface += "        </ui:control-surface-layer>\n      </ui:control-surface>";
    return windowXml(440, 240, surface);
}

struct SurfaceWindow {
    ember::EditorSession session;
    CView *rootView = nullptr;
    CWindowRenderer *renderer = nullptr;
    CControlSurface *cs = nullptr;
    CWindowSharedData *shared = nullptr;

    CError *open(const std::string &path) {
        if (CError *error = session.open(path.c_str()))
            return error;
        if (CError *error = session.openWindow("main-window", rootView, renderer))
            return error;
        cs = dynamic_cast<CControlSurface *>(session.editorRoot()->findObject("ui.main-window.cs"));
        shared = dynamic_cast<CWindowSharedData *>(session.editorRoot()->findObject("ui.window-shared-data"));
        if (cs == nullptr || shared == nullptr)
            return addError(nullptr, "benchmarks/UI/Controls/CControlSurfaceBenchmark", __LINE__, emptyString,
                            "@tarnstr_bench_surface_NoSurface The description made no control surface.");
        return frame();
    }

    CError *frame() { return bench::renderFrame(renderer); }

    // The pointer over a point of the surface, on the screen as the window's input would leave it.
    void pointerAt(double x, double y) {
        const CRect total = cs->viewArea()->totalRect();
        shared->hid.x = shared->hid.trackX = renderer->windowOrigin().x + total.x + x;
        shared->hid.y = shared->hid.trackY = renderer->windowOrigin().y + total.y + y;
    }
};

// Opens the window of the description written here, or skips.
bool openSurface(benchmark::State &state, SurfaceWindow &window, const test::ScratchFolder &folder,
                 const std::string &xml) {
    return !bench::skipOnError(state, bench::compileXml(folder, "surface", xml)) &&
           !bench::skipOnError(state, window.open((folder / "surface.desc").string()));
}

void timeRebuild(benchmark::State &state, const std::string &xml) {
    test::ScratchFolder folder;
    bench::withHeadlessRoot(state, 1.0, [&](CObject *) {
        SurfaceWindow window;
        if (!openSurface(state, window, folder, xml))
            return;
        for (auto _ : state) {
            if (bench::skipOnError(state, window.cs->rebuildMarks()))
                return;
            window.cs->invalidate();
            if (bench::skipOnError(state, window.frame()))
                return;
        }
        state.SetLabel(std::to_string(window.cs->painter().marks().count()) + " marks, " +
                       std::to_string(window.cs->painter().sliderCount()) + " sliders");
    });
}

void BM_ControlSurfaceRebuildAndDraw30Sliders(benchmark::State &state) { timeRebuild(state, slidersXml()); }
BENCHMARK(BM_ControlSurfaceRebuildAndDraw30Sliders)->Unit(benchmark::kMicrosecond);

void BM_ControlSurfaceRebuildAndDraw100PointGraph(benchmark::State &state) { timeRebuild(state, graphXml()); }
BENCHMARK(BM_ControlSurfaceRebuildAndDraw100PointGraph)->Unit(benchmark::kMicrosecond);

// Presses on the mark of the middle point (or slider) and moves it back and forth in steps.
void timeDragSteps(benchmark::State &state, const std::string &xml, bool draw) {
    test::ScratchFolder folder;
    bench::withHeadlessRoot(state, 1.0, [&](CObject *) {
        SurfaceWindow window;
        if (!openSurface(state, window, folder, xml))
            return;
        CControlSurface *cs = window.cs;
        if (cs->painter().marks().count() == 0) {
            state.SkipWithError("the surface shows no point");
            return;
        }
        const auto *mark = cs->painter().marks()[cs->painter().marks().count() / 2];
        double x = mark->x;
        const double y = mark->y;
        window.pointerAt(x, y);
        if (bench::skipOnError(state, bench::runEvent(cs, "mouse-press", {{"x", x}, {"y", y}, {"button", 'L'}})))
            return;
        if (cs->draggedPoint().layer < 0) {
            state.SkipWithError("the press took no point");
            return;
        }
        // A first step moves the point.
        const CControlSurface::PointRef held = cs->draggedPoint();
        const double before = cs->model().layerAt(held.layer)->points[held.point].gx;
        x += kStep;
        window.pointerAt(x, y);
        if (bench::skipOnError(
                state, bench::runEvent(cs, "mouse-move", {{"x", x}, {"y", y}, {"button", 'L'}, {"is-button-l", 1}})))
            return;
        if (cs->model().layerAt(held.layer)->points[held.point].gx == before) {
            state.SkipWithError("the drag did not move the point");
            return;
        }
        double direction = 1.0;
        const double from = x;
        for (auto _ : state) {
            if (std::fabs(x + direction * kStep - from) > 30.0)
                direction = -direction;
            x += direction * kStep;
            window.pointerAt(x, y);
            if (bench::skipOnError(state, bench::runEvent(cs, "mouse-move",
                                                          {{"x", x}, {"y", y}, {"button", 'L'}, {"is-button-l", 1}})))
                return;
            if (draw && bench::skipOnError(state, window.frame()))
                return;
        }
        if (bench::skipOnError(state, bench::runEvent(cs, "mouse-release", {{"x", x}, {"y", y}})))
            return;
        state.SetLabel(std::to_string(cs->painter().marks().count()) + " marks");
    });
}

void BM_ControlSurfaceDragStepSlider(benchmark::State &state) { timeDragSteps(state, slidersXml(), false); }
BENCHMARK(BM_ControlSurfaceDragStepSlider)->Unit(benchmark::kMicrosecond);

void BM_ControlSurfaceDragStep100PointGraph(benchmark::State &state) { timeDragSteps(state, graphXml(), false); }
BENCHMARK(BM_ControlSurfaceDragStep100PointGraph)->Unit(benchmark::kMicrosecond);

void BM_ControlSurfaceDragStepAndDraw100PointGraph(benchmark::State &state) { timeDragSteps(state, graphXml(), true); }
BENCHMARK(BM_ControlSurfaceDragStepAndDraw100PointGraph)->Unit(benchmark::kMicrosecond);

} // namespace
