// Popup and modal windows of a headless editor: opened from a view through the window opener, replaced, closed
// by request through the window closer, and blocking the windows they do not contain.
#ifndef _WIN32
#include "UI/CWindowRenderer.h"

#include "Support/HostWindowViews.h"
#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/Window.h"
#include "Platform/WindowMessage.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CWindowCloser.h"
#include "UI/CWindowOpener.h"
#include "UI/CWindowSharedData.h"
#include "UI/RenderClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// What the views were asked and did, in order, over one test.
std::vector<std::string> &journal() {
    static std::vector<std::string> lines;
    return lines;
}

// A view that answers "pre-close-window" as its "answer" says ("confirm" when absent, "deny"), fails
// "popup-closed" when "is-popup-closed-failing" is set, and notes its presses and the events it is asked.
class CClosingView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CClosingView();
        view->setClassRecord(record);
        return view;
    }
    CError *onPreCloseWindow(CAttrMap &params) override {
        journal().push_back("ask " + str(getFullName()));
        return answerCloseWindow(params, str(getAttrString("answer")) != "deny");
    }
    CError *onPopupClosed() override {
        journal().push_back("popup-closed " + str(getFullName()));
        if (getAttrBool("is-popup-closed-failing"))
            return addError(nullptr, "tests/UI/Closing", 1, emptyString,
                            "@tarnstr_Closing_closed_Fail opener gone sour");
        return nullptr;
    }
    CError *runCommand(const CString &eventName, CAttrMap *) override {
        if (eventName == "mouse-press")
            journal().push_back("press " + str(getFullName()));
        return nullptr;
    }
};

void registerClosingView() {
    static const bool once = [] {
        auto *record = new CObjectClass();
        CView::buildAttrTable(record);
        EXPECT_EQ(CObject::registerCreator("test:closing-view", CClosingView::create, record), nullptr);
        return true;
    }();
    (void)once;
}

TestElement closingView(const char *name, Attrs attrs = {}, std::vector<TestElement> children = {}) {
    attrs.insert(attrs.begin(), {"placement", "overlay"});
    return element("test:closing-view", name, std::move(attrs), std::move(children));
}

TestElement timer(const char *name) { return element("core:timer", name, {{"fps", "30"}}); }

TestElement renderer(Attrs attrs, bool isPopup) {
    attrs.push_back({"is-blocked", "{*/^ is-blocked}"});
    std::vector<TestElement> timers = {timer("render-timer")};
    if (isPopup)
        timers.push_back(timer("deactivate-timer"));
    return element("ui:window-renderer", "window-renderer", std::move(attrs), std::move(timers));
}

// A window template: a root view of w x h with a view "inner" of 40 x 30 at (10, 10) (with innerAttrs), a status
// line "status" for the hints, and the renderer.
TestElement windowTemplate(const char *name, int w, int h, Attrs rootAttrs, Attrs innerAttrs = {}) {
    const bool isPopup = std::find(rootAttrs.begin(), rootAttrs.end(),
                                   std::pair<std::string, std::string>{"is-popup-window", "true"}) != rootAttrs.end();
    Attrs attrs = {{"is-root-view", "true"},
                   {"width", std::to_string(w)},
                   {"height", std::to_string(h)},
                   {"window-alignment", "center"},
                   {"window-status-path", "status"}};
    attrs.insert(attrs.end(), rootAttrs.begin(), rootAttrs.end());
    innerAttrs.insert(innerAttrs.begin(), {{"outer-border", "L10 T10"}, {"width", "40"}, {"height", "30"}});
    return templateElement(
        name, "test:closing-view",
        element("test:closing-view", "", attrs,
                {closingView("inner", innerAttrs), closingView("status"), renderer({{"title", name}}, isPopup)}));
}

class EditorWindows : public HostedViews {
protected:
    void SetUp() override {
        HostedViews::SetUp();
        registerClosingView();
        journal().clear();
    }

    // The editor: "ui" with the shared data, its closer and opener; the main window "main" of 400 x 300 (in the
    // host's window unless stand-alone) with a view "button" of 60 x 20 at (20, 20) and a status line "status";
    // the templates "popup" (120 x 80, a popup window), "dialog" (200 x 100, modal) and "window" (200 x 100, a
    // window of its own, its inner view with a hint).
    std::string openEditor(Attrs popupAttrs = {}, Attrs buttonAttrs = {}, bool inHost = true) {
        if (inHost)
            openInHost();
        popupAttrs.push_back({"is-popup-window", "true"});
        TestElement description;
        description.children.push_back(templateElement("core:timer", "core:timer", element("core:timer", "")));
        description.children.push_back(windowTemplate("popup", 120, 80, popupAttrs));
        description.children.push_back(windowTemplate("dialog", 200, 100, {{"is-modal-window", "true"}}));
        description.children.push_back(
            windowTemplate("window", 200, 100, {{"is-popup-window", "false"}}, {{"hint", "The window's view."}}));
        description.children.push_back(windowServices("core:timer"));
        buttonAttrs.insert(buttonAttrs.end(), {{"outer-border", "L20 T20"}, {"width", "60"}, {"height", "20"}});
        description.children.push_back(
            element("test:closing-view", "main",
                    {{"is-root-view", "true"},
                     {"width", "400"},
                     {"height", "300"},
                     {"window-alignment", "center"},
                     {"window-status-path", "status"}},
                    {closingView("button", buttonAttrs), closingView("status"),
                     renderer({{"is-main-window", "true"}, {"is-plugin-vst", inHost ? "true" : "false"}}, false)}));
        return errorMessage(loader.load(root, description));
    }

    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }
    CWindowOpener *opener() {
        return dynamic_cast<CWindowOpener *>(root->findObject("ui.window-shared-data.window-opener"));
    }
    CWindowCloser *closer() {
        return dynamic_cast<CWindowCloser *>(root->findObject("ui.window-shared-data.window-closer"));
    }
    CView *viewAt(const std::string &path) { return dynamic_cast<CView *>(root->findObject(path.c_str())); }
    CWindowRenderer *windowAt(const std::string &rootPath) {
        return dynamic_cast<CWindowRenderer *>(root->findObject((rootPath + ".window-renderer").c_str()));
    }

    // "popup-toggle" on a view, as its commands raise it.
    std::string toggle(const std::string &path, const char *templateName, bool alwaysCreate = false) {
        CAttrMap params;
        params.findOrInsert("popup-tag")->value.setFromText(templateName);
        if (alwaysCreate)
            params.findOrInsert("is-popup-toggle-always-create")->value.setFromText("true");
        return errorMessage(viewAt(path)->runEvent("popup-toggle", params));
    }
    std::string closeWindow(const std::string &rootPath) {
        return errorMessage(viewAt(rootPath)->runEvent("close-window"));
    }

    // Delivers what was posted to the event bridge, as the editor's message loop would: deferred releases.
    void deliverPosts() {
        std::vector<std::string> posts;
        posts.swap(bridge.posts);
        for (const std::string &post : posts) {
            auto field = [&post](const std::string &key) {
                const size_t at = post.find(key + "=");
                if (at == std::string::npos)
                    return std::string();
                const size_t from = at + key.size() + 1;
                return post.substr(from, post.find(';', from) - from);
            };
            const std::string name = field("listener");
            CObject *listener = name.empty() ? root : root->findObject(name.c_str());
            if (listener == nullptr)
                continue;
            CAttrMap params;
            params.findOrInsert("sender")->value.setFromText(field("sender").c_str());
            EXPECT_EQ(errorMessage(listener->runEvent(field("listener-proc").c_str(), params)), "");
        }
    }

    bool isBlocked(const std::string &rootPath) { return viewAt(rootPath)->getAttrBool("is-blocked"); }

    // The hovered view, "" for none.
    std::string hovered() { return shared()->hoverChain().isEmpty() ? std::string() : str(*shared()->hoverChain()[0]); }
    // What a window's status line shows.
    std::string statusOf(const std::string &rootPath) {
        return str(viewAt(rootPath + ".status")->getAttrString("title"));
    }
    // The pointer moves onto a window's first view (the main window's button, another window's "inner"), as
    // the system tells that window.
    std::string pointTo(const std::string &rootPath) {
        CWindowRenderer *window = windowAt(rootPath);
        CAttrMap move;
        move.findOrInsert("x")->value.setReal(window->originX() + 30.0);
        move.findOrInsert("y")->value.setReal(window->originY() + 25.0);
        return errorMessage(window->runEvent("mouse-move", move));
    }
};

// A view opens a popup; a second toggle that always creates closes it (its views asked first) and queues the
// new one, which waits on the opener's timer until the old window's tree has gone.
TEST_F(EditorWindows, APopupOpensFromAViewAndIsReplacedOnceTheOldOneHasGone) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(toggle("main.button", "popup"), "");
    CWindowRenderer *first = windowAt("main.button.popup-1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isWindowCreated());
    EXPECT_TRUE(platform::isWindowShown(first->windowHandle));
    EXPECT_EQ(shared()->getPopupWindow(), first);
    EXPECT_EQ(shared()->getPopupOpener(), viewAt("main.button"));
    EXPECT_EQ(str(viewAt("main.button")->popupName()), "main.button.popup-1.window-renderer");
    EXPECT_TRUE(viewAt("main.button")->isPopupOpen());
    EXPECT_EQ(opener()->updateTimer(), nullptr);

    ASSERT_EQ(toggle("main.button", "popup", true), "");
    EXPECT_EQ(journal(), std::vector<std::string>({"ask main.button.popup-1", "popup-closed main.button"}));
    EXPECT_FALSE(first->isWindowCreated()) << "the window is gone, its tree goes with the next turn";
    EXPECT_EQ(shared()->getPopupWindow(), nullptr);
    EXPECT_EQ(closer()->queueCount(), 0);
    EXPECT_EQ(viewAt("main.button.popup-2"), nullptr);
    ASSERT_NE(opener()->updateTimer(), nullptr);
    EXPECT_EQ(errorMessage(opener()->updateTimer()->notify("tick")), "");
    EXPECT_EQ(viewAt("main.button.popup-2"), nullptr) << "the old tree is still there";

    deliverPosts();
    EXPECT_EQ(viewAt("main.button.popup-1"), nullptr);
    EXPECT_EQ(errorMessage(opener()->updateTimer()->notify("tick")), "");
    CWindowRenderer *second = windowAt("main.button.popup-2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isWindowCreated());
    EXPECT_EQ(shared()->getPopupWindow(), second);
    EXPECT_EQ(str(viewAt("main.button")->popupName()), "main.button.popup-2.window-renderer");
    EXPECT_EQ(opener()->updateTimer(), nullptr);
    EXPECT_EQ(shared()->windowCount(), 2);

    // A plain toggle only closes.
    ASSERT_EQ(toggle("main.button", "popup"), "");
    deliverPosts();
    EXPECT_EQ(viewAt("main.button.popup-2"), nullptr);
    EXPECT_EQ(shared()->windowCount(), 1);
    EXPECT_EQ(opener()->requestCount(), 0);
}

// A modal dialog blocks the main window, and a popup opened inside it is nested in it and stays usable. Closing the
// dialog asks the dialog first (modal windows first), then the popup; a denial keeps both, and once every view
// agrees both go and the main window is free again.
TEST_F(EditorWindows, AModalDialogBlocksUntilEveryViewAgreesToItsClose) {
    ASSERT_EQ(openEditor({{"answer", "deny"}}), "");
    ASSERT_EQ(toggle("main.button", "dialog"), "");
    const std::string dialog = "main.button.popup-1";
    ASSERT_NE(windowAt(dialog), nullptr);
    EXPECT_TRUE(isBlocked("main"));
    EXPECT_TRUE(windowAt("main")->getAttrBool("is-blocked"));
    EXPECT_FALSE(isBlocked(dialog));

    // A click on the blocked main window reaches none of its views.
    platform::clickMouse(platform::windowMessageLeftButtonDown, kHostX + 30, kHostY + 30, platform::mouseKeyLeftButton,
                         0);
    platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 30, kHostY + 30, 0, 0);
    platform::pumpMessages();
    EXPECT_TRUE(journal().empty());

    ASSERT_EQ(toggle(dialog + ".inner", "popup"), "");
    const std::string popup = dialog + ".inner.popup-2";
    ASSERT_NE(windowAt(popup), nullptr);
    EXPECT_FALSE(isBlocked(popup));
    EXPECT_TRUE(isBlocked("main"));

    ASSERT_EQ(closeWindow(dialog), "");
    EXPECT_EQ(journal(), std::vector<std::string>({"ask " + dialog, "ask " + popup}));
    EXPECT_TRUE(windowAt(dialog)->isWindowCreated());
    EXPECT_TRUE(windowAt(popup)->isWindowCreated());
    EXPECT_EQ(closer()->queueCount(), 0);
    EXPECT_TRUE(isBlocked("main"));

    journal().clear();
    ASSERT_EQ(viewAt(popup)->setAttr("answer", "confirm", true), nullptr);
    ASSERT_EQ(closeWindow(dialog), "");
    EXPECT_EQ(journal(), std::vector<std::string>({"ask " + dialog, "ask " + popup}));
    EXPECT_FALSE(windowAt(dialog)->isWindowCreated());
    deliverPosts();
    EXPECT_EQ(viewAt(dialog), nullptr);
    EXPECT_EQ(shared()->windowCount(), 1);
    EXPECT_FALSE(isBlocked("main"));
    EXPECT_EQ(shared()->getPopupWindow(), nullptr) << "the popup went with the dialog";

    journal().clear();
    platform::clickMouse(platform::windowMessageLeftButtonDown, kHostX + 30, kHostY + 30, platform::mouseKeyLeftButton,
                         0);
    platform::pumpMessages();
    EXPECT_EQ(journal(), std::vector<std::string>({"press main.button"}));
}

// A popup that refuses to close keeps the one asked in its place waiting; the wait runs on the render clock, which
// the windows' frames advance, and ends after five seconds with nothing made.
TEST_F(EditorWindows, APopupWaitingForAWindowThatStaysIsDroppedAfterFiveSeconds) {
    DrivenClock clock;
    // Beyond any tick the process has seen, so that the clock counts forward from its first frame.
    clock.advance(uint64_t(1) << 40);
    ASSERT_EQ(openEditor({{"answer", "deny"}}), "");
    ASSERT_EQ(toggle("main.button", "popup"), "");
    ASSERT_EQ(toggle("main.button", "popup", true), "");
    EXPECT_EQ(opener()->requestCount(), 1);
    ASSERT_NE(opener()->updateTimer(), nullptr);
    auto frameAfter = [&](uint64_t milliseconds) {
        clock.advance(milliseconds);
        EXPECT_EQ(errorMessage(windowAt("main")->renderFrame()), "");
        EXPECT_EQ(errorMessage(opener()->updateTimer()->notify("tick")), "");
    };
    frameAfter(0);
    frameAfter(4900);
    EXPECT_EQ(opener()->requestCount(), 1);
    frameAfter(200);
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr);
    EXPECT_EQ(viewAt("main.button.popup-2"), nullptr);
    EXPECT_TRUE(windowAt("main.button.popup-1")->isWindowCreated());
}

// The opener failing "popup-closed" is written to the log, and the popup closes all the same.
TEST_F(EditorWindows, AFailingPopupClosedStillClosesThePopup) {
    ASSERT_EQ(openEditor({}, {{"is-popup-closed-failing", "true"}}), "");
    ASSERT_EQ(toggle("main.button", "popup"), "");
    CWindowRenderer *popup = windowAt("main.button.popup-1");
    ASSERT_NE(popup, nullptr);
    logLines.clear();
    ASSERT_EQ(closeWindow("main.button.popup-1"), "");
    EXPECT_FALSE(popup->isWindowCreated());
    EXPECT_EQ(shared()->getPopupWindow(), nullptr);
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "opener gone sour"), logLines.end());
    deliverPosts();
    EXPECT_EQ(viewAt("main.button.popup-1"), nullptr);
}

// A popup whose window is deactivated closes on the next tick of its deactivate timer, unless a window is
// activated in between that is the popup itself or lies inside the popup's tree; activating any other window
// leaves the close pending.
TEST_F(EditorWindows, ADeactivatedPopupClosesOnTheNextTickUnlessItOrAWindowInsideItIsActivated) {
    const std::string popup = "main.button.popup-1";
    struct Case {
        // The root of the window activated between the deactivation and the tick; empty for none.
        std::string activated;
        bool closes;
    };
    const Case cases[] = {{"", true}, {popup, false}, {popup + ".inner.popup-2", false}, {"main", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.activated);
        ASSERT_EQ(openEditor(), "");
        ASSERT_EQ(toggle("main.button", "popup"), "");
        // A modal dialog opened from a view of the popup: its tree lies inside the popup's.
        ASSERT_EQ(toggle(popup + ".inner", "dialog"), "");
        CWindowRenderer *window = windowAt(popup);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(shared()->getPopupWindow(), window);
        CObject *timer = root->findObject((popup + ".window-renderer.deactivate-timer").c_str());
        ASSERT_NE(timer, nullptr);

        // Ticks alone close nothing, and another window's deactivation is not the popup's.
        EXPECT_EQ(errorMessage(timer->notify("tick")), "");
        EXPECT_EQ(errorMessage(windowAt("main")->runEvent("deactivate-window")), "");
        EXPECT_EQ(errorMessage(timer->notify("tick")), "");
        EXPECT_TRUE(window->isWindowCreated());

        journal().clear();
        EXPECT_EQ(errorMessage(window->runEvent("deactivate-window")), "");
        EXPECT_TRUE(window->getAttrBool("popup-deactivated"));
        EXPECT_TRUE(window->isWindowCreated()) << "one tick of grace";
        if (!c.activated.empty()) {
            EXPECT_EQ(errorMessage(windowAt(c.activated)->runEvent("activate-window")), "");
        }
        EXPECT_EQ(errorMessage(timer->notify("tick")), "");
        EXPECT_EQ(!window->isWindowCreated(), c.closes);
        EXPECT_EQ(shared()->getPopupWindow() == nullptr, c.closes);
        if (c.closes) {
            EXPECT_NE(std::find(journal().begin(), journal().end(), "popup-closed main.button"), journal().end());
        } else {
            EXPECT_FALSE(window->getAttrBool("popup-deactivated"));
        }
        TearDown();
        SetUp();
    }
}

// The system may post the leave of the window the pointer came from only after the next window's first move
// (wine does, as that move asks for the next window's leave). The pointer came to the main window's button, and
// clicked it or not, and from there into the popup: the main window's late leave leaves the popup's hover alone.
TEST_F(EditorWindows, ALateLeaveOfTheWindowThePointerCameFromKeepsTheNextWindowsHover) {
    for (const bool isClick : {false, true}) {
        SCOPED_TRACE(isClick ? "click" : "move");
        ASSERT_EQ(openEditor(), "");
        const std::string popup = "main.button.popup-1";
        platform::moveMouse(kHostX + 30, kHostY + 30, 0);
        if (isClick) {
            platform::clickMouse(platform::windowMessageLeftButtonDown, kHostX + 30, kHostY + 30,
                                 platform::mouseKeyLeftButton, 0);
            platform::clickMouse(platform::windowMessageLeftButtonUp, kHostX + 30, kHostY + 30, 0, 0);
        }
        platform::pumpMessages();
        ASSERT_EQ(hovered(), "main.button");
        ASSERT_EQ(toggle("main.button", "popup"), "");
        CWindowRenderer *window = windowAt(popup);
        ASSERT_NE(window, nullptr);

        ASSERT_EQ(pointTo(popup), "");
        ASSERT_EQ(hovered(), popup + ".inner");
        ASSERT_EQ(errorMessage(windowAt("main")->runEvent("mouse-exit")), "");
        EXPECT_EQ(hovered(), popup + ".inner");
        // The popup's own leave does take it along.
        ASSERT_EQ(errorMessage(window->runEvent("mouse-exit")), "");
        EXPECT_EQ(hovered(), "");
        TearDown();
        SetUp();
    }
}

// A window's status line shows a hint only while the pointer is over one of its views. The pointer jumps from
// the main window's button onto the view of another window of the editor and back, in one move each, and then
// out of both: the system may tell the window the pointer came from that it left before the next window's first
// move, or after it (wine does). Either way the status line of the window left is emptied as the hint moves on,
// the late leave takes nothing from the window the pointer is in, and the last leave empties the last line.
TEST_F(EditorWindows, AHintGoesWithThePointerFromOneWindowsStatusLineToTheOthers) {
    const std::string other = "main.button.popup-1";
    const std::string button = "Opens the window.";
    const std::string inner = "The window's view.";
    struct Case {
        bool fromMain;
        bool lateLeave;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.fromMain ? "main to window" : "window to main") +
                     (c.lateLeave ? ", late leave" : ", timely leave"));
        ASSERT_EQ(openEditor({}, {{"hint", button}}), "");
        ASSERT_EQ(toggle("main.button", "window"), "");
        ASSERT_NE(windowAt(other), nullptr);
        const std::string from = c.fromMain ? "main" : other;
        const std::string to = c.fromMain ? other : "main";
        const std::string fromHint = c.fromMain ? button : inner;
        const std::string toHint = c.fromMain ? inner : button;
        const std::string toView = c.fromMain ? other + ".inner" : "main.button";

        ASSERT_EQ(pointTo(from), "");
        ASSERT_EQ(statusOf(from), fromHint);
        if (c.lateLeave) {
            ASSERT_EQ(pointTo(to), "");
            ASSERT_EQ(errorMessage(windowAt(from)->runEvent("mouse-exit")), "");
        } else {
            ASSERT_EQ(errorMessage(windowAt(from)->runEvent("mouse-exit")), "");
            ASSERT_EQ(pointTo(to), "");
        }
        EXPECT_EQ(statusOf(from), "");
        EXPECT_EQ(statusOf(to), toHint);
        EXPECT_EQ(hovered(), toView);
        // Out of both.
        ASSERT_EQ(errorMessage(windowAt(to)->runEvent("mouse-exit")), "");
        EXPECT_EQ(statusOf(from), "");
        EXPECT_EQ(statusOf(to), "");
        EXPECT_EQ(hovered(), "");
        TearDown();
        SetUp();
    }
}

// The main window's button opens a window; the pointer goes from the button onto the window's view, the window is
// closed and the pointer leaves: the main window's status line does not keep the button's hint, and the next hint
// on it shows.
TEST_F(EditorWindows, AHintTakenIntoAWindowThatClosesDoesNotStayOnTheOpenersStatusLine) {
    const std::string other = "main.button.popup-1";
    ASSERT_EQ(openEditor({}, {{"hint", "Opens the window."}}), "");
    ASSERT_EQ(pointTo("main"), "");
    ASSERT_EQ(toggle("main.button", "window"), "");
    ASSERT_NE(windowAt(other), nullptr);
    EXPECT_EQ(statusOf("main"), "Opens the window.");
    ASSERT_EQ(pointTo(other), "");
    EXPECT_EQ(statusOf("main"), "");
    EXPECT_EQ(statusOf(other), "The window's view.");
    ASSERT_EQ(closeWindow(other), "");
    deliverPosts();
    ASSERT_EQ(windowAt(other), nullptr);
    // The main window's late leave, then the pointer back on the button.
    ASSERT_EQ(errorMessage(windowAt("main")->runEvent("mouse-exit")), "");
    EXPECT_EQ(statusOf("main"), "");
    ASSERT_EQ(pointTo("main"), "");
    EXPECT_EQ(statusOf("main"), "Opens the window.");
    ASSERT_EQ(errorMessage(windowAt("main")->runEvent("mouse-exit")), "");
    EXPECT_EQ(statusOf("main"), "");
}

// Hints turned off while the pointer is over the view of a window the main window opened: that window's line is
// emptied. While they are off the pointer jumps to the main window's button and back, that window closes under
// it, another opens from the button, and the pointer goes onto it and leaves: no line shows a hint. On again, the
// next move shows the hint of the view under the pointer.
TEST_F(EditorWindows, NoLineShowsAHintWhileHintsAreOff) {
    const std::string first = "main.button.popup-1";
    const std::string second = "main.button.popup-2";
    ASSERT_EQ(openEditor({}, {{"hint", "Opens the window."}}), "");
    ASSERT_EQ(toggle("main.button", "window"), "");
    ASSERT_NE(windowAt(first), nullptr);
    ASSERT_EQ(pointTo(first), "");
    ASSERT_EQ(statusOf(first), "The window's view.");
    ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", "false", true)), "");
    EXPECT_EQ(statusOf(first), "");

    const auto noHint = [&](const char *step) {
        EXPECT_EQ(statusOf("main"), "") << step;
        for (const std::string &window : {first, second}) {
            if (windowAt(window) != nullptr) {
                EXPECT_EQ(statusOf(window), "") << step << ": " << window;
            }
        }
    };
    ASSERT_EQ(pointTo("main"), "");
    ASSERT_EQ(errorMessage(windowAt(first)->runEvent("mouse-exit")), "");
    noHint("onto the button, the window's late leave");
    ASSERT_EQ(pointTo(first), "");
    noHint("back onto the window's view");
    ASSERT_EQ(closeWindow(first), "");
    deliverPosts();
    ASSERT_EQ(windowAt(first), nullptr);
    noHint("the window closed under the pointer");
    ASSERT_EQ(toggle("main.button", "window"), "");
    ASSERT_NE(windowAt(second), nullptr);
    ASSERT_EQ(pointTo(second), "");
    noHint("onto the view of the window that replaced it");
    ASSERT_EQ(errorMessage(windowAt(second)->runEvent("mouse-exit")), "");
    ASSERT_EQ(pointTo("main"), "");
    noHint("out, then onto the button");

    ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", "true", true)), "");
    noHint("on again, before a move");
    ASSERT_EQ(pointTo("main"), "");
    EXPECT_EQ(statusOf("main"), "Opens the window.");
    ASSERT_EQ(pointTo(second), "");
    EXPECT_EQ(statusOf("main"), "");
    EXPECT_EQ(statusOf(second), "The window's view.");
}

// A loss of the system focus within 0.2 s after a text view took the key focus (its window's grace time) keeps
// the key focus, whichever window of the editor lost it: the focus bounces between the editor's windows as an
// on-screen keyboard opens. A later loss drops it.
TEST_F(EditorWindows, AFocusLossWithinTheGraceTimeKeepsTheKeyFocus) {
    DrivenClock clock;
    // Beyond any tick the process has seen, so that the clock counts forward from its first frame.
    clock.advance(uint64_t(1) << 40);
    ASSERT_EQ(openEditor({}, {{"is-focusable", "true"}}), "");
    ASSERT_EQ(toggle("main.button", "popup"), "");
    const std::string popup = "main.button.popup-1";
    struct Case {
        std::string losing;
        uint64_t after;
        bool kept;
    };
    const Case cases[] = {
        {"main", 0, true}, {"main", 150, true}, {"main", 250, false}, {popup, 150, true}, {popup, 250, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.losing + " after " + std::to_string(c.after) + " ms");
        CWindowRenderer *main = windowAt("main");
        ASSERT_EQ(errorMessage(shared()->setKeyFocusView(main, viewAt("main.button"), false)), "");
        ASSERT_EQ(shared()->getKeyFocusView(), viewAt("main.button"));
        ASSERT_EQ(errorMessage(main->renderFrame()), "");
        // What a text view does as it takes the key focus.
        main->setFocusGuardTime(renderClock() + 0.2);
        clock.advance(c.after);
        ASSERT_EQ(errorMessage(main->renderFrame()), "");
        EXPECT_EQ(errorMessage(windowAt(c.losing)->runEvent("focus-lost")), "");
        EXPECT_EQ(shared()->getKeyFocusView() != nullptr, c.kept);
        ASSERT_EQ(errorMessage(shared()->setKeyFocusView(nullptr, nullptr, false)), "");
    }
}

// A stand-alone run ends when its main window is closed by request, once the window's tree has gone.
TEST_F(EditorWindows, ClosingTheStandAloneMainWindowEndsTheRun) {
    ASSERT_EQ(openEditor({}, {}, false), "");
    ASSERT_TRUE(windowAt("main")->isWindowCreated());
    ASSERT_EQ(closeWindow("main"), "");
    EXPECT_FALSE(windowAt("main")->isWindowCreated());
    int32_t code = -1;
    EXPECT_FALSE(platform::takeQuitMessage(code));
    deliverPosts();
    EXPECT_EQ(viewAt("main"), nullptr);
    EXPECT_TRUE(platform::takeQuitMessage(code));
    EXPECT_EQ(code, 0);
}

} // namespace

} // namespace tarn::test
#endif
