// The shipped editor description opened as the plug-in opens it, joined to an engine instance: every bridge
// reaches a parameter of the engine, every control of the main window finds its bridge and is usable, and
// every run-time template and object path the main window names resolves.
#include "Support/EngineHarness.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/WindowTestSupport.h"

#include "Audio/CAudioParamCollector.h"
#include "Core/CApplication.h"
#include "Core/CAttrValue.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Platform/WebPage.h"
#include "UI/CDynList.h"
#include "UI/CParamBridge.h"
#include "UI/CURLOpener.h"
#include "UI/Controls/CControlSurface.h"
#include "UI/Controls/CKnob.h"
#include "UI/Controls/CScrollerBar.h"
#include "UI/Controls/CWinDrag.h"
#include "UI/CUIParam.h"
#include "UI/CViewCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarn {
namespace {

using test::str;

class ShippedUserInterface : public ::testing::Test {
protected:
    void SetUp() override {
        // The timers of the editor's objects need the library's window classes, as start-up registers them.
        test::ensureWindowClasses();
        ASSERT_EQ(harness.start(), "");
        ASSERT_NE(application, nullptr);
        ASSERT_EQ(application->initRootObject(&editor, emptyString), nullptr);
        engineRoot = harness.wrapper()->getRoot();
        CAttrValue pointer;
        pointer.setPointer(&engineRoot);
        ASSERT_EQ(editor->setAttrValue("BaseConnectorRootPtr", pointer, true), nullptr);
        CError *error = editor->loadDescription(CString("UserInterface.xml"), true);
        ASSERT_EQ(error, nullptr) << test::errorMessage(error);
        ui = editor->findObject(CString("ui"));
        ASSERT_NE(ui, nullptr);
        mainWindow = editor->findObject(CString("ui.main-window"));
        ASSERT_NE(mainWindow, nullptr);
    }
    void TearDown() override {
        if (editor != nullptr)
            releaseObject(editor);
    }

    // Every object below from, from itself on, in tree order.
    static void walk(CObject *from, const std::function<void(CObject *)> &visit) {
        visit(from);
        for (CObject *child : from->getChildren())
            walk(child, visit);
    }

    // Every run-time template the object names exists; the names go to named.
    static void checkTemplates(CObject *object, std::set<std::string> &named) {
        const char *const templateAttrs[] = {"object-tag",
                                             "popup-tag",
                                             "ui-param-tag",
                                             "ui-param-controller-tag",
                                             "knob-labels-label-tag",
                                             "dynlist-value-list-tag",
                                             "editbox-popup-tag",
                                             "win-error-message-tag",
                                             "timer-tag",
                                             "multichange-item-tag",
                                             "virtual-keyboard-tag",
                                             "point-num-tag",
                                             "hairlines-tag",
                                             "popup-list-tag"};
        for (const char *attr : templateAttrs) {
            const std::string name = str(object->getAttrString(attr));
            if (name.empty())
                continue;
            named.insert(name);
            EXPECT_TRUE(object->hasTemplate(CString(name.c_str())))
                << str(object->getFullName()) << " " << attr << "=" << name;
        }
    }

    // The links the object holds resolve from it; how many it holds.
    static int32_t checkLinks(CObject *object) {
        const char *const pathAttrs[] = {"group-selector",   "interface-client",    "ui-param",
                                         "copy-button-path", "object-value-list",   "popup-text-source",
                                         "color-swatch",     "popup-result-target", "item-list",
                                         "text-source",      "scrolled-view",       "shared-attribute"};
        int32_t links = 0;
        for (const char *attr : pathAttrs) {
            const CString &path = object->getAttrString(attr);
            if (path.isEmpty() || str(path)[0] == '{')
                continue;
            ++links;
            EXPECT_NE(object->findObject(path), nullptr)
                << str(object->getFullName()) << " " << attr << "=" << str(path);
        }
        return links;
    }

    // A view command's targets resolve from the view that holds it, its parameters from the command; 1 for a
    // command, 0 for anything else.
    static int32_t checkCommand(CObject *object) {
        if (dynamic_cast<CViewCommand *>(object) == nullptr)
            return 0;
        CObject *view = object->getParent();
        if (!object->getAttrString("run-event").isEmpty()) {
            const std::string targets = str(object->getAttrString("run-event-target"));
            size_t from = 0;
            while (from <= targets.size()) {
                size_t end = targets.find(' ', from);
                if (end == std::string::npos)
                    end = targets.size();
                const std::string target = targets.substr(from, end - from);
                if (!target.empty()) {
                    EXPECT_NE(view->findObject(CString(target.c_str())), nullptr)
                        << str(object->getFullName()) << " runs on " << target;
                }
                from = end + 1;
            }
        }
        const CString &params = object->getAttrString("run-event-params");
        if (!params.isEmpty()) {
            EXPECT_NE(object->findObject(params), nullptr) << str(object->getFullName()) << " " << str(params);
        }
        return 1;
    }

    // Makes each of the seven dialog windows under the settings button as its opener makes it, hands it to
    // visit and releases it.
    void forEachDialog(const std::function<void(const char *name, CObject *window)> &visit) {
        CObject *opener = editor->findObject(CString("ui.main-window.panel.title.settings"));
        ASSERT_NE(opener, nullptr);
        for (const char *name :
             {"ui:win-settings", "ui:win-whatsnew", "ui:win-global-settings", "ui:win-preset-manager",
              "ui:win-error-message", "ui:win-confirmation", "ui:win-message"}) {
            CObject *window = nullptr;
            CError *error =
                opener->createChild(&window, CString(name), CString("window-under-test"), true, nullptr, nullptr);
            ASSERT_EQ(error, nullptr) << name << ": " << test::errorMessage(error);
            ASSERT_NE(window, nullptr) << name;
            visit(name, window);
            releaseObject(window);
        }
    }

    test::EngineHarness harness;
    CObject *engineRoot = nullptr;
    CObject *editor = nullptr;
    CObject *ui = nullptr;
    CObject *mainWindow = nullptr;
};

TEST_F(ShippedUserInterface, EveryBridgeReachesAParameterOfTheEngine) {
    int32_t bridges = 0;
    for (CObject *child : ui->getChildren()) {
        auto *bridge = dynamic_cast<CParamBridge *>(child);
        if (bridge == nullptr)
            continue;
        ++bridges;
        const CString &param = bridge->getAttrString("param");
        EXPECT_NE(harness.collector->findParam(param), nullptr) << str(bridge->getName()) << ": " << str(param);
        EXPECT_TRUE(bridge->isDefined()) << str(bridge->getName()) << " has no description from the engine";
    }
    EXPECT_GE(bridges, 32);
}

TEST_F(ShippedUserInterface, EveryControlOfTheMainWindowFindsItsBridgeAndIsUsable) {
    int32_t params = 0;
    walk(mainWindow, [&](CObject *object) {
        auto *param = dynamic_cast<CUIParam *>(object);
        if (param == nullptr || param->getAttrString("bridge").isEmpty())
            return;
        ++params;
        ASSERT_NE(param->getBridge(), nullptr) << str(param->getFullName());
        EXPECT_TRUE(param->isActive()) << str(param->getFullName());
    });
    // The seven knobs each with their own, their readouts' and their scales', the A/B state, the three
    // choices with their value lists, the instance and preset names.
    EXPECT_GE(params, 7 * 3 + 1 + 3 * 2 + 2);

    // A "bridge" named anywhere in the editor is a bridge.
    walk(ui, [&](CObject *object) {
        const CString &path = object->getAttrString("bridge");
        if (path.isEmpty())
            return;
        EXPECT_NE(dynamic_cast<CParamBridge *>(object->findObject(path)), nullptr)
            << str(object->getFullName()) << " names " << str(path);
    });
}

TEST_F(ShippedUserInterface, EveryTemplateAndPathTheMainWindowNamesResolves) {
    std::set<std::string> named;
    walk(mainWindow, [&](CObject *object) { checkTemplates(object, named); });
    for (const char *name : {"ui:ui-param", "ui:ui-param-controller", "ui:knob-labels-label", "ui:dynlist-value-list",
                             "ui:control-array-button", "ui:win-settings", "ui:win-preset-manager",
                             "ui:window-app-popup-list", "ui:editbox-popup", "core:timer"})
        EXPECT_EQ(named.count(name), 1u) << name << " is not named by the main window";

    int32_t links = 0;
    walk(mainWindow, [&](CObject *object) { links += checkLinks(object); });
    EXPECT_GT(links, 40);

    int32_t commands = 0;
    walk(mainWindow, [&](CObject *object) { commands += checkCommand(object); });
    EXPECT_GE(commands, 10);

    // The three group controllers act through the selector on bridges of the editor.
    for (const char *name : {"ui.uistyle-controller", "ui.dedoz-controller", "ui.param-group-controller"}) {
        CObject *controller = editor->findObject(CString(name));
        ASSERT_NE(controller, nullptr) << name;
        EXPECT_NE(controller->findObject(controller->getAttrString("group-selector")), nullptr) << name;
        int32_t items = 0;
        for (CObject *item : controller->getChildren()) {
            ++items;
            EXPECT_NE(dynamic_cast<CParamBridge *>(item->findObject(item->getAttrString("bridge"))), nullptr)
                << name << " " << str(item->getAttrString("bridge"));
        }
        EXPECT_GE(items, 1) << name;
    }
}

TEST_F(ShippedUserInterface, EveryWindowTemplateIsMadeAndResolvesItsTemplatesLinksAndCommands) {
    // Each made below the main window as the window opener makes a popup, with what its opener passes.
    const std::string opener = "ui.main-window.panel.title.settings";
    struct Window {
        const char *name;
        std::vector<std::pair<const char *, std::string>> attrs;
    };
    const Window windows[] = {
        {"ui:win-settings", {}},
        {"ui:win-whatsnew", {}},
        {"ui:win-global-settings", {}},
        {"ui:win-preset-manager", {}},
        {"ui:win-error-message", {{"title-message", "Message"}}},
        {"ui:win-confirmation",
         {{"opener", opener},
          {"title", "T"},
          {"title-message", "M"},
          {"title-confirm", "OK"},
          {"title-cancel", "Cancel"}}},
        {"ui:win-message", {{"opener", opener}, {"title", "T"}, {"title-message", "M"}}},
        {"ui:window-app-popup-list",
         {{"opener", opener}, {"popup-text-source", "ui.main-window.panel.title.preset.dynlist-presets"}}},
        {"ui:editbox-popup", {{"opener", opener}, {"title", "text"}}},
        {"ui:virtual-keyboard", {{"opener", opener}}},
        {"ui:virtual-keyboard-digital", {{"opener", opener}}},
    };
    int32_t number = 0;
    int32_t links = 0;
    int32_t commands = 0;
    for (const Window &window : windows) {
        SCOPED_TRACE(window.name);
        ASSERT_TRUE(mainWindow->hasTemplate(CString(window.name)));
        CAttrMap attrs;
        for (const auto &[name, value] : window.attrs)
            attrs.findOrInsert(CString(name))->value.setFromText(CString(value.c_str()));
        CObject *made = nullptr;
        const CString name = CString("popup-") + CString::fromInt(++number);
        CError *error = mainWindow->createChild(&made, CString(window.name), name, true, &attrs, nullptr);
        ASSERT_EQ(error, nullptr) << test::errorMessage(error);
        ASSERT_NE(made, nullptr);
        std::set<std::string> named;
        walk(made, [&](CObject *object) {
            checkTemplates(object, named);
            links += checkLinks(object);
            commands += checkCommand(object);
        });
    }
    EXPECT_GT(links, 20);
    EXPECT_GT(commands, 60);
}

// Every scroll bar of the shipped windows sits in its scrolled view's own holder, which widens only while there
// is something to scroll, between two arrow buttons that start the bar's repetition on a press and stop it on
// the release or when the press is cancelled; the scrolled view finds it as ".scroller-v.bar" or
// ".scroller-h.bar", the link its wheel goes through. The editor has six: both axes of the error message, the
// popup list, the preset manager's bank and preset lists, the release notes.
TEST_F(ShippedUserInterface, EveryScrollBarSitsInItsViewsHolderBetweenItsArrows) {
    const std::string opener = "ui.main-window.panel.title.settings";
    const std::vector<std::pair<const char *, std::vector<std::pair<const char *, std::string>>>> windows = {
        {"ui:win-whatsnew", {}},
        {"ui:win-preset-manager", {}},
        {"ui:win-error-message", {{"title-message", "Message"}}},
        {"ui:window-app-popup-list",
         {{"opener", opener}, {"popup-text-source", "ui.main-window.panel.title.preset.dynlist-presets"}}},
    };
    std::vector<std::string> bars;
    int32_t number = 0;
    for (const auto &[window, windowAttrs] : windows) {
        CAttrMap attrs;
        for (const auto &[name, value] : windowAttrs)
            attrs.findOrInsert(CString(name))->value.setFromText(CString(value.c_str()));
        CObject *made = nullptr;
        CError *error = mainWindow->createChild(&made, CString(window), CString("bars-") + CString::fromInt(++number),
                                                true, &attrs, nullptr);
        ASSERT_EQ(error, nullptr) << test::errorMessage(error);
        walk(made, [&](CObject *object) {
            auto *bar = dynamic_cast<CScrollerBar *>(object);
            if (bar == nullptr)
                return;
            SCOPED_TRACE(str(bar->getFullName()));
            bars.push_back(std::string(window) + (bar->isVerticalBar() ? " v" : " h"));
            const bool vertical = bar->isVerticalBar();
            auto *holder = dynamic_cast<CView *>(bar->getParent());
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(str(holder->getName()), vertical ? "scroller-v" : "scroller-h");
            EXPECT_EQ(str(holder->getAttrString("placement")), vertical ? "scroller-v" : "scroller-h");
            EXPECT_EQ(str(holder->getAttrString("scrolled-view")), "^");
            EXPECT_NE(holder->findObject(".shown"), nullptr) << "no view state that shows the holder";
            EXPECT_EQ(str(bar->getAttrString("image-set-range")), vertical ? "VBar" : "HBar");
            EXPECT_TRUE(bar->getAttrBool("is-intercepting")) << "a drag must follow the pointer out of the bar";
            CObject *scrolled = holder->getParent();
            EXPECT_EQ(bar->scrolledView(), scrolled);
            EXPECT_EQ(scrolled->findObject(vertical ? ".scroller-v.bar" : ".scroller-h.bar"), bar);
            for (const auto &[name, delta] : {std::pair<const char *, const char *>{"button-prev", "-1"},
                                              std::pair<const char *, const char *>{"button-next", "1"}}) {
                SCOPED_TRACE(name);
                CObject *button = holder->findObject(CString(".") + CString(name));
                ASSERT_NE(button, nullptr);
                std::map<std::string, std::string> runs;
                for (int32_t i = 0; i < button->getChildCount(); ++i) {
                    CObject *command = button->getChild(i);
                    if (dynamic_cast<CViewCommand *>(command) == nullptr)
                        continue;
                    EXPECT_EQ(button->findObject(command->getAttrString("run-event-target")), bar);
                    runs[str(command->getAttrString("on-event"))] = str(command->getAttrString("run-event"));
                    if (command->getAttrString("run-event") == "scroll-start") {
                        CObject *params = command->findObject(command->getAttrString("run-event-params"));
                        ASSERT_NE(params, nullptr);
                        ASSERT_EQ(params->getChildCount(), 1);
                        EXPECT_EQ(str(params->getChild(0)->getAttrString("attr")), "delta");
                        EXPECT_EQ(str(params->getChild(0)->getAttrString("value")), delta);
                    }
                }
                EXPECT_EQ(runs, (std::map<std::string, std::string>{{"mouse-press", "scroll-start"},
                                                                    {"mouse-release", "scroll-stop"},
                                                                    {"mouse-cancel", "scroll-stop"}}));
            }
        });
    }
    EXPECT_EQ(bars, (std::vector<std::string>{"ui:win-whatsnew v", "ui:win-preset-manager v", "ui:win-preset-manager v",
                                              "ui:win-error-message v", "ui:win-error-message h",
                                              "ui:window-app-popup-list v"}));
}

// A window's own close command closes that window: its target, from the view that holds it, is the window's
// root view, never the view that opened it (whose window, the editor's, would close instead).
TEST_F(ShippedUserInterface, EveryWindowsCloseCommandClosesThatWindow) {
    forEachDialog([](const char *name, CObject *window) {
        int32_t closers = 0;
        walk(window, [&](CObject *object) {
            if (dynamic_cast<CViewCommand *>(object) == nullptr ||
                str(object->getAttrString("run-event")) != "close-window")
                return;
            ++closers;
            EXPECT_EQ(object->getParent()->findObject(object->getAttrString("run-event-target")), window)
                << name << ": " << str(object->getFullName()) << " runs on "
                << str(object->getAttrString("run-event-target"));
        });
        EXPECT_GE(closers, 1) << name;
    });
}

// Every control that follows a drag (knob, slider, scroll bar, title bar) holds the pointer from its press to
// the release, wherever the pointer goes: the renderer routes every move to it, not to the view under the
// pointer.
TEST_F(ShippedUserInterface, EveryControlThatDragsHoldsThePointerUntilTheRelease) {
    std::map<std::string, int32_t> counts;
    const auto check = [&](CObject *object) {
        const char *kind = dynamic_cast<CKnob *>(object) != nullptr             ? "knob"
                           : dynamic_cast<CControlSurface *>(object) != nullptr ? "control surface"
                           : dynamic_cast<CScrollerBar *>(object) != nullptr    ? "scroll bar"
                           : dynamic_cast<CWinDrag *>(object) != nullptr && str(object->getName()) == "window-title"
                               ? "title bar"
                               : nullptr;
        if (kind == nullptr)
            return;
        ++counts[kind];
        EXPECT_TRUE(static_cast<CView *>(object)->isIntercepting()) << kind << " " << str(object->getFullName());
    };
    walk(mainWindow, check);
    ASSERT_NO_FATAL_FAILURE(forEachDialog([&](const char *, CObject *window) { walk(window, check); }));
    EXPECT_EQ(counts["knob"], 7);
    EXPECT_EQ(counts["control surface"], 3);
    EXPECT_GE(counts["scroll bar"], 3);
    EXPECT_GE(counts["title bar"], 7);
}

// The settings window opens the release notes, whose text view shows the notes list of its own window: one
// heading per release of the shared description, the current one first, and a scroll bar on the text.
TEST_F(ShippedUserInterface, TheSettingsWindowOpensTheReleaseNotes) {
    CObject *settings = nullptr;
    CError *error =
        mainWindow->createChild(&settings, CString("ui:win-settings"), CString("settings"), true, nullptr, nullptr);
    ASSERT_EQ(error, nullptr) << test::errorMessage(error);
    CObject *params = settings->findObject(CString(".panel.links.whats-new.whats-new-params"));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(str(params->getAttrString("popup-tag")), "ui:win-whatsnew");

    CObject *window = nullptr;
    error = mainWindow->createChild(&window, CString("ui:win-whatsnew"), CString("notes"), true, nullptr, nullptr);
    ASSERT_EQ(error, nullptr) << test::errorMessage(error);
    EXPECT_EQ(str(window->getAttrString("window-position-id")), "whatsnew");
    CObject *text = window->findObject(CString(".panel.notes.list"));
    ASSERT_NE(text, nullptr);
    auto *list = dynamic_cast<CDynList *>(text->findObject(text->getAttrString("text-source")));
    ASSERT_NE(list, nullptr) << str(text->getAttrString("text-source"));
    EXPECT_NE(dynamic_cast<CScrollerBar *>(text->findObject(CString(".scroller-v.bar"))), nullptr);

    CStringList texts;
    list->refreshList(0, texts);
    std::vector<std::string> headings;
    for (int32_t i = 0; i < texts.count(); ++i)
        if (str(*texts[i]).rfind("[B]Version ", 0) == 0)
            headings.push_back(str(*texts[i]));
    int32_t releases = 0;
    for (CObject *child : CObject::getSharedRoot()->getChildren())
        releases += child->getName().matchWildcard("whatsnew*") ? 1 : 0;
    EXPECT_EQ(static_cast<int32_t>(headings.size()), releases);
    ASSERT_GE(headings.size(), 2u);
    EXPECT_EQ(headings[0].rfind("[B]Version 2.0, ", 0), 0u) << headings[0];
    releaseObject(window);
    releaseObject(settings);
}

// The settings window's page buttons run their openers under "ui": a click hands the maker's address, built from
// the project's vendor address, to the system's opener (which on POSIX records it).
TEST_F(ShippedUserInterface, ThePageButtonsOpenTheMakersPages) {
    for (const char *name : {"ui.url-opener-vendor", "ui.url-opener-productsurvey"})
        EXPECT_NE(dynamic_cast<CURLOpener *>(editor->findObject(CString(name))), nullptr) << name;
    CObject *settings = nullptr;
    CError *error =
        mainWindow->createChild(&settings, CString("ui:win-settings"), CString("settings"), true, nullptr, nullptr);
    ASSERT_EQ(error, nullptr) << test::errorMessage(error);
    const struct {
        const char *button;
        const char16_t *address;
    } cases[] = {
        {".panel.links.website", u"https://www.example.com/products/emberline/?from=Emberline"},
        {".panel.links.survey", u"https://www.example.com/survey/?product=Emberline&version=2.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        CObject *button = settings->findObject(CString(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->getAttrString("hint").isEmpty());
#if !defined(_WIN32)
        platform::setWebPageOpener(nullptr);
        platform::clearRecordedWebPages();
        EXPECT_EQ(test::errorMessage(button->runEvent("mouse-release")), "");
        EXPECT_EQ(platform::recordedWebPages(), std::vector<std::u16string>{c.address});
        platform::clearRecordedWebPages();
#else
        (void)c.address;
#endif
    }
    releaseObject(settings);
}

} // namespace
} // namespace tarn
