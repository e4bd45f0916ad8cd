// The window renderer's frame with its paint (the sector map's redraw, then the system's paint message copying
// the redrawn sectors into the window), headless, as the render timer runs it:
// - full: every sector marked, every view drawn again (a resize, a palette or scale change, a first frame);
//   on the editor as the plug-in opens it (the shipped description joined to an engine of this process) for
//   the main window and the settings window;
// - dynamic-only: only dynamic views changed (knobs turned by the host's automation), so each touched sector
//   restores its static layer from the cache and draws the knobs again. The shipped main window has no dynamic
//   view yet, so this runs on a window of the main window's size and panel with a row of eight dynamic knobs
//   over their static shadows; its full frame is measured too, for the comparison.
// A frame has 33 ms at 30 frames a second, shared with everything else the editor does.

#include "Support/EditorBench.h"

#include "EditorSession.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "UI/CSectorMap.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowRenderer.h"

#include <string>
#include <vector>

using namespace tarn;

namespace {

// The main window's size and panel; eight knobs in a row, each over its shadow.
std::string knobWindowXml() {
    std::string content = R"(      <ui:view name="panel" placement="overlay" alignment-h="left" alignment-v="top"
               outer-border="L4 T4" width="586" height="207">
        <ui:shadow name="shade" placement="overlay" alignment-h="left" alignment-v="top" width="full" height="full"
                   image-set="shared::is.shadow" color="Shadow" color-slots="."/>
        <ui:frame name="fill" placement="overlay" alignment-h="left" alignment-v="top" width="full" height="full"
                  has-borders="0" image-set="shared::is.frame" color="Panel" color-slots="."/>
        <ui:picture name="texture" placement="overlay" alignment-h="left" alignment-v="top" width="full" height="full"
                    image-set="shared::is.texture" is-tiling-x="true" is-tiling-y="true" color="PanelTexture"
                    color-slots="." draw-opacity="0.5"/>
        <ui:overlay-gradient name="gradient" placement="overlay" alignment-h="left" alignment-v="top" width="full"
                             height="full" is-tiling-x="true" is-tiling-y="true" color="PanelGradient"
                             color-slots="." draw-opacity="0.5"/>
        <ui:overlay-global-light name="light" placement="overlay" alignment-h="left" alignment-v="top" width="full"
                                 height="full" image-set="shared::is.globallight" color="ShadowLight" color-slots="."
                                 draw-opacity="0.33" pos-x="0.3" pos-y="0.2"/>
        <ui:frame name="title" placement="overlay" alignment-h="left" alignment-v="top" outer-border="L6 T6"
                  width="574" height="26" image-set="shared::is.frame" color="TitleFrame" color-slots="."/>
)";
    // A picture at (left, 70) of its image set's size.
    const auto picture = [](const std::string &name, int left, const char *imageSet, const char *colours) {
        return "        <ui:picture name=\"" + name +
               "\" placement=\"overlay\" alignment-h=\"left\" alignment-v=\"top\" outer-border=\"L" +
               std::to_string(left) + " T70\" width=\"compact\" height=\"compact\" image-set=\"shared::is." + imageSet +
               "\" " + colours + "/>\n";
    };
    for (int i = 0; i < 8; ++i) {
        content += picture("shade" + std::to_string(i), 20 + 70 * i, "shadowknob", R"(color="Shadow" color-slots=".")");
        content += picture("knob" + std::to_string(i), 20 + 70 * i, "knob",
                           R"(color="Knob" color-slots=".|Indicator|Indicator" is-dynamic="true")");
    }
    content += "      </ui:view>\n";
    return bench::mainWindowXml(594, 215, "Knobs", "", "", content);
}

enum class Redraw { Full, DynamicOnly };

// Opens the window of the editor description (the shipped one, or one written here as XML) and times frames
// after the given marks.
void timeFrames(benchmark::State &state, const std::string &xml, const char *window, Redraw redraw) {
    test::ScratchFolder folder;
    std::string description = "UserInterface.xml";
    if (!xml.empty()) {
        description = (folder / "window.desc").string();
        if (bench::skipOnError(state, bench::compileXml(folder, "window", xml)))
            return;
    }
    bench::withHeadlessRoot(state, 1.0, [&](CObject *) {
        ember::EditorSession session;
        CView *rootView = nullptr;
        CWindowRenderer *renderer = nullptr;
        if (bench::skipOnError(state, session.open(description.c_str())) ||
            bench::skipOnError(state, session.openWindow(window, rootView, renderer)) ||
            bench::skipOnError(state, bench::renderFrame(renderer)))
            return;
        CSectorMap *map = rootView->sectorMap();
        const CRect whole = rootView->viewArea()->clipRect();
        std::vector<CView *> dynamicViews;
        for (int i = 0; i < 8; ++i)
            if (CView *knob =
                    bench::viewAt(session.editorRoot(), ("ui.main-window.panel.knob" + std::to_string(i)).c_str()))
                dynamicViews.push_back(knob);
        if (redraw == Redraw::DynamicOnly && dynamicViews.empty()) {
            state.SkipWithError("the window has no dynamic views");
            return;
        }
        for (auto _ : state) {
            if (redraw == Redraw::Full) {
                map->invalidateRect(whole);
            } else {
                for (CView *view : dynamicViews)
                    view->invalidate();
            }
            if (bench::skipOnError(state, bench::renderFrame(renderer)))
                return;
        }
        state.SetLabel(std::to_string(static_cast<int>(whole.width)) + "x" +
                       std::to_string(static_cast<int>(whole.height)) + ", " +
                       std::to_string(map->columns() * map->rows()) + " sectors");
    });
}

void BM_RenderFrameFullMainWindow(benchmark::State &state) { timeFrames(state, "", "main-window", Redraw::Full); }
BENCHMARK(BM_RenderFrameFullMainWindow)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameFullSettingsWindow(benchmark::State &state) {
    timeFrames(state, "", "ui:win-settings", Redraw::Full);
}
BENCHMARK(BM_RenderFrameFullSettingsWindow)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameFullKnobWindow(benchmark::State &state) {
    timeFrames(state, knobWindowXml(), "main-window", Redraw::Full);
}
BENCHMARK(BM_RenderFrameFullKnobWindow)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameDynamicOnlyKnobWindow(benchmark::State &state) {
    timeFrames(state, knobWindowXml(), "main-window", Redraw::DynamicOnly);
}
BENCHMARK(BM_RenderFrameDynamicOnlyKnobWindow)->Unit(benchmark::kMicrosecond);

} // namespace
