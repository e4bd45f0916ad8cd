// Render frames of a stand-in of the editor's main window (594 x 215, ten sectors) built from a description
// held here: title frames over shadows, three panels with texture, gradient and light overlays, knobs with
// their shadows, a popup frame and one dynamic knob, all from the shipped image sets under the palette
// "Military". A full frame redraws all ten sectors; the dirty-sector frame redraws the dynamic knob's sector
// from its cached static layer, which is what a turning knob costs each frame.

#include "Audio/VST/LibraryComposition.h"
#include "Core/Application.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CNotifyServer.h"
#include "Core/CObject.h"
#include "Core/CObjectEventBridge.h"
#include "Core/CResourceReader.h"
#include "Platform/ThreadId.h"
#include "UI/CSectorMap.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace tarn;

namespace {

constexpr double kWidth = 594;
constexpr double kHeight = 215;

class CQuietBridge : public CObjectEventBridge {
public:
    CError *post(const CAttrMap &) override { return nullptr; }
};

struct Node {
    std::string tag;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Node> children;
};

using Attrs = std::vector<std::pair<std::string, std::string>>;

Attrs placed(const std::string &border, const std::string &width, const std::string &height, Attrs more = {}) {
    Attrs attrs = {{"placement", "overlay"}, {"alignment-h", "left"}, {"alignment-v", "top"},
                   {"outer-border", border}, {"width", width},        {"height", height}};
    attrs.insert(attrs.end(), more.begin(), more.end());
    return attrs;
}

// Text and a number, appended bit by bit: chains of + on temporaries trip a false -Wrestrict in optimised
// GCC 12 builds.
std::string join(const char *text, int number, const char *tail = "") {
    std::string out = text;
    out += std::to_string(number);
    out += tail;
    return out;
}

Attrs full(Attrs more) { return placed("L0 T0", "full", "full", std::move(more)); }

Node panel(int index) {
    Node p{"ui:view", join("panel", index), placed(join("L", 6 + index * 196, " T32"), "190", "177"), {}};
    p.children = {
        {"ui:frame",
         "fill",
         full({{"has-borders", "0"},
               {"image-set", "shared::is.frame"},
               {"color", "RealisticPanel"},
               {"color-slots", "."}}),
         {}},
        {"ui:picture",
         "texture",
         full({{"image-set", "shared::is.texture"},
               {"is-tiling-x", "true"},
               {"is-tiling-y", "true"},
               {"color", "PanelTexture"},
               {"color-slots", "."},
               {"draw-opacity", "0.33"}}),
         {}},
        {"ui:overlay-gradient",
         "gradient",
         full({{"color", "RealisticPanelGradient"},
               {"color-slots", "."},
               {"draw-opacity", "0.66"},
               {"is-tiling-x", "true"},
               {"is-tiling-y", "true"}}),
         {}},
        {"ui:overlay-global-light",
         "light",
         full({{"image-set", "shared::is.globallight"},
               {"color", "ShadowLight"},
               {"color-slots", "."},
               {"draw-opacity", "0.33"},
               {"pos-x", "0.3"},
               {"pos-y", "0.2"}}),
         {}},
        {"ui:shadow",
         "titleshade",
         placed("L6 T6", "178", "24", {{"image-set", "shared::is.shadow"}, {"color", "Shadow"}, {"color-slots", "."}}),
         {}},
        {"ui:frame",
         "title",
         placed("L6 T6", "178", "22",
                {{"image-set", "shared::is.frame"}, {"color", "TitleFrame"}, {"color-slots", "."}}),
         {}},
    };
    for (int k = 0; k < 2; ++k) {
        const std::string border = join("L", 20 + k * 90, " T100");
        p.children.push_back(
            {"ui:picture",
             join("knobshade", k),
             placed(border, "compact", "compact",
                    {{"image-set", "shared::is.shadowknob"}, {"color", "Shadow"}, {"color-slots", "."}}),
             {}});
        Attrs knob = {{"image-set", "shared::is.knob"}};
        // The second knob of the middle panel turns: the one dynamic view.
        if (index == 1 && k == 1)
            knob.push_back({"is-dynamic", "true"});
        p.children.push_back({"ui:picture", join("knob", k), placed(border, "compact", "compact", knob), {}});
    }
    return p;
}

Node mainWindow() {
    Node root{"ui:view",
              "main",
              {{"is-root-view", "true"}, {"width", "594"}, {"height", "215"}, {"palette", "Military"}},
              {}};
    root.children = {
        {"ui:frame",
         "back",
         full({{"has-borders", "0"}, {"image-set", "shared::is.frame"}, {"color", "Background"}, {"color-slots", "."}}),
         {}},
        {"ui:frame",
         "caption",
         placed("L0 T0", "594", "26",
                {{"image-set", "shared::is.frame"}, {"color", "WindowTitle"}, {"color-slots", "."}}),
         {}},
    };
    for (int i = 0; i < 3; ++i)
        root.children.push_back(panel(i));
    root.children.push_back({"ui:shadow",
                             "popupshade",
                             placed("L380 T40", "150", "90",
                                    {{"image-set", "shared::is.shadow"}, {"color", "Shadow"}, {"color-slots", "."}}),
                             {}});
    root.children.push_back(
        {"ui:frame",
         "popup",
         placed("L380 T40", "146", "86", {{"image-set", "shared::is.popup"}, {"color", "Panel"}, {"color-slots", "."}}),
         {}});
    return root;
}

// As the description loader reads a node: attributes with deferred handlers, init, the handlers, the children,
// then the children's end.
CError *build(CObject *parent, const Node &node) {
    CObject *object = nullptr;
    if (CError *error = parent->addChild(&object, node.tag.c_str(), node.name.c_str(), false))
        return error;
    for (const auto &[name, value] : node.attrs)
        if (CError *error = object->setAttr(name.c_str(), value.c_str(), false))
            return error;
    if (CError *error = object->init())
        return error;
    if (CError *error = object->initAttrs())
        return error;
    for (const Node &child : node.children)
        if (CError *error = build(object, child))
            return error;
    if (CError *error = object->initChilds())
        return error;
    object->setState(CObject::kLoaded);
    return nullptr;
}

// The window, built once for the program: the shared description with the shipped graphic data, then the
// services and the main window in an editor tree.
class Window {
public:
    Window() {
        composeLibrary();
        if (!check(CClassRegistry::global().fill()))
            return;
        CResourceReader::buildIndex();
        m_shared = new CObject();
        m_shared->initRoot();
        m_shared->setNotifyServer(nullptr);
        CObject::setSharedRoot(m_shared);
        if (!check(m_shared->loadDescription("SharedData.xml", true)))
            return;
        m_root = new CObject();
        m_root->initRoot();
        m_root->setNotifyServer(new CNotifyServer());
        m_root->setEventBridge(&m_bridge, platform::currentThreadId());
        const Node services{"core:object", "ui", {}, {{"ui:window-shared-data", "window-shared-data", {}, {}}}};
        if (!check(build(m_root, services)) || !check(build(m_root, mainWindow())))
            return;
        view = dynamic_cast<CView *>(m_root->findObject("main"));
        dynamic = dynamic_cast<CView *>(m_root->findObject("main.panel1.knob1"));
        if (view == nullptr || dynamic == nullptr || !check(view->sectorMap()->resize(view, kWidth, kHeight)))
            view = nullptr;
    }

    bool check(CError *error) {
        if (error == nullptr)
            return true;
        CString text;
        getErrorText(error, text, true);
        std::fprintf(stderr, "the window stand-in could not be built: %s\n", text.text8());
        return false;
    }

    CView *view = nullptr;
    CView *dynamic = nullptr;
    int32_t frame = 0;

private:
    CQuietBridge m_bridge;
    CObject *m_shared = nullptr;
    CObject *m_root = nullptr;
};

Window &window() {
    static Window built;
    return built;
}

bool renderFrame(benchmark::State &state, Window &w) {
    CSectorMap *map = w.view->sectorMap();
    if (CError *error = map->renderFrame(w.view, ++w.frame)) {
        logAndRelease(error);
        state.SkipWithError("render frame failed");
        return false;
    }
    state.counters["sectors"] = map->redrawnSectors().count();
    map->endFrame();
    return true;
}

void BM_MainWindowFullFrame(benchmark::State &state) {
    Window &w = window();
    if (w.view == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        w.view->sectorMap()->invalidateRect(CRect{0, 0, kWidth, kHeight});
        if (!renderFrame(state, w))
            break;
    }
}
BENCHMARK(BM_MainWindowFullFrame)->Unit(benchmark::kMicrosecond);

void BM_MainWindowDirtySector(benchmark::State &state) {
    Window &w = window();
    if (w.view == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    // One full frame first, so that every sector's static cache is valid.
    w.view->sectorMap()->invalidateRect(CRect{0, 0, kWidth, kHeight});
    if (!renderFrame(state, w))
        return;
    for (auto _ : state) {
        w.dynamic->invalidate();
        if (!renderFrame(state, w))
            break;
    }
}
BENCHMARK(BM_MainWindowDirtySector)->Unit(benchmark::kMicrosecond);

} // namespace
