// Popup lists as windows of a headless editor: a view opens the list window through the window opener, clicks
// reach the list through the system input, the choice is reported after the selection change and closes the
// window, a click on the marked row closes it unless that row opens a sub-list, a sub-list opens a window of its
// own whose choice goes to the view that opened the first one, and a long list scrolls.
#ifndef _WIN32
#include "UI/CTextView.h"

#include "Support/DeliveringBridge.h"
#include "Support/HostWindowViews.h"
#include "Support/TemplateElement.h"
#include "Support/TwoLevelList.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Core/CResourceReader.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/WindowMessage.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CDynListObject.h"
#include "UI/CWindowRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {

namespace {

// What the opening view heard, in order.
std::vector<std::string> &heard() {
    static std::vector<std::string> lines;
    return lines;
}

// The view that opens the popup list: notes the choices it receives (then closes its popup as every view
// does) and the selection changes of the lists it is told to watch.
class CChoiceView : public CView {
public:
    static CObject *create(CObjectClass *record) {
        auto *view = new CChoiceView();
        view->setClassRecord(record);
        return view;
    }
    static void buildAttrTable(CObjectClass *record) {
        CView::buildAttrTable(record);
        record->addEvent("noted", static_cast<CEventParamHandler>([](CObject *, CAttrMap &params) -> CError * {
                             heard().push_back(str(params.findOrInsert("event-name")->value.getText()));
                             return nullptr;
                         }));
    }
    CError *onPopupResult(CAttrMap &params) override {
        std::string line = "popup-result";
        for (const auto &entry : params)
            line += " " + str(entry.key) + "=" + str(entry.value.getText());
        heard().push_back(line);
        return CView::onPopupResult(params);
    }
};

class CMenuList : public CTwoLevelList {
public:
    static CObject *create(CObjectClass *record) {
        auto *list = new CMenuList();
        list->setClassRecord(record);
        list->items = {"Alpha", "Beta", "Gamma", "Delta", "More"};
        return list;
    }
};

void registerPopupTypes() {
    static const CRegistryRecord table[] = {
        {"test:choice-view", CChoiceView::create, CChoiceView::buildAttrTable},
        {"test:menu-list", CMenuList::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

TestElement timer(const char *name) { return element("core:timer", name, {{"fps", "30"}}); }

// The popup list window as the editor's description makes it: a popup root of compact size taking the request's
// parameters, and in it the list, which names the root as its result target and reads the receiver of its choice
// from the root's attribute that "popup-result-target-redirect-attr" names; a scroll bar beside it.
TestElement popupListTemplate() {
    Attrs rootAttrs = {{"is-root-view", "true"},
                       {"is-popup-window", "true"},
                       {"width", "compact"},
                       {"height", "compact"},
                       {"window-alignment", "bottom"},
                       {"constrain-y", "-1"},
                       {"original-opener", "{opener}"},
                       {"popup-width", "compact"},
                       {"popup-text-source", "{popup-text-source}"},
                       {"popup-dynamic-list-parent-id", "-1"},
                       {"popup-dynamic-list-parent-item", "0"},
                       {"popup-max-item-count", "16"},
                       {"popup-result-target-redirect-attr", "opener"},
                       {"selected-item", "-1"}};
    Attrs listAttrs = {{"placement", "inline"},
                       {"alignment-h", "left"},
                       {"alignment-v", "top"},
                       {"outer-border", "LRTB4"},
                       {"width", "{*/^ popup-width}"},
                       {"height", "compact"},
                       {"inner-border", "LR6"},
                       {"is-scrollable", "true"},
                       {"text-source", "{*/^ popup-text-source}"},
                       {"is-text-source-forced", "true"},
                       {"dynamic-list-parent-id", "{*/^ popup-dynamic-list-parent-id}"},
                       {"dynamic-list-parent-item", "{*/^ popup-dynamic-list-parent-item}"},
                       {"max-item-count", "{*/^ popup-max-item-count}"},
                       {"selected-paragraph", "{*/^ selected-item}"},
                       {"result-target", "^"},
                       {"result-target-redirect-attr", "{*/^ popup-result-target-redirect-attr}"},
                       {"is-right-click-selects", "true"},
                       {"is-selected-paragraph-click-cancels", "true"},
                       {"allow-no-paragraphs", "true"},
                       {"no-items-title", "<no items>"},
                       {"text-alignment", "left"},
                       {"text-alignment-v", "top"},
                       {"is-read-only", "true"},
                       {"is-paragraph-selectable", "true"},
                       {"is-paragraph-hoverable", "true"},
                       {"paragraph-spacing", "1"},
                       {"font-name", "shared::font.base"},
                       {"timer-tag", "core:timer"}};
    TestElement scroller = element(
        "ui:view", "scroller-v",
        {{"placement", "scroller-v"}, {"width", "0"}, {"height", "full"}, {"scrolled-view", "^"}},
        {element("ui:view-state", "shown", {{"state-name", "shown"}, {"state-attrs", "width"}, {"width", "22"}}),
         element("ui:scroller-bar", "bar",
                 {{"placement", "full"},
                  {"width", "100%"},
                  {"height", "100%"},
                  {"is-vertical", "true"},
                  {"scroll-fps", "16"},
                  {"timer-tag", "core:timer"}}),
         element("core:attr-doubler", "attr-doubler",
                 {{"value", "{*/^ width}"}, {"target", "^^"}, {"attr", "scroller-width"}})});
    return templateElement(
        "ui:window-app-popup-list", "ui:view",
        element("ui:view", "", rootAttrs,
                {element("ui:window-renderer", "window-renderer", {{"is-blocked", "{*/^ is-blocked}"}},
                         {timer("render-timer"), timer("deactivate-timer")}),
                 element("ui:textview", "list", listAttrs, {scroller})}));
}

const std::string kFirst = "main.opener.popup-1";

class PopupLists : public HostedViews {
protected:
    void SetUp() override {
        HostedViews::SetUp();
        registerPopupTypes();
        heard().clear();
        root->setEventBridge(&delivering, platform::currentThreadId());
        hadIndex = CResourceReader::indexCount() > 0;
        CResourceReader::buildIndex();
        // The shipped fonts, so that the lists measure as the editor's do.
        ASSERT_EQ(errorMessage(shared->loadDescription("SharedData.xml", true)), "");
    }
    void TearDown() override {
        HostedViews::TearDown();
        CResourceReader::clearIndex();
        if (hadIndex)
            CResourceReader::buildIndex();
    }

    // The editor: "ui" with the window services; a main window in the host window with the menu list "list" and
    // the view "opener" (60 x 20 at 20, 20) that opens the popups.
    std::string openEditor() {
        openInHost();
        TestElement description;
        description.children.push_back(templateElement("core:timer", "core:timer", element("core:timer", "")));
        description.children.push_back(popupListTemplate());
        description.children.push_back(windowServices("core:timer"));
        description.children.push_back(element(
            "ui:view", "main",
            {{"is-root-view", "true"}, {"width", "400"}, {"height", "300"}, {"window-alignment", "center"}},
            {element("test:menu-list", "list"),
             element("test:choice-view", "opener",
                     {{"placement", "overlay"}, {"outer-border", "L20 T20"}, {"width", "60"}, {"height", "20"}}),
             element("ui:window-renderer", "window-renderer",
                     {{"is-main-window", "true"}, {"is-plugin-vst", "true"}, {"is-blocked", "{*/^ is-blocked}"}},
                     {timer("render-timer")})}));
        return errorMessage(loader.load(root, description));
    }

    // "popup-toggle" on the opener as a button's command runs it: the list of "main.list" below the view.
    std::string openPopup(Attrs more = {}) {
        CAttrMap params;
        Attrs attrs = {
            {"popup-tag", "ui:window-app-popup-list"}, {"popup-text-source", "main.list"}, {"shift-y", "-1"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        for (const auto &[name, value] : attrs)
            params.findOrInsert(name.c_str())->value.setFromText(CString(value.c_str()));
        return errorMessage(root->findObject("main.opener")->runEvent("popup-toggle", params));
    }

    CTextView *list(const std::string &window) {
        return dynamic_cast<CTextView *>(root->findObject((window + ".list").c_str()));
    }
    CWindowRenderer *renderer(const std::string &window) {
        return dynamic_cast<CWindowRenderer *>(root->findObject((window + ".window-renderer").c_str()));
    }
    bool isOpen(const std::string &window) {
        CWindowRenderer *r = renderer(window);
        return r != nullptr && r->isWindowCreated();
    }
    // Deferred releases and posts, as the editor's loop delivers them.
    void settle() {
        EXPECT_EQ(delivering.deliver(root), "");
        platform::pumpMessages();
    }
    // Moves to the middle of paragraph p of the window's list and clicks there, through the system input.
    void clickParagraph(const std::string &window, int32_t p, bool right = false) {
        CWindowRenderer *r = renderer(window);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(errorMessage(r->renderFrame()), "");
        CTextView *view = list(window);
        const CRect &area = view->viewArea()->totalRect();
        const CTextWrapper::CParagraph &paragraph = view->wrapper()->getParagraph(p);
        const int32_t x = static_cast<int32_t>(r->windowOrigin().x + area.x + 12);
        const int32_t y = static_cast<int32_t>(r->windowOrigin().y + area.y + paragraph.y + paragraph.height / 2);
        platform::moveMouse(x, y, 0);
        platform::pumpMessages();
        const uint32_t down = right ? platform::windowMessageRightButtonDown : platform::windowMessageLeftButtonDown;
        const uint32_t up = right ? platform::windowMessageRightButtonUp : platform::windowMessageLeftButtonUp;
        platform::clickMouse(down, x, y, right ? platform::mouseKeyRightButton : platform::mouseKeyLeftButton, 0);
        platform::pumpMessages();
        platform::clickMouse(up, x, y, 0, 0);
        platform::pumpMessages();
    }
    // The editor with a 20-item menu list in a popup at most five rows high, drawn until its layout settles.
    void openLongList() {
        ASSERT_EQ(openEditor(), "");
        auto *menu = dynamic_cast<CMenuList *>(root->findObject("main.list"));
        menu->items.clear();
        for (int i = 0; i < 20; ++i)
            menu->items.push_back("Item " + std::to_string(i));
        ASSERT_EQ(openPopup({{"popup-max-item-count", "5"}}), "");
        CWindowRenderer *r = renderer(kFirst);
        ASSERT_NE(r, nullptr);
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_EQ(errorMessage(r->renderFrame()), "");
    }
    void watchSelection(const std::string &window) {
        root->findObject("main.opener")
            ->listenObject(list(window)->getFullName(), "selected-paragraph-changed", "noted");
    }

    CDeliveringBridge delivering;
    bool hadIndex = false;
};

TEST_F(PopupLists, TheListWindowOpensBelowItsViewWithTheItems) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup(), "");
    ASSERT_TRUE(isOpen(kFirst));
    CTextView *view = list(kFirst);
    ASSERT_EQ(view->wrapper()->paragraphCount(), 5);
    EXPECT_EQ(str(view->wrapper()->getParagraph(4).text), "More");
    EXPECT_EQ(view->getAttrString("result-target-redirect-attr"), CString("opener"));
    EXPECT_EQ(root->findObject(kFirst.c_str())->getAttrString("opener"), CString("main.opener"));
    // Below the opening view: the host's origin plus the view's bottom left, one unit up.
    CWindowRenderer *r = renderer(kFirst);
    EXPECT_EQ(r->windowOrigin().x, kHostX + 20);
    EXPECT_EQ(r->windowOrigin().y, kHostY + 20 + 20 - 1);
    // Compact: as wide as the longest item with the list's borders, as high as its five rows.
    double w = 0.0, h = 0.0;
    view->wrapper()->getTextSize(w, h);
    const CRect &rootRect = view->rootCView()->viewArea()->totalRect();
    EXPECT_EQ(rootRect.width, w + 12 + 8);
    EXPECT_EQ(rootRect.height, h + 8);
}

// The choice: the listeners hear the selection change first, then the opener gets the item, and the window
// closes.
TEST_F(PopupLists, AChoiceIsReportedAfterTheSelectionChangeAndClosesTheWindow) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup(), "");
    watchSelection(kFirst);
    clickParagraph(kFirst, 1);
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"selected-paragraph-changed", "popup-result index=1 list-id=0 text=Beta"}));
    EXPECT_FALSE(isOpen(kFirst));
    settle();
    EXPECT_EQ(root->findObject(kFirst.c_str()), nullptr);
}

// A right click chooses as a left one does.
TEST_F(PopupLists, ARightClickChoosesToo) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup(), "");
    clickParagraph(kFirst, 2, true);
    EXPECT_EQ(heard(), std::vector<std::string>{"popup-result index=2 list-id=0 text=Gamma"});
    EXPECT_FALSE(isOpen(kFirst));
}

// A click on the marked row reports nothing and closes the window; on the row that opens a sub-list it keeps the
// window.
TEST_F(PopupLists, AClickOnTheMarkedRowClosesTheWindowUnlessTheRowOpensASubList) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup({{"selected-item", "2"}}), "");
    ASSERT_EQ(list(kFirst)->wrapper()->selectedParagraph(), 2);
    watchSelection(kFirst);
    clickParagraph(kFirst, 2);
    EXPECT_TRUE(heard().empty());
    EXPECT_FALSE(isOpen(kFirst));
    settle();

    ASSERT_EQ(openPopup({{"selected-item", "4"}}), "");
    const std::string second = "main.opener.popup-2";
    ASSERT_TRUE(isOpen(second));
    ASSERT_EQ(list(second)->wrapper()->selectedParagraph(), 4);
    clickParagraph(second, 4);
    EXPECT_TRUE(heard().empty());
    EXPECT_TRUE(isOpen(second));
}

// The row with a sub-list opens the sub-list's window to the right of the first one; its choice goes to the view
// that opened the first list, with the item's own parameters, and both windows close.
TEST_F(PopupLists, ASubListOpensBesideAndItsChoiceReachesTheFirstOpener) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup(), "");
    watchSelection(kFirst);
    clickParagraph(kFirst, 4);
    EXPECT_EQ(heard(), std::vector<std::string>{"selected-paragraph-changed"});
    const std::string sub = kFirst + ".list.popup-2";
    ASSERT_TRUE(isOpen(sub));
    EXPECT_TRUE(isOpen(kFirst));
    CTextView *subList = list(sub);
    ASSERT_EQ(subList->wrapper()->paragraphCount(), 2);
    EXPECT_EQ(str(subList->wrapper()->getParagraph(1).text), "Two");
    EXPECT_EQ(root->findObject(sub.c_str())->getAttrString("original-opener"), CString("main.opener"));
    // Right of the first window, overlapping it by the 5 units the request shifts it.
    EXPECT_EQ(renderer(sub)->windowOrigin().x,
              renderer(kFirst)->windowOrigin().x + list(kFirst)->rootCView()->viewArea()->totalRect().width - 5);

    heard().clear();
    clickParagraph(sub, 1);
    EXPECT_EQ(heard(), std::vector<std::string>{"popup-result index=1 kind=child list-id=7 text=Two"});
    EXPECT_FALSE(isOpen(kFirst));
    settle();
    EXPECT_EQ(root->findObject(kFirst.c_str()), nullptr) << "the sub-list's window goes with the first one's tree";
}

// Another row closes the open sub-list and reports as usual.
TEST_F(PopupLists, AnotherRowClosesTheSubList) {
    ASSERT_EQ(openEditor(), "");
    ASSERT_EQ(openPopup(), "");
    clickParagraph(kFirst, 4);
    const std::string sub = kFirst + ".list.popup-2";
    ASSERT_TRUE(isOpen(sub));
    clickParagraph(kFirst, 0);
    EXPECT_FALSE(isOpen(sub));
    EXPECT_EQ(heard(), std::vector<std::string>{"popup-result index=0 list-id=0 text=Alpha"});
}

// A list longer than "popup-max-item-count" is that many rows high, shows its scroll bar and scrolls with the
// wheel.
TEST_F(PopupLists, ALongListScrolls) {
    ASSERT_NO_FATAL_FAILURE(openLongList());
    CWindowRenderer *r = renderer(kFirst);
    CTextView *view = list(kFirst);
    const CTextWrapper *wrapper = view->wrapper();
    const double rows = 5 * (wrapper->ascent() + wrapper->descent()) + 4 * wrapper->paragraphSpacing();
    EXPECT_NEAR(view->viewArea()->clipRect().height, rows, 0.5);
    EXPECT_NEAR(view->getAttrReal("ratio-y"), 5.0 / 20.0, 0.02);
    EXPECT_GT(view->viewArea()->cell(CViewArea::kScrollerWidth), 0.0) << "the bar is shown";

    const CRect &area = view->viewArea()->totalRect();
    const int32_t x = static_cast<int32_t>(r->windowOrigin().x + area.x + 10);
    const int32_t y = static_cast<int32_t>(r->windowOrigin().y + area.y + 10);
    platform::moveMouse(x, y, 0);
    platform::pumpMessages();
    platform::turnWheel(x, y, -120, 0);
    platform::pumpMessages();
    EXPECT_GT(view->getAttrReal("offset-y"), 0.0);
}

// A wheel notch scrolls the list under the resting pointer: the hover band moves to the row now under the
// pointer, the one a move to the same place shows.
TEST_F(PopupLists, AfterAWheelNotchTheHoverBandIsUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(openLongList());
    CWindowRenderer *r = renderer(kFirst);
    CTextView *view = list(kFirst);
    const CTextWrapper::CParagraph &second = view->wrapper()->getParagraph(1);
    const CRect &area = view->viewArea()->totalRect();
    const int32_t x = static_cast<int32_t>(r->windowOrigin().x + area.x + 10);
    const int32_t y = static_cast<int32_t>(r->windowOrigin().y + area.y + second.y + second.height / 2);
    platform::moveMouse(x, y, 0);
    platform::pumpMessages();
    ASSERT_EQ(view->wrapper()->hoveredParagraph(), 1);

    platform::turnWheel(x, y, -120, 0);
    platform::pumpMessages();
    ASSERT_GT(view->getAttrReal("offset-y"), 0.0);
    const int32_t afterWheel = view->wrapper()->hoveredParagraph();
    EXPECT_GT(afterWheel, 1) << "the band stayed on the row that scrolled away";
    platform::moveMouse(x, y + 1, 0);
    platform::moveMouse(x, y, 0);
    platform::pumpMessages();
    EXPECT_EQ(view->wrapper()->hoveredParagraph(), afterWheel);
}

} // namespace

} // namespace tarn::test
#endif
