// ember ui render WINDOW OUT.png and ember ui layout --window WINDOW: the editor as the plug-in opens it
// (the editor description joined to an engine instance of this process), its window opened stand-alone in a
// headless window, frames rendered by the window renderer and the client pixels read back. Readings of the
// engine and host parameters set what the editor follows; a script of mouse and key input goes through the
// headless system input and the window's message pump, a frame rendered after each line. The script also runs
// named events and prints attributes, list items and the undo history; the host calls of the engine (begin
// and end of an edit, automation) are printed as they happen.
#include "COptionParser.h"
#include "EditorSession.h"
#include "EmberCommands.h"
#include "HeadlessUi.h"
#include "PngWriter.h"
#include "SettingsFolder.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/DebugLog.h"
#include "Core/CObject.h"
#include "Core/CSharedAttribute.h"
#include "Core/CStringList.h"
#include "UI/CDynList.h"
#include "UI/CEditorSettings.h"
#include "UI/CLinearBitmap.h"
#include "UI/CValueList.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowRenderer.h"
#ifndef _WIN32
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/FileDialog.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"
#endif

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tarn;
using ember::parseNumber;
using ember::splitAssignment;

const char kUnit[] = "tools/ember/UiEditorCommand";

struct EditorOptions {
    double scale = 1.0;
    const char *description = "UserInterface.xml";
    std::vector<std::pair<std::string, double>> readings;
    // Attributes a window template is made with, as a popup request passes them.
    std::vector<std::pair<std::string, std::string>> attrs;
    // Settings of the editor tree ("ui.global-data.drag-precision") stored before the window opens.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, double>> params;
    const char *input = nullptr;
    // The settings folder the stores read and write (null: a scratch folder of the command's own).
    const char *settingsFolder = nullptr;
    // Where "ember ui render" writes the popup windows open after the script, one PNG each.
    const char *popups = nullptr;
    const char *window = nullptr;
    const char *view = nullptr;
    const char *out = nullptr;
};

// The options both commands take; null, or why the value is refused (another option is refused too).
const char *parseEditorOption(const char *name, const char *value, EditorOptions &options) {
    if (!std::strcmp(name, "--scale"))
        return parseNumber(value, options.scale) && options.scale > 0.0 ? nullptr : "the UI scale is a positive number";
    if (!std::strcmp(name, "--editor")) {
        options.description = value;
        return nullptr;
    }
    if (!std::strcmp(name, "--state") || !std::strcmp(name, "--param")) {
        const bool isState = name[2] == 's';
        std::string target;
        std::string text;
        if (!splitAssignment(value, target, text))
            return isState ? "a state reads READING=VALUE or ui.SETTING=TEXT" : "a parameter reads HOST-PARAM=VALUE";
        if (isState && target.starts_with("ui.")) {
            options.settings.emplace_back(std::move(target), std::move(text));
            return nullptr;
        }
        double number = 0.0;
        if (!parseNumber(text.c_str(), number))
            return "the value is a number";
        (isState ? options.readings : options.params).emplace_back(std::move(target), number);
        return nullptr;
    }
    if (!std::strcmp(name, "--settings")) {
        options.settingsFolder = value;
        return nullptr;
    }
    if (!std::strcmp(name, "--popups")) {
        options.popups = value;
        return nullptr;
    }
    if (!std::strcmp(name, "--attr")) {
        std::string attr;
        std::string text;
        if (!splitAssignment(value, attr, text))
            return "an attribute reads NAME=VALUE";
        options.attrs.emplace_back(std::move(attr), std::move(text));
        return nullptr;
    }
    return "not an option of this command";
}

// The options both commands take.
void declareEditorOptions(ember::COptionParser &options) {
    options.option("--editor", "FILE", "the compiled editor description (else the shipped one)");
    options.option("--settings", "DIR",
                   "the settings folder the editor's stores read and write (else a scratch "
                   "folder of the command's own: the user's settings are neither read nor changed)");
    options.option("--scale", "S", "the UI scale");
    options.repeated("--state", "READING=VALUE|ui.SETTING=TEXT",
                     "a reading of the engine, or a setting of the "
                     "editor tree stored before the window opens");
    options.repeated("--param", "HOST-PARAM=VALUE", "a host parameter (by name or index) set to a normalised value");
    options.repeated("--attr", "NAME=VALUE",
                     "an attribute the window template is made with, as a popup request "
                     "passes it");
}

// The given options into options; false with the problem when one does not read.
bool readEditorOptions(const ember::COptionParser &parsed, EditorOptions &options, std::string &problem) {
    for (int32_t i = 0; i < parsed.givenCount(); ++i) {
        const char *name = parsed.givenName(i);
        const char *value = parsed.givenValue(i);
        if (!std::strcmp(name, "--input")) {
            options.input = value;
        } else if (!std::strcmp(name, "--window")) {
            options.window = value;
        } else if (const char *why = parseEditorOption(name, value, options)) {
            problem = ember::COptionParser::refusal(name, value, why);
            return false;
        }
    }
    return true;
}

#ifndef _WIN32

constexpr double kFrameSeconds = 1.0 / 30.0;

// Frame n + 1 of the session is n thirtieths of a second after the first: pictures do not depend on how fast
// the machine is.
int32_t frameTick = 0;
uint64_t frameTickCount() { return static_cast<uint64_t>(frameTick * 1000.0 * kFrameSeconds + 0.5); }

struct Popup;
std::vector<Popup> openPopups(CObject *root, const CView *mainView);
// The editor tree of the running script, whose popup windows render with the window's frames.
CObject *scriptRoot = nullptr;
CError *renderPopups(CWindowRenderer *renderer);

// The window the command renders. Its script may close it: the window stops at once and its tree is released
// through the message queue, so the renderer is looked up again by name before every use. The pixels of each
// frame it painted are kept, so that the picture outlives the window.
struct WatchedWindow {
    CObject *editorRoot = nullptr;
    CWindowRenderer *renderer = nullptr;
    const CView *rootView = nullptr;
    CString rendererName;
    bool closed = false;
    CLinearBitmap lastFrame;
    bool hasFrame = false;

    // False once the window has closed (and from then on).
    bool isOpen() {
        if (closed)
            return false;
        CObject *found = editorRoot != nullptr ? editorRoot->findObject(rendererName) : nullptr;
        closed = found != renderer || !renderer->isWindowCreated() || renderer->windowHandle == nullptr;
        return !closed;
    }
    void keepFrame() { hasFrame = ember::readWindowPixels(renderer, rootView, lastFrame); }
    void forget() {
        editorRoot = nullptr;
        renderer = nullptr;
        rootView = nullptr;
        rendererName = CString();
        closed = false;
        hasFrame = false;
    }
};
WatchedWindow watched;

// One frame as the render timers run it: the clock moves, the window and its open popups render (a popup takes
// its place and size in its first frame), the system paints. Nothing for the watched window once it has
// closed.
CError *nextFrame(CWindowRenderer *renderer) {
    ++frameTick;
    const bool isWatched = renderer == watched.renderer;
    if (isWatched && !watched.isOpen())
        return nullptr;
    platform::pumpMessages();
    if (isWatched && !watched.isOpen())
        return nullptr;
    if (CError *error = renderer->renderFrame())
        return error;
    if (CError *error = renderPopups(renderer))
        return error;
    platform::pumpMessages();
    if (isWatched && watched.isOpen())
        watched.keepFrame();
    return nullptr;
}

// The editor opened, the readings written and the window open with its first frames drawn. A window is a root
// view of the description ("main-window") or a window template ("ui:win-settings").
CError *openEditorWindow(ember::EditorSession &session, const EditorOptions &options, CView *&rootView,
                         CWindowRenderer *&renderer) {
    if (CError *error = session.open(options.description))
        return error;
    for (const auto &[name, value] : options.readings) {
        std::string problem;
        if (!session.setReading(name, value, problem))
            return addError(nullptr, kUnit, __LINE__, emptyString, "@tarnstr_ember_editor_NoReading %1",
                            problem.c_str());
    }
    for (const auto &[name, value] : options.params) {
        std::string problem;
        if (!session.setHostParameter(name, value, problem))
            return addError(nullptr, kUnit, __LINE__, emptyString, "@tarnstr_ember_editor_NoParam %1", problem.c_str());
    }
    for (const auto &[path, text] : options.settings) {
        auto *shared = dynamic_cast<CSharedAttribute *>(session.editorRoot()->findObject(CString(path.c_str())));
        if (shared == nullptr)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_ember_editor_NoSetting No setting '%1' in the editor description.", path.c_str());
        if (CError *error = shared->storeValue(CString(text.c_str())))
            return error;
        // The stored item comes back as a posted update; taken at once, the window opens with it.
        if (CError *error = shared->update())
            return error;
    }
    if (CError *error = session.openWindow(options.window, rootView, renderer, options.attrs))
        return error;
    watched.editorRoot = session.editorRoot();
    watched.renderer = renderer;
    watched.rootView = rootView;
    watched.rendererName = renderer->getFullName();
    return nextFrame(renderer);
}

// A virtual key by name ("Escape", "Return", "F1"...), a letter or digit, or a number ("0x41").
bool parseKey(const std::string &text, uint32_t &key) {
    static const struct {
        const char *name;
        uint32_t key;
    } names[] = {{"Back", platform::virtualKeyBack},       {"Tab", platform::virtualKeyTab},
                 {"Return", platform::virtualKeyReturn},   {"Shift", platform::virtualKeyShift},
                 {"Control", platform::virtualKeyControl}, {"Escape", platform::virtualKeyEscape},
                 {"Space", platform::virtualKeySpace},     {"Left", platform::virtualKeyLeft},
                 {"Up", platform::virtualKeyUp},           {"Right", platform::virtualKeyRight},
                 {"Down", platform::virtualKeyDown},       {"Insert", platform::virtualKeyInsert},
                 {"Delete", platform::virtualKeyDelete},   {"F1", platform::virtualKeyF1}};
    for (const auto &n : names)
        if (text == n.name) {
            key = n.key;
            return true;
        }
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(text[0])));
        return true;
    }
    char *end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value < 1 || value > 0xFE)
        return false;
    key = static_cast<uint32_t>(value);
    return true;
}

std::string number(double value);

// The session of the running command, whose engine the script's "params" line reads.
ember::EditorSession *currentSession = nullptr;

// The object at a full path of the editor tree ("ui.main-window.panel.history"), or an error naming the line.
CError *findScriptObject(CObject *root, const std::string &path, CObject *&found) {
    found = root->findObject(CString(path.c_str()));
    if (found != nullptr)
        return nullptr;
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_ember_editor_NoObject No object '%1' in the editor.", path.c_str());
}

// The items of a value list or of one list of a dynamic list: "list PATH INDEX TEXT", an unavailable item of a
// dynamic list marked "(unavailable)" and its value given when it has one.
CError *printList(CObject *root, const std::string &path, int32_t listId) {
    CObject *object = nullptr;
    if (CError *error = findScriptObject(root, path, object))
        return error;
    if (auto *values = dynamic_cast<CValueList *>(object)) {
        for (int32_t i = 0; i < values->values.count(); ++i)
            std::printf("list %s %d %s\n", path.c_str(), static_cast<int>(i),
                        ember::escaped(*values->values[i]).c_str());
        return nullptr;
    }
    auto *list = dynamic_cast<CDynList *>(object);
    if (list == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_NoList '%1' is neither a value list nor a dynamic list.", path.c_str());
    CStringList texts;
    list->refreshList(listId, texts);
    for (int32_t i = 0; i < texts.count(); ++i) {
        std::string line = "list " + path + " " + std::to_string(i) + " " + ember::escaped(*texts[i]);
        if (list->findItem(listId, i))
            line += " (unavailable)";
        const int32_t value = list->getItemValue(listId, i);
        if (value != -1)
            line += " value=" + std::to_string(value);
        std::printf("%s\n", line.c_str());
    }
    return nullptr;
}

// The names of an undo-history control (its "history-list") with the current position marked "*".
CError *printHistory(CObject *root, const std::string &path) {
    CObject *control = nullptr;
    if (CError *error = findScriptObject(root, path, control))
        return error;
    auto *names = dynamic_cast<CValueList *>(control->findObject(".history-list"));
    CObject *select = control->findObject(".button-select");
    if (names == nullptr || select == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_NoHistory '%1' is no undo-history control.", path.c_str());
    const int32_t position = select->getAttrInt("selected-item");
    for (int32_t i = 0; i < names->values.count(); ++i)
        std::printf("history %d%s %s\n", static_cast<int>(i), i == position ? " *" : "",
                    ember::escaped(*names->values[i]).c_str());
    return nullptr;
}

// An editor-wide setting ("drag-precision"...) of the settings object the controls read; a description without
// one gets a plain object there, whose attributes the controls read the same way.
CError *setSetting(CObject *root, const std::string &name, const std::string &value) {
    CObject *settings = root->findObject(CString(CEditorSettings::kPath));
    if (settings == nullptr) {
        CObject *ui = root->findObject(CString("ui"));
        if (ui == nullptr)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_ember_editor_NoUi The editor has no object 'ui'.");
        if (CError *error = ui->addChild(&settings, CString("core:object"), CString("global-settings"), false))
            return error;
        if (CError *error = ember::initMade(settings))
            return error;
    }
    return settings->setAttr(CString(name.c_str()), CString(value.c_str()), true);
}

// The hand moves the mouse by (dx, dy) in equal steps, a frame after each: as a real mouse does, each step
// moves the cursor from where it is now, also when the program has moved it (a drag that holds the pointer
// inside the window).
CError *moveHand(CWindowRenderer *renderer, int32_t dx, int32_t dy, int32_t steps, uintptr_t keys) {
    for (int32_t step = 1; step <= steps; ++step) {
        int32_t cx = 0, cy = 0;
        platform::lastCursorPos(cx, cy);
        const int32_t sx = dx * step / steps - dx * (step - 1) / steps;
        const int32_t sy = dy * step / steps - dy * (step - 1) / steps;
        platform::moveMouse(cx + sx, cy + sy, keys);
        if (CError *error = nextFrame(renderer))
            return error;
    }
    return nullptr;
}

// One line of an input script as its verb's handler reads it: the words after the verb, the window (whose
// client coordinates the line gives) and the editor tree.
struct InputLine {
    std::istringstream in;
    const std::string &text;
    int32_t number;
    CWindowRenderer *renderer;
    CObject *root;
    // The window's origin on the screen: client coordinates plus the origin are the cursor's.
    int32_t ox;
    int32_t oy;

    // The error of a line that does not read.
    CError *bad() const {
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_BadInput Input line %1 does not read: '%2'.", CString::fromInt(number),
                        text.c_str());
    }
    // True when the line has no further word.
    bool atEnd() {
        std::string rest;
        return !(in >> rest);
    }
    // The optional trailing "shift" (the key held down and the flag in every mouse message of the line); false
    // when another word follows.
    bool readShift(bool &shift) {
        std::string rest;
        shift = false;
        if (!(in >> rest))
            return true;
        shift = rest == "shift";
        return shift && atEnd();
    }
};

void holdShift(bool shift, bool down) {
    if (shift)
        platform::pressKey(platform::virtualKeyShift, down);
}

CError *verbMove(InputLine &line) {
    int32_t x = 0, y = 0;
    if (!(line.in >> x >> y) || !line.atEnd())
        return line.bad();
    platform::moveMouse(line.ox + x, line.oy + y, 0);
    return nextFrame(line.renderer);
}

CError *verbClick(InputLine &line) {
    int32_t x = 0, y = 0;
    if (!(line.in >> x >> y) || !line.atEnd())
        return line.bad();
    const int32_t sx = line.ox + x, sy = line.oy + y;
    platform::moveMouse(sx, sy, 0);
    if (CError *error = nextFrame(line.renderer))
        return error;
    platform::clickMouse(platform::windowMessageLeftButtonDown, sx, sy, platform::mouseKeyLeftButton, 0);
    if (CError *error = nextFrame(line.renderer))
        return error;
    platform::clickMouse(platform::windowMessageLeftButtonUp, sx, sy, 0, 0);
    return nextFrame(line.renderer);
}

CError *verbDoubleClick(InputLine &line) {
    int32_t x = 0, y = 0;
    if (!(line.in >> x >> y) || !line.atEnd())
        return line.bad();
    const int32_t sx = line.ox + x, sy = line.oy + y;
    platform::moveMouse(sx, sy, 0);
    if (CError *error = nextFrame(line.renderer))
        return error;
    for (const uint32_t press : {platform::windowMessageLeftButtonDown, platform::windowMessageLeftButtonDoubleClick}) {
        platform::clickMouse(press, sx, sy, platform::mouseKeyLeftButton, 0);
        if (CError *error = nextFrame(line.renderer))
            return error;
        platform::clickMouse(platform::windowMessageLeftButtonUp, sx, sy, 0, 0);
        if (CError *error = nextFrame(line.renderer))
            return error;
    }
    return nullptr;
}

// press X Y and release [X Y]: a press or release where the pointer already is takes no frame before the button
// changes, as a hand that holds still.
CError *pressOrRelease(InputLine &line, bool press) {
    int32_t cx = 0, cy = 0;
    platform::lastCursorPos(cx, cy);
    int32_t x = 0, y = 0;
    // "release" alone lets go where the cursor is.
    if (!press && !(line.in >> x)) {
        x = cx - line.ox;
        y = cy - line.oy;
    } else if ((press && !(line.in >> x)) || !(line.in >> y) || !line.atEnd()) {
        return line.bad();
    }
    if (line.ox + x != cx || line.oy + y != cy) {
        platform::moveMouse(line.ox + x, line.oy + y, press ? 0 : platform::mouseKeyLeftButton);
        if (CError *error = nextFrame(line.renderer))
            return error;
    }
    platform::clickMouse(press ? platform::windowMessageLeftButtonDown : platform::windowMessageLeftButtonUp,
                         line.ox + x, line.oy + y, press ? platform::mouseKeyLeftButton : 0, 0);
    return nextFrame(line.renderer);
}

CError *verbPress(InputLine &line) { return pressOrRelease(line, true); }
CError *verbRelease(InputLine &line) { return pressOrRelease(line, false); }

CError *verbDrag(InputLine &line) {
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    bool shift = false;
    if (!(line.in >> x >> y >> dx >> dy) || !line.readShift(shift))
        return line.bad();
    const uintptr_t keys = shift ? platform::mouseKeyShift : 0;
    holdShift(shift, true);
    platform::moveMouse(line.ox + x, line.oy + y, keys);
    platform::clickMouse(platform::windowMessageLeftButtonDown, line.ox + x, line.oy + y,
                         platform::mouseKeyLeftButton | keys, 0);
    if (CError *error = nextFrame(line.renderer))
        return error;
    if (CError *error = moveHand(line.renderer, dx, dy, 4, platform::mouseKeyLeftButton | keys))
        return error;
    int32_t cx = 0, cy = 0;
    platform::lastCursorPos(cx, cy);
    platform::clickMouse(platform::windowMessageLeftButtonUp, cx, cy, keys, 0);
    CError *error = nextFrame(line.renderer);
    holdShift(shift, false);
    return error;
}

CError *verbMoveBy(InputLine &line) {
    int32_t dx = 0, dy = 0, steps = 1;
    if (!(line.in >> dx >> dy) || ((line.in >> steps) && !line.atEnd()) || steps < 1 || steps > 10000)
        return line.bad();
    const bool held = (platform::asyncKeyState(platform::virtualKeyLeftButton) & 0x8000) != 0;
    return moveHand(line.renderer, dx, dy, steps, held ? platform::mouseKeyLeftButton : 0);
}

CError *verbWait(InputLine &line) {
    double seconds = 0.0;
    if (!(line.in >> seconds) || !line.atEnd() || !(seconds > 0.0) || seconds > 60.0)
        return line.bad();
    for (int32_t frame = static_cast<int32_t>(seconds / kFrameSeconds + 0.5); frame > 0; --frame)
        if (CError *error = nextFrame(line.renderer))
            return error;
    return nullptr;
}

CError *verbWheel(InputLine &line) {
    int32_t x = 0, y = 0, notches = 0;
    bool shift = false;
    if (!(line.in >> x >> y >> notches) || !line.readShift(shift) || notches == 0 || notches < -100 || notches > 100)
        return line.bad();
    const uintptr_t keys = shift ? platform::mouseKeyShift : 0;
    holdShift(shift, true);
    platform::moveMouse(line.ox + x, line.oy + y, keys);
    for (int32_t i = 0; i < std::abs(notches); ++i) {
        platform::turnWheel(line.ox + x, line.oy + y, notches > 0 ? 120 : -120, keys);
        if (CError *error = nextFrame(line.renderer)) {
            holdShift(shift, false);
            return error;
        }
    }
    holdShift(shift, false);
    return nullptr;
}

CError *verbKey(InputLine &line) {
    std::string name;
    uint32_t key = 0;
    if (!(line.in >> name) || !line.atEnd() || !parseKey(name, key))
        return line.bad();
    platform::pressKey(key, true);
    if (CError *error = nextFrame(line.renderer))
        return error;
    platform::pressKey(key, false);
    return nextFrame(line.renderer);
}

CError *verbEvent(InputLine &line) {
    std::string path, name, param;
    if (!(line.in >> path >> name))
        return line.bad();
    CAttrMap params;
    std::string key, text;
    while (line.in >> param) {
        if (!splitAssignment(param.c_str(), key, text))
            return line.bad();
        params.findOrInsert(CString(key.c_str()))->value.setFromText(CString(text.c_str()));
    }
    CObject *object = nullptr;
    if (CError *error = findScriptObject(line.root, path, object))
        return error;
    if (CError *error = object->runEvent(CString(name.c_str()), params))
        return error;
    return nextFrame(line.renderer);
}

CError *verbAttr(InputLine &line) {
    std::string path, name;
    if (!(line.in >> path >> name) || !line.atEnd())
        return line.bad();
    CObject *object = nullptr;
    if (CError *error = findScriptObject(line.root, path, object))
        return error;
    std::printf("attr %s %s=%s\n", path.c_str(), name.c_str(),
                ember::escaped(object->getAttrString(CString(name.c_str()))).c_str());
    return nullptr;
}

CError *verbList(InputLine &line) {
    std::string path;
    int32_t listId = 0;
    std::string id;
    if (!(line.in >> path) || ((line.in >> id) && !line.atEnd()))
        return line.bad();
    if (!id.empty()) {
        char *end = nullptr;
        const long value = std::strtol(id.c_str(), &end, 10);
        if (*end != '\0' || value < -1 || value > INT32_MAX)
            return line.bad();
        listId = static_cast<int32_t>(value);
    }
    return printList(line.root, path, listId);
}

CError *verbHistory(InputLine &line) {
    std::string path;
    if (!(line.in >> path) || !line.atEnd())
        return line.bad();
    return printHistory(line.root, path);
}

CError *verbSetting(InputLine &line) {
    std::string name, value;
    if (!(line.in >> name >> value) || !line.atEnd())
        return line.bad();
    return setSetting(line.root, name, value);
}

CError *verbDialog(InputLine &line) {
    std::string answerText;
    std::getline(line.in >> std::ws, answerText);
    if (answerText.empty())
        return line.bad();
    platform::FileDialogAnswer answer;
    if (answerText != "cancel") {
        answer.outcome = platform::FileDialogOutcome::chosen;
        CString wide = ember::fromUtf8(answerText);
        wide.widen();
        answer.text.assign(wide.text16(), static_cast<size_t>(wide.length()));
    }
    platform::setFileDialogScript(true);
    platform::pushFileDialogAnswer(answer);
    return nullptr;
}

CError *verbParams(InputLine &line) {
    if (!line.atEnd())
        return line.bad();
    for (const std::string &param : currentSession->readHostParameters())
        std::printf("param %s\n", param.c_str());
    return nullptr;
}

CError *verbParam(InputLine &line) {
    std::string name;
    double value = 0.0;
    if (!(line.in >> name >> value) || !line.atEnd())
        return line.bad();
    std::string problem;
    if (!currentSession->setHostParameter(name, value, problem))
        return addError(nullptr, kUnit, __LINE__, emptyString, "@tarnstr_ember_editor_NoParam %1", problem.c_str());
    return nextFrame(line.renderer);
}

#endif

// The verbs of an input script: each one's name, its arguments, what it does (one line of the command's help)
// and its handler. The runner and "ember ui render --help" both read this table: a new verb is one entry.
struct InputLine;
struct InputVerb {
    const char *name;
    const char *arguments;
    const char *help;
    CError *(*run)(InputLine &line);
};

// A build without headless windows lists the verbs but has no runner.
#ifdef _WIN32
#define TARN_INPUT_VERB(function) nullptr
#else
#define TARN_INPUT_VERB(function) &function
#endif

const InputVerb kInputVerbs[] = {
    {"move", "X Y", "the pointer moves there, no button held", TARN_INPUT_VERB(verbMove)},
    {"click", "X Y", "the pointer moves there, the left button goes down and up", TARN_INPUT_VERB(verbClick)},
    {"dblclick", "X Y", "a click, then the system's double-click message and its release",
     TARN_INPUT_VERB(verbDoubleClick)},
    {"press", "X Y", "the pointer there, the left button down and held", TARN_INPUT_VERB(verbPress)},
    {"release", "[X Y]", "the held pointer moved there (or where the cursor is), the button up",
     TARN_INPUT_VERB(verbRelease)},
    {"drag", "X Y DX DY [shift]", "a press, the hand moving by DX DY in four steps, the release",
     TARN_INPUT_VERB(verbDrag)},
    {"moveby", "DX DY [N]", "the hand moves by DX DY in N steps (1 when not given), the buttons held as they are",
     TARN_INPUT_VERB(verbMoveBy)},
    {"wheel", "X Y N [shift]", "N notches of the wheel there, negative towards the user", TARN_INPUT_VERB(verbWheel)},
    {"key", "K",
     "a key down and up: Back, Tab, Return, Shift, Control, Escape, Space, Left, Up, Right, Down, "
     "Insert, Delete, F1, a letter or digit, or a virtual key code (0x41)",
     TARN_INPUT_VERB(verbKey)},
    {"wait", "SECONDS", "the clock runs (frames of a thirtieth of a second), as a hand that holds still",
     TARN_INPUT_VERB(verbWait)},
    {"event", "PATH NAME [KEY=VALUE]...", "runs a named event of an object of the editor tree, with parameters",
     TARN_INPUT_VERB(verbEvent)},
    {"attr", "PATH NAME", "prints an attribute of an object (\"attr PATH NAME=VALUE\")", TARN_INPUT_VERB(verbAttr)},
    {"list", "PATH [LIST-ID]", "prints the items of a value list or of one list of a dynamic list",
     TARN_INPUT_VERB(verbList)},
    {"history", "PATH", "prints an undo-history control's names, the current one marked *",
     TARN_INPUT_VERB(verbHistory)},
    {"setting", "NAME VALUE", "sets an editor-wide setting (drag-precision...)", TARN_INPUT_VERB(verbSetting)},
    {"dialog", "FILE", "the next file dialog's answer: FILE chosen (the rest of the line), or \"cancel\"",
     TARN_INPUT_VERB(verbDialog)},
    {"params", "", "prints what a host reads of every parameter (\"param NAME VALUE DISPLAY\")",
     TARN_INPUT_VERB(verbParams)},
    {"param", "NAME VALUE", "sets a host parameter as a host does (a normalised value)", TARN_INPUT_VERB(verbParam)},
};
#undef TARN_INPUT_VERB

// The terms of the help that list the verbs (each verb with its arguments), kept for as long as the parser that
// shows them.
std::vector<std::string> inputVerbTerms() {
    std::vector<std::string> terms;
    for (const InputVerb &verb : kInputVerbs)
        terms.push_back(*verb.arguments != '\0' ? std::string(verb.name) + " " + verb.arguments : verb.name);
    return terms;
}

#ifndef _WIN32

// Runs one line of a script through its verb's handler.
CError *runInputLine(const std::string &text, int32_t number, CWindowRenderer *renderer, CObject *root) {
    InputLine line{std::istringstream(text),
                   text,
                   number,
                   renderer,
                   root,
                   static_cast<int32_t>(renderer->windowOrigin().x),
                   static_cast<int32_t>(renderer->windowOrigin().y)};
    std::string verb;
    if (!(line.in >> verb) || verb[0] == '#')
        return nullptr;
    for (const InputVerb &known : kInputVerbs)
        if (verb == known.name)
            return known.run(line);
    return line.bad();
}

// Runs the script's lines in order; a line that closes the rendered window ends it, its number in closedAt.
CError *runInputScript(const char *path, CWindowRenderer *renderer, CObject *root, int32_t &closedAt) {
    closedAt = 0;
    std::ifstream file(path);
    if (!file)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_NoInput Unable to read the input script '%1'.", path);
    std::string line;
    for (int32_t number = 1; std::getline(file, line); ++number) {
        if (CError *error = runInputLine(line, number, renderer, root))
            return error;
        if (!watched.isOpen()) {
            closedAt = number;
            return nullptr;
        }
    }
    return nullptr;
}

// What the editor logs (errors of event handlers that nobody passes on among them) goes to stderr; the source
// locations of those errors only with --verbose.
void printLogLine(void *, const CString &line) {
    if (ember::verbose || !ember::isErrorLocation(line))
        std::fprintf(stderr, "log: %s\n", ember::escaped(line).c_str());
}

// A session with the deterministic frame clock; everything it set up is undone afterwards.
template <typename Work>
int withEditor(const char *command, const EditorOptions &options, Work work) {
    platform::resetHeadlessInput();
    frameTick = 0;
    platform::setTickSource(&frameTickCount);
    setDebugLogHook(&printLogLine, nullptr);
    const ember::SettingsFolder settingsFolder(options.settingsFolder);
    const int result = ember::runHeadless(command, options.scale, [&](CObject *) {
        ember::EditorSession session;
        currentSession = &session;
        // Host calls print at once, among the lines the script prints.
        session.setHostLog([](const std::string &line) {
            std::printf("host %s\n", line.c_str());
            std::fflush(stdout);
        });
        CView *rootView = nullptr;
        CWindowRenderer *renderer = nullptr;
        if (CError *error = openEditorWindow(session, options, rootView, renderer))
            return ember::failWith(command, error);
        scriptRoot = session.editorRoot();
        const int done = work(rootView, renderer, session.editorRoot());
        scriptRoot = nullptr;
        return done;
    });
    watched.forget();
    currentSession = nullptr;
    setDebugLogHook(nullptr, nullptr);
    platform::setTickSource(nullptr);
    platform::resetHeadlessInput();
    platform::setFileDialogScript(false);
    return result;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void printWindowOrigin(const char *window, const CWindowRenderer *renderer) {
    std::printf("window %s origin=%s,%s\n", window, number(renderer->windowOrigin().x).c_str(),
                number(renderer->windowOrigin().y).c_str());
}

std::string number(double value);

struct Popup {
    long order;
    CView *view;
    CWindowRenderer *renderer;
};

// The popup windows open below root, in the order they opened (their names count up: "popup-3").
std::vector<Popup> openPopups(CObject *root, const CView *mainView) {
    std::vector<Popup> popups;
    std::vector<CObject *> pending{root};
    while (!pending.empty()) {
        CObject *object = pending.back();
        pending.pop_back();
        for (CObject *child : object->getChildren())
            pending.push_back(child);
        auto *view = dynamic_cast<CView *>(object);
        if (view == nullptr || view == mainView || view->parentView() != nullptr)
            continue;
        CWindowRenderer *renderer = ember::EditorSession::rendererOf(view);
        if (renderer == nullptr || !renderer->isWindowCreated() || renderer->windowHandle == nullptr)
            continue;
        const std::string name = ember::escaped(view->getName());
        const size_t dash = name.rfind('-');
        const long order = dash == std::string::npos ? 0 : std::strtol(name.c_str() + dash + 1, nullptr, 10);
        popups.push_back({order, view, renderer});
    }
    std::sort(popups.begin(), popups.end(), [](const Popup &a, const Popup &b) { return a.order < b.order; });
    return popups;
}

CError *renderPopups(CWindowRenderer *renderer) {
    if (scriptRoot == nullptr)
        return nullptr;
    for (const Popup &popup : openPopups(scriptRoot, nullptr))
        if (popup.renderer != renderer)
            if (CError *error = popup.renderer->renderFrame())
                return error;
    return nullptr;
}

// Each popup window open below root, rendered and written to dir as NN-TEMPLATE.png (NN from 01, the lowest
// window first). False after a message when one cannot be read or written.
bool writePopups(CObject *root, const CView *mainView, const char *dir) {
    const std::vector<Popup> popups = openPopups(root, mainView);
    for (size_t i = 0; i < popups.size(); ++i) {
        const Popup &popup = popups[i];
        if (CError *error = nextFrame(popup.renderer)) {
            ember::failWith("ember ui render", error);
            return false;
        }
        const CObject *source = popup.view->getSourceTemplate();
        std::string name = ember::escaped(source != nullptr ? source->getName() : popup.view->getName());
        for (char &c : name)
            if (c == ':' || c == '/')
                c = '_';
        char index[16];
        std::snprintf(index, sizeof index, "%02d-", static_cast<int>(i + 1));
        const std::string path = std::string(dir) + "/" + index + name + ".png";
        CLinearBitmap image;
        std::string problem;
        if (!ember::readWindowPixels(popup.renderer, popup.view, image)) {
            std::fprintf(stderr, "ember ui render: the pixels of '%s' cannot be read\n",
                         ember::escaped(popup.view->getFullName()).c_str());
            return false;
        }
        if (!ember::writePng(image, path.c_str(), problem)) {
            std::fprintf(stderr, "ember ui render: %s\n", problem.c_str());
            return false;
        }
        logAndRelease(popup.renderer->updateWindowOrigin());
        std::printf("popup %s %s origin=%s,%s\n", ember::escaped(popup.view->getFullName()).c_str(), path.c_str(),
                    number(popup.renderer->windowOrigin().x).c_str(), number(popup.renderer->windowOrigin().y).c_str());
    }
    return true;
}

// Every view below: its name, class, clip rectangle in client pixels and, for one with an area to click, the
// client point at its centre.
void listClickPositions(const CView *view) {
    const CViewArea *area = view->viewArea();
    const CRect clip = area != nullptr ? area->clipRect() : CRect{};
    std::string line = ember::escaped(view->getFullName());
    line += " class=";
    line += ember::escaped(view->getTag());
    line += " rect=" + number(clip.x) + "," + number(clip.y) + "," + number(clip.width) + "," + number(clip.height);
    if (clip.width >= 1.0 && clip.height >= 1.0 && !view->getAttrBool("is-hidden"))
        line += " click=" + number(static_cast<int32_t>(clip.x + clip.width / 2)) + "," +
                number(static_cast<int32_t>(clip.y + clip.height / 2));
    if (view->getAttrBool("is-hidden"))
        line += " hidden";
    std::printf("%s\n", line.c_str());
    for (const CObject *child : view->getChildren())
        if (const auto *childView = dynamic_cast<const CView *>(child))
            listClickPositions(childView);
}

#endif

} // namespace

namespace ember {

int runUiRenderEditor(int argc, char **argv) {
    // The parser keeps the texts it shows: the verbs' terms live as long as it does.
    const std::vector<std::string> verbTerms = inputVerbTerms();
    COptionParser parsed("ember ui render");
    declareEditorOptions(parsed);
    parsed.option("--input", "SCRIPT",
                  "mouse and key input, events and queries, a frame rendered after each line (the verbs below)");
    parsed.option("--popups", "DIR", "where the popup windows open after the script are written, one PNG each");
    parsed.argument("WINDOW", "a root view of the description (\"main-window\") or a window template "
                              "(\"ui:win-settings\")");
    parsed.argument("OUT.png", "the picture of the window's client area");
    parsed.note("The views of a compiled description of their own are rendered by:");
    parsed.note("  ember ui desc-render [options] DESC VIEW OUT.png");
    parsed.note("The input script has one verb a line with its arguments: X Y are client pixels of the window, "
                "\"shift\" at the end holds the Shift key throughout, PATH is the full path of an object of the "
                "editor tree. A frame is rendered after each line that acts; a line starting with # is a comment, "
                "any other line that does not read is an error. The verbs:");
    for (size_t i = 0; i < verbTerms.size(); ++i)
        parsed.listItem(verbTerms[i].c_str(), kInputVerbs[i].help);
    // The form that took a description of views of its own is desc-render's now.
    for (int i = 2; i < argc; ++i)
        if (!std::strcmp(argv[i], "--desc") || !std::strncmp(argv[i], "--desc=", 7))
            return parsed.usageError("--desc is not an option of ember ui render; a root view of a compiled "
                                     "description renders with: ember ui desc-render [options] DESC VIEW OUT.png");
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    EditorOptions options;
    std::string problem;
    if (!readEditorOptions(parsed, options, problem))
        return parsed.usageError(problem);
    options.window = parsed.positional(0);
    options.out = parsed.positional(1);
    if (!pngAvailable()) {
        std::fprintf(stderr, "ember ui render: not available in this build (it has no PNG writer)\n");
        return 2;
    }
#ifdef _WIN32
    std::fprintf(stderr, "ember ui render: not available in this build (it has no headless windows)\n");
    return 2;
#else
    return withEditor(
        "ember ui render", options, [&options](CView *rootView, CWindowRenderer *renderer, CObject *root) {
            int32_t closedAt = 0;
            if (options.input != nullptr)
                if (CError *error = runInputScript(options.input, renderer, root, closedAt))
                    return failWith("ember ui render", error);
            CLinearBitmap image;
            if (closedAt != 0) {
                // The window closed: the picture is the last frame it painted, and the rest of the script is left.
                if (!watched.hasFrame) {
                    std::fprintf(stderr, "ember ui render: the window closed at line %d before it painted a frame\n",
                                 static_cast<int>(closedAt));
                    return 1;
                }
                std::printf("window %s closed at line %d of the input; the picture is its last frame\n", options.window,
                            static_cast<int>(closedAt));
            } else {
                // One more frame: what the last input changed is painted.
                if (CError *error = nextFrame(renderer))
                    return failWith("ember ui render", error);
                // Where the window stands after the input: a drag of a draggable window moves it.
                logAndRelease(renderer->updateWindowOrigin());
                printWindowOrigin(options.window, renderer);
                if (!ember::readWindowPixels(renderer, rootView, image)) {
                    std::fprintf(stderr, "ember ui render: the window's pixels cannot be read\n");
                    return 1;
                }
            }
            std::string problem;
            if (!writePng(closedAt != 0 ? watched.lastFrame : image, options.out, problem)) {
                std::fprintf(stderr, "ember ui render: %s\n", problem.c_str());
                return 1;
            }
            if (options.popups != nullptr && !writePopups(root, rootView, options.popups))
                return 1;
            return 0;
        });
#endif
}

int runUiLayoutEditor(int argc, char **argv) {
    COptionParser parsed("ember ui layout");
    parsed.requiredOption("--window", "WINDOW",
                          "a root view of the description (\"main-window\") or a window "
                          "template (\"ui:win-settings\")");
    declareEditorOptions(parsed);
    parsed.optionalArgument("VIEW", "the view whose subtree is listed (else the whole window)");
    parsed.note("Lists each view's rectangle and click point. The views of a compiled description of their own "
                "are laid out by:");
    parsed.note("  ember ui desc-layout [options] DESC [VIEW]");
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    EditorOptions options;
    std::string problem;
    if (!readEditorOptions(parsed, options, problem))
        return parsed.usageError(problem);
    options.view = parsed.positional(0);
#ifdef _WIN32
    std::fprintf(stderr, "ember ui layout: not available in this build (it has no headless windows)\n");
    return 2;
#else
    return withEditor("ember ui layout", options, [&options](CView *rootView, CWindowRenderer *renderer, CObject *) {
        const CView *from = rootView;
        if (options.view != nullptr)
            from = dynamic_cast<const CView *>(rootView->findObject(CString(options.view)));
        if (from == nullptr) {
            std::fprintf(stderr, "ember ui layout: no view '%s'\n", options.view);
            return 1;
        }
        printWindowOrigin(options.window, renderer);
        listClickPositions(from);
        return 0;
    });
#endif
}

} // namespace ember
