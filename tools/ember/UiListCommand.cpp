// ember ui list: the items of a list of the editor as the plug-in opens it (the editor description joined to
// an engine instance of this process): a dynamic list (presets, value lists served as lists, release notes)
// or a plain value list, one line per item with its index, its unavailable mark, its value and its text.
// Lists inside a window template are reached by opening that window first; the settings the lists read come
// from a folder of the caller's choosing.
#include "COptionParser.h"
#include "EditorSession.h"
#include "EmberCommands.h"
#include "HeadlessUi.h"
#include "SettingsFolder.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "UI/CDynList.h"
#include "UI/CValueList.h"
#include "UI/CView.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace tarn;

const char kUnit[] = "tools/ember/UiListCommand";

struct ListOptions {
    int32_t listId = 0;
    const char *settings = nullptr;
    const char *window = nullptr;
    const char *description = "UserInterface.xml";
    const char *path = nullptr;
};

ember::COptionParser listOptions() {
    ember::COptionParser options("ember ui list");
    options.option("--list-id", "N", "the list of a dynamic list (0, the top-level list, unless given)");
    options.option("--settings", "DIR",
                   "the settings folder the stores read and write (else a scratch folder of "
                   "the command's own: the user's settings are neither read nor changed)");
    options.option("--window", "TEMPLATE",
                   "a window template opened first (\"ui:win-settings\"), below the main "
                   "window as \"ui.main-window.popup\"");
    options.option("--editor", "FILE", "the compiled editor description (else the shipped one)");
    options.argument("PATH", "a dynamic list or value list of the editor tree (\"ui....\"), or a view whose "
                             "\"item-list\" names one");
    options.note("Prints one line per item: index, unavailable (0 or 1), value, text.");
    return options;
}

void printItem(int32_t index, bool unavailable, int32_t value, const CString &text) {
    std::printf("%d %d %d %s\n", static_cast<int>(index), unavailable ? 1 : 0, static_cast<int>(value),
                ember::escaped(text).c_str());
}

// The list PATH names: the object itself, or the one a view's "item-list" names.
CObject *findList(CObject *editor, const char *path) {
    CObject *object = editor->findObject(CString(path));
    if (object == nullptr || dynamic_cast<CDynList *>(object) != nullptr || dynamic_cast<CValueList *>(object))
        return object;
    if (auto *view = dynamic_cast<CView *>(object)) {
        const CString &itemList = view->getAttrString("item-list");
        if (!itemList.isEmpty())
            return view->findObject(itemList);
    }
    return object;
}

int list(ember::EditorSession &session, const ListOptions &options) {
    CObject *editor = session.editorRoot();
    if (options.window != nullptr) {
        CObject *made = nullptr;
        if (CError *error = session.makeWindowTemplate(options.window, made))
            return ember::failWith("ember ui list", error);
        if (made == nullptr)
            return ember::failWith("ember ui list",
                                   addError(nullptr, kUnit, __LINE__, emptyString,
                                            "@tarnstr_ember_list_NoMainWindow No main window in the editor "
                                            "description."));
    }
    CObject *object = findList(editor, options.path);
    if (object == nullptr) {
        std::fprintf(stderr, "ember ui list: no object '%s' in the editor tree\n", options.path);
        return 1;
    }
    CStringList texts;
    if (auto *dynList = dynamic_cast<CDynList *>(object)) {
        dynList->refreshList(options.listId, texts);
        for (int32_t i = 0; i < texts.count(); ++i)
            printItem(i, dynList->findItem(options.listId, i), dynList->getItemValue(options.listId, i), *texts[i]);
        return 0;
    }
    if (auto *valueList = dynamic_cast<CValueList *>(object)) {
        // A value list is one list: its item titles, each with the number its text carries.
        if (options.listId != 0) {
            std::fprintf(stderr, "ember ui list: '%s' is a value list, which has only list 0\n", options.path);
            return 1;
        }
        for (int32_t i = 0; i < valueList->titles.count(); ++i)
            printItem(i, false, valueList->identifierAt(i), *valueList->titles[i]);
        return 0;
    }
    std::fprintf(stderr, "ember ui list: '%s' is no list\n", options.path);
    return 1;
}

} // namespace

namespace ember {

int runUiList(int argc, char **argv) {
    COptionParser parsed = listOptions();
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    ListOptions options;
    if (parsed.has("--list-id") && !parseInt32(parsed.value("--list-id"), options.listId))
        return parsed.refuse("--list-id", parsed.value("--list-id"), "a list id is a whole number");
    options.settings = parsed.value("--settings");
    options.window = parsed.value("--window");
    options.description = parsed.value("--editor", options.description);
    options.path = parsed.positional(0);
    // The stores look their folders up once: the folder is set before anything reads them.
    const SettingsFolder settings(options.settings);
    return runHeadless("ember ui list", 1.0, [&options](CObject *) {
        EditorSession session;
        if (CError *error = session.open(options.description))
            return failWith("ember ui list", error);
        return list(session, options);
    });
}

} // namespace ember
