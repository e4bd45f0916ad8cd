// One step of a scroll bar's thumb drag: a list of 100 presets (a text view of 100 paragraphs in the shipped
// font, 300 pixels high) beside its vertical bar, the thumb held and the pointer moved by 3 pixels. The step
// is the bar's move handler writing the new offset into the list, then the layout pass; with the draw, also the
// redraw of the list and the bar into their sectors, as the next frame shows them.

#include "Support/EditorBench.h"

#include "HeadlessUi.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "UI/CSectorMap.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowSharedData.h"
#include "UI/Controls/CScrollerBar.h"

#include <cmath>
#include <string>

using namespace tarn;

namespace {

constexpr int32_t kRows = 100;
constexpr double kStep = 3.0;

std::string listXml() {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<description>
  <template name="core:timer" type="core:timer"/>
  <ui:view name="main" is-root-view="true" width="320" height="300" palette="Military">
    <ui:frame name="panel" placement="overlay" alignment-h="left" alignment-v="top" width="320" height="300"
              has-borders="false" image-set="shared::is.frame" color="Panel" color-slots="."/>
    <ui:textview name="list" placement="overlay" alignment-h="left" alignment-v="top" width="298" height="300"
                 is-scrollable="true" text-alignment="left" text-alignment-v="top" is-read-only="true"
                 is-paragraph-selectable="true" is-paragraph-hoverable="true" text-color="PanelText"
                 font-name="shared::font.base" title="">
)";
    for (int32_t i = 0; i < kRows; ++i)
        xml += R"(      <ui:textview-p name="p)" + std::to_string(i) + R"(" content="[B]Preset )" +
               std::to_string(i + 1) +
               R"([/B] of the factory bank"/>
)";
    xml += R"(    </ui:textview>
    <ui:view name="holder" placement="overlay" alignment-h="left" alignment-v="top" outer-border="L298" width="22"
             height="300" scrolled-view="^list">
      <ui:scroller-bar name="bar" placement="overlay" alignment-h="left" alignment-v="top" width="22" height="300"
                       is-vertical="true" is-resizeable="false" is-snapshots-enabled="false" is-show-real-range="false"
                       scroll-fps="16" timer-tag="core:timer" image-set="shared::is.scroller" color="ScrollerBar"
                       color-slots="."/>
    </ui:view>
  </ui:view>
</description>
)";
    return xml;
}

void timeDragSteps(benchmark::State &state, bool draw) {
    test::ScratchFolder folder;
    bench::withHeadlessRoot(state, 1.0, [&](CObject *root) {
        if (bench::skipOnError(state, ember::addUiServices(root)) ||
            bench::skipOnError(state, bench::loadXml(root, folder, "list", listXml())))
            return;
        CView *rootView = bench::viewAt(root, "main");
        auto *bar = dynamic_cast<CScrollerBar *>(root->findObject("main.holder.bar"));
        auto *shared = dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data"));
        if (rootView == nullptr || bar == nullptr || shared == nullptr) {
            state.SkipWithError("the description made no scroll bar");
            return;
        }
        CSectorMap *map = rootView->sectorMap();
        const CRect clip = rootView->viewArea()->clipRect();
        if (bench::skipOnError(state, rootView->viewArea()->updateLayout()) ||
            bench::skipOnError(state, map->resize(rootView, clip.width, clip.height)) ||
            bench::skipOnError(state, map->renderFrame(rootView, 1)))
            return;
        map->endFrame();
        // The list tells the bar how much of it shows.
        if (bench::skipOnError(state, bar->runEvent("update-scroller")))
            return;
        const double ratio = bar->ratio();
        if (!(ratio > 0.0 && ratio < 1.0)) {
            state.SkipWithError("the list does not scroll");
            return;
        }
        // The pointer pressed on the thumb's middle, in the bar's coordinates and on the screen.
        const double x = 11.0;
        double y = std::fmax(20.0, 300.0 * ratio / 2.0);
        shared->hid.x = shared->hid.trackX = x;
        shared->hid.y = shared->hid.trackY = y;
        if (bench::skipOnError(state, bench::runEvent(bar, "mouse-press", {{"x", x}, {"y", y}, {"button", 'L'}})))
            return;
        if (!bar->dragInfo().isActive) {
            state.SkipWithError("the press started no drag");
            return;
        }
        int32_t frame = 1;
        double direction = 1.0;
        for (auto _ : state) {
            // Down to the end of the track and back.
            if (y + direction * kStep > 300.0 - 20.0 || y + direction * kStep < 20.0)
                direction = -direction;
            y += direction * kStep;
            shared->hid.y = shared->hid.trackY = y;
            if (bench::skipOnError(state, bench::runEvent(bar, "mouse-move", {{"x", x}, {"y", y}, {"button", 'L'}})))
                return;
            if (draw) {
                if (bench::skipOnError(state, map->renderFrame(rootView, ++frame)))
                    return;
                map->endFrame();
            } else if (bench::skipOnError(state, rootView->viewArea()->updateLayout())) {
                return;
            }
        }
        if (bench::skipOnError(state, bench::runEvent(bar, "mouse-release", {{"x", x}, {"y", y}})))
            return;
        state.SetLabel("ratio " + std::to_string(ratio).substr(0, 5) + ", offset " +
                       std::to_string(bar->offset()).substr(0, 5));
    });
}

void BM_ScrollerBarDragStep(benchmark::State &state) { timeDragSteps(state, false); }
BENCHMARK(BM_ScrollerBarDragStep)->Unit(benchmark::kMicrosecond);

void BM_ScrollerBarDragStepAndDraw(benchmark::State &state) { timeDragSteps(state, true); }
BENCHMARK(BM_ScrollerBarDragStepAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
