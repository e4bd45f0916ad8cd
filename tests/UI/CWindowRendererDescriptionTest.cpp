// The window attributes that descriptions give a root view or a view, written as XML, compiled and checked
// against the class records as the tools compile the shipped descriptions, and loaded: the renderer acts on
// each (alignment kept for a new size, a helper window that leaves the key focus alone, a drop-down opener
// whose release is delivered).
#ifndef _WIN32
#include "UI/CWindowRenderer.h"

#include "Support/CheckedXml.h"
#include "Support/HostWindowViews.h"
#include "Support/ViewTree.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// A window renderer as the descriptions give it, with its render timer and, for a popup, its deactivate timer.
std::string rendererXml(bool mainWindow, bool popup = false) {
    return std::string(R"(<ui:window-renderer name="window-renderer" is-main-window=")") +
           (mainWindow ? "true" : "false") + R"(" is-plugin-vst="true" title="Untitled">
      <core:timer name="render-timer" fps="30"/>)" +
           (popup ? R"(
      <core:timer name="deactivate-timer" fps="30"/>)"
                  : "") +
           R"(
    </ui:window-renderer>)";
}

// The services, the main window "main" (400 x 300, centred) with the given root attributes and views, and more
// top-level elements.
std::string descriptionXml(const std::string &mainAttrs, const std::string &views, const std::string &more = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<description>
  <core:object name="ui">
    <test:dynamic-palette name="palette"/>
    <ui:window-shared-data name="window-shared-data"/>
  </core:object>
  <ui:view name="main" is-root-view="true" width="400" height="300" window-alignment="center" )" +
           mainAttrs + ">\n" + views + "\n    " + rendererXml(true) + "\n  </ui:view>\n" + more + "</description>\n";
}

// A recording view of w x h at (x, y) of its parent.
std::string probeXml(const char *name, int x, int y, int w, int h, const std::string &attrs = "") {
    return "    <test:probe-view name=\"" + std::string(name) + "\" placement=\"overlay\" outer-border=\"L" +
           std::to_string(x) + " T" + std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" is-focusable=\"true\" " + attrs + "/>";
}

class WindowFromDescription : public HostedViews {
protected:
    void SetUp() override {
        HostedViews::SetUp();
        if (!ember::CDescriptionCompiler::isAvailable())
            GTEST_SKIP() << "the description compiler is not part of this build";
    }

    // "" once the XML compiled, passed the check of its attributes and loaded into the root.
    std::string loadXml(const std::string &xml) { return xmlLoader.load(root, xml); }
    CheckedXmlLoader xmlLoader;

    CWindowRenderer *window(const char *rootPath) {
        return dynamic_cast<CWindowRenderer *>(root->findObject((std::string(rootPath) + ".window-renderer").c_str()));
    }
    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }

    // A left click at a screen point, pumped.
    static void clickAt(int32_t x, int32_t y) {
        platform::moveMouse(x, y, 0);
        platform::clickMouse(platform::windowMessageLeftButtonDown, x, y, platform::mouseKeyLeftButton, 0);
        platform::clickMouse(platform::windowMessageLeftButtonUp, x, y, 0, 0);
        platform::pumpMessages();
    }
};

// A main window that keeps its alignment is placed again when its size changes: centred on the desktop it
// stays centred; without the attribute it keeps its place and grows to the right and down.
TEST_F(WindowFromDescription, AWindowThatKeepsItsAlignmentIsPlacedAgainForANewSize) {
    struct Case {
        const char *autoAlign;
        int32_t left;
        int32_t top;
    };
    for (const Case &c : {Case{"true", 660, 340}, Case{"false", 760, 390}}) {
        SCOPED_TRACE(c.autoAlign);
        platform::setHeadlessDesktop(1920, 1080, 0);
        ASSERT_EQ(loadXml(descriptionXml(std::string("is-window-alignment-auto=\"") + c.autoAlign + "\"", "")), "");
        CWindowRenderer *w = window("main");
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isWindowCreated());
        ASSERT_EQ(root->findObject("main")->setAttr("width", "600", true), nullptr);
        ASSERT_EQ(root->findObject("main")->setAttr("height", "400", true), nullptr);
        ASSERT_EQ(errorMessage(w->renderFrame()), "");
        platform::WindowRect rect;
        ASSERT_TRUE(platform::windowRect(w->windowHandle, rect));
        EXPECT_EQ(rect.right - rect.left, 600);
        EXPECT_EQ(rect.bottom - rect.top, 400);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        TearDown();
        SetUp();
    }
}

// A press in a helper window (the on-screen keyboard's kind) leaves the key focus where it was, in the main
// window; the same press in an ordinary second window takes the key focus there.
TEST_F(WindowFromDescription, APressInAHelperWindowKeepsTheKeyFocusWhereItWas) {
    struct Case {
        const char *helper;
        const char *focusAfter;
    };
    for (const Case &c : {Case{"true", "main.edit"}, Case{"false", "main.pad.key"}}) {
        SCOPED_TRACE(c.helper);
        platform::setHeadlessDesktop(1920, 1080, 0);
        openInHost();
        // A second window opens below a view of the window that owns it, away from the main window.
        const std::string pad =
            R"(  <template name="pad" type="ui:view" is-root-view="true" width="200" height="100" window-alignment="bottom" window-x="1000" window-y="700" is-helper-window=")" +
            std::string(c.helper) + "\">\n" + probeXml("key", 20, 20, 80, 40) + "\n    " + rendererXml(false) +
            "\n  </template>\n";
        ASSERT_EQ(loadXml(descriptionXml("", probeXml("edit", 50, 40, 100, 80), pad)), "");
        CObject *made = nullptr;
        ASSERT_EQ(errorMessage(root->findObject("main")->createChild(&made, "pad", "pad", true, nullptr, nullptr)), "");
        CWindowRenderer *main = window("main");
        CWindowRenderer *helper = window("main.pad");
        ASSERT_NE(main, nullptr);
        ASSERT_NE(helper, nullptr);
        ASSERT_TRUE(main->isWindowCreated());
        if (!helper->isWindowCreated()) {
            ASSERT_EQ(errorMessage(helper->runEvent("content-ready")), "");
        }
        ASSERT_TRUE(helper->isWindowCreated());
        EXPECT_EQ(helper->isHelperWindow != 0, std::string(c.helper) == "true");

        clickAt(kHostX + 100, kHostY + 80);
        ASSERT_NE(shared()->getKeyFocusView(), nullptr);
        EXPECT_EQ(str(shared()->getKeyFocusView()->getFullName()), "main.edit");
        platform::WindowRect rect;
        ASSERT_TRUE(platform::windowRect(helper->windowHandle, rect));
        clickAt(rect.left + 60, rect.top + 40);
        EXPECT_EQ(at("main.pad.key")->commands.empty(), false) << "the press reached no view of the second window";
        ASSERT_NE(shared()->getKeyFocusView(), nullptr);
        EXPECT_EQ(str(shared()->getKeyFocusView()->getFullName()), c.focusAfter);
        TearDown();
        SetUp();
    }
}

// While a popup is open, the release of the press that opened it on its opener is swallowed; an opener that
// turns the drop-down behaviour off receives it.
TEST_F(WindowFromDescription, AReleaseOnThePopupsOpenerReachesItOnlyWithTheDropDownBehaviourOff) {
    struct Case {
        const char *disabled;
        bool delivered;
    };
    for (const Case &c : {Case{"true", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.disabled);
        openInHost();
        const std::string popup =
            R"(  <template name="drop" type="ui:view" is-root-view="true" is-popup-window="true" opener="main.opener" width="120" height="60" window-alignment="bottom" window-x="1000" window-y="700" constrain-y="-1">
)" + probeXml("item", 0, 0, 120, 60) +
            "\n    " + rendererXml(false, true) + "\n  </template>\n";
        const std::string opener =
            probeXml("opener", 50, 40, 100, 30, std::string("is-drop-down-behavior-disabled=\"") + c.disabled + "\"");
        ASSERT_EQ(loadXml(descriptionXml("", opener, popup)), "");
        ASSERT_TRUE(window("main")->isWindowCreated());

        // The press on the opener opens the drop-down, as a drop-down button does; then the button comes up.
        platform::moveMouse(kHostX + 100, kHostY + 55, 0);
        platform::clickMouse(platform::windowMessageLeftButtonDown, kHostX + 100, kHostY + 55,
                             platform::mouseKeyLeftButton, 0);
        platform::pumpMessages();
        CObject *made = nullptr;
        ASSERT_EQ(errorMessage(root->findObject("main")->createChild(&made, "drop", "popup", true, nullptr, nullptr)),
                  "");
        ASSERT_NE(shared()->getPopupRootView(), nullptr);
        CProbeView *opened = at("main.opener");
        opened->commands.clear();
        platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 100, kHostY + 55, 0, 0);
        platform::pumpMessages();
        const bool released =
            std::find(opened->commands.begin(), opened->commands.end(), "mouse-release") != opened->commands.end() ||
            std::find(opened->commands.begin(), opened->commands.end(), "mouse-release+hover") !=
                opened->commands.end();
        EXPECT_EQ(released, c.delivered);
        TearDown();
        SetUp();
    }
}

} // namespace

} // namespace tarn::test
#endif
