// ember ui layout: lays a window's views out headless, as the window renderer would before its first frame,
// and lists per view its rectangles and the view data that layout and drawing start from, then the colour
// swatches and styles of the tree.
#include "EmberCommands.h"
#include "HeadlessUi.h"
#include "SettingsFolder.h"
#include "ToolText.h"

#include "Core/Application.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CTimer.h"
#include "PngWriter.h"
#include "UI/CColorSwatch.h"
#include "UI/CLinearBitmap.h"
#include "UI/CSectorMap.h"
#include "UI/CStyle.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CViewColorSet.h"
#include "UI/CWindowClass.h"
#include "UI/CWindowRenderer.h"
#include "UI/RenderClock.h"
#ifndef _WIN32
#include "Platform/Clock.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Window.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tarn;
using ember::escaped;
using ember::parseNumber;

constexpr double kFrameSeconds = 1.0 / 30.0;

int usage() {
    std::fprintf(stderr,
                 "usage: ember ui layout [--scale S] [--size WxH] [--state PATH=NAMES]... [--time SECONDS] "
                 "[--sectors] <compiled description> [view]\n"
                 "       ember ui layout --window WINDOW [--editor FILE] [--settings DIR] [--scale S] "
                 "[--state READING=VALUE|ui.SETTING=TEXT]... [--param HOST-PARAM=VALUE]... [view]\n"
                 "  --settings  the settings folder the editor's stores read and write (else a scratch folder of\n"
                 "              the command's own: the user's settings are neither read nor changed)\n");
    return 2;
}

int fail(CError *error) { return ember::failWith("ember ui layout", error); }

struct Options {
    double scale = 1.0;
    bool hasSize = false;
    double width = 0.0;
    double height = 0.0;
    std::vector<std::pair<std::string, std::string>> states;
    double time = 0.0;
    bool sectors = false;
    const char *description = nullptr;
    const char *view = nullptr;
};

// The options "ember ui layout" and "ember ui render" share: --scale, --size WxH and --state PATH=NAMES.
// False for a bad value or another option.
bool parseSharedOption(const char *name, const char *value, Options &options) {
    if (!std::strcmp(name, "--scale"))
        return parseNumber(value, options.scale) && options.scale > 0.0;
    if (!std::strcmp(name, "--size")) {
        const char *x = std::strchr(value, 'x');
        if (x == nullptr)
            return false;
        const std::string w(value, x);
        if (!parseNumber(w.c_str(), options.width) || !parseNumber(x + 1, options.height))
            return false;
        options.hasSize = true;
        return true;
    }
    if (!std::strcmp(name, "--state")) {
        const char *equals = std::strchr(value, '=');
        if (equals == nullptr || equals == value)
            return false;
        options.states.emplace_back(std::string(value, equals), std::string(equals + 1));
        return true;
    }
    return false;
}

bool parseOptions(int argc, char **argv, Options &options) {
    int i = 2;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const char *name = argv[i];
        if (!std::strcmp(name, "--sectors")) {
            options.sectors = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (!std::strcmp(name, "--time")) {
            if (!parseNumber(value, options.time) || options.time < 0.0)
                return false;
        } else if (!parseSharedOption(name, value, options)) {
            return false;
        }
    }
    if (i >= argc || argc - i > 2)
        return false;
    options.description = argv[i];
    options.view = i + 1 < argc ? argv[i + 1] : nullptr;
    return true;
}

std::string narrowText(const CString &text) { return escaped(text); }

std::string rectText(const CRect &rect) { return narrowText(CViewArea::rectToText(rect)); }

std::string real(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

// Appended bit by bit: chains of + on temporaries trip a false -Wrestrict in optimised GCC 12 builds.
void field(std::string &line, const char *name, const std::string &value) {
    line += ' ';
    line += name;
    line += '=';
    line += value;
}

void listView(const CView *view, bool sectors) {
    const CViewArea *area = view->viewArea();
    std::string line = narrowText(view->getFullName());
    field(line, "class", narrowText(view->getTag()));
    field(line, "placement", std::to_string(area != nullptr ? area->placement() : 0));
    field(line, "total", rectText(area != nullptr ? area->totalRect() : CRect{}));
    field(line, "clip", rectText(area != nullptr ? area->clipRect() : CRect{}));
    field(line, "z", std::to_string(view->zIndex()));
    if (view->isDynamic())
        line += " dynamic";
    if (view->isDecorative())
        line += " decorative";
    std::string opacity = real(view->opacity());
    opacity += '/';
    opacity += real(view->totalOpacity());
    field(line, "opacity", opacity);
    std::string drawOpacity = real(view->drawOpacity());
    drawOpacity += '/';
    drawOpacity += real(view->totalDrawOpacity());
    field(line, "draw-opacity", drawOpacity);
    const CViewColorSet *colors = view->colorSet();
    bool named = false;
    for (int32_t i = 0; colors != nullptr && i < colors->slotNameCount(); ++i)
        named = named || !colors->slotName(i)->isEmpty();
    if (named) {
        std::string slots;
        for (int32_t i = 0; i < colors->slotNameCount(); ++i) {
            if (i > 0)
                slots += '|';
            slots += narrowText(*colors->slotName(i));
        }
        field(line, "slots", slots);
    }
    if (sectors && view->drawSlots().count() > 0) {
        const CViewDrawSlot *slot = view->drawSlots()[0];
        std::string pieces = slot->columns == 0 ? std::string("none") : std::string();
        for (int32_t r = 0; r < slot->rows; ++r)
            for (int32_t c = 0; c < slot->columns; ++c) {
                const CPixelRect &piece = slot->pieces[r * slot->columns + c];
                char text[96];
                std::snprintf(text, sizeof text, "[%d,%d:%d %d %dx%d]", slot->firstColumn + c, slot->firstRow + r,
                              piece.x, piece.y, piece.width, piece.height);
                pieces += text;
            }
        field(line, "sectors", pieces);
    }
    std::printf("%s\n", line.c_str());
}

void listTree(const CObject *object, bool sectors) {
    if (const auto *view = dynamic_cast<const CView *>(object))
        listView(view, sectors);
    for (const CObject *child : object->getChildren())
        listTree(child, sectors);
}

// Swatches with their entries and styles with their switches and derived attributes, wherever they are.
void listLooks(const CObject *object) {
    if (const auto *swatch = dynamic_cast<const CColorSwatch *>(object)) {
        std::string line = narrowText(swatch->getFullName());
        field(line, "class", narrowText(swatch->getTag()));
        std::string colors;
        for (const auto &entry : swatch->colors()) {
            if (!colors.empty())
                colors += '|';
            colors += std::to_string(entry.key);
            colors += ':';
            colors += narrowText(entry.value);
        }
        field(line, "colors", colors);
        std::printf("%s\n", line.c_str());
    } else if (dynamic_cast<const CStyle *>(object) != nullptr) {
        std::string line = narrowText(object->getFullName());
        field(line, "class", narrowText(object->getTag()));
        for (const char *name :
             {"ui-flat-panels", "ui-shadows", "ui-spotlight", "ui-textures", "button-image-set",
              "is-global-light-hidden", "is-shadow-hidden", "title-frame-spread", "overlay-gradient-opacity",
              "scroller-shadow-opacity", "overlay-texture-opacity", "panel-color", "panel-gradient-color"})
            field(line, name, narrowText(object->getAttrString(name)));
        std::printf("%s\n", line.c_str());
    }
    for (const CObject *child : object->getChildren())
        listLooks(child);
}

CView *findRootView(CObject *object) {
    if (auto *view = dynamic_cast<CView *>(object); view != nullptr && view->parentView() == nullptr)
        return view;
    for (CObject *child : object->getChildren())
        if (CView *found = findRootView(child))
            return found;
    return nullptr;
}

CError *layout(CObject *root, const Options &options, CView *&rootView) {
    if (CError *error = ember::addUiServices(root))
        return error;
    if (CError *error = root->loadDescription(options.description, true))
        return error;
    rootView = findRootView(root);
    if (rootView == nullptr)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_layout_NoRootView The description holds no root view.");
    // Without a window renderer the services object stands in as the window whose "render" drives morphs.
    if (rootView->getAttrString("window").isEmpty())
        if (CError *error = rootView->setAttr("window", "ui", true))
            return error;
    if (options.hasSize) {
        if (CError *error = rootView->setAttrReal("width", options.width, true))
            return error;
        if (CError *error = rootView->setAttrReal("height", options.height, true))
            return error;
    }
    for (const auto &[path, names] : options.states) {
        auto *view = dynamic_cast<CView *>(rootView->findObject(path.c_str()));
        if (view == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_layout_NoView No view '%1'.", path.c_str());
        if (CError *error = view->setState(names.c_str(), false))
            return error;
    }
    if (CError *error = rootView->viewArea()->updateLayout())
        return error;
    // Frames of 1/30 s up to the time asked for, the last one at that time: the clock moves, the window's
    // "render" drives the morphs, the pass lays out what they changed.
    CObject *window = rootView->findObject(rootView->getAttrString("window"));
    for (int32_t frame = 1; options.time > 0.0; ++frame) {
        const double t = frame * kFrameSeconds < options.time ? frame * kFrameSeconds : options.time;
        setRenderClock(t);
        if (window != nullptr)
            if (CError *error = window->notify("render"))
                return error;
        if (CError *error = rootView->viewArea()->updateLayout())
            return error;
        if (t >= options.time)
            break;
    }
    return nullptr;
}

bool hasArgument(int argc, char **argv, const char *name) {
    for (int i = 2; i < argc; ++i)
        if (!std::strcmp(argv[i], name))
            return true;
    return false;
}

int runLayout(int argc, char **argv) {
    if (hasArgument(argc, argv, "--window")) {
        const int result = ember::runUiLayoutEditor(argc, argv);
        return result == ember::kEditorUsage ? usage() : result;
    }
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();
    const ember::SettingsFolder settings(nullptr);
    return ember::runHeadless("ember ui layout", options.scale, [&options](CObject *root) {
        CView *rootView = nullptr;
        if (CError *error = layout(root, options, rootView))
            return fail(error);
        const CObject *from = options.view != nullptr ? rootView->findObject(options.view) : rootView;
        if (from == nullptr) {
            std::fprintf(stderr, "ember ui layout: no view '%s'\n", options.view);
            return 1;
        }
        listTree(from, options.sectors);
        if (options.view == nullptr)
            listLooks(root);
        return 0;
    });
}

// --- ember ui render ---

struct RenderOptions {
    Options layout;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::pair<std::string, CRect>> invalidations;
    bool report = false;
    // Through a window renderer into a headless window, whose client pixels make the picture.
    bool window = false;
    const char *view = nullptr;
    const char *out = nullptr;
};

int renderUsage() {
    std::fprintf(stderr,
                 "usage: ember ui render --desc FILE [--scale S] [--size WxH] [--state PATH=NAMES]... "
                 "[--set PATH.ATTR=VALUE]... [--invalidate VIEW:X,Y,W,H]... [--report | --window] VIEW OUT.png\n"
                 "       ember ui render [--editor FILE] [--settings DIR] [--scale S] "
                 "[--state READING=VALUE|ui.SETTING=TEXT]... [--param HOST-PARAM=VALUE]... [--attr NAME=VALUE]... "
                 "[--input SCRIPT] [--popups DIR] WINDOW OUT.png\n"
                 "  --settings  the settings folder the editor's stores read and write (else a scratch folder of\n"
                 "              the command's own: the user's settings are neither read nor changed)\n");
    return 2;
}

int renderFail(CError *error) { return ember::failWith("ember ui render", error); }

bool parseRenderOptions(int argc, char **argv, RenderOptions &options) {
    int i = 2;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const char *name = argv[i];
        if (!std::strcmp(name, "--report")) {
            options.report = true;
            continue;
        }
        if (!std::strcmp(name, "--window")) {
            options.window = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (!std::strcmp(name, "--desc")) {
            options.layout.description = value;
        } else if (!std::strcmp(name, "--set")) {
            const char *equals = std::strchr(value, '=');
            if (equals == nullptr || equals == value)
                return false;
            options.sets.emplace_back(std::string(value, equals), std::string(equals + 1));
        } else if (!std::strcmp(name, "--invalidate")) {
            const char *colon = std::strrchr(value, ':');
            CRect rect;
            if (colon == nullptr || colon == value ||
                std::sscanf(colon + 1, "%lf,%lf,%lf,%lf", &rect.x, &rect.y, &rect.width, &rect.height) != 4)
                return false;
            options.invalidations.emplace_back(std::string(value, colon), rect);
        } else if (!parseSharedOption(name, value, options.layout)) {
            return false;
        }
    }
    if (options.layout.description == nullptr || argc - i != 2 || (options.report && options.window))
        return false;
    options.view = argv[i];
    options.out = argv[i + 1];
    return true;
}

std::string pixelRectText(const CPixelRect &r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.width, r.height);
    return text;
}

// One render frame as the window runs it: "render" to the listeners, the clock, the map's share.
CError *renderOnce(CView *rootView, int32_t frame, bool report) {
    setRenderClock((frame - 1) * kFrameSeconds);
    if (CObject *window = rootView->findObject(rootView->getAttrString("window")))
        if (CError *error = window->notify("render"))
            return error;
    CSectorMap *map = rootView->sectorMap();
    if (CError *error = map->renderFrame(rootView, frame))
        return error;
    if (report) {
        std::printf("frame %d: %d redrawn\n", frame, map->redrawnSectors().count());
        for (const CSectorMap::Position &p : map->redrawnSectors()) {
            const CSectorMap::CSector *sector = map->sectorAt(p.column, p.row);
            std::string line = "  sector " + std::to_string(p.column) + "," + std::to_string(p.row);
            line += sector->wasFullRedraw ? " full" : " restore ";
            if (!sector->wasFullRedraw)
                line += pixelRectText(sector->lastRedraw);
            line += " views";
            for (const CView *view : sector->lastDrawn) {
                line += ' ';
                line += narrowText(view->getFullName());
            }
            std::printf("%s\n", line.c_str());
        }
    }
    map->endFrame();
    return nullptr;
}

// The frames of the window path at the times of the direct path's frames: the tick count of frame n + 1 is
// n thirtieths of a second.
int32_t frameTick = 0;
#ifndef _WIN32
uint64_t frameTickCount() { return static_cast<uint64_t>(frameTick * 1000.0 * kFrameSeconds + 0.5); }
#endif

// The root view's window renderer, or a stand-alone main window added to it, opened into a headless window:
// its content-ready renders the first frame.
CError *openWindow(CView *rootView, CWindowRenderer *&window) {
#ifdef _WIN32
    (void)rootView;
    (void)window;
    return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                    "@tarnstr_ember_render_NoWindow Rendering through a window needs the headless windows.");
#else
    platform::setTickSource(&frameTickCount);
    // The classes start-up registers: the timers' and the editor windows'.
    if (!timerClass.isRegistered())
        if (CError *error = timerClass.init("Tarnwell Emberline vst "))
            return error;
    if (!windowClass.isUIWindowRegistered())
        if (CError *error = windowClass.init("Tarnwell Emberline "))
            return error;
    window = dynamic_cast<CWindowRenderer *>(rootView->findObject(rootView->getAttrString("window")));
    if (window == nullptr) {
        CObject *made = nullptr;
        if (CError *error = rootView->addChild(&made, "ui:window-renderer", "window-renderer", false))
            return error;
        CObject *timer = nullptr;
        if (CError *error = made->addChild(&timer, "core:timer", "render-timer", false))
            return error;
        for (const char *flag : {"is-main-window", "is-plugin-vst"})
            if (CError *error = made->setAttr(flag, "true", false))
                return error;
        for (CObject *object : {made, timer})
            if (CError *error = object->init())
                return error;
        for (CObject *object : {made, timer})
            if (CError *error = object->initAttrs())
                return error;
        for (CObject *object : {timer, made})
            if (CError *error = object->initChilds())
                return error;
        window = static_cast<CWindowRenderer *>(made);
    }
    if (!window->isWindowCreated())
        if (CError *error = window->runEvent("content-ready"))
            return error;
    if (!window->isWindowCreated())
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_NoWindowMade The window renderer made no window.");
    return nullptr;
#endif
}

CError *render(CObject *root, RenderOptions &options, CView *&rootView) {
    std::vector<std::pair<std::string, std::string>> states;
    states.swap(options.layout.states);
    if (CError *error = layout(root, options.layout, rootView))
        return error;
    auto *chosen = dynamic_cast<CView *>(root->findObject(options.view));
    if (chosen == nullptr || chosen->parentView() != nullptr || chosen->sectorMap() == nullptr)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_NoRootView No root view '%1'.", options.view);
    rootView = chosen;
    const CRect clip = rootView->viewArea()->clipRect();
    if (clip.width < 1.0 || clip.height < 1.0)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_Empty The root view has no area to draw.");
    CSectorMap *map = rootView->sectorMap();
    CWindowRenderer *window = nullptr;
    if (options.window) {
        if (CError *error = openWindow(rootView, window))
            return error;
    } else {
        if (CError *error = map->resize(rootView, clip.width, clip.height))
            return error;
        if (options.report)
            std::printf("grid %dx%d for %s x %s\n", map->columns(), map->rows(), real(clip.width).c_str(),
                        real(clip.height).c_str());
        if (CError *error = renderOnce(rootView, 1, options.report))
            return error;
    }

    for (const auto &[path, names] : states) {
        auto *view = dynamic_cast<CView *>(rootView->findObject(path.c_str()));
        if (view == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_layout_NoView No view '%1'.", path.c_str());
        if (CError *error = view->setState(names.c_str(), false))
            return error;
    }
    for (const auto &[pathAttr, value] : options.sets) {
        const size_t dot = pathAttr.rfind('.');
        CObject *object = dot == std::string::npos ? nullptr : rootView->findObject(pathAttr.substr(0, dot).c_str());
        if (object == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_render_NoObject No object for '%1'.", pathAttr.c_str());
        if (CError *error = object->setAttr(pathAttr.substr(dot + 1).c_str(), value.c_str(), true))
            return error;
    }
    for (const auto &[path, rect] : options.invalidations) {
        auto *view = dynamic_cast<CView *>(rootView->findObject(path.c_str()));
        if (view == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_layout_NoView No view '%1'.", path.c_str());
        view->invalidateRect(rect);
    }
    if (window != nullptr) {
        frameTick = 1;
        return window->renderFrame();
    }
    return renderOnce(rootView, 2, options.report);
}

// The root's pixels, sector by sector.
bool compose(CView *rootView, CLinearBitmap &out) {
    if (CError *error = ember::copySectors(rootView, out)) {
        logAndRelease(error);
        return false;
    }
    return true;
}

// The window's client pixels, once the pump has painted them.
bool composeWindow(CView *rootView, CLinearBitmap &out) {
#ifdef _WIN32
    (void)rootView;
    (void)out;
    return false;
#else
    auto *window = dynamic_cast<CWindowRenderer *>(rootView->findObject(rootView->getAttrString("window")));
    if (window == nullptr || window->windowHandle == nullptr)
        return false;
    platform::pumpMessages();
    return ember::readWindowPixels(window, rootView, out);
#endif
}

int runUiRender(int argc, char **argv) {
    // Without a description of its own: a window of the editor description.
    if (!hasArgument(argc, argv, "--desc")) {
        const int result = ember::runUiRenderEditor(argc, argv);
        return result == ember::kEditorUsage ? renderUsage() : result;
    }
    RenderOptions options;
    if (!parseRenderOptions(argc, argv, options))
        return renderUsage();
    if (!ember::pngAvailable()) {
        std::fprintf(stderr, "ember ui render: not available in this build (it has no PNG writer)\n");
        return 2;
    }
    const ember::SettingsFolder settings(nullptr);
    const int result = ember::runHeadless("ember ui render", options.layout.scale, [&options](CObject *root) {
        CView *rootView = nullptr;
        if (CError *error = render(root, options, rootView))
            return renderFail(error);
        CLinearBitmap image;
        std::string problem;
        if (!(options.window ? composeWindow(rootView, image) : compose(rootView, image))) {
            std::fprintf(stderr, "ember ui render: no memory for the picture\n");
            return 1;
        }
        if (!ember::writePng(image, options.out, problem)) {
            std::fprintf(stderr, "ember ui render: %s\n", problem.c_str());
            return 1;
        }
        return 0;
    });
#ifndef _WIN32
    if (options.window)
        platform::setTickSource(nullptr);
#endif
    return result;
}

} // namespace

namespace ember {

int runUiRuler(int argc, char **argv);
int runUiList(int argc, char **argv);

int runUi(int argc, char **argv) {
    static const struct {
        const char *name;
        int (*run)(int, char **);
    } subcommands[] = {
        {"layout", runLayout}, {"render", runUiRender},          {"text", runUiText}, {"ruler", runUiRuler},
        {"if", runUiIf},       {"file-dialog", runUiFileDialog}, {"list", runUiList},
    };
    if (argc >= 2)
        for (const auto &subcommand : subcommands)
            if (std::strcmp(argv[1], subcommand.name) == 0)
                return subcommand.run(argc, argv);
    std::fprintf(stderr, "usage: ember ui layout|render|text|ruler|if|file-dialog|list ...\n");
    return 2;
}

} // namespace ember
