// ember ui desc-layout: lays the views of a compiled description out headless, as the window renderer would
// before its first frame, and lists per view its rectangles and the view data that layout and drawing start
// from, then the colour swatches and styles of the tree. ember ui desc-render draws one of its root views.
// Also the dispatch of the "ember ui" subcommands.
#include "COptionParser.h"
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
#include <utility>
#include <vector>

namespace {

using namespace tarn;
using ember::escaped;
using ember::parseNumber;
using ember::parseSize;
using ember::splitAssignment;

constexpr double kFrameSeconds = 1.0 / 30.0;

using ember::COptionParser;

// The options desc-layout and desc-render share.
void declareSharedOptions(COptionParser &options) {
    // The scale is parsed by parseSharedOption; layoutOptions and renderOptions both declare these
    // three, so the two commands accept the same spellings.
    options.option("--scale", "S", "the UI scale");
    options.option("--size", "WxH", "the root view's size in layout units");
    options.repeated("--state", "PATH=NAMES", "the states of a view");
}

// Reports the error under desc-layout's name; desc-render uses renderFail instead.
int fail(CError *error) { return ember::failWith("ember ui desc-layout", error); }

// desc-layout's parser: the shared options, then --time and --sectors, a required DESC and an
// optional VIEW.
COptionParser layoutOptions() {
    COptionParser options("ember ui desc-layout");
    declareSharedOptions(options);
    options.option("--time", "SECONDS", "frames of the render clock up to that time drive the morphs");
    options.flag("--sectors", "lists the pieces of each view's first draw slot per sector");
    options.argument("DESC", "a compiled description");
    options.optionalArgument("VIEW", "the view whose subtree is listed (else the whole tree and its looks)");
    options.note("The editor's own windows are laid out by:");
    options.note("  ember ui layout --window WINDOW [options] [VIEW]");
    return options;
}

// The settings of desc-layout, also embedded in RenderOptions for desc-render; description and
// view come from the parser's positional arguments.
struct Options {
    double scale = 1.0;
    bool hasSize = false;
    double width = 0.0;
    double height = 0.0;
    // Each --state as a view path and its names, kept in the order given and applied in that
    // order.
    std::vector<std::pair<std::string, std::string>> states;
    // Seconds of render clock to run after the first layout; 0 runs no clock frames.
    double time = 0.0;
    bool sectors = false;
    const char *description = nullptr;
    const char *view = nullptr;
};

// The options "ember ui layout" and "ember ui render" share: --scale, --size WxH and --state PATH=NAMES.
// False with the problem for a bad value or another option.
bool parseSharedOption(const char *name, const char *value, Options &options, std::string &problem) {
    const char *why = nullptr;
    if (!std::strcmp(name, "--scale")) {
        // Written as !(scale > 0) so that a NaN is refused as well as zero and negatives.
        if (!parseNumber(value, options.scale) || !(options.scale > 0.0))
            why = "the UI scale is a positive number";
    } else if (!std::strcmp(name, "--size")) {
        if (!parseSize(value, options.width, options.height))
            why = "a size reads WxH";
        // Marks the size as given so that layout overrides the root view's width and height.
        options.hasSize = true;
    } else if (!std::strcmp(name, "--state")) {
        std::string path;
        std::string names;
        if (splitAssignment(value, path, names))
            options.states.emplace_back(std::move(path), std::move(names));
        else
            why = "a state reads PATH=NAMES";
    } else {
        // Any option that is not one of the three shared ones is refused here, so each caller must
        // test its own options first.
        why = "not an option of this command";
    }
    if (why != nullptr)
        problem = COptionParser::refusal(name, value, why);
    // On success problem is left untouched.
    return why == nullptr;
}

// Walks the options in the order they were given; the first value that does not read stops the
// walk with its refusal in problem.
bool parseOptions(const COptionParser &parsed, Options &options, std::string &problem) {
    for (int32_t i = 0; i < parsed.givenCount(); ++i) {
        const char *name = parsed.givenName(i);
        const char *value = parsed.givenValue(i);
        if (!std::strcmp(name, "--sectors")) {
            options.sectors = true;
        } else if (!std::strcmp(name, "--time")) {
            // !(time >= 0) refuses negatives and NaN; 0 is allowed and means no clock frames.
            if (!parseNumber(value, options.time) || !(options.time >= 0.0)) {
                problem = COptionParser::refusal(name, value, "the time is a number of seconds from 0");
                return false;
            }
        } else if (!parseSharedOption(name, value, options, problem)) {
            return false;
        }
    }
    options.description = parsed.positional(0);
    // Null when VIEW is not given, which makes runLayout list the whole tree and the looks.
    options.view = parsed.positional(1);
    return true;
}

std::string narrowText(const CString &text) { return escaped(text); }

std::string rectText(const CRect &rect) { return narrowText(CViewArea::rectToText(rect)); }

// Fixed four decimals, e.g. 0.5 prints as "0.5000", so opacities compare as text between runs.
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

// One line per view: full name, class, placement, total and clip rectangles, z index, flags,
// opacities, and optionally the colour slots and first draw slot's sectors.
void listView(const CView *view, bool sectors) {
    const CViewArea *area = view->viewArea();
    std::string line = narrowText(view->getFullName());
    field(line, "class", narrowText(view->getTag()));
    // A view without a view area prints placement 0 and empty rectangles rather than being
    // skipped.
    field(line, "placement", std::to_string(area != nullptr ? area->placement() : 0));
    field(line, "total", rectText(area != nullptr ? area->totalRect() : CRect{}));
    field(line, "clip", rectText(area != nullptr ? area->clipRect() : CRect{}));
    field(line, "z", std::to_string(view->zIndex()));
    if (view->isDynamic())
        line += " dynamic";
    if (view->isDecorative())
        line += " decorative";
    // Printed as own/total, e.g. "opacity=1.0000/0.5000" for an opaque view whose total opacity is
    // halved.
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
    // The slots field appears only when at least one slot name is non-empty; an all-empty set
    // prints nothing.
    for (int32_t i = 0; colors != nullptr && i < colors->slotNameCount(); ++i)
        named = named || !colors->slotName(i)->isEmpty();
    if (named) {
        std::string slots;
        for (int32_t i = 0; i < colors->slotNameCount(); ++i) {
            if (i > 0)
                slots += '|';
            // Names are joined by '|' with empty names kept in place, e.g. "bg||text" for three
            // slots.
            slots += narrowText(*colors->slotName(i));
        }
        field(line, "slots", slots);
    }
    if (sectors && view->drawSlots().count() > 0) {
        // Only the first draw slot is listed, even when a view has several.
        const CViewDrawSlot *slot = view->drawSlots()[0];
        // A slot with no columns prints "none"; a slot with columns but no rows prints an empty
        // value.
        std::string pieces = slot->columns == 0 ? std::string("none") : std::string();
        for (int32_t r = 0; r < slot->rows; ++r)
            for (int32_t c = 0; c < slot->columns; ++c) {
                // Pieces are stored row by row, so row r, column c sits at r * columns + c.
                const CPixelRect &piece = slot->pieces[r * slot->columns + c];
                char text[96];
                // Each piece is printed with its grid position offset by the slot's first column
                // and row, e.g. "[2,1:0 0 16x16]" for the first piece when firstColumn is 2 and
                // firstRow is 1.
                std::snprintf(text, sizeof text, "[%d,%d:%d %d %dx%d]", slot->firstColumn + c, slot->firstRow + r,
                              piece.x, piece.y, piece.width, piece.height);
                pieces += text;
            }
        field(line, "sectors", pieces);
    }
    std::printf("%s\n", line.c_str());
}

// Depth-first, parent before children; objects that are not views print nothing but their children
// are still walked.
void listTree(const CObject *object, bool sectors) {
    if (const auto *view = dynamic_cast<const CView *>(object))
        listView(view, sectors);
    for (const CObject *child : object->getChildren())
        listTree(child, sectors);
}

// Swatches with their entries and styles with their switches and derived attributes, wherever they are.
void listLooks(const CObject *object) {
    // A swatch prints its entries as key:text joined by '|'.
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
        // Every style prints all of these names, in this order, with whatever getAttrString
        // returns for each.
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

// Depth-first search that tests object itself before its children, in child order, and returns the
// first view without a parent view, or null.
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
    // A description with no root view cannot be laid out, so this is an error rather than empty
    // output.
    if (rootView == nullptr)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_layout_NoRootView The description holds no root view.");
    // Without a window renderer the services object stands in as the window whose "render" drives morphs.
    if (rootView->getAttrString("window").isEmpty())
        if (CError *error = rootView->setAttr("window", "ui", true))
            return error;
    // Width and height are set before the first layout pass, so that pass already uses the
    // requested size.
    if (options.hasSize) {
        if (CError *error = rootView->setAttrReal("width", options.width, true))
            return error;
        if (CError *error = rootView->setAttrReal("height", options.height, true))
            return error;
    }
    for (const auto &[path, names] : options.states) {
        // State paths are resolved relative to the root view; one missing view fails the whole
        // layout.
        auto *view = dynamic_cast<CView *>(rootView->findObject(path.c_str()));
        if (view == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_layout_NoView No view '%1'.", path.c_str());
        if (CError *error = view->setState(names.c_str(), false))
            return error;
    }
    // The first pass runs before the clock moves, so a --time of 0 lists this layout.
    if (CError *error = rootView->viewArea()->updateLayout())
        return error;
    // Frames of 1/30 s up to the time asked for, the last one at that time: the clock moves, the window's
    // "render" drives the morphs, the pass lays out what they changed.
    CObject *window = rootView->findObject(rootView->getAttrString("window"));
    // Runs only when time > 0; the break below ends it on the frame that reaches the time.
    for (int32_t frame = 1; options.time > 0.0; ++frame) {
        // For time 0.05: frame 1 gives t = 0.0333, frame 2 would be 0.0667, so it is clamped to
        // 0.05 and the loop stops after that frame.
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

int runLayout(int argc, char **argv) {
    COptionParser parsed = layoutOptions();
    // Skips argv[0] and the subcommand name in argv[1], which runUi has already matched.
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    Options options;
    std::string problem;
    if (!parseOptions(parsed, options, problem))
        return parsed.usageError(problem);
    // Lives until the command returns, so the settings folder is in place for the whole headless
    // run.
    const ember::SettingsFolder settings(nullptr);
    // The lambda's return value becomes the exit status; root is the tree runHeadless set up at
    // the given scale.
    return ember::runHeadless("ember ui desc-layout", options.scale, [&options](CObject *root) {
        CView *rootView = nullptr;
        if (CError *error = layout(root, options, rootView))
            return fail(error);
        // VIEW is resolved relative to the root view; without one the listing starts at the root
        // view itself.
        const CObject *from = options.view != nullptr ? rootView->findObject(options.view) : rootView;
        if (from == nullptr) {
            std::fprintf(stderr, "ember ui desc-layout: no view '%s'\n", options.view);
            return 1;
        }
        listTree(from, options.sectors);
        // The looks are listed from the tree root, not the root view, and only for a whole-tree
        // listing.
        if (options.view == nullptr)
            listLooks(root);
        return 0;
    });
}

// --- ember ui desc-render ---

struct RenderOptions {
    // The shared settings; its states are applied after the first frame by render rather than
    // during layout.
    Options layout;
    // Each --set as "PATH.ATTR" and the value text; split at the last dot when applied.
    std::vector<std::pair<std::string, std::string>> sets;
    // Each --invalidate as a view path and the rectangle to invalidate in it after the first
    // frame.
    std::vector<std::pair<std::string, CRect>> invalidations;
    // Prints the sector grid and, for each frame, the sectors it redrew and the views drawn in
    // them.
    bool report = false;
    // Through a window renderer into a headless window, whose client pixels make the picture.
    bool window = false;
    const char *view = nullptr;
    const char *out = nullptr;
};

// desc-render's parser: the shared options, --set, --invalidate, --report and --window, and three
// required arguments.
COptionParser renderOptions() {
    COptionParser options("ember ui desc-render");
    declareSharedOptions(options);
    options.repeated("--set", "PATH.ATTR=VALUE", "an attribute set after the first frame");
    options.repeated("--invalidate", "VIEW:X,Y,W,H", "a rectangle of a view invalidated after the first frame");
    options.flag("--report", "lists the sectors each frame redraws");
    options.flag("--window", "renders through a window renderer into a headless window");
    options.argument("DESC", "a compiled description");
    options.argument("VIEW", "the root view to draw");
    options.argument("OUT.png", "the picture of the second frame");
    options.note("--report and --window exclude each other. The editor's own windows are rendered by:");
    options.note("  ember ui render [options] WINDOW OUT.png");
    return options;
}

int renderFail(CError *error) { return ember::failWith("ember ui desc-render", error); }

bool parseRenderOptions(const COptionParser &parsed, RenderOptions &options, std::string &problem) {
    for (int32_t i = 0; i < parsed.givenCount(); ++i) {
        const char *name = parsed.givenName(i);
        const char *value = parsed.givenValue(i);
        if (!std::strcmp(name, "--report")) {
            options.report = true;
        } else if (!std::strcmp(name, "--window")) {
            options.window = true;
        } else if (!std::strcmp(name, "--set")) {
            std::string target;
            std::string text;
            if (!splitAssignment(value, target, text)) {
                problem = COptionParser::refusal(name, value, "an attribute set reads PATH.ATTR=VALUE");
                return false;
            }
            options.sets.emplace_back(std::move(target), std::move(text));
        } else if (!std::strcmp(name, "--invalidate")) {
            // The last colon splits path from rectangle, so "a:b:0,0,10,10" gives the path "a:b";
            // a colon at the start leaves an empty path and is refused.
            const char *colon = std::strrchr(value, ':');
            CRect rect;
            if (colon == nullptr || colon == value ||
                std::sscanf(colon + 1, "%lf,%lf,%lf,%lf", &rect.x, &rect.y, &rect.width, &rect.height) != 4) {
                problem = COptionParser::refusal(name, value, "a rectangle reads VIEW:X,Y,W,H");
                return false;
            }
            // The path is the text before the colon.
            options.invalidations.emplace_back(std::string(value, colon), rect);
        } else if (!parseSharedOption(name, value, options.layout, problem)) {
            return false;
        }
    }
    // Checked after the loop so that the order in which the two flags were given does not matter.
    if (options.report && options.window) {
        problem = "--report and --window exclude each other";
        return false;
    }
    options.layout.description = parsed.positional(0);
    options.view = parsed.positional(1);
    options.out = parsed.positional(2);
    return true;
}

// Prints as "x,y,w,h", e.g. "0,0,64,32".
std::string pixelRectText(const CPixelRect &r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.width, r.height);
    return text;
}

// One render frame as the window runs it: "render" to the listeners, the clock, the map's share.
CError *renderOnce(CView *rootView, int32_t frame, bool report) {
    // Frame 1 runs at clock 0 and frame 2 at 1/30 s, the same times the window path's frame ticks
    // give.
    setRenderClock((frame - 1) * kFrameSeconds);
    if (CObject *window = rootView->findObject(rootView->getAttrString("window")))
        if (CError *error = window->notify("render"))
            return error;
    // render has already checked that this map is not null.
    CSectorMap *map = rootView->sectorMap();
    if (CError *error = map->renderFrame(rootView, frame))
        return error;
    if (report) {
        // The count comes first, then one line per redrawn sector in the order redrawnSectors
        // lists them.
        std::printf("frame %d: %d redrawn\n", frame, map->redrawnSectors().count());
        for (const CSectorMap::Position &p : map->redrawnSectors()) {
            const CSectorMap::CSector *sector = map->sectorAt(p.column, p.row);
            std::string line = "  sector " + std::to_string(p.column) + "," + std::to_string(p.row);
            // A full redraw prints " full"; otherwise " restore " is followed by the restored
            // pixel rectangle.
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
    // Each successful renderFrame here is followed by endFrame, including when the report is
    // printed.
    map->endFrame();
    return nullptr;
}

// The frames of the window path at the times of the direct path's frames: the tick count of frame n + 1 is
// n thirtieths of a second.
int32_t frameTick = 0;
#ifndef _WIN32
// Rounds to whole milliseconds: frameTick 1 gives 33, frameTick 2 gives 67.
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
    // The frame clock replaces the platform's tick source; runDescRender clears it again after the
    // run.
    platform::setTickSource(&frameTickCount);
    // The classes start-up registers: the timers' and the editor windows'.
    if (!timerClass.isRegistered())
        if (CError *error = timerClass.init("Tarnwell Emberline vst "))
            return error;
    if (!windowClass.isUIWindowRegistered())
        if (CError *error = windowClass.init("Tarnwell Emberline "))
            return error;
    // An existing window renderer is used when the "window" attribute names one.
    window = dynamic_cast<CWindowRenderer *>(rootView->findObject(rootView->getAttrString("window")));
    if (window == nullptr) {
        CObject *made = nullptr;
        // Otherwise a stand-alone main window renderer is made under the root view, with a render
        // timer child of its own.
        if (CError *error = rootView->addChild(&made, "ui:window-renderer", "window-renderer", false))
            return error;
        CObject *timer = nullptr;
        if (CError *error = made->addChild(&timer, "core:timer", "render-timer", false))
            return error;
        for (const char *flag : {"is-main-window", "is-plugin-vst"})
            if (CError *error = made->setAttr(flag, "true", false))
                return error;
        // Both objects run init, then both run initAttrs, then initChilds runs on the timer before
        // the renderer.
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
    // content-ready creates the window and renders its first frame, at tick 0 because frameTick is
    // still 0.
    if (!window->isWindowCreated())
        if (CError *error = window->runEvent("content-ready"))
            return error;
    // Checked again because content-ready can return without an error yet leave no window behind.
    if (!window->isWindowCreated())
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_NoWindowMade The window renderer made no window.");
    return nullptr;
#endif
}

// Lays out, draws a first frame, applies states, sets and invalidations, then draws the second
// frame that becomes the picture.
CError *render(CObject *root, RenderOptions &options, CView *&rootView) {
    std::vector<std::pair<std::string, std::string>> states;
    // The states are taken out of options so that layout does not apply them; they are applied
    // after the first frame instead, so the second frame draws their change.
    states.swap(options.layout.states);
    if (CError *error = layout(root, options.layout, rootView))
        return error;
    // VIEW is resolved from the tree root and must be a root view with a sector map; it replaces
    // the first root view that layout found.
    auto *chosen = dynamic_cast<CView *>(root->findObject(options.view));
    if (chosen == nullptr || chosen->parentView() != nullptr || chosen->sectorMap() == nullptr)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_NoRootView No root view '%1'.", options.view);
    rootView = chosen;
    const CRect clip = rootView->viewArea()->clipRect();
    // A clip under one pixel in either dimension is refused, e.g. 0.5 x 200.
    if (clip.width < 1.0 || clip.height < 1.0)
        return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                        "@tarnstr_ember_render_Empty The root view has no area to draw.");
    CSectorMap *map = rootView->sectorMap();
    CWindowRenderer *window = nullptr;
    if (options.window) {
        if (CError *error = openWindow(rootView, window))
            return error;
    } else {
        // The direct path sizes the map to the clip before frame 1; the window path leaves the map
        // to the window renderer.
        if (CError *error = map->resize(rootView, clip.width, clip.height))
            return error;
        if (options.report)
            std::printf("grid %dx%d for %s x %s\n", map->columns(), map->rows(), real(clip.width).c_str(),
                        real(clip.height).c_str());
        if (CError *error = renderOnce(rootView, 1, options.report))
            return error;
    }

    // Applied in the order given, after the first frame, to views found relative to the chosen
    // root view.
    for (const auto &[path, names] : states) {
        auto *view = dynamic_cast<CView *>(rootView->findObject(path.c_str()));
        if (view == nullptr)
            return addError(nullptr, "tools/ember/UiCommand", __LINE__, emptyString,
                            "@tarnstr_ember_layout_NoView No view '%1'.", path.c_str());
        if (CError *error = view->setState(names.c_str(), false))
            return error;
    }
    for (const auto &[pathAttr, value] : options.sets) {
        // "panel.label.text" gives the object "panel.label" and the attribute "text"; text with no
        // dot names no object and fails.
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
        // Marks part of the view as needing a redraw, so the second frame redraws it.
        view->invalidateRect(rect);
    }
    if (window != nullptr) {
        // Tick 33 ms, the time renderOnce gives frame 2 on the direct path.
        frameTick = 1;
        return window->renderFrame();
    }
    // The second direct frame, drawn into the map that compose then reads sector by sector.
    return renderOnce(rootView, 2, options.report);
}

// The root's pixels, sector by sector.
bool compose(CView *rootView, CLinearBitmap &out) {
    // Any error is logged and released here; the caller reports a false return as a lack of memory
    // for the picture.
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
    // Messages are pumped first so that the system has painted the client area before its pixels
    // are read.
    platform::pumpMessages();
    return ember::readWindowPixels(window, rootView, out);
#endif
}

int runDescRender(int argc, char **argv) {
    COptionParser parsed = renderOptions();
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    RenderOptions options;
    std::string problem;
    if (!parseRenderOptions(parsed, options, problem))
        return parsed.usageError(problem);
    // Checked after parsing, before any tree is built; exit status 2.
    if (!ember::pngAvailable()) {
        std::fprintf(stderr, "ember ui desc-render: not available in this build (it has no PNG writer)\n");
        return 2;
    }
    const ember::SettingsFolder settings(nullptr);
    const int result = ember::runHeadless("ember ui desc-render", options.layout.scale, [&options](CObject *root) {
        CView *rootView = nullptr;
        if (CError *error = render(root, options, rootView))
            return renderFail(error);
        CLinearBitmap image;
        std::string problem;
        // The window path reads the window's client pixels; the direct path copies the sector map.
        if (!(options.window ? composeWindow(rootView, image) : compose(rootView, image))) {
            std::fprintf(stderr, "ember ui desc-render: no memory for the picture\n");
            return 1;
        }
        if (!ember::writePng(image, options.out, problem)) {
            std::fprintf(stderr, "ember ui desc-render: %s\n", problem.c_str());
            return 1;
        }
        return 0;
    });
#ifndef _WIN32
    // Clears the tick source that openWindow set; the direct path never sets one.
    if (options.window)
        platform::setTickSource(nullptr);
#endif
    return result;
}

} // namespace

namespace ember {

// Defined elsewhere; declared here only for the dispatch table.
int runUiRuler(int argc, char **argv);
int runUiList(int argc, char **argv);

int runUi(int argc, char **argv) {
    // Maps each subcommand name to its runner; each runner is given the full argc and argv and
    // skips the first two itself.
    static const struct {
        const char *name;
        int (*run)(int, char **);
    } subcommands[] = {
        {"layout", runUiLayoutEditor},
        {"render", runUiRenderEditor},
        {"desc-layout", runLayout},
        {"desc-render", runDescRender},
        {"text", runUiText},
        {"ruler", runUiRuler},
        {"if", runUiIf},
        {"file-dialog", runUiFileDialog},
        {"list", runUiList},
    };
    // Without a subcommand, or with an unknown name, the usage line is printed and the status is
    // 2.
    if (argc >= 2)
        for (const auto &subcommand : subcommands)
            if (std::strcmp(argv[1], subcommand.name) == 0)
                return subcommand.run(argc, argv);
    std::fprintf(stderr, "usage: ember ui layout|render|desc-layout|desc-render|text|ruler|if|file-dialog|list ...\n"
                         "  (ember ui SUBCOMMAND --help describes each)\n");
    return 2;
}

} // namespace ember
