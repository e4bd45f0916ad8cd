// The window manager of an editor: its fresh state, the window list with modal blocking, the hit test across
// windows with the border band and the stacking order, closing with the nested windows, the main window's
// removal, popup requests, and registered names that no longer name a window.
#include "UI/CWindowSharedData.h"

#include "Support/UIScaleOverride.h"
#include "Support/WindowTree.h"

#include "UI/CEditorSettings.h"
#include "UI/CSectorMap.h"
#include "UI/CViewArea.h"
#include "UI/FocusOnMousePress.h"
#include "UI/WindowPlacement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using SharedData = WindowTrees;

// main (with a panel holding the nested window pop), then the dialogs dlg and dlg2 (dlg2 holding inner).
std::vector<TestElement> fourWindows() {
    // The last four numbers of each rootView call are the root's size and position. For example,
    // main is 400 by 300 at 100,200, which is why later hit tests add 100 and 200 to offsets
    // inside main.
    return {rootView("main", 400, 300, 100, 200, {}, {view("panel", {}, {rootView("pop", 100, 50, 0, 0)})}),
            rootView("dlg", 200, 100, 600, 200),
            rootView("dlg2", 200, 100, 600, 400, {}, {rootView("inner", 50, 50, 0, 0)})};
}

// Every root view path across the four windows, nested ones included. blockedRoots reports them in
// this order, so the expected strings in the cases below must follow it too.
const char *const kRoots[] = {"main", "main.panel.pop", "dlg", "dlg2", "dlg2.inner"};

// The roots whose is-blocked is set, in kRoots order.
std::string blockedRoots(CObject *root) {
    // Names are joined with single spaces, so no roots blocked gives an empty string rather than a
    // trailing space.
    std::string blocked;
    // A root that has been released no longer resolves through findObject and is skipped. After
    // dlg2 is released, neither dlg2 nor dlg2.inner can appear.
    for (const char *name : kRoots)
        if (root->findObject(name) != nullptr && root->findObject(name)->getAttrBool("is-blocked"))
            blocked += (blocked.empty() ? "" : " ") + std::string(name);
    return blocked;
}

TEST_F(SharedData, AFreshObjectShowsHintsAndNoButtonHoldsTheCapture) {
    ASSERT_EQ(loadWindows({}), "");
    // Pins the no-button value to 63 and checks that a fresh object reports exactly that constant.
    EXPECT_EQ(shared()->capturedButton(), 63);
    EXPECT_EQ(shared()->capturedButton(), CWindowSharedData::kNoButton);
    EXPECT_TRUE(shared()->isShowHints());
    EXPECT_EQ(shared()->windowCount(), 0);
    // With no windows registered, the hit test finds no view and the helper prints "null".
    EXPECT_EQ(hit(10, 10), "null");
    EXPECT_EQ(shared()->getMainWindow(), nullptr);
    EXPECT_EQ(shared()->getPopupRootView(), nullptr);

    // Only "true" and "1" turn hints on. Other text, including an empty string and "maybe", reads
    // as off.
    struct Case {
        const char *text;
        bool shown;
    } cases[] = {{"false", false}, {"true", true}, {"maybe", false}, {"1", true}, {"", false}};
    for (const Case &c : cases) {
        // Each case sets the attribute on top of the previous one, so every value must be parsed
        // on its own rather than defaulting.
        ASSERT_EQ(errorMessage(shared()->setAttr("is-show-hints", c.text, true)), "");
        EXPECT_EQ(shared()->isShowHints(), c.shown) << c.text;
    }
}

TEST_F(SharedData, TheLastModalWindowBlocksEveryWindowNotNestedInIt) {
    ASSERT_EQ(loadWindows(fourWindows()), "");
    // Nested windows register before the window they are nested in.
    ASSERT_EQ(windowNames(), "main.panel.pop.win main.win dlg.win dlg2.inner.win dlg2.win");
    struct Case {
        std::vector<const char *> modal;
        const char *blocked;
    } cases[] = {
        {{}, ""},
        {{"dlg"}, "main main.panel.pop dlg2 dlg2.inner"},
        // pop registered before main, yet nested in it: unblocked.
        {{"main"}, "dlg dlg2 dlg2.inner"},
        {{"dlg", "dlg2"}, "main main.panel.pop dlg"},
        {{"main.panel.pop", "dlg"}, "main main.panel.pop dlg2 dlg2.inner"},
        {{"main.panel.pop"}, "main dlg dlg2 dlg2.inner"},
        {{"dlg2.inner", "main"}, "main main.panel.pop dlg dlg2"},
    };
    // The modal window that decides is the one registered last, not the one set last. With
    // dlg2.inner and main both modal, inner (fourth) outranks main (second). That blocks main,
    // pop, dlg and dlg2, while inner itself stays free.
    for (const Case &c : cases) {
        // Every root is reset to non-modal first, so no flag carries over from the previous case.
        for (const char *name : kRoots)
            ASSERT_EQ(errorMessage(root->findObject(name)->setAttr("is-modal-window", "false", true)), "");
        for (const char *name : c.modal)
            ASSERT_EQ(errorMessage(root->findObject(name)->setAttr("is-modal-window", "true", true)), "");
        // Blocking is recomputed only on this explicit call once the loaded windows' flags change.
        ASSERT_EQ(errorMessage(shared()->updateBlockedWindows()), "");
        // A failing case is labelled by its last listed modal name, or "none" when there is none.
        EXPECT_EQ(blockedRoots(root), c.blocked) << (c.modal.empty() ? "none" : c.modal.back());
    }

    // Closing the last modal window unblocks per the one before it.
    for (const char *name : {"dlg", "dlg2"})
        ASSERT_EQ(errorMessage(root->findObject(name)->setAttr("is-modal-window", "true", true)), "");
    ASSERT_EQ(errorMessage(shared()->updateBlockedWindows()), "");
    // Releasing dlg2 removes its window and inner's window from the list. dlg then becomes the
    // last modal window and blocks only main and pop.
    releaseObject(root->findObject("dlg2"));
    EXPECT_EQ(windowNames(), "main.panel.pop.win main.win dlg.win");
    EXPECT_EQ(blockedRoots(root), "main main.panel.pop");
}

TEST_F(SharedData, AModalWindowIsBlockingFromItsRegistration) {
    std::vector<TestElement> windows = fourWindows();
    // Index 1 is dlg. The modal flag is given at load time, and no updateBlockedWindows call
    // follows.
    windows[1].attrs.push_back({"is-modal-window", "true"});
    ASSERT_EQ(loadWindows(std::move(windows)), "");
    // dlg2 registered after the modal dlg and not nested in it: blocked as well.
    EXPECT_EQ(blockedRoots(root), "main main.panel.pop dlg2 dlg2.inner");
}

TEST_F(SharedData, NamesThatNoLongerNameAWindowArePassedOver) {
    ASSERT_EQ(loadWindows(fourWindows()), "");
    // Gives dlg a real 200 by 100 area at 600,200 so that the hit at 650,250 can land in it.
    ASSERT_EQ(errorMessage(viewAt("dlg")->sectorMap()->resize(viewAt("dlg"), 200, 100)), "");
    // A name that names a view instead of a window, and a second registration of inner's window that
    // outlives it (its release takes back the first one only).
    ASSERT_EQ(errorMessage(shared()->addWindow(viewAt("main.panel"))), "");
    // A second entry for inner's window. The release below removes only one entry, so this one
    // stays listed after its view is gone.
    ASSERT_EQ(errorMessage(shared()->addWindow(root->findObject("dlg2.inner.win"))), "");
    releaseObject(root->findObject("dlg2.inner"));
    ASSERT_EQ(windowNames(), "main.panel.pop.win main.win dlg.win dlg2.win main.panel dlg2.inner.win");

    // Blocking, hit testing and closing go on over them.
    ASSERT_EQ(errorMessage(viewAt("dlg")->setAttr("is-modal-window", "true", true)), "");
    // The stale entries do not make the update fail. The view gets no is-blocked attribute, and
    // the released inner cannot be looked up at all.
    EXPECT_EQ(errorMessage(shared()->updateBlockedWindows()), "");
    EXPECT_EQ(blockedRoots(root), "main main.panel.pop dlg2");
    EXPECT_FALSE(viewAt("main.panel")->hasAttr("is-blocked"));
    EXPECT_EQ(hit(650, 250), "dlg");
    // Closing dlg2 asks only dlg2, whose started entry reads "window: views asked in order".
    // inner's stale entry adds no one.
    EXPECT_EQ(errorMessage(shared()->closeWindow(root->findObject("dlg2.win"))), "");
    EXPECT_EQ(closer()->started, std::vector<std::string>({"dlg2.win: dlg2"}));
}

TEST_F(SharedData, TheBorderBandOfAWindowHitsNothing) {
    ASSERT_EQ(loadWindows({rootView("main", 400, 300, 100, 200)}), "");
    CView *main = viewAt("main");
    // Sizes main's area to 400 by 300 so the local offsets below cover the whole window.
    ASSERT_EQ(errorMessage(main->sectorMap()->resize(main, 400, 300)), "");
    struct Case {
        double lx, ly;
        const char *found;
    } zero[] = {{0.5, 50, "null"},   {50, 0.99, "null"},  {1, 1, "main"},   {399, 299, "main"},
                {399.5, 50, "null"}, {50, 299.5, "null"}, {-1, 50, "null"}, {400, 50, "null"}};
    for (const Case &c : zero)
        EXPECT_EQ(hit(100 + c.lx, 200 + c.ly), c.found) << c.lx << "," << c.ly;

    // The inner border moves the band inward. The right edge becomes 400 - 30 = 370, so 369 hits
    // and 369.5 misses. The bottom edge becomes 300 - 40 = 260, so 259 hits.
    ASSERT_EQ(errorMessage(main->setAttr("inner-border", "L10 T20 R30 B40", true)), "");
    // The new border takes effect only after the layout is updated.
    ASSERT_EQ(errorMessage(main->viewArea()->updateLayout()), "");
    Case bordered[] = {{10.5, 50, "null"}, {11, 21, "main"},    {50, 20.5, "null"},
                       {369, 259, "main"}, {369.5, 50, "null"}, {50, 259.5, "null"}};
    for (const Case &c : bordered)
        EXPECT_EQ(hit(100 + c.lx, 200 + c.ly), c.found) << c.lx << "," << c.ly;
    // The layout update passed the window's origin on to the platform window at least once.
    EXPECT_GT(window("main")->originUpdates, 0);
}

TEST_F(SharedData, OverlappingWindowsResolveByTheStackingOrderElseByRegistration) {
    // dlg lies over main's right part and registers later; "stack" 1 is the topmost, 0 in no chain.
    ASSERT_EQ(loadWindows({rootView("main", 400, 300, 100, 200), rootView("dlg", 200, 100, 400, 250)}), "");
    // Both areas are 400 by 300, so dlg (from x 400) overlaps main (up to x 500). Point 450,300
    // lies in both, while 150,300 lies only in main.
    for (const char *name : {"main", "dlg"})
        ASSERT_EQ(errorMessage(viewAt(name)->sectorMap()->resize(viewAt(name), 400, 300)), "");
    struct Case {
        const char *mainStack;
        const char *dlgStack;
        const char *found;
    } cases[] = {{"1", "2", "main"}, {"2", "1", "dlg"}, {"0", "0", "dlg"}, {"1", "0", "dlg"}};
    for (const Case &c : cases) {
        ASSERT_EQ(errorMessage(root->findObject("main.win")->setAttr("stack", c.mainStack, true)), "");
        ASSERT_EQ(errorMessage(root->findObject("dlg.win")->setAttr("stack", c.dlgStack, true)), "");
        EXPECT_EQ(hit(450, 300), c.found) << c.mainStack << "/" << c.dlgStack;
        // Outside the overlap, main is found whatever the stacking values are.
        EXPECT_EQ(hit(150, 300), "main");
    }
}

TEST_F(SharedData, ABlockedWindowIsNeverHit) {
    ASSERT_EQ(loadWindows({rootView("main", 400, 300, 100, 200), rootView("dlg", 200, 100, 600, 200)}), "");
    for (const char *name : {"main", "dlg"})
        ASSERT_EQ(errorMessage(viewAt(name)->sectorMap()->resize(viewAt(name), 400, 300)), "");
    EXPECT_EQ(hit(150, 250), "main");
    ASSERT_EQ(errorMessage(viewAt("dlg")->setAttr("is-modal-window", "true", true)), "");
    ASSERT_EQ(errorMessage(shared()->updateBlockedWindows()), "");
    EXPECT_TRUE(root->findObject("main.win")->getAttrBool("is-blocked"));
    // A point inside the blocked main reads as no view at all rather than falling through to a
    // window underneath.
    EXPECT_EQ(hit(150, 250), "null");
    EXPECT_EQ(hit(650, 250), "dlg");
}

TEST_F(SharedData, ClosingAsksTheNestedModalWindowsFirstEachGroupLatestFirst) {
    ASSERT_EQ(loadWindows({rootView("main", 400, 300, 100, 200, {},
                                    {view("a", {}, {rootView("m1", 10, 10, 0, 0, {{"is-modal-window", "true"}})}),
                                     view("b", {}, {rootView("n1", 10, 10, 0, 0)}),
                                     view("c", {}, {rootView("m2", 10, 10, 0, 0, {{"is-modal-window", "true"}})})}),
                           rootView("other", 10, 10, 0, 0, {{"is-modal-window", "true"}})}),
              "");
    ASSERT_EQ(windowNames(), "main.a.m1.win main.b.n1.win main.c.m2.win main.win other.win");
    // main's close asks its nested modal windows first, latest registered first (m2 before m1).
    // Then it asks main itself, and then the non-modal n1. other is not nested in main and is not
    // asked.
    ASSERT_EQ(errorMessage(shared()->closeWindow(root->findObject("main.win"))), "");
    // Closing a nested window by itself asks only that window.
    ASSERT_EQ(errorMessage(shared()->closeWindow(root->findObject("main.b.n1.win"))), "");
    EXPECT_EQ(closer()->started,
              std::vector<std::string>({"main.win: main.c.m2 main.a.m1 main main.b.n1", "main.b.n1.win: main.b.n1"}));
}

TEST_F(SharedData, RemovingTheStandAloneMainWindowEndsTheMessageLoop) {
    // main is both the main window and embedded. Its removal must not end the loop.
    ASSERT_EQ(
        loadWindows({rootView("main", 400, 300, 0, 0, {}, {}, {{"is-main-window", "true"}, {"is-embedded", "true"}}),
                     rootView("alone", 400, 300, 0, 0), rootView("dlg", 10, 10, 0, 0)}),
        "");
    ASSERT_EQ(shared()->getMainWindow(), root->findObject("main.win"));
    // Releasing a window that is not the main one never quits.
    releaseObject(root->findObject("dlg"));
    EXPECT_EQ(CTestWindow::quitCount(), 0);
    // A main window inside a host's window leaves without ending the loop.
    releaseObject(root->findObject("main"));
    EXPECT_EQ(CTestWindow::quitCount(), 0);
    // Releasing the main window also clears the main-window role.
    EXPECT_EQ(shared()->getMainWindow(), nullptr);
    shared()->setMainWindow(root->findObject("alone.win"));
    releaseObject(root->findObject("alone"));
    // The main window without the embedded flag ends the loop exactly once when it is released.
    EXPECT_EQ(CTestWindow::quitCount(), 1);
    EXPECT_EQ(shared()->getMainWindow(), nullptr);
    EXPECT_EQ(shared()->windowCount(), 0);
}

TEST_F(SharedData, RolesAreKeptByNameAndReadAsNoneOnceReleased) {
    ASSERT_EQ(loadWindows(fourWindows()), "");
    // The opener is a view and the popup is a window. The popup root view is then derived from
    // that window.
    shared()->setPopup(viewAt("main.panel"), root->findObject("main.panel.pop.win"));
    shared()->setPressedView(viewAt("dlg"));
    shared()->setInterceptView(viewAt("dlg2.inner"));
    shared()->setClickedWindow(root->findObject("dlg.win"));
    EXPECT_EQ(shared()->getPopupRootView(), viewAt("main.panel.pop"));
    EXPECT_EQ(shared()->getPopupOpener(), viewAt("main.panel"));
    EXPECT_EQ(shared()->getPressedView(), viewAt("dlg"));
    EXPECT_EQ(shared()->getInterceptView(), viewAt("dlg2.inner"));
    EXPECT_EQ(shared()->getClickedWindow(), root->findObject("dlg.win"));
    // Releasing the popup's root and dlg2 (which holds the intercept view) makes those roles read
    // as none. The pressed view dlg was not released and is still returned.
    releaseObject(root->findObject("main.panel.pop"));
    releaseObject(root->findObject("dlg2"));
    EXPECT_EQ(shared()->getPopupWindow(), nullptr);
    EXPECT_EQ(shared()->getPopupRootView(), nullptr);
    EXPECT_EQ(shared()->getInterceptView(), nullptr);
    EXPECT_EQ(shared()->getPressedView(), viewAt("dlg"));
    // Clearing the popup also clears the opener it recorded.
    shared()->setPopup(nullptr, nullptr);
    EXPECT_EQ(shared()->getPopupOpener(), nullptr);
}

TEST_F(SharedData, PopupToggleNamesThePopupAndPlacesItUnderTheView) {
    // A scale of 1 keeps the derived coordinates below in plain pixels.
    UIScaleOverride scale(1.0);
    ASSERT_EQ(
        loadWindows({rootView(
            "main", 300, 400, 100, 200, {},
            {view("list",
                  {{"placement", "overlay"}, {"outer-border", "L10 T300"}, {"width", "80"}, {"height", "20"}})})}),
        "");
    CView *list = viewAt("main.list");
    // The top outer border of 300 puts the list's total rectangle at y 300 inside main.
    ASSERT_EQ(list->lastTotalRect().y, 300);
    CAttrMap params;
    params.findOrInsert("popup-tag")->value.setFromText("ui:window-app-popup-list");
    params.findOrInsert("shift-y")->value.setFromText("-1");
    params.findOrInsert("is-same-width")->value.setFromText("true");
    params.findOrInsert("width-modif")->value.setFromText("-3");
    params.findOrInsert("window-alignment")->value.setFromText("bottom");
    ASSERT_EQ(errorMessage(list->runEvent("popup-toggle", params)), "");
    ASSERT_EQ(opener()->requests.size(), 1u);
    // popup-width is 80 - 3 = 77, since the list's own width is used and then modified. window-x
    // is 100 + 10 = 110: main's x plus the list's left border. window-y is 200 + 300 + 20 - 1 =
    // 519: main's y, plus the list's top and height, plus shift-y.
    EXPECT_EQ(opener()->requests[0],
              "main.list ui:window-app-popup-list popup-1  0 | constrain-y=502.0000;opener=main.list;"
              "popup-tag=ui:window-app-popup-list;popup-width=77.0000;window-alignment=bottom;"
              "window-x=110.0000;window-y=519.0000;");
    // The first request took popup-1, so the counter now stands at 2.
    EXPECT_EQ(str(shared()->nextPopupName()), "popup-2");

    // Without a popup tag nothing is asked for.
    CAttrMap empty;
    // An empty parameter map carries no popup tag, so the toggle returns no error and makes no
    // request.
    ASSERT_EQ(errorMessage(list->runEvent("popup-toggle", empty)), "");
    EXPECT_EQ(opener()->requests.size(), 1u);
}

TEST_F(SharedData, ASecondToggleClosesThePopupUnlessEveryToggleBringsANewOne) {
    ASSERT_EQ(loadWindows({rootView("main", 300, 400, 100, 200, {}, {view("list"), rootView("pop", 10, 10, 0, 0)})}),
              "");
    CView *list = viewAt("main.list");
    auto toggle = [&](bool alwaysCreate) {
        CAttrMap params;
        params.findOrInsert("popup-tag")->value.setFromText("ui:list");
        if (alwaysCreate)
            params.findOrInsert("is-popup-toggle-always-create")->value.setFromText("true");
        EXPECT_EQ(errorMessage(list->runEvent("popup-toggle", params)), "");
    };
    // Tells the list which window became its popup, as the host would after creating it.
    auto created = [&](const char *window) {
        CAttrMap params;
        params.findOrInsert("window")->value.setFromText(window);
        params.findOrInsert("is-popup")->value.setFromText("true");
        EXPECT_EQ(errorMessage(list->runEvent("popup-created", params)), "");
    };
    toggle(false);
    created("main.pop.win");
    // With a popup open, a plain toggle sends one close request to that window, clears the list's
    // popup name and leaves no popup open.
    toggle(false);
    EXPECT_EQ(CTestWindow::closeRequests(), std::vector<std::string>({"main.pop.win"}));
    EXPECT_EQ(opener()->requests.size(), 1u) << "the second toggle only closes";
    EXPECT_EQ(str(list->popupName()), "");
    EXPECT_FALSE(list->isPopupOpen());

    created("main.pop.win");
    // With always-create, the toggle closes the open popup and also requests a new one, popup-2.
    // The new request carries the old window's path.
    toggle(true);
    EXPECT_EQ(CTestWindow::closeRequests(), std::vector<std::string>({"main.pop.win", "main.pop.win"}));
    ASSERT_EQ(opener()->requests.size(), 2u);
    EXPECT_EQ(opener()->requests[1].substr(0, 37), "main.list ui:list popup-2 main.pop.wi");
    // A popup that went by other means is forgotten, and the next toggle opens a new one.
    created("main.gone.win");
    toggle(false);
    EXPECT_EQ(CTestWindow::closeRequests().size(), 2u);
    ASSERT_EQ(opener()->requests.size(), 3u);
    EXPECT_EQ(opener()->requests[2].substr(0, 27), "main.list ui:list popup-3  ");
}

TEST_F(SharedData, AMissingGlobalSettingsObjectReadsAsTheDefaults) {
    ASSERT_EQ(loadWindows({}), "");
    // No settings object exists yet, so reading from the null lookup yields the defaults.
    const CEditorSettings none = CEditorSettings::read(root->findObject(CEditorSettings::kPath));
    EXPECT_FALSE(none.builtinRefresh);
    EXPECT_EQ(none.shiftKeyPrecision, 0.5);
    EXPECT_FALSE(none.tabletMode);
    EXPECT_NEAR(none.shiftFactor(), 0.2581989, 1e-7);

    CObject *settings = add(root->findObject("ui"), "core:object", "global-settings");
    EXPECT_EQ(CEditorSettings::read(settings).shiftKeyPrecision, 0.5) << "an attribute not set reads as its default";
    for (const char *name : {"builtin-refresh", "tablet-mode"})
        ASSERT_EQ(errorMessage(settings->setAttr(name, "true", true)), "");
    ASSERT_EQ(errorMessage(settings->setAttr("shift-key-precision", "1", true)), "");
    const CEditorSettings set = CEditorSettings::read(root->findObject(CEditorSettings::kPath));
    EXPECT_TRUE(set.builtinRefresh);
    EXPECT_TRUE(set.tabletMode);
    EXPECT_NEAR(set.shiftFactor(), 0.1, 1e-15);
    // Text that is not a number still gives a factor, 2/3, which differs from the default's.
    ASSERT_EQ(errorMessage(settings->setAttr("shift-key-precision", "fine", true)), "");
    EXPECT_NEAR(CEditorSettings::read(settings).shiftFactor(), 2.0 / 3.0, 1e-15);
}

TEST_F(SharedData, StoredPositionsAreNamedByTheOwnersIdAndTheWindowsOwn) {
    ASSERT_EQ(loadWindows({rootView("main", 400, 300, 0, 0, {{"window-position-id", "plugin"}},
                                    {view("panel", {},
                                          {rootView("settings", 10, 10, 0, 0, {{"window-position-id", "settings"}},
                                                    {rootView("deep", 10, 10, 0, 0, {{"window-position-id", "deep"}})}),
                                           rootView("noid", 10, 10, 0, 0)})}),
                           rootView("bare", 10, 10, 0, 0),
                           rootView("top", 10, 10, 0, 0, {{"window-position-id", "top"}},
                                    {rootView("orphan", 10, 10, 0, 0, {{"window-position-id", "orphan"}})})}),
              "");
    // The owner is the nearest enclosing window, even through a view such as panel. A top-level
    // window has no owner.
    EXPECT_EQ(CWindowSharedData::findOwnerWindow(root->findObject("main.panel.settings.win")),
              root->findObject("main.win"));
    EXPECT_EQ(CWindowSharedData::findOwnerWindow(root->findObject("main.panel.settings.deep.win")),
              root->findObject("main.panel.settings.win"));
    EXPECT_EQ(CWindowSharedData::findOwnerWindow(root->findObject("main.win")), nullptr);
    struct Case {
        const char *window;
        const char *name;
        const char *error;
    } cases[] = {
        {"main.panel.settings.win", "winpos-plugin-settings", ""},
        {"main.panel.settings.deep.win", "winpos-settings-deep", ""},
        {"main.win", "winpos-plugin", ""},
        {"main.panel.noid.win", "", "Window position ID is empty."},
        {"bare.win", "", "Window position ID is empty."},
    };
    for (const Case &c : cases) {
        CString name("old");
        // Each call starts from "old", so an empty result shows that the name is cleared on error
        // too.
        EXPECT_EQ(errorMessage(storedPositionNameOf(root->findObject(c.window), name)), c.error) << c.window;
        EXPECT_EQ(str(name), c.name) << c.window;
    }
    // An owner without an id: nothing is stored, and the log says why.
    ASSERT_EQ(errorMessage(viewAt("top")->setAttr("window-position-id", "", true)), "");
    logLines.clear();
    CString name("old");
    // An owner whose id is empty is not an error. The name comes back empty, and a log line names
    // the window.
    EXPECT_EQ(errorMessage(storedPositionNameOf(root->findObject("top.orphan.win"), name)), "");
    EXPECT_EQ(str(name), "");
    EXPECT_EQ(logLines, std::vector<std::string>({"Parent window position ID is empty. // top.orphan.win"}));
}

TEST(FocusOnMousePress, IsOnUntilAHostTurnsItOff) {
    EXPECT_TRUE(focusOnMousePress());
    setFocusOnMousePress(false);
    EXPECT_FALSE(focusOnMousePress());
    // The flag is process-wide, so it is set back on to leave the default in place for later
    // tests.
    setFocusOnMousePress(true);
    EXPECT_TRUE(focusOnMousePress());
}

} // namespace
} // namespace tarn::test
