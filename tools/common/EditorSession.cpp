/*
 * Runs the plug-in's engine and its editor in this process without a host. open makes the shared
 * application when the process has none, registers the window classes, builds a hostless wrapper
 * whose host calls go to an optional log, then makes an empty editor root, links it to the engine
 * root and loads the description. The engine calls (setReading, setHostParameter,
 * readHostParameters) reach the engine through that wrapper. The window calls find root views
 * named "ui.<name>" in the editor tree and reach their renderers through each view's "window"
 * attribute.
 */
#include "EditorSession.h"
#include "ToolText.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioWrapper.h"
#include "Core/CApplication.h"
#include "Core/CAttrValue.h"
#include "Core/CError.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CObject.h"
#include "Core/CTemplateRecord.h"
#include "Core/CTimer.h"
#include "UI/CFileDialog.h"
#include "UI/CView.h"
#include "UI/CWindowClass.h"
#include "UI/CWindowRenderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ember {

using namespace tarn;

namespace {

const char kUnit[] = "tools/common/EditorSession";

// The core without a host: nothing is redrawn; the edits a host would hear go to the log when there is one.
class CHostlessWrapper : public CAudioWrapper {
public:
    // Formats at most 7 significant digits: index 4 and value 0.7 give "automate 4 0.7".
    int32_t hostAutomate(int32_t index, float value) override {
        char text[64];
        std::snprintf(text, sizeof text, "automate %d %.7g", static_cast<int>(index), static_cast<double>(value));
        tell(text);
        return 0;
    }
    void hostUpdateDisplay() override {}
    void hostBeginEdit(int32_t index) override { tell("begin-edit " + std::to_string(index)); }
    void hostEndEdit(int32_t index) override { tell("end-edit " + std::to_string(index)); }

    std::function<void(const std::string &)> log;

private:
    // With no log set, the line is dropped.
    void tell(const std::string &line) const {
        if (log)
            log(line);
    }
};

} // namespace

// Owns what the session makes: the application only when open had to make one, the wrapper from
// open on, and a log held until the wrapper exists.
struct EditorSession::Engine {
    // The application object the core and the editor make their roots through, when the process has none.
    std::unique_ptr<CApplication> app;
    std::unique_ptr<CHostlessWrapper> wrapper;
    // A log set before the engine is made.
    std::function<void(const std::string &)> pendingLog;
};

EditorSession::EditorSession() : m_engine(std::make_unique<Engine>()) {}

// The editor is released before the wrapper it is linked to. The shared application pointer is
// cleared only when it is this session's own, so an application the process made stays in place.
EditorSession::~EditorSession() {
    if (m_editor != nullptr)
        releaseObject(m_editor);
    m_engine->wrapper.reset();
    if (m_engine->app != nullptr && application == m_engine->app.get())
        application = nullptr;
}

// Each class is set up only when not yet registered, so a second call does nothing and returns
// null. The first failure is returned with its location, and the classes after it are not tried.
CError *EditorSession::registerWindowClasses() {
    if (!timerClass.isRegistered())
        if (CError *error = timerClass.init("Tarnwell Emberline vst "))
            return withLocation(error, kUnit, __LINE__);
    if (!windowClass.isUIWindowRegistered())
        if (CError *error = windowClass.init("Tarnwell Emberline "))
            return withLocation(error, kUnit, __LINE__);
    if (!fileDialog.isClassRegistered())
        if (CError *error = fileDialog.init("Tarnwell Emberline vst "))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

// Calls must come in this order: application, window classes, wrapper, editor root, link,
// description. An engine whose init fails is dropped here, so engine() returns null; errors after
// that step leave the engine in place.
CError *EditorSession::open(const char *description) {
    if (application == nullptr) {
        m_engine->app = std::make_unique<CApplication>();
        application = m_engine->app.get();
    }
    if (CError *error = registerWindowClasses())
        return error;

    m_engine->wrapper = std::make_unique<CHostlessWrapper>();
    // Moving the log empties pendingLog; a later setHostLog goes to the wrapper directly.
    m_engine->wrapper->log = std::move(m_engine->pendingLog);
    if (CError *error = m_engine->wrapper->init()) {
        m_engine->wrapper.reset();
        return withLocation(error, kUnit, __LINE__);
    }
    m_engine->wrapper->activate();
    // As after a host's resume: the latency has been told, no change is pending.
    m_engine->wrapper->acknowledgeLatency();
    // The editor's link attribute gets this member's address, not its value, so the member must
    // stay valid as long as the editor does.
    m_engineRoot = m_engine->wrapper->getRoot();

    // As the plug-in's editor opens: an empty root, its links in place, then the description.
    if (CError *error = application->initRootObject(&m_editor, emptyString))
        return withLocation(error, kUnit, __LINE__);
    CAttrValue value;
    value.setPointer(&m_engineRoot);
    if (CError *error = m_editor->setAttrValue("BaseConnectorRootPtr", value, true))
        return withLocation(error, kUnit, __LINE__);
    return withLocation(m_editor->loadDescription(CString(description), true), kUnit, __LINE__);
}

// The reading is looked up in the engine's collector under a prefix: "host-offline" becomes
// "plugin.modMain.host-offline". With no wrapper or no collector it reports the same error as an
// unknown name.
bool EditorSession::setReading(const std::string &name, double value, std::string &error) {
    CAudioWrapper *wrapper = m_engine->wrapper.get();
    CAudioParamCollector *collector = wrapper != nullptr ? wrapper->getCollector() : nullptr;
    CAudioParam *param =
        collector != nullptr ? collector->findParam(CString(("plugin.modMain." + name).c_str())) : nullptr;
    if (param == nullptr) {
        error = "no engine reading '" + name + "'";
        return false;
    }
    wrapper->setHostParam(param, value, 0.0, false);
    return true;
}

// A name without "ui:" is looked up as a root view. A "ui:" name is made as a template only when
// the main window exists and knows it. Any other case leaves rootView null and ends in the error
// that lists windowNames().
CError *EditorSession::openWindow(const char *window, CView *&rootView, CWindowRenderer *&renderer,
                                  const std::vector<std::pair<std::string, std::string>> &attrs) {
    rootView = nullptr;
    CView *main = windowRoot("main-window");
    const bool isTemplate = std::strncmp(window, "ui:", 3) == 0;
    if (!isTemplate) {
        rootView = windowRoot(window);
    } else if (main != nullptr && main->hasTemplate(CString(window))) {
        // A template unknown there is reported below as any other name is.
        CObject *made = nullptr;
        if (CError *error = makeWindowTemplate(window, made, attrs))
            return error;
        // A made object that is not a view leaves rootView null and takes the no-window path.
        rootView = dynamic_cast<CView *>(made);
    }
    renderer = rendererOf(rootView);
    if (rootView == nullptr || renderer == nullptr) {
        std::string names;
        for (const std::string &name : windowNames())
            names += (names.empty() ? "" : ", ") + name;
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_NoWindow No window '%1' in the editor description; its windows are: %2.",
                        window, fromUtf8(names));
    }
    // The window is created by the first "content-ready". The check after it runs in both cases,
    // so a renderer that creates no window or no handle is an error.
    if (!renderer->isWindowCreated())
        if (CError *error = renderer->runEvent("content-ready"))
            return error;
    if (!renderer->isWindowCreated() || renderer->windowHandle == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_ember_editor_NoWindowMade The window renderer made no window.");
    return nullptr;
}

CError *EditorSession::makeWindowTemplate(const char *window, CObject *&made,
                                          const std::vector<std::pair<std::string, std::string>> &attrs) {
    // With no main window this returns no error and made stays null; callers must test made.
    made = nullptr;
    CView *main = windowRoot("main-window");
    if (main == nullptr)
        return nullptr;
    CAttrMap madeAttrs;
    // findOrInsert keeps one entry per name, so a name given twice ends with its last value.
    for (const auto &[name, value] : attrs)
        madeAttrs.findOrInsert(CString(name.c_str()))->value.setFromText(CString(value.c_str()));
    return main->createChild(&made, CString(window), CString("popup"), true, &madeAttrs, nullptr);
}

bool EditorSession::setHostParameter(const std::string &name, double value, std::string &error) {
    CAudioWrapper *wrapper = m_engine->wrapper.get();
    CAudioExtParamList *list = wrapper != nullptr ? wrapper->getExtParams() : nullptr;
    if (list == nullptr) {
        error = "the engine has no host parameters";
        return false;
    }
    // Written as a negated range test so that NaN is refused too.
    if (!(value >= 0.0 && value <= 1.0)) {
        error = "a host parameter's value lies between 0 and 1";
        return false;
    }
    char *end = nullptr;
    const long index = std::strtol(name.c_str(), &end, 10);
    for (int32_t i = 0; i < list->params.count(); ++i) {
        CAudioExtParam *param = list->params[i];
        // A name counts as an index only when it is non-empty and strtol read all of it. The first
        // parameter that matches by index or by ext-name wins: for "3", a parameter 1 named "3" is
        // chosen before parameter 3.
        const bool byIndex = !name.empty() && *end == '\0' && index == i;
        if (byIndex || param->getAttrString("ext-name") == CString(name.c_str())) {
            param->setNormalizedValue(value);
            return true;
        }
    }
    error = "no host parameter '" + name + "'";
    return false;
}

std::vector<std::string> EditorSession::readHostParameters() const {
    std::vector<std::string> lines;
    CAudioWrapper *wrapper = m_engine->wrapper.get();
    CAudioExtParamList *list = wrapper != nullptr ? wrapper->getExtParams() : nullptr;
    if (list == nullptr)
        return lines;
    for (int32_t i = 0; i < list->params.count(); ++i) {
        CAudioExtParam *param = list->params[i];
        char value[32];
        // The host value is printed with up to 6 significant digits; the name and the display text
        // are passed through escaped().
        std::snprintf(value, sizeof value, "%.6g", param->hostValue.load());
        lines.push_back(escaped(param->getAttrString("ext-name")) + " " + value + " " + escaped(param->getDisplay()));
    }
    return lines;
}

// Before open there is no wrapper, so the log is kept in the engine and moved to the wrapper when
// open makes it.
void EditorSession::setHostLog(std::function<void(const std::string &)> log) {
    if (m_engine->wrapper != nullptr)
        m_engine->wrapper->log = std::move(log);
    else
        m_engine->pendingLog = std::move(log);
}

CAudioWrapper *EditorSession::engine() const { return m_engine->wrapper.get(); }

CView *EditorSession::windowRoot(const char *name) const {
    if (m_editor == nullptr)
        return nullptr;
    // Only a view that has no parent view counts; a nested view with the same name gives null.
    auto *view = dynamic_cast<CView *>(m_editor->findObject(CString("ui.") + name));
    return view != nullptr && view->parentView() == nullptr ? view : nullptr;
}

namespace {

// A run-time template whose root element is a root view: the attribute "is-root-view" of that element.
bool isWindowTemplate(const CObject *object) {
    // Reads the start of the template body: the type index is skipped, then the kind is read. Only
    // kind 0 goes on to an attribute count and the attributes, which are read until
    // "is-root-view". kind starts at 1, so a failed read never enters the loop. A missing record,
    // missing strings or missing attribute gives false.
    const CTemplateRecord *record = object->getTemplateData();
    if (record == nullptr || record->strings() == nullptr)
        return false;
    CDescriptionCursor cursor = record->bodyCursor();
    uint8_t kind = 1;
    int32_t count = 0;
    CError *error = cursor.skipTypeIndex();
    if (error == nullptr)
        error = cursor.readKind(kind);
    if (error == nullptr && kind == 0)
        error = cursor.readCount(count);
    for (int32_t i = 0; error == nullptr && kind == 0 && i < count; ++i) {
        const CString *name = nullptr;
        const CString *value = nullptr;
        error = cursor.readAttribute(*record->strings(), name, value);
        if (error == nullptr && name->equals("is-root-view"))
            return value->equals("true");
    }
    delete error; // a body that does not read is no window to offer
    return false;
}

void collectWindows(const CObject *object, std::vector<std::string> &roots, std::vector<std::string> &templates) {
    // The search does not go into template children; the window check above is the only test made
    // on them. Any other child is searched again, whether it is a view or not.
    for (const CObject *child : object->getChildren()) {
        if (child->getTemplateData() != nullptr) {
            if (isWindowTemplate(child))
                templates.push_back(escaped(child->getName()));
            continue;
        }
        const auto *view = dynamic_cast<const CView *>(child);
        if (view != nullptr && view->parentView() == nullptr &&
            EditorSession::rendererOf(const_cast<CView *>(view)) != nullptr) {
            const std::string name = escaped(view->getFullName());
            // Full names under "ui." lose that prefix: "ui.main-window" is listed as
            // "main-window", which windowRoot accepts.
            roots.push_back(name.compare(0, 3, "ui.") == 0 ? name.substr(3) : name);
        }
        collectWindows(child, roots, templates);
    }
}

} // namespace

std::vector<std::string> EditorSession::windowNames() const {
    std::vector<std::string> roots, templates;
    if (m_editor != nullptr)
        collectWindows(m_editor, roots, templates);
    // Root views are listed before templates, each list in tree order.
    roots.insert(roots.end(), templates.begin(), templates.end());
    return roots;
}

CWindowRenderer *EditorSession::rendererOf(CView *rootView) {
    // The renderer is the object found by the name held in the view's "window" attribute; a view
    // without one, or a null view, gives null.
    return rootView != nullptr
               ? dynamic_cast<CWindowRenderer *>(rootView->findObject(rootView->getAttrString("window")))
               : nullptr;
}

} // namespace ember
