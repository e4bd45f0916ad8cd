// The window opener: popups made from run-time templates under the asking view, each once the popup it
// replaces has gone, with a timer polling the requests that wait.
#include "UI/CWindowOpener.h"

#include "Support/TemplateElement.h"
#include "Support/ViewTree.h"

#include "UI/CWindowSharedData.h"
#include "UI/RenderClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// The "popup-changed" events that the asking views' window received.
std::vector<std::string> &windowEvents() {
    static std::vector<std::string> lines;
    return lines;
}

void registerOpenerTestTypes() {
    static const bool once = [] {
        auto *window = new CObjectClass();
        CObject::buildAttrTable(window);
        window->addEvent("popup-changed", static_cast<CEventParamHandler>([](CObject *, CAttrMap &params) {
                             windowEvents().push_back(mapText(params));
                             return static_cast<CError *>(nullptr);
                         }));
        // A root view tells its window when its content is laid out.
        window->addEvent("content-ready", static_cast<CEventHandler>([](CObject *) -> CError * { return nullptr; }));
        EXPECT_EQ(CObject::registerCreator("test:owner-window", CObject::create, window), nullptr);
        return true;
    }();
    (void)once;
}

class WindowOpener : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        registerOpenerTestTypes();
        windowEvents().clear();
        setRenderClock(100.0);
    }

    void TearDown() override {
        setRenderClock(0.0);
        Views::TearDown();
    }

    // "ui" with the shared data, its closer and opener (timer template "test-timer", 15 fps, 5 s), the window
    // object "owner", templates "pop" (a popup window whose window is "pop-window"), "note" (no popup window)
    // and "error-window", and under "main" (whose window is "owner") the views "a" and "b" and the objects
    // "old" and "older" that stand for popups still open.
    std::string loadOpener() {
        TestElement description;
        description.children.push_back(templateElement("test-timer", "core:object", element("core:object", "t")));
        description.children.push_back(templateElement(
            "pop", "core:object", element("core:object", "", {{"is-popup-window", "true"}, {"window", "pop-window"}})));
        description.children.push_back(templateElement("note", "core:object", element("core:object", "")));
        description.children.push_back(templateElement("error-window", "core:object", element("core:object", "")));
        description.children.push_back(windowServices("test-timer"));
        description.children.push_back(element("test:owner-window", "owner"));
        Attrs viewAttrs = {{"win-error-message-tag", "error-window"}};
        description.children.push_back(view("main", {{"is-root-view", "true"}, {"window", "owner"}},
                                            {view("a", viewAttrs), view("b", viewAttrs), element("core:object", "old"),
                                             element("core:object", "older")}));
        return errorMessage(loader.load(root, description));
    }

    CWindowOpener *opener() {
        return dynamic_cast<CWindowOpener *>(root->findObject("ui.window-shared-data.window-opener"));
    }
    CWindowSharedData *shared() { return dynamic_cast<CWindowSharedData *>(root->findObject("ui.window-shared-data")); }

    // Asks for a popup through the shared data, as a view's "popup-toggle" does.
    std::string ask(const char *view, const char *templateName, const char *name, const char *replaced = "",
                    Attrs attrs = {}, bool showErrors = false) {
        CAttrMap params;
        for (auto &[key, value] : attrs)
            params.findOrInsert(key.c_str())->value.setFromText(value.c_str());
        return errorMessage(shared()->openPopup(view, templateName, name, params, replaced, showErrors));
    }
    std::string tick() { return errorMessage(opener()->updateTimer()->notify("tick")); }
    CObject *object(const std::string &path) { return root->findObject(path.c_str()); }
};

TEST_F(WindowOpener, APopupThatReplacesNothingIsMadeAtOnce) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-1", "", {{"window-x", "12"}, {"title", "Pick"}}), "");
    CObject *popup = object("main.a.popup-1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getAttrInt("window-x"), 12) << "the request's parameters become its attributes";
    EXPECT_EQ(str(popup->getAttrString("title")), "Pick");
    EXPECT_EQ(windowEvents(), std::vector<std::string>({"opener=main.a;popup=main.a.popup-1;"}));
    CView *asking = at("main.a");
    EXPECT_EQ(str(asking->popupName()), "pop-window");
    EXPECT_TRUE(asking->isPopupOpen());
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr) << "no timer while nothing waits";

    // A window that is no popup window tells only the asking view.
    ASSERT_EQ(ask("main.b", "note", "popup-2"), "");
    ASSERT_NE(object("main.b.popup-2"), nullptr);
    EXPECT_EQ(windowEvents().size(), 1u);
    EXPECT_FALSE(at("main.b")->isPopupOpen());
    EXPECT_EQ(str(at("main.b")->popupName()), "");
}

// A request waits for the popup it replaces, polled by the timer child; the update that empties the list lets the
// timer go.
TEST_F(WindowOpener, ARequestWaitsForThePopupItReplaces) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-1", "main.old"), "");
    EXPECT_EQ(object("main.a.popup-1"), nullptr);
    CObject *timer = opener()->updateTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(str(timer->getFullName()), "ui.window-shared-data.window-opener.update-timer");
    EXPECT_EQ(timer->getAttrInt("fps"), 15);
    ASSERT_EQ(tick(), "");
    EXPECT_EQ(object("main.a.popup-1"), nullptr);

    releaseObject(object("main.old"));
    ASSERT_EQ(tick(), "");
    EXPECT_NE(object("main.a.popup-1"), nullptr);
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr);
    // The timer goes on a later turn, as it is the sender of the tick that runs this.
    const std::string release = "listener=ui.window-shared-data.window-opener;";
    EXPECT_EQ(std::count_if(bridge.posts.begin(), bridge.posts.end(),
                            [&](const std::string &post) {
                                return post.find(release) != std::string::npos &&
                                       post.find("sender=ui.window-shared-data.window-opener.update-timer;") !=
                                           std::string::npos;
                            }),
              1);
}

// A second request of the same view for the same template replaces the waiting one: one popup, with the later
// name and parameters. Another view's request is its own.
TEST_F(WindowOpener, ALaterRequestOfTheSameViewAndTemplateReplacesTheWaitingOne) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-1", "main.old", {{"title", "first"}}), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-2", "main.old", {{"title", "second"}}), "");
    ASSERT_EQ(ask("main.b", "pop", "popup-3", "main.old"), "");
    EXPECT_EQ(opener()->requestCount(), 2);
    releaseObject(object("main.old"));
    ASSERT_EQ(tick(), "");
    EXPECT_EQ(object("main.a.popup-1"), nullptr);
    ASSERT_NE(object("main.a.popup-2"), nullptr);
    EXPECT_EQ(str(object("main.a.popup-2")->getAttrString("title")), "second");
    EXPECT_NE(object("main.b.popup-3"), nullptr);
}

// A replaced popup that never goes: the request is dropped at the first update more than the wait time-out after
// it was queued, on the render clock, which stands still while no window renders.
TEST_F(WindowOpener, AWaitingRequestIsDroppedAfterFiveSecondsOfTheRenderClock) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-1", "main.old"), "");
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(tick(), "");
    EXPECT_EQ(opener()->requestCount(), 1) << "no frame, no time";
    setRenderClock(105.0);
    ASSERT_EQ(tick(), "");
    EXPECT_EQ(opener()->requestCount(), 1) << "five seconds is not yet more than five";
    setRenderClock(105.07);
    ASSERT_EQ(tick(), "");
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr);
    releaseObject(object("main.old"));
    EXPECT_EQ(object("main.a.popup-1"), nullptr);
    EXPECT_TRUE(windowEvents().empty());
}

// A popup that cannot be made is reported once and dropped; the requests behind it are served in the same update.
TEST_F(WindowOpener, APopupThatCannotBeMadeNeverHoldsUpTheOthers) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "missing", "popup-1", "main.old"), "");
    ASSERT_EQ(ask("main.b", "pop", "popup-2", "main.older"), "");
    releaseObject(object("main.old"));
    releaseObject(object("main.older"));
    const std::string error = tick();
    EXPECT_NE(error.find("Run-time template 'missing' does not exist."), std::string::npos) << error;
    EXPECT_NE(object("main.b.popup-2"), nullptr);
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr);

    // Made at once, the failure comes back to the asker and nothing is left behind.
    EXPECT_NE(ask("main.a", "missing", "popup-3").find("does not exist"), std::string::npos);
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_EQ(opener()->updateTimer(), nullptr);
}

// A popup that cannot be made is passed on with the opener's fixed locations: its creation, the update that
// tried it, and the request that ran the update.
TEST_F(WindowOpener, AFailedPopupCarriesTheFixedLocationsOfItsSteps) {
    ASSERT_EQ(loadOpener(), "");
    CAttrMap params;
    const std::vector<std::string> entries =
        errorEntries(shared()->openPopup("main.a", "missing", "popup-1", params, emptyString, false));
    std::vector<std::string> opener;
    for (const std::string &entry : entries)
        if (entry.starts_with("Sources/UI/CWindowOpener( "))
            opener.push_back(entry);
    EXPECT_EQ(opener,
              std::vector<std::string>({"Sources/UI/CWindowOpener( 137 ) // ui.window-shared-data.window-opener",
                                        "Sources/UI/CWindowOpener( 64 ) // ui.window-shared-data.window-opener",
                                        "Sources/UI/CWindowOpener( 46 ) // ui.window-shared-data.window-opener"}))
        << ::testing::PrintToString(entries);
}

// With show-errors the asking view shows the failure in its error window instead.
TEST_F(WindowOpener, AFailureToShowGoesToTheErrorWindowOfTheAskingView) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "missing", "popup-1", "", {}, true), "");
    CView *asking = at("main.a");
    CObject *window = nullptr;
    for (int32_t i = 0; i < asking->getChildCount(); ++i)
        if (str(asking->getChild(i)->getName()).rfind("popup-", 0) == 0)
            window = asking->getChild(i);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(str(window->getAttrString("title-message")), "Run-time template 'missing' does not exist.");
    EXPECT_EQ(str(window->getAttrString("popup-tag")), "error-window");
    EXPECT_EQ(window->getAttrBool("is-copy-to-clipboard-hidden"), false);
    EXPECT_EQ(str(window->getAttrString("owner-window")), "main");
    EXPECT_EQ(opener()->requestCount(), 0);
}

// An asking view that went away while its request waited: the request goes quietly.
TEST_F(WindowOpener, ARequestOfAViewThatWentAwayIsDroppedQuietly) {
    ASSERT_EQ(loadOpener(), "");
    ASSERT_EQ(ask("main.a", "pop", "popup-1", "main.old"), "");
    releaseObject(object("main.a"));
    releaseObject(object("main.old"));
    ASSERT_EQ(tick(), "");
    EXPECT_EQ(opener()->requestCount(), 0);
    EXPECT_TRUE(windowEvents().empty());
}

} // namespace

} // namespace tarn::test
