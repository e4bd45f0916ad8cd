// The window closer: the views of a request are asked in order, answer at once or later, and the window is told
// to close only when every one of them has confirmed.
#include "UI/CWindowCloser.h"

#include "Support/ViewTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// Who was asked, and who was closed, in order, over the whole test.
std::vector<std::string> &journal() {
    static std::vector<std::string> lines;
    return lines;
}

// A view that answers "pre-close-window" as its "answer" says: "confirm" or "deny" at once, "later" (the
// test answers), or "fail" (the handler fails).
class CAnsweringView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CAnsweringView();
        view->setClassRecord(record);
        return view;
    }
    CError *onPreCloseWindow(CAttrMap &params) override {
        journal().push_back("ask " + str(getFullName()));
        const std::string answer = str(getAttrString("answer"));
        if (answer == "fail")
            return addError(nullptr, "tests/UI/Answer", 1, emptyString, "@tarnstr_Answer_ask_Fail cannot close now");
        if (answer == "later") {
            pending = params;
            return nullptr;
        }
        return answerCloseWindow(params, answer != "deny");
    }
    // The answer held back.
    std::string answerNow(bool confirm) { return errorMessage(answerCloseWindow(pending, confirm)); }
    CAttrMap pending;
};

// The window object of a request: notes "perform-close-window", or fails it with "fail-close".
CError *performClose(CObject *object) {
    journal().push_back("close " + str(object->getFullName()));
    if (object->getAttrBool("fail-close"))
        return addError(nullptr, "tests/UI/Window", 1, emptyString, "@tarnstr_Window_close_Fail window stuck");
    return nullptr;
}

void registerCloserTestTypes() {
    static const bool once = [] {
        auto *record = new CObjectClass();
        CView::buildAttrTable(record);
        EXPECT_EQ(CObject::registerCreator("test:answering-view", CAnsweringView::create, record), nullptr);
        auto *window = new CObjectClass();
        CObject::buildAttrTable(window);
        window->addEvent("perform-close-window", static_cast<CEventHandler>(performClose));
        EXPECT_EQ(CObject::registerCreator("test:closing-window", CObject::create, window), nullptr);
        return true;
    }();
    (void)once;
}

TestElement answering(const char *name, const char *answer) {
    return element("test:answering-view", name, {{"answer", answer}});
}

class WindowCloser : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        registerCloserTestTypes();
        journal().clear();
    }

    // "ui" with the closer, a window object "win" and the answering views "a", "b", "c" under "main".
    std::string loadViews(std::vector<const char *> answers) {
        std::vector<TestElement> views;
        const char *names[] = {"a", "b", "c"};
        for (size_t i = 0; i < answers.size(); ++i)
            views.push_back(answering(names[i], answers[i]));
        TestElement description;
        description.children.push_back(
            element("core:object", "ui", {},
                    {element("test:dynamic-palette", "palette"), element("ui:window-closer", "window-closer")}));
        description.children.push_back(element("test:closing-window", "win"));
        description.children.push_back(view("main", {{"is-root-view", "true"}}, std::move(views)));
        return errorMessage(loader.load(root, description));
    }

    CWindowCloser *closer() { return dynamic_cast<CWindowCloser *>(root->findObject("ui.window-closer")); }
    CAnsweringView *answerer(const char *name) {
        return dynamic_cast<CAnsweringView *>(root->findObject((std::string("main.") + name).c_str()));
    }

    // Opens a request for "win" asking the named views of "main" (or any full name with a dot) in order.
    int32_t request(std::vector<std::string> views, const char *window = "win") {
        const int32_t id = closer()->addQueueEntry(window);
        for (const std::string &name : views)
            closer()->appendQueueEntry(id, (name.find('.') == std::string::npos ? "main." + name : name).c_str());
        return id;
    }
};

// Views that answer at once settle the request inside queueClose; a view that answers later leaves it waiting,
// and its answer settles it. A denial cancels at once when every earlier view has confirmed; behind a view that
// has not answered yet it leaves the request waiting, whatever that view answers later (the denying view may
// still change its mind). A failing handler keeps the window and is reported.
TEST_F(WindowCloser, AnswersInOrderDecideTheClose) {
    struct Case {
        std::vector<const char *> answers;
        // The later answer of view "a", when it holds back.
        bool laterConfirms;
        std::vector<std::string> journal;
        std::string error;
        // The request still waits when the test is done with it.
        bool waits = false;
    };
    const Case cases[] = {
        {{"confirm", "confirm", "confirm"}, false, {"ask main.a", "ask main.b", "ask main.c", "close win"}, ""},
        {{"confirm", "deny", "confirm"}, false, {"ask main.a", "ask main.b"}, ""},
        {{"deny", "confirm"}, false, {"ask main.a"}, ""},
        {{"later", "confirm"}, true, {"ask main.a", "ask main.b", "close win"}, ""},
        {{"later", "deny"}, true, {"ask main.a", "ask main.b"}, "", true},
        {{"later", "confirm"}, false, {"ask main.a", "ask main.b"}, ""},
        {{"confirm", "fail", "confirm"}, false, {"ask main.a", "ask main.b"}, "cannot close now"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.answers[0]) + " " + c.answers[1]);
        journal().clear();
        ASSERT_EQ(loadViews(c.answers), "");
        std::vector<std::string> names = {"a", "b", "c"};
        names.resize(c.answers.size());
        const int32_t id = request(names);
        EXPECT_EQ(errorMessage(closer()->queueClose(id)), c.error);
        if (std::string(c.answers[0]) == "later") {
            EXPECT_TRUE(closer()->hasQueueEntry(id)) << "waits for the missing answer";
            EXPECT_EQ(answerer("a")->answerNow(c.laterConfirms), "");
        }
        EXPECT_EQ(journal(), c.journal);
        EXPECT_EQ(closer()->queueCount(), c.waits ? 1 : 0) << "every settled request leaves the queue";
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("win"));
        releaseObject(root->findObject("ui"));
    }
}

// A denial given while an earlier view is still unanswered keeps the request waiting, also once that view has
// confirmed: the denying view's own later confirmation still closes the window.
TEST_F(WindowCloser, ADenialBehindAnUnansweredViewWaitsForItsLaterConfirmation) {
    ASSERT_EQ(loadViews({"later", "later"}), "");
    const int32_t id = request({"a", "b"});
    ASSERT_EQ(errorMessage(closer()->queueClose(id)), "");
    EXPECT_EQ(answerer("b")->answerNow(false), "");
    EXPECT_TRUE(closer()->hasQueueEntry(id));
    EXPECT_FALSE(closer()->isDenied(id));
    EXPECT_EQ(answerer("a")->answerNow(true), "");
    EXPECT_TRUE(closer()->hasQueueEntry(id)) << "the request waits for the denying view";
    EXPECT_TRUE(closer()->isDenied(id));
    EXPECT_EQ(journal(), std::vector<std::string>({"ask main.a", "ask main.b"}));
    EXPECT_EQ(answerer("b")->answerNow(true), "");
    EXPECT_FALSE(closer()->hasQueueEntry(id));
    EXPECT_EQ(journal().back(), "close win");
    // A view may change its mind while the request waits: its last answer counts.
    const int32_t again = request({"a", "b"});
    ASSERT_EQ(errorMessage(closer()->queueClose(again)), "");
    EXPECT_EQ(answerer("b")->answerNow(false), "");
    EXPECT_EQ(answerer("b")->answerNow(true), "");
    EXPECT_EQ(answerer("a")->answerNow(true), "");
    EXPECT_EQ(journal().back(), "close win");
    EXPECT_EQ(closer()->queueCount(), 0);
}

// The window going missing, or failing its close, comes back through the last view's answer and out of
// queueClose; the request is gone either way.
TEST_F(WindowCloser, AFailedCloseOfTheWindowIsReported) {
    ASSERT_EQ(loadViews({"confirm"}), "");
    const int32_t lost = request({"a"}, "nowhere");
    const std::string missing = errorMessage(closer()->queueClose(lost));
    EXPECT_NE(missing.find("Unable to find object 'nowhere'"), std::string::npos) << missing;
    EXPECT_FALSE(closer()->hasQueueEntry(lost));

    ASSERT_EQ(errorMessage(root->findObject("win")->setAttr("fail-close", "true", true)), "");
    const int32_t stuck = request({"a"});
    EXPECT_EQ(errorMessage(closer()->queueClose(stuck)), "window stuck");
    EXPECT_FALSE(closer()->hasQueueEntry(stuck));
    EXPECT_EQ(journal().back(), "close win");
}

// A view to ask that is not there ends the asking with the lookup's error; the views after it are not asked and
// the request stays.
TEST_F(WindowCloser, AMissingViewStopsTheAsking) {
    ASSERT_EQ(loadViews({"confirm", "confirm"}), "");
    const int32_t id = request({"a", "gone", "b"});
    const std::string error = errorMessage(closer()->queueClose(id));
    EXPECT_NE(error.find("Unable to find object 'main.gone'"), std::string::npos) << error;
    EXPECT_EQ(journal(), std::vector<std::string>({"ask main.a"}));
    EXPECT_TRUE(closer()->hasQueueEntry(id));
}

// Ids count up from 1 and are never reused; answers for an unknown id, or from a view not in the request,
// change nothing; a request without views closes its window at once.
TEST_F(WindowCloser, IdsAreFreshAndStrayAnswersAreIgnored) {
    ASSERT_EQ(loadViews({"later"}), "");
    const int32_t first = request({"a"});
    ASSERT_EQ(errorMessage(closer()->queueClose(first)), "");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(request({}), 2);
    CAttrMap stray;
    stray.findOrInsert("queue-id")->value.setInt(first);
    stray.findOrInsert("window")->value.setFromText("main.other");
    EXPECT_EQ(errorMessage(closer()->runEvent("confirm-close-window", stray)), "");
    stray.findOrInsert("queue-id")->value.setInt(77);
    EXPECT_EQ(errorMessage(closer()->runEvent("deny-close-window", stray)), "");
    EXPECT_TRUE(closer()->hasQueueEntry(first));
    EXPECT_FALSE(closer()->isDenied(first));
    EXPECT_EQ(errorMessage(closer()->queueClose(2)), "");
    EXPECT_EQ(journal(), std::vector<std::string>({"ask main.a", "close win"}));
    EXPECT_EQ(request({}), 3);
}

// A failure passed on by the closer carries the closer's fixed location of the failed step, with its name:
// the look-up of a view to ask, the look-up of the window, and the window's close.
TEST_F(WindowCloser, FailuresCarryTheFixedLocationsOfTheirSteps) {
    struct Case {
        std::vector<std::string> views;
        const char *window;
        bool failClose;
        const char *location;
    };
    const Case cases[] = {
        {{"a", "gone"}, "win", false, "Sources/UI/CWindowCloser( 41 ) // ui.window-closer"},
        {{"a"}, "nowhere", false, "Sources/UI/CWindowCloser( 156 ) // ui.window-closer"},
        {{}, "win", true, "Sources/UI/CWindowCloser( 160 ) // ui.window-closer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        ASSERT_EQ(loadViews({"confirm"}), "");
        ASSERT_EQ(errorMessage(root->findObject("win")->setAttr("fail-close", c.failClose ? "true" : "false", true)),
                  "");
        const std::vector<std::string> entries = errorEntries(closer()->queueClose(request(c.views, c.window)));
        EXPECT_NE(std::find(entries.begin(), entries.end(), c.location), entries.end())
            << ::testing::PrintToString(entries);
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("win"));
        releaseObject(root->findObject("ui"));
    }
}

} // namespace

} // namespace tarn::test
