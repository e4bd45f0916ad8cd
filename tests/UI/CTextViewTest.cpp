// Text views: the attribute and event tables, the scaled spacing, content size, the max-text-height rule and
// the scroll ratios of a layout pass, the pixels of a drawn label, pointer selection, keys, tab groups and the
// paragraph texts of child elements, and lists fed by a dynamic list: items, sub-lists and the choice they report.
#include "UI/CTextView.h"

#include "Support/DebugLogCapture.h"
#include "Support/FrameBufferTestSupport.h"
#include "Support/PrintableFace.h"
#include "Support/TemplateElement.h"
#include "Support/TwoLevelList.h"
#include "Support/UIScaleOverride.h"
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Core/CStringList.h"
#include "Core/CSystem.h"
#include "Other/CFont.h"
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "UI/CDynListObject.h"
#include "UI/CSectorMap.h"
#include "UI/CValueList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

namespace {

// A text view that records which of its own handlers its table entries reach.
class CRecordingTextView : public CTextView {
public:
    // Factory stored in the registry table: the class record is attached here, so the view answers
    // to the attribute and event tables built for "test:recording-textview".
    static CObject *create(CObjectClass *record) {
        auto *view = new CRecordingTextView();
        view->setClassRecord(record);
        return view;
    }
// Each expansion overrides one attribute handler. It logs `Name` and then forwards to CTextView,
// so the attribute still takes effect. `Name` must be spelled exactly as the table key, because
// the test compares `calls` with the key it set.
#define TARN_RECORD_ATTR(Operation, Name)                                                                              \
    CError *Operation(CAttrValue &value) override {                                                                    \
        calls.push_back(Name);                                                                                         \
        return CTextView::Operation(value);                                                                            \
    }
    // One override per attribute. EveryTableEntryReachesItsOwnHandler expects exactly one recorded
    // name per setAttr, so a table entry that reached another handler, or two of them, would show
    // up as a mismatch.
    TARN_RECORD_ATTR(attrFontName, "font-name")
    TARN_RECORD_ATTR(attrIsParagraphHoverable, "is-paragraph-hoverable")
    TARN_RECORD_ATTR(attrIsParagraphSelectable, "is-paragraph-selectable")
    TARN_RECORD_ATTR(attrIsTextWrapped, "is-text-wrapped")
    TARN_RECORD_ATTR(attrLineHeightModifier, "line-height-modifier")
    TARN_RECORD_ATTR(attrMaxTextHeight, "max-text-height")
    TARN_RECORD_ATTR(attrParagraphHoverColor, "paragraph-hover-color")
    TARN_RECORD_ATTR(attrParagraphSelectColor, "paragraph-select-color")
    TARN_RECORD_ATTR(attrParagraphSelectTextColor, "paragraph-select-text-color")
    TARN_RECORD_ATTR(attrParagraphSpacing, "paragraph-spacing")
    TARN_RECORD_ATTR(attrTextAlignment, "text-alignment")
    TARN_RECORD_ATTR(attrTextAlignmentV, "text-alignment-v")
    TARN_RECORD_ATTR(attrTextColor, "text-color")
    TARN_RECORD_ATTR(attrTextColor1, "text-color1")
    TARN_RECORD_ATTR(attrTextColor2, "text-color2")
    TARN_RECORD_ATTR(attrTitle, "title")
#undef TARN_RECORD_ATTR
    CError *onAutoClick(CAttrMap &) override { return record("auto-click"); }
    // The event overrides only record and do not call the base handlers. Running an event
    // therefore checks its routing and nothing of what CTextView would do with it.
    CError *onCopy() override { return record("copy"); }
    CError *onCursorTimer() override { return record("cursor-timer"); }
    CError *onEditBoxTextChanged(CAttrMap &) override { return record("editbox-text-changed"); }
    CError *onEditBoxTimer() override { return record("editbox-timer"); }
    CError *onPaste() override { return record("paste"); }
    CError *onTextSourceUpdate() override { return record("text-source-update"); }
    CError *onVirtualKeyboardPress(CAttrMap &) override { return record("virtual-keyboard-press"); }

    // Returns nullptr so that errorMessage gives "", which is what the event loop of the dispatch
    // test expects.
    CError *record(const char *name) {
        calls.push_back(name);
        return nullptr;
    }
    // Names in the order the handlers ran. The test clears it before each setAttr or runEvent, so
    // each check sees one operation only.
    std::vector<std::string> calls;
};

// Hears the notifications of the view its "watch" names, and stands in for a window: "change-key-focus",
// "focus-lost" and "reset-auto-click" run on it are recorded with their parameters.
class CTextListener : public CObject {
public:
    // Registered as "test:text-listener". loadText always adds one, named "win", and gives it
    // "watch" "^t".
    static CObject *create(CObjectClass *record) {
        auto *object = new CTextListener();
        object->setClassRecord(record);
        return object;
    }
    // Adds the quiet events and the recording events on top of CObject's table. The window-like
    // events ("change-key-focus", "focus-lost", "popup-result") are registered but not subscribed
    // in init. They are heard only when a view runs them on this object as its window or result
    // target.
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        // A root view tells its window when its tree is ready; hover changes restart the window's auto-click.
        for (const char *quiet : {"content-ready", "reset-auto-click"})
            record->addEvent(quiet, static_cast<CEventHandler>([](CObject *) -> CError * { return nullptr; }));
        // Every recording event shares one handler. Its line is built from the parameters alone,
        // so two events differ in `heard` only through "event-name" or `current`.
        for (const char *name :
             {"selected-paragraph-changed", "paragraph-dbl-clicked", "text-changed", "editbox-text-changed",
              "change-key-focus", "focus-lost", "popup-result", "paragraph-text-changed"})
            record->addEvent(name, static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) -> CError * {
                                 // The handler receives a plain CObject; the cast holds because
                                 // the entries are added only to this class's record.
                                 auto *self = static_cast<CTextListener *>(object);
                                 // A notification names itself; a window event is told by `current`.
                                 auto *named = params.find("event-name");
                                 // For example, a blur that commits "abc" arrives with event-name
                                 // "editbox-text-changed" and gives "editbox-text-changed
                                 // is-cancelled=false text=abc". A window call without that key
                                 // takes `current`, such as "window", instead.
                                 std::string line = named != nullptr ? str(named->value.getText()) : self->current;
                                 // Parameters are appended in the map's iteration order, and the
                                 // expected strings in the tests are written in that order.
                                 // "sender" is left out because it names the view, not the
                                 // outcome.
                                 for (const auto &entry : params)
                                     if (!(entry.key == "event-name") && !(entry.key == "sender"))
                                         line += " " + str(entry.key) + "=" + str(entry.value.getText());
                                 // One line per call, so an event heard twice appears twice; tests
                                 // compare the whole vector to catch duplicates.
                                 self->heard.push_back(line);
                                 return nullptr;
                             }));
    }
    // Subscriptions can only be made once the "watch" attribute has been read, hence after the
    // base init succeeds. An error from the base stops it before any listening is set up.
    CError *init() override {
        if (CError *error = CObject::init())
            return error;
        // "^t" is resolved against this object, so it names the sibling "t" under "main"
        // ("main.t"), the view the tests drive.
        const CString watched = resolveFullName(getAttrString("watch"));
        // Each of the five notifications is routed to the handler of the same name, so `heard`
        // receives the notification's own name through "event-name".
        for (const char *name : {"selected-paragraph-changed", "paragraph-dbl-clicked", "text-changed",
                                 "editbox-text-changed", "paragraph-text-changed"})
            listenObject(watched, name, name);
        return nullptr;
    }
    // Label for calls that carry no "event-name". Tests set it to "window" or "popup-result"
    // before the step that should reach this object directly, and clear it afterwards.
    std::string current;
    // Filled by the event handler; tests clear it before each step they check.
    std::vector<std::string> heard;
};

// "test:tree-list": item 1 of list 0 is the active one.
class CTreeList : public CTwoLevelList {
public:
    // The items fix what DynListText expects: "!" and "[N/A]" prefixes show as disabled
    // paragraphs, and "|b" is cut away by the view's separator "|". The sub-list of item 4 comes
    // from CTwoLevelList.
    static CObject *create(CObjectClass *record) {
        auto *list = new CTreeList();
        list->setClassRecord(record);
        list->items = {"Alpha", "Beta|b", "!Gamma", "[N/A]Delta", "More"};
        // Item 1 is active, which the view shows as activeParagraph() 1.
        list->activeItem = 1;
        return list;
    }
};

// "test:popup-textview": a text view that records the popup requests and window closings it runs on itself.
class CPopupTextView : public CTextView {
public:
    // Registered as "test:popup-textview". The dynamic-list and virtual-keyboard tests read its
    // `toggles` to see popups opened or closed.
    static CObject *create(CObjectClass *record) {
        auto *view = new CPopupTextView();
        view->setClassRecord(record);
        return view;
    }
    // Replaces the popup machinery. No window is made; only the request is kept as "toggle"
    // followed by " key=value" for each parameter in map order. A bare "toggle" is a request with
    // no parameters.
    CError *onPopupToggle(CAttrMap &params) override {
        std::string line = "toggle";
        for (const auto &entry : params)
            line += " " + toStd(entry.key) + "=" + toStd(entry.value.getText());
        toggles.push_back(line);
        return nullptr;
    }
    // Recorded as "close-window" without closing anything, so the view stays in the tree for the
    // next step.
    CError *onCloseWindow() override {
        toggles.push_back("close-window");
        return nullptr;
    }
    // Narrows each code unit to a char, enough for the ASCII parameter texts these tests compare.
    // The sub-list test also uses it to format its expected shift-y.
    static std::string toStd(const CString &text) {
        std::string out;
        for (int32_t i = 0; i < text.length(); ++i)
            out += static_cast<char>(text.charAt(i));
        return out;
    }
    // Cleared by the tests before each step they check.
    std::vector<std::string> toggles;
};

// Adds the test classes to the global registry for every fixture set-up. "content" and
// "ui:textview-br" are plain CObjects so that child elements with those tags can be loaded and
// read by collectParagraphTexts.
void registerTextViewTestTypes() {
    // Static, so the records outlive the call. The row with an empty name and null functions ends
    // the table.
    static const CRegistryRecord table[] = {
        {"test:recording-textview", CRecordingTextView::create, CTextView::buildAttrTable},
        {"test:text-listener", CTextListener::create, CTextListener::buildAttrTable},
        {"test:tree-list", CTreeList::create, CObject::buildAttrTable},
        {"test:popup-textview", CPopupTextView::create, CTextView::buildAttrTable},
        {"content", CObject::create, CObject::buildAttrTable},
        {"ui:textview-br", CObject::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

// A face whose printable glyphs are opaque blocks `ink` wide and 8 high, advancing 5; the space advances 3
// and has no ink. Line height 10, gap 3.
std::unique_ptr<CFont> makeFace(int32_t ink) {
    // One byte per pixel, all 255: an opaque block `ink` wide and 8 high shared by every printable
    // code.
    const std::vector<uint8_t> pixels(static_cast<size_t>(ink) * 8, 255);
    // The lambda captures `pixels` by reference. That only works while makePrintableFace calls it
    // before returning, because `pixels` dies with this function.
    return test::makePrintableFace(10, 3, 2, [&pixels, ink](int32_t code, CImageLayer &layer) {
        // The space gets an advance and no image, so it leaves a gap: in "II I" the third glyph
        // starts 3 pixels after the second's box ends plus its own step.
        if (code == ' ') {
            layer.advance = 3.0;
        } else {
            // Each printable code gets the same block image; only the advance below places the
            // glyphs.
            CImageLayer::encode(layer, 1.0, 0, pixels.data(), ink, 8, 8, 0, 0, 0, 0, 5.0, 1, false);
            // An advance of 5 with ink 3 leaves 2 blank columns between glyphs. "abcd" therefore
            // measures 4 × 5 = 20 pixels at scale 1.
            layer.advance = 5.0;
        }
    });
}

// A template named "vlm" that makes a "ui:value-list-manual". Views find it through
// "value-list-manual-tag" "vlm" to build their tab-group list, and one test creates a list from it
// by that name.
TestElement valueListTemplate() {
    TestElement e;
    e.tag = "template";
    e.name = "vlm";
    e.isTemplate = true;
    e.templateType = "ui:value-list-manual";
    e.children.push_back(element("ui:value-list-manual", ""));
    return e;
}

// Reads the platform clipboard into a CString and converts it for comparison with std::string.
std::string clipboardText() {
    CString text;
    getClipboardText(text);
    return str(text);
}

// Base attributes of every tested view: an overlay placement, left and top alignment, read-only,
// and text colour "Text". `more` replaces or adds entries, so a test turns editing on with
// {"is-read-only", "false"}.
Attrs textAttrs(const Attrs &more) {
    return overrideAttrs({{"placement", "overlay"},
                          {"text-alignment", "left"},
                          {"text-alignment-v", "top"},
                          {"is-read-only", "true"},
                          {"text-color", "Text"}},
                         more);
}

// Shared fixture: each test builds a fresh tree under "main", with text views using the test faces
// and a listener acting as their window.
class TextViews : public Views {
protected:
    // Every face slot of CTextWrapper gets its own face with blocks 3 wide. `m_faces` owns them,
    // and `m_facePointers` is the array handed to the wrappers.
    void SetUp() override {
        Views::SetUp();
        registerTextViewTestTypes();
        // A local array is filled first and then copied into the member so that both stay in step.
        const CFont *faces[CTextWrapper::kFaceCount];
        for (int32_t i = 0; i < CTextWrapper::kFaceCount; ++i) {
            m_faces[i] = makeFace(3);
            faces[i] = m_faces[i].get();
        }
        std::copy(faces, faces + CTextWrapper::kFaceCount, m_facePointers);
    }

    // Loads the children under "main" (400 x 300; its "window" is the listener "main.win"), gives every text
    // view among them the test faces and runs a layout pass.
    std::string loadText(std::vector<TestElement> children) {
        // The template goes first so that "vlm" exists before any view that names it is created.
        children.insert(children.begin(), valueListTemplate());
        // Appended last under the name "win", matching the "window" attribute "main.win" given to
        // "main" below.
        children.push_back(element("test:text-listener", "win", {{"watch", "^t"}}));
        // A load error is returned as text; the faces are not set and no layout pass runs.
        std::string message = load(std::move(children), {{"window", "main.win"}});
        if (!message.empty())
            return message;
        // The view's base colour "Panel" prefixes its slot names.
        addColour("PanelText", 200);
        // load sized the views without the test faces. Each text view is given them here and its
        // content size is measured again before the layout pass, so measurements use the 5-pixel
        // advance and 13-pixel pitch.
        for (CObject *child : at("main")->getChildren())
            if (auto *view = dynamic_cast<CTextView *>(child)) {
                view->wrapper()->setFaces(m_facePointers);
                if (CError *error = view->updateContentSize())
                    return errorMessage(error);
            }
        return relayout();
    }

    // A layout pass over the whole of "main"; this is where pending edit boxes and virtual
    // keyboards are made.
    std::string relayout() { return errorMessage(at("main")->viewArea()->updateLayout()); }
    // dynamic_cast gives nullptr when the object at `path` is not a text view, so a wrong path
    // fails at the first dereference.
    CTextView *text(const char *path = "main.t") { return dynamic_cast<CTextView *>(root->findObject(path)); }
    CTextListener *listener() { return dynamic_cast<CTextListener *>(root->findObject("main.win")); }
    std::vector<std::string> &heard() { return listener()->heard; }

    // Every parameter is set from text, so numbers such as coordinates pass as decimal strings, as
    // the view would receive them from input.
    std::string run(const char *event, Attrs params, const char *path = "main.t") {
        CAttrMap map;
        for (auto &p : params)
            map.findOrInsert(p.first.c_str())->value.setFromText(CString(p.second.c_str()));
        return errorMessage(text(path)->runEvent(event, map));
    }
    // "keycode" and "is-shift" are the key-press parameters; shift is passed as "1" or "0".
    std::string key(int32_t code, bool shift = false, const char *path = "main.t") {
        return run("key-press", {{"keycode", std::to_string(code)}, {"is-shift", shift ? "1" : "0"}}, path);
    }
    // The paragraph's plain text as the wrapper holds it after any separator cut or edit.
    std::string paragraph(int32_t index, const char *path = "main.t") {
        return str(text(path)->wrapper()->getParagraph(index).text);
    }

    // Holds the UI scale at 1 for the fixture. Tests that need another scale assign uiScale or
    // open their own UIScaleOverride.
    test::UIScaleOverride m_scale{1.0};
    std::unique_ptr<CFont> m_faces[CTextWrapper::kFaceCount];
    const CFont *m_facePointers[CTextWrapper::kFaceCount] = {};
};

// Uses the plain load, without faces or listener, because only routing is checked.
TEST_F(TextViews, EveryTableEntryReachesItsOwnHandler) {
    ASSERT_EQ(load({element("test:recording-textview", "t", {{"is-read-only", "true"}})}), "");
    auto *view = dynamic_cast<CRecordingTextView *>(root->findObject("main.t"));
    ASSERT_NE(view, nullptr);
    // One value per attribute, chosen only to pass through setAttr; the assertion looks at which
    // handler ran, not at the result.
    const std::vector<std::pair<const char *, const char *>> attrs = {{"font-name", "ui.palette"},
                                                                      {"is-paragraph-hoverable", "true"},
                                                                      {"is-paragraph-selectable", "true"},
                                                                      {"is-text-wrapped", "true"},
                                                                      {"line-height-modifier", "1"},
                                                                      {"max-text-height", "5"},
                                                                      {"paragraph-hover-color", "a"},
                                                                      {"paragraph-select-color", "b"},
                                                                      {"paragraph-select-text-color", "c"},
                                                                      {"paragraph-spacing", "4"},
                                                                      {"text-alignment", "left"},
                                                                      {"text-alignment-v", "top"},
                                                                      {"text-color", "d"},
                                                                      {"text-color1", "e"},
                                                                      {"text-color2", "f"},
                                                                      {"title", "x"}};
    for (const auto &attr : attrs) {
        view->calls.clear();
        // The result of each setAttr is logged and released rather than asserted, since only the
        // recorded handler name is under test.
        logAndRelease(view->setAttr(attr.first, attr.second, true));
        EXPECT_EQ(view->calls, std::vector<std::string>{attr.first});
    }
    // Events with a parameter map, and those without.
    const std::vector<std::pair<const char *, bool>> events = {
        {"auto-click", true},     {"copy", false},  {"cursor-timer", false},       {"editbox-text-changed", true},
        {"editbox-timer", false}, {"paste", false}, {"text-source-update", false}, {"virtual-keyboard-press", true}};
    // The class record is fetched from the registry to check that each event entry's takesParams
    // flag matches whether its handler takes a CAttrMap.
    const CCreatorEntry *creator = CClassRegistry::global().findCreator("test:recording-textview");
    ASSERT_NE(creator, nullptr);
    const CObjectClass *record = creator->record;
    for (const auto &event : events) {
        const CEventEntry *entry = record->findEvent(event.first);
        ASSERT_NE(entry, nullptr) << event.first;
        EXPECT_EQ(entry->takesParams != 0, event.second) << event.first;
        view->calls.clear();
        CAttrMap params;
        // Every event runs with an empty map, so the handlers that take parameters must accept one
        // with no keys.
        EXPECT_EQ(errorMessage(view->runEvent(event.first, params)), "");
        EXPECT_EQ(view->calls, std::vector<std::string>{event.first});
    }
}

// Lengths read at init are multiplied by the scale current at that time. With 1.25, a modifier of
// 1 becomes 1.25 and a spacing of 10 becomes 12.5.
TEST_F(TextViews, LayoutLengthsAreScaledAndInitAttributesAreRead) {
    // Set before load so that init reads its lengths at 1.25.
    uiScale = 1.25;
    ASSERT_EQ(load({valueListTemplate(), element("ui:textview", "t",
                                                 {{"line-height-modifier", "1"},
                                                  {"paragraph-spacing", "10"},
                                                  {"is-editbox-on-dblclick", "true"},
                                                  {"is-editbox-on-click", "true"},
                                                  {"max-paragraph-length", "-3"},
                                                  {"text-alignment", "Center"}})}),
              "");
    EXPECT_DOUBLE_EQ(text()->wrapper()->lineHeightModifier(), 1.25);
    EXPECT_DOUBLE_EQ(text()->wrapper()->paragraphSpacing(), 12.5);
    // A later setAttr uses the scale of its own time: 10 × 0.8 = 8, not 10 × 1.25.
    uiScale = 0.8;
    ASSERT_EQ(errorMessage(text()->setAttr("paragraph-spacing", "10", true)), "");
    EXPECT_DOUBLE_EQ(text()->wrapper()->paragraphSpacing(), 8.0);
    EXPECT_EQ(text()->wrapper()->textAlignment(), CTextWrapper::kAlignCentre);
}

// setAttr takes only exact lower-case words. "left", "right" and "justify" map to 1, 2 and 3;
// "Left", "centre" and "" all give 0.
TEST_F(TextViews, TextAlignmentWordsAreExact) {
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"title", "x"}}))}), "");
    const std::vector<std::pair<const char *, int32_t>> cases = {{"left", 1}, {"right", 2},  {"justify", 3},
                                                                 {"Left", 0}, {"centre", 0}, {"", 0}};
    for (const auto &c : cases) {
        logAndRelease(text()->setAttr("text-alignment", c.first, true));
        EXPECT_EQ(text()->wrapper()->textAlignment(), c.second) << c.first;
    }
    // "Top" is not the exact word, so the vertical alignment becomes kAlignMiddle rather than top.
    logAndRelease(text()->setAttr("text-alignment-v", "Top", true));
    EXPECT_EQ(text()->wrapper()->verticalAlignment(), CTextWrapper::kAlignMiddle);
}

// At scale 2 the text is measured in pixels and reported in layout units. "abcd" is 4 × 5 = 20
// pixels wide, so compact-width is 20 / 2 = 10.
TEST_F(TextViews, ContentSizeFollowsTheTextAndTheScale) {
    uiScale = 2.0;
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"title", "abcd"}})),
                        element("ui:textview", "e", textAttrs({{"title", "abcd"}, {"is-read-only", "false"}})),
                        element("ui:textview", "w", textAttrs({{"title", "abcd"}, {"is-text-wrapped", "true"}}))}),
              "");
    double w = 0.0;
    double h = 0.0;
    text()->wrapper()->getTextSize(w, h);
    EXPECT_DOUBLE_EQ(w, 20.0);
    EXPECT_DOUBLE_EQ(text()->getAttrReal("compact-width"), 10.0);
    // The editable view reports one unit more than the read-only one for the same text.
    EXPECT_DOUBLE_EQ(text("main.e")->getAttrReal("compact-width"), 11.0);
    // A wrapped view sets no compact-width at all, while its compact-height is the same h / 2 as
    // the label's.
    EXPECT_FALSE(text("main.w")->hasAttr("compact-width"));
    EXPECT_DOUBLE_EQ(text()->getAttrReal("compact-height"), h / 2.0);
    EXPECT_DOUBLE_EQ(text("main.w")->getAttrReal("compact-height"), h / 2.0);
}

// The text "a[BR]b[BR]c" is three lines of one paragraph, and ASSERT_GT makes sure h exceeds 20 so
// that the case with max 1 lies below the threshold.
TEST_F(TextViews, HeightFollowsTheTextUpToMaxTextHeight) {
    // h is the text height; the rule gives h + 0.3 while max + 8 > h, else max.
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"title", "a[BR]b[BR]c"}}))}), "");
    double w = 0.0;
    double h = 0.0;
    text()->wrapper()->getTextSize(w, h);
    ASSERT_GT(h, 20.0);
    // Worked cases: max h − 7 gives h − 7 + 8 = h + 1 > h, so h + 0.3. Max h − 8 gives exactly h,
    // not more, so the height becomes max. A second value of −1 marks that the written height 77
    // must stay.
    const std::vector<std::pair<double, double>> cases = {
        {h + 20.0, h + 0.3}, {h - 7.0, h + 0.3}, {h - 8.0, h - 8.0}, {1.0, -1.0}};
    for (const auto &c : cases) {
        // Each case rebuilds the whole tree, so a height from the previous case cannot carry over.
        TearDown();
        SetUp();
        ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"title", "a[BR]b[BR]c"}, {"height", "77"}}))}), "");
        // The maximum is written with four decimals, so the non-integer h values survive the text
        // round trip.
        ASSERT_EQ(errorMessage(text()->setAttr("max-text-height", CString::fromReal(c.first, 4), true)), "");
        ASSERT_EQ(relayout(), "");
        // EXPECT_NEAR with 1e-9 lets the h + 0.3 cases pass despite floating-point sums.
        EXPECT_NEAR(text()->getAttrReal("height"), c.second < 0 ? 77.0 : c.second, 1e-9) << c.first;
    }
}

// Two scrollable views hold offsets above and below the limit; "n" is the same text without
// "is-scrollable".
TEST_F(TextViews, ScrollRatiosClampTheOffsets) {
    // 20 lines of 13 pixels: 260 high in a view 100 high.
    std::string many;
    // 20 "x" lines in one paragraph, joined by [BR], so the height is 20 × 13 = 260 pixels.
    for (int i = 0; i < 20; ++i)
        many += i == 0 ? "x" : "[BR]x";
    ASSERT_EQ(
        loadText({element("ui:textview", "t",
                          textAttrs({{"title", many},
                                     {"height", "100"},
                                     {"width", "50"},
                                     {"is-scrollable", "true"},
                                     {"offset-y", "0.9"}})),
                  element("ui:textview", "s",
                          textAttrs({{"title", many},
                                     {"height", "100"},
                                     {"width", "50"},
                                     {"is-scrollable", "true"},
                                     {"offset-y", "0.3"}})),
                  element("ui:textview", "n", textAttrs({{"title", many}, {"height", "100"}, {"offset-y", "0.9"}}))}),
        "");
    double w = 0.0;
    double h = 0.0;
    text()->wrapper()->getTextSize(w, h);
    ASSERT_DOUBLE_EQ(h, 260.0);
    // The offsets written once the ratios are known: the next measurement pulls a too-large one back.
    for (const auto &[path, offset] : {std::pair{"main.t", "0.9"}, std::pair{"main.s", "0.3"}}) {
        // The first measurement sets the ratios. The offset is then written and measured again, so
        // the clamp uses a known ratio.
        ASSERT_EQ(errorMessage(text(path)->updateContentSize()), "");
        ASSERT_EQ(errorMessage(text(path)->setAttr("offset-y", offset, true)), "");
        ASSERT_EQ(errorMessage(text(path)->updateContentSize()), "");
    }
    // ry = 100 / 260 ≈ 0.3846, so the largest offset is 1 − ry ≈ 0.6154. An offset of 0.9 is
    // pulled back to that value, and 0.3 lies below it and stays.
    const double ry = 100.0 / 260.0;
    EXPECT_NEAR(text()->getAttrReal("ratio-y"), ry, 1e-9);
    EXPECT_NEAR(text()->getAttrReal("offset-y"), 1.0 - ry, 1e-9);
    EXPECT_NEAR(text("main.s")->getAttrReal("offset-y"), 0.3, 1e-9);
    // One "x" is 5 pixels wide in a view 50 wide, so the whole width shows and ratio-x is 1.
    EXPECT_DOUBLE_EQ(text()->getAttrReal("ratio-x"), 1.0);
    // Not scrollable: ratios and offsets stay as written.
    EXPECT_FALSE(text("main.n")->hasAttr("ratio-y"));
    EXPECT_DOUBLE_EQ(text("main.n")->getAttrReal("offset-y"), 0.9);
}

// 103 / 104 ≈ 0.9904 is above the threshold and counts as 1. The only offset left is then 0, so
// 0.5 is reset.
TEST_F(TextViews, ScrollRatioAbove99PercentCountsAsAll) {
    // 8 lines: 104 high in a view 103 high gives 0.9904, which reads as 1.
    std::string lines = "x[BR]x[BR]x[BR]x[BR]x[BR]x[BR]x[BR]x";
    ASSERT_EQ(loadText({element("ui:textview", "t",
                                textAttrs({{"title", lines},
                                           {"height", "103"},
                                           {"width", "50"},
                                           {"is-scrollable", "true"},
                                           {"offset-y", "0.5"}}))}),
              "");
    ASSERT_EQ(errorMessage(text()->updateContentSize()), "");
    EXPECT_DOUBLE_EQ(text()->getAttrReal("ratio-y"), 1.0);
    EXPECT_DOUBLE_EQ(text()->getAttrReal("offset-y"), 0.0);
}

// Renders "main" and gives the red byte of each pixel of row y from x 0 to count - 1.
class DrawnText : public TextViews {
protected:
    // Each call resizes the sector map to the 400 × 300 of "main" and renders a whole frame, so a
    // row is read from a fresh image.
    std::vector<int> row(int32_t y, int32_t count) {
        // Sectors are 128 × 128 pixels, so pixel 130 of a row lies in sector 1 at column 2.
        CSectorMap *map = at("main")->sectorMap();
        EXPECT_EQ(errorMessage(map->resize(at("main"), 400, 300)), "");
        EXPECT_EQ(errorMessage(map->renderFrame(at("main"), 1)), "");
        // endFrame runs before reading so that the frame has finished rendering.
        map->endFrame();
        std::vector<int> reds;
        for (int32_t x = 0; x < count; ++x)
            reds.push_back(sectorRed(map, x, y));
        return reds;
    }
    // x >> 7 and y >> 7 pick the sector, and x & 127 and y & 127 the pixel inside it. Byte 2 of
    // the pixel is taken as red.
    static int sectorRed(CSectorMap *map, int32_t x, int32_t y) {
        return pixelOf(map->sectorAt(x >> 7, y >> 7)->bitmap, x & 127, y & 127)[2];
    }
};

// "II I" in a view whose outer border starts it at x 123. Its left-aligned glyphs cover 123 to 125
// and 128 to 130. The space advances 3 from 133, so the last "I" covers 136 to 138, across the
// sector edge at 128.
TEST_F(DrawnText, OneLineLabelInksItsGlyphsInTheTextColour) {
    // Glyphs 3 wide every 5 pixels from the left edge of a view at x 10, y 20; the label crosses the sector
    // edge at 128.
    ASSERT_EQ(loadText({element(
                  "ui:textview", "t",
                  textAttrs({{"title", "II I"}, {"outer-border", "L123 T20"}, {"width", "60"}, {"height", "20"}}))}),
              "");
    const CTextWrapper::CLine &line = *text()->wrapper()->getParagraph(0).lines[0];
    // The glyph box top in frame pixels: the view's top border 20 plus the line's y, its baseline
    // shift and the first glyph's baseline offset.
    const int32_t top = 20 + static_cast<int32_t>(line.y + line.baselineShift + line.glyphs[0].baseline);
    // Three rows below the box top lies inside the 8-high block, so every glyph column is inked
    // there.
    std::vector<int> reds = row(top + 3, 150);
    std::vector<int> inked;
    for (int32_t x = 0; x < 150; ++x)
        if (reds[x] != 0) {
            inked.push_back(x);
            // Every inked pixel has the red byte 200 of "PanelText", the colour loadText adds for
            // the view's base "Panel" and the slot "Text".
            EXPECT_EQ(reds[x], 200) << x;
        }
    EXPECT_EQ(inked, (std::vector<int>{123, 124, 125, 128, 129, 130, 136, 137, 138}));
    // Nothing above the glyph box, and a plain label never inverts anything.
    std::vector<int> above = row(top - 1, 150);
    // All 150 pixels of the row above the box are 0: the block has no ink outside its 8 rows.
    EXPECT_EQ(std::count(above.begin(), above.end(), 0), 150);
    // A read-only label shows no caret or selection.
    EXPECT_FALSE(text()->editMarksVisible());
}

// A press, a drag with the left button and a release over "abcdef" select by character boundaries,
// each 5 pixels apart.
TEST_F(TextViews, PointerDragSelectsCharactersOfAnEditableText) {
    ASSERT_EQ(loadText({element(
                  "ui:textview", "t",
                  textAttrs({{"title", "abcdef"}, {"is-read-only", "false"}, {"width", "100"}, {"height", "20"}}))}),
              "");
    // x0 is the line's left edge, and y sits 5 pixels into the line, inside its 13-pixel pitch.
    const double x0 = text()->wrapper()->getParagraph(0).lines[0]->x;
    const double y = text()->wrapper()->getParagraph(0).lines[0]->y + 5.0;
    // at(c) is the boundary before character c: at(1) = x0 + 5 and at(4) = x0 + 20.
    auto at = [&](double c) { return std::to_string(x0 + 5.0 * c); };
    ASSERT_EQ(run("mouse-press", {{"x", at(1)}, {"y", std::to_string(y)}}), "");
    // "is-button-l" tells the move that the button is held, so it extends the selection from the
    // press.
    ASSERT_EQ(run("mouse-move", {{"x", at(4)}, {"y", std::to_string(y)}, {"is-button-l", "1"}}), "");
    ASSERT_EQ(run("mouse-release", {{"x", at(4)}, {"y", std::to_string(y)}}), "");
    EXPECT_EQ(text()->wrapper()->selectionStart().charIndex, 1);
    // Characters 1 to 4 ("bcd") are selected, as boundaries 1 and 4 give.
    EXPECT_EQ(text()->wrapper()->selectionEnd().charIndex, 4);
    EXPECT_TRUE(text()->editMarksVisible());
    // The first selection rectangle reaches its draw slot.
    const CRect &slot = text()->drawSlots()[text()->selectionDrawSlot(0)]->requested;
    const CRect &rect = text()->wrapper()->selectionRects()[0];
    // Three characters of advance 5 make 15 pixels, so the rect must be wider than 14.
    EXPECT_GT(rect.width, 14.0);
    EXPECT_EQ(std::vector<double>({slot.x, slot.y, slot.width, slot.height}),
              std::vector<double>({rect.x, rect.y, rect.width, rect.height}));
}

// Three child paragraphs; "[N/A]three" makes the third disabled. The checks count the selection
// notifications each click sends to the listener.
TEST_F(TextViews, ReleaseSelectsAParagraphAndTellsTheListenersOnce) {
    ASSERT_EQ(loadText({element("ui:textview", "t",
                                textAttrs({{"is-paragraph-selectable", "true"},
                                           {"is-paragraph-hoverable", "true"},
                                           {"width", "100"},
                                           {"height", "200"}}),
                                {element("ui:textview-p", "", {{"content", "one"}}),
                                 element("ui:textview-p", "", {{"content", "two"}}),
                                 element("ui:textview-p", "", {{"content", "[N/A]three"}})})}),
              "");
    ASSERT_EQ(text()->wrapper()->paragraphCount(), 3);
    // The vertical middle of paragraph p, used as the click y so that each click lands inside that
    // paragraph.
    auto middle = [&](int32_t p) {
        const CTextWrapper::CParagraph &paragraph = text()->wrapper()->getParagraph(p);
        return std::to_string(paragraph.y + paragraph.height / 2);
    };
    // Each click expects its exact notifications: a first pick tells once, and a re-click on the
    // same paragraph, a disabled paragraph or empty space tells nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> clicks = {
        {middle(1), {"selected-paragraph-changed"}},
        {middle(1), {}}, // the selected one again: no result
        {middle(2), {}}, // a disabled paragraph
        {"150", {}},     // below the last line
        {middle(0), {"selected-paragraph-changed"}}};
    for (const auto &click : clicks) {
        heard().clear();
        // Every click moves the pointer first and then presses and releases at the same spot, as a
        // real click would.
        ASSERT_EQ(run("mouse-move", {{"x", "5"}, {"y", click.first}}), "");
        ASSERT_EQ(run("mouse-press", {{"x", "5"}, {"y", click.first}}), "");
        ASSERT_EQ(run("mouse-release", {{"x", "5"}, {"y", click.first}}), "");
        EXPECT_EQ(heard(), click.second) << click.first;
    }
    // After the last click on paragraph 0 the selection is 0, whatever the ignored clicks in
    // between did.
    EXPECT_EQ(text()->wrapper()->selectedParagraph(), 0);
    // The hover band follows the pointer, and is empty over the selected paragraph.
    const CRect &hover = text()->drawSlots()[text()->hoverDrawSlot()]->requested;
    ASSERT_EQ(run("mouse-move", {{"x", "5"}, {"y", middle(1)}}), "");
    const CTextWrapper::CParagraph &second = text()->wrapper()->getParagraph(1);
    // Over paragraph 1 the hover band spans the view's full width of 100 at the paragraph's own y
    // and height.
    EXPECT_EQ(std::vector<double>({hover.x, hover.y, hover.width, hover.height}),
              std::vector<double>({0.0, second.y, 100.0, second.height}));
    ASSERT_EQ(run("mouse-move", {{"x", "5"}, {"y", middle(0)}}), "");
    // Over the selected paragraph the hover band has height 0; the selected band drawn there has a
    // real height.
    EXPECT_EQ(hover.height, 0.0);
    const CRect &selected = text()->drawSlots()[text()->selectedDrawSlot()]->requested;
    EXPECT_EQ(selected.y, text()->wrapper()->getParagraph(0).y);
    EXPECT_GT(selected.height, 0.0);
    // A double click on an enabled paragraph of a read-only list.
    heard().clear();
    // A double-click press alone produces "paragraph-dbl-clicked" and no selection notification
    // for the enabled paragraph 1.
    ASSERT_EQ(run("mouse-press", {{"x", "5"}, {"y", middle(1)}, {"is-double-click", "1"}}), "");
    EXPECT_EQ(heard(), std::vector<std::string>{"paragraph-dbl-clicked"});
}

// Covers the editing cycle: caret placement, focus, typing, caret blink, committing blur, and an
// Escape followed by a restoring blur.
TEST_F(TextViews, KeysEditAndBlurCommitsOrRestores) {
    ASSERT_EQ(loadText({element(
                  "ui:textview", "t",
                  textAttrs({{"title", "ab"}, {"is-read-only", "false"}, {"width", "100"}, {"height", "20"}}))}),
              "");
    // A click places the caret and the window gives the focus.
    ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}), "");
    ASSERT_EQ(run("focus", {}), "");
    // The setAttr succeeds, yet the title is not taken while editing: the paragraph becomes "abc"
    // and not this text.
    EXPECT_EQ(errorMessage(text()->setAttr("title", "ignored while editing", true)), "");
    ASSERT_EQ(key('c'), "");
    EXPECT_EQ(paragraph(0), "abc");
    // The caret blinks on the cursor timer; the tick right after a key keeps it shown.
    const int32_t caret = text()->caretDrawSlot();
    EXPECT_GT(text()->drawSlots()[caret]->requested.width, 0.0);
    // The first tick after a key keeps the caret shown; the second hides it and shrinks its slot
    // to width 0.
    ASSERT_EQ(errorMessage(text()->runEvent("cursor-timer")), "");
    EXPECT_TRUE(text()->wrapper()->isCaretShown());
    ASSERT_EQ(errorMessage(text()->runEvent("cursor-timer")), "");
    EXPECT_FALSE(text()->wrapper()->isCaretShown());
    EXPECT_EQ(text()->drawSlots()[caret]->requested.width, 0.0);
    heard().clear();
    // The blur sends two notifications: "text-changed", then "editbox-text-changed" with
    // is-cancelled=false and the final text.
    ASSERT_EQ(errorMessage(text()->runEvent("blur")), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"text-changed", "editbox-text-changed is-cancelled=false text=abc"}));

    // Escape ends the edit through the window and the blur restores the text from the focus.
    ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}), "");
    ASSERT_EQ(run("focus", {}), "");
    ASSERT_EQ(key('x'), "");
    // Escape reaches the listener as a window call without parameters, so `current` labels it
    // "window".
    listener()->current = "window";
    heard().clear();
    ASSERT_EQ(key(CTextWrapper::kEscape), "");
    EXPECT_EQ(heard(), std::vector<std::string>{"window"});
    listener()->current.clear();
    heard().clear();
    // The blur after Escape puts back "abc", the text held when the focus came, and reports
    // is-cancelled=true with that text.
    ASSERT_EQ(errorMessage(text()->runEvent("blur")), "");
    EXPECT_EQ(paragraph(0), "abc");
    EXPECT_EQ(heard(), std::vector<std::string>{"editbox-text-changed is-cancelled=true text=abc"});
}

// Escape gives back every paragraph the view held when the focus came, whatever the keys did in between; the
// result names the first paragraph.
TEST_F(TextViews, EscapeRestoresEveryParagraphHeldAtFocus) {
    // Three key sequences cover a caret move, typing plus a paragraph split, and a join of the two
    // paragraphs by Delete at the end of the first.
    const struct {
        const char *what;
        std::vector<int32_t> keys;
    } cases[] = {
        {"the caret moved only", {CTextWrapper::kEnd}},
        {"typed and split", {'x', CTextWrapper::kEnter, 'y'}},
        {"joined", {CTextWrapper::kEnd, CTextWrapper::kDelete}},
    };
    // Each case builds the view again from paragraphs "one" and "two", then releases both trees at
    // the end.
    for (const auto &c : cases) {
        ASSERT_EQ(loadText({element("ui:textview", "t",
                                    textAttrs({{"is-read-only", "false"}, {"width", "100"}, {"height", "60"}}),
                                    {element("ui:textview-p", "", {{"content", "one"}}),
                                     element("ui:textview-p", "", {{"content", "two"}})})}),
                  "");
        ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}), "");
        ASSERT_EQ(run("focus", {}), "");
        // ASSERT inside the loop stops the case at the first failing key, naming it through
        // `what`.
        for (int32_t code : c.keys)
            ASSERT_EQ(key(code), "") << c.what;
        ASSERT_EQ(key(CTextWrapper::kEscape), "");
        heard().clear();
        ASSERT_EQ(errorMessage(text()->runEvent("blur")), "");
        // Two paragraphs again, even after the split made three or the join made one.
        ASSERT_EQ(text()->wrapper()->paragraphCount(), 2) << c.what;
        EXPECT_EQ(paragraph(0), "one") << c.what;
        EXPECT_EQ(paragraph(1), "two") << c.what;
        // The cancelled result carries "text=one", the first paragraph, not the joined text.
        EXPECT_EQ(heard(), std::vector<std::string>{"editbox-text-changed is-cancelled=true text=one"}) << c.what;
        EXPECT_EQ(str(text()->getAttrString("title")), "") << "the first paragraph does not become the title";
        // Releasing "main" and "ui" clears what the load built, so the next loadText starts from
        // an empty tree.
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

// The geometry of the editor's one-line edit boxes: 18 high, the text centred vertically, lines of 17 (the
// test faces' 13 and a modifier of 4).
Attrs oneLineBox(const Attrs &more) {
    // The 18-high one-line geometry; a test can replace any of the three entries through `more`.
    return overrideAttrs({{"height", "18"}, {"text-alignment-v", "center"}, {"line-height-modifier", "4"}}, more);
}

// The "paste" event puts the clipboard in place of the whole text, focused or not, with an undo snapshot that
// holds the text from before; in a box of one line too, where the text and the empty paragraph the event adds
// stand out of the box above and below.
TEST_F(TextViews, PasteReplacesTheWholeTextUndoably) {
    // Four runs cross focused with unfocused and a 40-high box with the one-line box.
    const Attrs tall = {{"height", "40"}};
    for (const auto &[focused, geometry] : {std::pair{false, tall}, std::pair{true, tall},
                                            std::pair{false, oneLineBox({})}, std::pair{true, oneLineBox({})}}) {
        ASSERT_EQ(loadText({element("ui:textview", "t",
                                    textAttrs(overrideAttrs(
                                        {{"title", "abc"}, {"is-read-only", "false"}, {"width", "100"}}, geometry)))}),
                  "");
        // Focusing puts the caret in the text first, so the paste is checked against the editing
        // state too.
        if (focused) {
            ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}), "");
            ASSERT_EQ(run("focus", {}), "");
        }
        setClipboardText(CString("xyz"));
        heard().clear();
        ASSERT_EQ(run("paste", {}), "");
        // The paste leaves exactly one paragraph, "xyz", whatever the text or the caret was
        // before.
        ASSERT_EQ(text()->wrapper()->paragraphCount(), 1) << focused;
        EXPECT_EQ(paragraph(0), "xyz") << focused << " " << geometry.front().second;
        // A single "text-changed", and a single undo snapshot, per paste.
        EXPECT_EQ(heard(), std::vector<std::string>{"text-changed"}) << focused;
        EXPECT_EQ(text()->wrapper()->undoCount(), 1) << focused;
        if (focused) {
            // The undo key only runs while focused, and it brings back "abc" as one paragraph.
            ASSERT_EQ(key(CTextWrapper::kUndo), "");
            ASSERT_EQ(text()->wrapper()->paragraphCount(), 1);
            EXPECT_EQ(paragraph(0), "abc");
        }
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

// The "copy" event copies the whole text of a label, its mark-up whole, also from a line that the centring puts
// at y -1 (a line of 20 in the one-line box).
TEST_F(TextViews, TheCopyEventCopiesTheWholeMarkedUpText) {
    // With the test faces' pitch of 13, a modifier of 7 gives a line of 20 in the 18-high box, so
    // centring moves it 1 pixel above the top: (18 − 20) / 2 = −1.
    const struct {
        const char *title;
        const char *lineHeightModifier;
        double lineY;
    } cases[] = {{"[B]TUBE[/B]", "4", 1}, {"[B]TUBE[/B]", "7", -1}, {"V [I]Param[/I]", "7", -1}};
    for (const auto &c : cases) {
        ASSERT_EQ(loadText({element(
                      "ui:textview", "t",
                      textAttrs(oneLineBox(
                          {{"title", c.title}, {"width", "100"}, {"line-height-modifier", c.lineHeightModifier}})))}),
                  "");
        // ASSERT_DOUBLE_EQ makes sure each case really sets up the line position it names.
        ASSERT_DOUBLE_EQ(text()->wrapper()->getParagraph(0).lines[0]->y, c.lineY);
        // The clipboard is preset to "old" so that a copy which wrote nothing would fail.
        setClipboardText(CString("old"));
        ASSERT_EQ(run("copy", {}), "");
        // The clipboard holds the title with its [B] or [I] tags, not the plain text shown.
        EXPECT_EQ(clipboardText(), c.title) << c.title << " " << c.lineY;
        // The copy leaves no selection behind.
        EXPECT_TRUE(text()->wrapper()->isSelectionEmpty());
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

// A password view never puts its text on the clipboard: Ctrl+C, Ctrl+X and the "copy" event leave it as it was,
// and the cut leaves the text too. A plain view copies.
TEST_F(TextViews, APasswordViewNeverCopiesOrCutsItsText) {
    // The password case expects the clipboard untouched ("kept") and the text in place. The plain
    // case expects "secret" on the clipboard and an empty paragraph after the cut.
    const struct {
        bool password;
        const char *clipAfterCopy;
        const char *textAfterCut;
    } cases[] = {{true, "kept", "secret"}, {false, "secret", ""}};
    for (const auto &c : cases) {
        ASSERT_EQ(loadText({element("ui:textview", "t",
                                    textAttrs({{"title", "secret"},
                                               {"is-read-only", "false"},
                                               {"is-password", c.password ? "true" : "false"},
                                               {"width", "100"},
                                               {"height", "20"}}))}),
                  "");
        // A Tab focus ("is-tab" "1") selects the whole text; the plain cut emptying the paragraph
        // shows that.
        ASSERT_EQ(run("focus", {{"is-tab", "1"}}), "");
        // Copy runs first, then cut, each after the clipboard is reset to "kept", so each key is
        // judged on its own.
        for (const int32_t code : {int32_t(CTextWrapper::kCopy), int32_t(CTextWrapper::kCut)}) {
            setClipboardText(CString("kept"));
            ASSERT_EQ(key(code), "");
            EXPECT_EQ(clipboardText(), c.clipAfterCopy) << c.password << " " << code;
        }
        EXPECT_EQ(paragraph(0), c.textAfterCut) << c.password;
        // After the blur the title is written again, so the "copy" event below has the full text
        // back in the plain case.
        ASSERT_EQ(errorMessage(text()->runEvent("blur")), "");
        ASSERT_EQ(errorMessage(text()->setAttr("title", "secret", true)), "");
        setClipboardText(CString("kept"));
        ASSERT_EQ(run("copy", {}), "");
        EXPECT_EQ(clipboardText(), c.clipAfterCopy) << c.password << " copy event";
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

// "t" accepts Enter and "u" does not; both are editable one-paragraph views.
TEST_F(TextViews, EnterWithAcceptEnterGivesTheFocusUp) {
    ASSERT_EQ(
        loadText(
            {element("ui:textview", "t",
                     textAttrs({{"title", "ab"},
                                {"is-read-only", "false"},
                                {"is-accept-enter", "true"},
                                {"width", "100"},
                                {"height", "20"}})),
             element("ui:textview", "u",
                     textAttrs({{"title", "ab"}, {"is-read-only", "false"}, {"width", "100"}, {"height", "40"}}))}),
        "");
    // The focus hand-off reaches the listener as a window call, labelled "window" through
    // `current`.
    listener()->current = "window";
    ASSERT_EQ(run("focus", {}), "");
    ASSERT_EQ(key(CTextWrapper::kEnter), "");
    // Enter gives the focus up with "is-tab=0" and an empty key-focus view, and adds no paragraph.
    EXPECT_EQ(heard(), std::vector<std::string>{"window is-tab=0 key-focus-view="});
    EXPECT_EQ(text()->wrapper()->paragraphCount(), 1);
    // Without it Enter splits the paragraph.
    ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}, "main.u"), "");
    ASSERT_EQ(run("focus", {}, "main.u"), "");
    ASSERT_EQ(key(CTextWrapper::kEnter, false, "main.u"), "");
    EXPECT_EQ(text("main.u")->wrapper()->paragraphCount(), 2);
}

TEST_F(TextViews, TabMovesAlongTheGroupSkippingHiddenAndDisabledMembers) {
    // Every member joins tab group "a.b" through the "vlm" template; `more` adds hidden or
    // disabled.
    auto member = [](const char *name, Attrs more) {
        Attrs attrs = {
            {"title", name}, {"tab-group", "a.b"}, {"value-list-manual-tag", "vlm"}, {"is-read-only", "false"}};
        attrs.insert(attrs.end(), more.begin(), more.end());
        return element("ui:textview", name, textAttrs(attrs));
    };
    ASSERT_EQ(loadText({member("t", {}), member("v2", {{"is-hidden", "true"}}), member("v3", {}),
                        member("v4", {{"is-disabled", "true"}}),
                        element("ui:textview", "alone",
                                textAttrs({{"title", "x"}, {"tab-group", "c"}, {"value-list-manual-tag", "vlm"}}))}),
              "");
    // The group's list is created under "main" with a name made from the group: the "." of "a.b"
    // shows as "--".
    auto *group = dynamic_cast<CValueList *>(root->findObject("main.tab-group-value-list-a--b"));
    ASSERT_NE(group, nullptr);
    std::vector<std::string> values;
    for (const CString *value : group->values)
        values.push_back(str(*value));
    // Hidden and disabled members are kept in the list in creation order; skipping them happens
    // only when Tab moves.
    EXPECT_EQ(values, (std::vector<std::string>{"main.t", "main.v2", "main.v3", "main.v4"}));
    listener()->current = "window";
    // From "t" both directions reach "v3": with "v2" hidden and "v4" disabled, only "t" and "v3"
    // are eligible. From "v3" forward it wraps to "t".
    const std::vector<std::tuple<const char *, bool, std::string>> cases = {
        {"main.t", false, "window is-tab=1 key-focus-view=main.v3"},
        {"main.t", true, "window is-tab=1 key-focus-view=main.v3"},
        {"main.v3", false, "window is-tab=1 key-focus-view=main.t"},
    };
    for (const auto &c : cases) {
        heard().clear();
        // The tuple holds the starting view, whether shift is held, and the expected window call.
        ASSERT_EQ(key(CTextView::kKeyTab, std::get<1>(c), std::get<0>(c)), "");
        EXPECT_EQ(heard(), std::vector<std::string>{std::get<2>(c)}) << std::get<0>(c);
    }
    // A group of one does nothing.
    heard().clear();
    // "alone" is the only member of group "c", so Tab finds no other view and calls nothing.
    ASSERT_EQ(key(CTextView::kKeyTab, false, "main.alone"), "");
    EXPECT_TRUE(heard().empty());
}

// A view that leaves its tab group takes out the first entry of its name only.
TEST_F(TextViews, LeavingATabGroupRemovesTheFirstEntryOfTheName) {
    // Both views share group "g", so the load creates one list holding "main.t" and "main.u".
    const Attrs member = {{"tab-group", "g"}, {"value-list-manual-tag", "vlm"}, {"is-read-only", "false"}};
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs(overrideAttrs(member, {{"title", "t"}}))),
                        element("ui:textview", "u", textAttrs(overrideAttrs(member, {{"title", "u"}})))}),
              "");
    auto *group = dynamic_cast<CValueList *>(root->findObject("main.tab-group-value-list-g"));
    ASSERT_NE(group, nullptr);
    CStringList values;
    for (const char *name : {"main.t", "main.u", "main.t"})
        values.add(name);
    // The list is rewritten with "main.t" twice to see which entry a release removes.
    ASSERT_EQ(errorMessage(group->setValues(values)), "");
    releaseObject(root->findObject("main.t"));
    std::vector<std::string> left;
    for (const CString *value : group->values)
        left.push_back(str(*value));
    // Only the first "main.t" goes, leaving ["main.u", "main.t"].
    EXPECT_EQ(left, (std::vector<std::string>{"main.u", "main.t"}));
}

// Uses the plain load, so the faces are set by hand and initChilds runs again to recompute the
// limit with them.
TEST_F(TextViews, MaxItemCountLimitsTheTextHeightToThatManyParagraphs) {
    // The test faces' ascent and descent add up to their line pitch of 13; five paragraphs and four gaps of 10
    // give 105. The content setup runs again once the faces are in.
    ASSERT_EQ(load({element("ui:textview", "t",
                            textAttrs({{"max-item-count", "5"}, {"paragraph-spacing", "10"}, {"title", ""}}))}),
              "");
    // The local copy is handed to setFaces, mirroring how the fixture builds its own array.
    const CFont *faces[CTextWrapper::kFaceCount];
    std::copy(m_facePointers, m_facePointers + CTextWrapper::kFaceCount, faces);
    text()->wrapper()->setFaces(faces);
    ASSERT_EQ(errorMessage(text()->initChilds()), "");
    EXPECT_DOUBLE_EQ(text()->wrapper()->ascent() + text()->wrapper()->descent(), 13.0);
    // 5 × 13 + 4 × 10 = 105: five paragraph heights and the four gaps between them.
    EXPECT_DOUBLE_EQ(text()->getAttrReal("max-text-height"), 105.0);
}

// The limit is in layout units: five of eight paragraphs show at every scale. The faces follow the scale
// (ascent + descent 10, 13 and 17 pixels), and so does the spacing of 10 units.
TEST_F(TextViews, MaxItemCountShowsThatManyParagraphsAtEveryScale) {
    // Each pair is a scale and the expected height in pixels: at 0.8, 5 × 10 + 4 × 8 = 82; at
    // 1.25, 5 × 17 + 4 × 12.5 = 135.
    const std::vector<std::pair<double, double>> cases = {
        {0.8, 5 * 10 + 4 * 8.0}, {1.0, 5 * 13 + 4 * 10.0}, {1.25, 5 * 17 + 4 * 12.5}};
    for (const auto &[scale, pixels] : cases) {
        // The override lives for one loop pass, so each case loads its tree at its own scale.
        UIScaleOverride override(scale);
        std::vector<TestElement> items;
        for (int i = 0; i < 8; ++i)
            items.push_back(element("ui:textview-p", "", {{"content", "row " + std::to_string(i)}}));
        ASSERT_EQ(
            loadText({element(
                "ui:textview", "t",
                textAttrs(
                    {{"max-item-count", "5"}, {"paragraph-spacing", "10"}, {"width", "100"}, {"height", "compact"}}),
                std::move(items))}),
            "");
        // initChilds is run again after loadText has put the faces in, so the limit uses them.
        ASSERT_EQ(errorMessage(text()->initChilds()), "");
        // The height is read only after three layout passes of the compact view.
        for (int pass = 0; pass < 3; ++pass)
            ASSERT_EQ(relayout(), "");
        // totalRect() is in pixels, so it compares directly with the pixel sums above.
        EXPECT_NEAR(text()->viewArea()->totalRect().height, pixels, 1e-6) << scale;
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

// Setting a title equal to the first paragraph still collapses extra paragraphs into one.
TEST_F(TextViews, SameTitleKeepsOneParagraphAndCollapsesSeveral) {
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"title", "a"}}))}), "");
    // A second paragraph is added directly to the wrapper, behind the view's back.
    text()->wrapper()->addParagraph("b");
    ASSERT_EQ(errorMessage(text()->setAttr("title", "a", true)), "");
    EXPECT_EQ(text()->wrapper()->paragraphCount(), 1);
    EXPECT_EQ(paragraph(0), "a");
    // "[BR]" breaks the line inside one paragraph: the count stays 1 with 2 lines.
    ASSERT_EQ(errorMessage(text()->setAttr("title", "x[BR]y", true)), "");
    EXPECT_EQ(text()->wrapper()->paragraphCount(), 1);
    EXPECT_EQ(text()->wrapper()->getParagraph(0).lines.count(), 2);
}

// "none" allows no paragraphs and has none, which gives the −1 case.
TEST_F(TextViews, SelectedParagraphIsKeptValidAfterTheParagraphsChange) {
    ASSERT_EQ(loadText({element("ui:textview", "t", textAttrs({{"is-paragraph-selectable", "true"}}),
                                {element("ui:textview-p", "", {{"content", "a"}}),
                                 element("ui:textview-p", "", {{"content", "b"}}),
                                 element("ui:textview-p", "", {{"content", "c"}})}),
                        element("ui:textview", "none", textAttrs({{"allow-no-paragraphs", "true"}}))}),
              "");
    // Nothing selected: the first paragraph, told to the listeners; a valid selection stays untold.
    ASSERT_EQ(text()->wrapper()->selectedParagraph(), -1);
    // The argument true makes the view tell the listeners when it has to change the selection;
    // from −1 it picks 0 and sends one "selected-paragraph-changed".
    ASSERT_EQ(errorMessage(text()->updateSelectedParagraph(true)), "");
    EXPECT_EQ(text()->wrapper()->selectedParagraph(), 0);
    EXPECT_EQ(heard(), std::vector<std::string>{"selected-paragraph-changed"});
    heard().clear();
    // A selection that is already valid is not reported again.
    ASSERT_EQ(errorMessage(text()->updateSelectedParagraph(true)), "");
    EXPECT_TRUE(heard().empty());
    // The last paragraph selected and then removed: the one before it.
    text()->wrapper()->setSelectedParagraph(2);
    text()->wrapper()->removeParagraph(2);
    ASSERT_EQ(errorMessage(text()->updateSelectedParagraph(false)), "");
    EXPECT_EQ(text()->wrapper()->selectedParagraph(), 1);
    // No paragraph at all.
    ASSERT_EQ(errorMessage(text("main.none")->updateSelectedParagraph(false)), "");
    EXPECT_EQ(text("main.none")->wrapper()->selectedParagraph(), -1);
}

// Each case lists child elements of "holder" and the paragraph texts collectParagraphTexts should
// return from them.
TEST_F(TextViews, ParagraphTextsOfChildElements) {
    struct Case {
        const char *what;
        std::vector<TestElement> children;
        std::vector<std::string> texts;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"paragraphs in order",
         {element("ui:textview-p", "", {{"content", "one"}}), element("ui:textview-p", "", {{"content", "two"}})},
         {"one", "two"}});
    // A paragraph whose content is empty takes its text from its "content" child.
    cases.push_back({"an empty paragraph with one content child gives one item",
                     {element("ui:textview-p", "", {}, {element("content", "", {{"value", "inner"}})})},
                     {"inner"}});
    // The paragraph's own content comes first as one item. Its children follow as a second item,
    // with "ui:textview-br" giving "[BR]".
    cases.push_back({"attribute text first, then the children's",
                     {element("ui:textview-p", "", {{"content", "head"}},
                              {element("content", "", {{"value", "a"}}), element("ui:textview-br", ""),
                               element("content", "", {{"value", "b"}})})},
                     {"head", "a[BR]b"}});
    // Content before the first paragraph is prefixed to that paragraph's text. The later paragraph
    // with empty content adds no item.
    cases.push_back(
        {"loose content before the first paragraph joins it",
         {element("content", "", {{"value", "x"}}), element("ui:textview-br", ""),
          element("ui:textview-p", "", {{"content", "y"}}), element("ui:textview-p", "", {{"content", ""}})},
         {"x[BR]y"}});
    // A paragraph inside another tag is not collected.
    cases.push_back({"other tags are skipped with their children",
                     {element("core:object", "", {}, {element("ui:textview-p", "", {{"content", "hidden"}})}),
                      element("ui:textview-p", "", {{"content", "shown"}})},
                     {"shown"}});
    // TearDown and SetUp rebuild the fixture for every case; `children` is moved, so `cases` is
    // read only once.
    for (Case &c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(load({element("core:object", "holder", {}, std::move(c.children))}), "") << c.what;
        CStringList list;
        collectParagraphTexts(root->findObject("main.holder"), list);
        std::vector<std::string> texts;
        for (const CString *text : list)
            texts.push_back(str(*text));
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

// The source list starts empty. With "allow-no-paragraphs" the view shows the no-items title and
// is disabled until values arrive.
TEST_F(TextViews, ValueListSourceFillsAndRefillsTheParagraphs) {
    ASSERT_EQ(
        loadText({element("ui:value-list-manual", "list"), element("ui:textview", "t",
                                                                   textAttrs({{"text-source", "^list"},
                                                                              {"separator-char", "|"},
                                                                              {"allow-no-paragraphs", "true"},
                                                                              {"no-items-title", "<no items>"}}))}),
        "");
    EXPECT_TRUE(text()->isNoItemsTitleShown());
    EXPECT_TRUE(text()->getAttrBool("is-disabled"));
    EXPECT_EQ(paragraph(0), "<no items>");
    CStringList values;
    values.add("alpha|1");
    values.add("beta");
    auto *list = dynamic_cast<CValueList *>(root->findObject("main.list"));
    ASSERT_NE(list, nullptr);
    // setValues alone refills the view; no layout pass or event is run in between.
    ASSERT_EQ(errorMessage(list->setValues(values)), "");
    EXPECT_FALSE(text()->isNoItemsTitleShown());
    EXPECT_FALSE(text()->getAttrBool("is-disabled"));
    // The displayed text is cut at "|", while sourceValues() keeps "alpha|1" whole.
    EXPECT_EQ(paragraph(0), "alpha");
    EXPECT_EQ(paragraph(1), "beta");
    EXPECT_EQ(str(*text()->sourceValues()[0]), "alpha|1");
}

// The list's own child items feed the view; "add-empty-value" adds the "---" entry before them.
TEST_F(TextViews, ValueListSourceListsTheListsOwnItemsAndFollowsItsRebuilds) {
    auto item = [](const char *value) {
        return element("ui:textview-p", "", {{"content", ""}}, {element("content", "", {{"value", value}})});
    };
    ASSERT_EQ(loadText({element("ui:value-list-manual", "list", {{"separator-char", "|"}, {"add-empty-value", "true"}},
                                {item("80%|80"), item("100%|100")}),
                        element("ui:textview", "t", textAttrs({{"text-source", "^list"}, {"separator-char", "|"}}))}),
              "");
    ASSERT_EQ(text()->wrapper()->paragraphCount(), 3);
    EXPECT_EQ(paragraph(0), "---");
    EXPECT_EQ(paragraph(1), "80%");
    EXPECT_EQ(paragraph(2), "100%");
    auto *list = dynamic_cast<CValueList *>(root->findObject("main.list"));
    ASSERT_NE(list, nullptr);
    // Capping the list at one item rebuilds it, and the view follows with the empty entry and
    // "80%".
    ASSERT_EQ(errorMessage(list->setAttr("max-capacity", "1", true)), "");
    EXPECT_EQ(text()->wrapper()->paragraphCount(), 2);
    EXPECT_EQ(str(*text()->sourceValues()[1]), "80%|80");
}

// The value list is found through "text-source" at every refill: a list made after the view still feeds it, and
// a view whose source is forced writes the missing list to the debug log (one that is not forced stays quiet).
TEST_F(TextViews, AValueListMadeAfterTheViewFeedsItAndAForcedSourceReportsItsAbsence) {
    // Captures the debug log lines written during the load.
    DebugLogCapture log;
    ASSERT_EQ(
        loadText({element("ui:textview", "t", textAttrs({{"text-source", "^list"}, {"is-text-source-forced", "true"}}),
                          {element("ui:textview-p", "", {{"content", "child"}})}),
                  element("ui:textview", "quiet", textAttrs({{"text-source", "^absent"}}))}),
        "");
    // Counts exact log lines, so a report written twice would fail.
    const auto logged = [&log](const std::string &line) {
        return std::count(log.lines().begin(), log.lines().end(), line);
    };
    // The forced view reports the missing "^list" once, with its own name on the next line; the
    // unforced view with "^absent" writes nothing.
    EXPECT_EQ(logged("Target object not found: ^list (attr: text-source)"), 1);
    EXPECT_EQ(logged("Owner: main.t"), 1);
    EXPECT_EQ(logged("Target object not found: ^absent (attr: text-source)"), 0);
    EXPECT_EQ(paragraph(0), "child") << "without its list the view shows its own paragraphs";
    CObject *made = nullptr;
    // The list is made after the view from the "vlm" template and named "list", so "^list" from
    // "t" now finds it.
    ASSERT_EQ(errorMessage(at("main")->createChild(&made, "vlm", "list", true, nullptr, nullptr)), "");
    auto *list = dynamic_cast<CValueList *>(made);
    ASSERT_NE(list, nullptr);
    CStringList values;
    values.add("late");
    values.add("comer");
    // Filling the new list refills "t" in place of its own child paragraph.
    ASSERT_EQ(errorMessage(list->setValues(values)), "");
    ASSERT_EQ(text()->wrapper()->paragraphCount(), 2);
    EXPECT_EQ(paragraph(0), "late");
    EXPECT_EQ(paragraph(1), "comer");
}

class DynListText : public TextViews {
protected:
    // A popup-recording list view "t" on the tree list "list", its results going to the listener through its
    // "opener"; more overrides the view's attributes.
    std::string loadTree(const Attrs &more = {}) {
        // The tree list comes first so that "^list" exists when the view resolves its source.
        std::string message = loadText({element("test:tree-list", "list"),
                                        element("test:popup-textview", "t",
                                                textAttrs(overrideAttrs({{"text-source", "^list"},
                                                                         {"separator-char", "|"},
                                                                         {"is-paragraph-selectable", "true"},
                                                                         {"is-paragraph-hoverable", "true"},
                                                                         {"dynamic-list-parent-id", "-1"},
                                                                         {"result-target", "^win"},
                                                                         {"result-target-index-attr", "picked"},
                                                                         {"result-target-redirect-attr", "opener"},
                                                                         {"width", "100"},
                                                                         {"height", "200"}},
                                                                        more)))});
        if (!message.empty())
            return message;
        // The listener's "opener" points at itself, so a result sent through
        // "result-target-redirect-attr" still reaches it.
        return errorMessage(listener()->setAttr("opener", "^win", false));
    }
    CTreeList *list() { return dynamic_cast<CTreeList *>(root->findObject("main.list")); }
    CPopupTextView *view() { return dynamic_cast<CPopupTextView *>(text()); }
    // Paragraph texts with " (disabled)" added, so one comparison covers both text and state.
    std::vector<std::string> paragraphs() {
        std::vector<std::string> out;
        for (int32_t p = 0; p < text()->wrapper()->paragraphCount(); ++p)
            out.push_back(paragraph(p) + (text()->wrapper()->getParagraph(p).isDisabled ? " (disabled)" : ""));
        return out;
    }
    // Move, press and release at the middle of paragraph p; the first failing event's message is
    // returned.
    std::string click(int32_t p) {
        const CTextWrapper::CParagraph &paragraph = text()->wrapper()->getParagraph(p);
        const std::string y = std::to_string(paragraph.y + paragraph.height / 2);
        for (const char *event : {"mouse-move", "mouse-press", "mouse-release"})
            if (std::string message = run(event, {{"x", "5"}, {"y", y}}); !message.empty())
                return message;
        return "";
    }
};

TEST_F(DynListText, ItemsBecomeParagraphsAndUnavailableOnesAreDisabledOnce) {
    ASSERT_EQ(loadTree(), "");
    // A parent id of −1 shows the top list, id 0.
    EXPECT_EQ(text()->dynListId(), 0);
    EXPECT_EQ(paragraphs(),
              (std::vector<std::string>{"Alpha", "Beta", "Gamma (disabled)", "Delta (disabled)", "More"}));
    // Paragraph 1 shows "Beta", while the source value keeps "Beta|b".
    EXPECT_EQ(str(*text()->sourceValues()[1]), "Beta|b") << "the source keeps the uncut text";
    EXPECT_EQ(text()->wrapper()->activeParagraph(), 1);
    // The view is enabled because it has items.
    EXPECT_FALSE(text()->getAttrBool("is-disabled"));
}

TEST_F(DynListText, AChangedListRefillsTheViewAndAnEmptyOneShowsTheNoItemsTitle) {
    ASSERT_EQ(loadTree({{"allow-no-paragraphs", "true"}, {"no-items-title", "<no items>"}}), "");
    // The items are replaced and notifyListUpdated is called, which refills the view.
    list()->items = {"!Solo", "Next"};
    ASSERT_EQ(errorMessage(list()->notifyListUpdated()), "");
    EXPECT_EQ(paragraphs(), (std::vector<std::string>{"Solo (disabled)", "Next"}));
    list()->items.clear();
    // With no items left the no-items title is shown and the view is disabled.
    ASSERT_EQ(errorMessage(list()->notifyListUpdated()), "");
    EXPECT_TRUE(text()->isNoItemsTitleShown());
    EXPECT_TRUE(text()->getAttrBool("is-disabled"));
    EXPECT_EQ(paragraphs(), std::vector<std::string>{"<no items>"});
}

TEST_F(DynListText, AParentItemChoosesTheSubListShown) {
    // Parent id 0 with parent item 4 asks for the sub-list of "More", expected as list 7 with
    // "One" and "Two".
    ASSERT_EQ(loadTree({{"dynamic-list-parent-id", "0"}, {"dynamic-list-parent-item", "4"}}), "");
    EXPECT_EQ(text()->dynListId(), 7);
    EXPECT_EQ(paragraphs(), (std::vector<std::string>{"One", "Two"}));
    // No active paragraph in the sub-list.
    EXPECT_EQ(text()->wrapper()->activeParagraph(), -1);
    heard().clear();
    listener()->current = "popup-result";
    // A click sends the selection change and then the popup result with the item's parameters,
    // here "kind=child".
    ASSERT_EQ(click(1), "");
    EXPECT_EQ(heard(), (std::vector<std::string>{"selected-paragraph-changed",
                                                 "popup-result index=1 kind=child list-id=7 text=Two"}))
        << "the item's own parameters come with the result";
}

TEST_F(DynListText, AChoiceReportsListIdIndexAndTheWholeItemTextUnlessItOpensASubList) {
    // With "is-selected-paragraph-click-cancels" a re-click on a plain item closes the window.
    ASSERT_EQ(loadTree({{"is-selected-paragraph-click-cancels", "true"}}), "");
    listener()->current = "popup-result";
    struct Case {
        int32_t paragraph;
        std::vector<std::string> heard;
        std::vector<std::string> toggles;
        int32_t picked;
    };
    // Paragraph 4's y formatted through CAttrValue, so the expected shift-y matches the view's own
    // text for it.
    CAttrValue shiftY;
    shiftY.setReal(text()->wrapper()->getParagraph(4).y);
    ASSERT_GT(shiftY.getReal(), 0.0);
    // The parameters of the request that opens the sub-list of item 4, in map order.
    const std::string subList = "toggle is-popup-window=0 is-same-width=0 original-opener={original-opener} "
                                "popup-dynamic-list-parent-id=0 popup-dynamic-list-parent-item=4 "
                                "popup-inner-border=LR6 popup-result-target-redirect-attr=original-opener "
                                "popup-tag=ui:window-app-popup-list popup-text-alignment=left shift-x=-5 shift-y=" +
                                CPopupTextView::toStd(shiftY.getText()) + " window-alignment=right";
    // Each case gives the clicked paragraph, the expected notifications, the popup requests and
    // the index stored in "picked". A pick of a plain item reports the whole item text, for
    // example "Beta|b".
    const std::vector<Case> cases = {
        {1, {"selected-paragraph-changed", "popup-result index=1 list-id=0 text=Beta|b"}, {"toggle"}, 1},
        {2, {}, {}, 1}, // unavailable: nothing
        {4, {"selected-paragraph-changed"}, {"toggle", subList}, 1},
        {4, {}, {}, 1}, // a re-click on an item with a sub-list keeps the window
        {0, {"selected-paragraph-changed", "popup-result index=0 list-id=0 text=Alpha"}, {"toggle"}, 0},
        {0, {}, {"close-window"}, 0}, // a re-click on a plain item closes it
    };
    for (const Case &c : cases) {
        heard().clear();
        view()->toggles.clear();
        // Clicks run in order, so each case starts from the selection the previous one left.
        ASSERT_EQ(click(c.paragraph), "");
        EXPECT_EQ(heard(), c.heard) << c.paragraph;
        EXPECT_EQ(view()->toggles, c.toggles) << c.paragraph;
        // "picked" is written through "result-target-index-attr". It stays 1 through the sub-list
        // clicks and changes only when Alpha is reported.
        EXPECT_EQ(listener()->getAttrInt("picked"), c.picked) << c.paragraph;
    }
}

// The auto-click chooses the paragraph under the resting pointer as a release does (a disabled one is not
// chosen) and opens the sub-list of the new choice, closing the view's last popup first; it reports no result.
TEST_F(DynListText, AutoClickChoosesTheParagraphUnderThePointerAndOpensItsSubList) {
    ASSERT_EQ(loadTree(), "");
    // Clears the records and runs an auto-click at the middle of paragraph p, as a resting pointer
    // would trigger it.
    const auto autoClick = [this](int32_t p) {
        const CTextWrapper::CParagraph &paragraph = text()->wrapper()->getParagraph(p);
        view()->toggles.clear();
        heard().clear();
        return run("auto-click", {{"x", "5"}, {"y", std::to_string(paragraph.y + paragraph.height / 2)}});
    };
    // The paragraph rested on, the selection expected afterwards and the number of popup requests.
    struct Case {
        int32_t paragraph;
        int32_t selected;
        size_t toggles;
    };
    const Case cases[] = {
        {1, 1, 1}, // a plain item: the last popup closed, no sub-list
        {4, 4, 2}, // the item with a sub-list opens it
        {4, 4, 0}, // resting on it changes nothing
        {2, 4, 0}, // an unavailable item is not chosen
        {0, 0, 1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(autoClick(c.paragraph), "");
        EXPECT_EQ(text()->wrapper()->selectedParagraph(), c.selected) << c.paragraph;
        // ASSERT on the count protects the indexing of toggles below.
        ASSERT_EQ(view()->toggles.size(), c.toggles) << c.paragraph;
        if (c.toggles > 0) {
            // The first request is always the bare "toggle" that closes the last popup.
            EXPECT_EQ(view()->toggles[0], "toggle") << c.paragraph;
        }
        if (c.toggles > 1) {
            // The second request, when there is one, opens the sub-list of item 4.
            EXPECT_NE(view()->toggles[1].find("popup-dynamic-list-parent-item=4"), std::string::npos);
        }
        // An auto-click reports nothing to the listener.
        EXPECT_TRUE(heard().empty()) << c.paragraph;
    }
}

TEST_F(DynListText, AValueListServedAsADynamicListFeedsTheView) {
    auto item = [](const char *value) { return element("ui:textview-p", "", {{"content", value}}); };
    // "values" feeds a "ui:dynlist-value-list", which feeds the view as its dynamic list.
    ASSERT_EQ(loadText({element("ui:value-list-manual", "values", {{"separator-char", "|"}},
                                {item("Low|1"), item("[N/A]Mid|2"), item("High|3")}),
                        element("ui:dynlist-value-list", "list", {{"value-list", "^values"}}),
                        element("ui:textview", "t",
                                textAttrs({{"text-source", "^list"},
                                           {"dynamic-list-parent-id", "-1"},
                                           {"is-paragraph-selectable", "true"}}))}),
              "");
    // With parent id −1 the view shows list 0 of the dynamic list.
    EXPECT_EQ(text()->dynListId(), 0);
    ASSERT_EQ(text()->wrapper()->paragraphCount(), 3);
    EXPECT_EQ(paragraph(0), "Low");
    // "[N/A]Mid|2" becomes a disabled paragraph.
    EXPECT_TRUE(text()->wrapper()->getParagraph(1).isDisabled);
    auto *values = dynamic_cast<CValueList *>(root->findObject("main.values"));
    CStringList entries;
    entries.add("Only|9");
    // A change to the underlying value list reaches the view through the dynamic list.
    ASSERT_EQ(errorMessage(values->setValues(entries)), "");
    ASSERT_EQ(text()->wrapper()->paragraphCount(), 1);
    EXPECT_EQ(paragraph(0), "Only");
}

// --- edit boxes ---

// The edit box template: a frame with the readout that edits, as the description's "ui:editbox-popup".
TestElement editBoxTemplate() {
    // A template "box" whose frame holds an editable "readout" that accepts Enter. The readout's
    // title and owner are bound to the box's values by the template expressions.
    return templateElement("box", "ui:view",
                           element("ui:view", "",
                                   {{"placement", "overlay"}, {"width", "compact"}, {"height", "compact"}},
                                   {element("ui:textview", "readout",
                                            textAttrs({{"is-read-only", "false"},
                                                       {"is-accept-enter", "true"},
                                                       {"title", "{*/^ title}"},
                                                       {"temp-editbox-owner", "{*/^ temp-editbox-owner}"}}))}));
}

// The template the views name through "timer-tag" to make their rename timer.
TestElement timerTemplate() { return templateElement("core:timer", "core:timer", element("core:timer", "")); }

class EditBoxes : public TextViews {
protected:
    // Window classes are needed because the box is created as a window-like popup.
    void SetUp() override {
        TextViews::SetUp();
        ensureWindowClasses();
    }
    // A list "t" of "one", "two" and "three" that renames its selected paragraph; more overrides its attributes.
    std::string loadList(const Attrs &more = {}) {
        auto item = [](const char *content) { return element("ui:textview-p", "", {{"content", content}}); };
        // Both templates come first so that "box" and "core:timer" exist before "t" asks for them.
        return loadText({editBoxTemplate(), timerTemplate(),
                         element("ui:textview", "t",
                                 textAttrs(overrideAttrs({{"is-paragraph-selectable", "true"},
                                                          {"is-paragraph-hoverable", "true"},
                                                          {"is-editbox-on-click", "true"},
                                                          {"editbox-popup-tag", "box"},
                                                          {"timer-tag", "core:timer"},
                                                          {"inner-border", "L4"},
                                                          {"z-index", "7"},
                                                          {"accept-chars", "abc"},
                                                          {"max-paragraph-length", "12"},
                                                          {"editbox-placement", "overlay"},
                                                          {"editbox-readout-placement", "inline"},
                                                          {"editbox-empty-value", " Untitled "},
                                                          {"width", "100"},
                                                          {"height", "200"}},
                                                         more)),
                                 {item("one"), item("two"), item("three")})});
    }
    // The open box; one let go waits for the bridge beside a newer one.
    CObject *box() {
        // When the name is empty, the default "main.t.temp-editbox" is looked up.
        const CString &name = text()->editBoxName();
        return root->findObject(name.isEmpty() ? CString("main.t.temp-editbox") : name);
    }
    // The box's attribute as text; box() must not be null here.
    std::string boxAttr(const char *name) { return str(box()->getAttrString(name)); }
    // A press and release at the middle of paragraph p, the pointer moved there first.
    std::string click(int32_t p, bool isDoubleClick = false) {
        const CTextWrapper::CParagraph &paragraph = text()->wrapper()->getParagraph(p);
        const std::string y = std::to_string(paragraph.y + paragraph.height / 2);
        for (const char *event : {"mouse-move", "mouse-press", "mouse-release"}) {
            Attrs params = {{"x", "5"}, {"y", y}};
            // Only the press carries "is-double-click"; the move and the release stay plain.
            if (isDoubleClick && std::string(event) == "mouse-press")
                params.push_back({"is-double-click", "1"});
            if (std::string message = run(event, params); !message.empty())
                return message;
        }
        return "";
    }
    // Runs on the view the result the box would report, so no typing into the readout is needed.
    std::string commit(const char *typed, bool cancelled = false) {
        return run("editbox-text-changed", {{"text", typed}, {"is-cancelled", cancelled ? "1" : "0"}});
    }
    // The four-decimal format that the box's outer border uses.
    static std::string fixed4(double value) {
        char out[32];
        std::snprintf(out, sizeof out, "%.4f", value);
        return out;
    }
};

// The box is made at the next layout pass over the paragraph asked for: placed at the view's left inner border
// (pixels) and the paragraph's top (layout units, four decimals), above the view, with the view's limits and its
// keyboard ("ui:virtual-keyboard" when it names none); its readout gets the key focus by Tab. A box over the whole
// view has no outer border; an empty paragraph gives a blank title.
TEST_F(EditBoxes, TheBoxCoversTheParagraphAndItsReadoutTakesTheFocus) {
    // At scale 1.25 the left inner border of 4 gives 5 pixels, "L5.0000". The top is the
    // paragraph's pixel y divided by 1.25.
    UIScaleOverride scale(1.25);
    ASSERT_EQ(loadList(), "");
    // The request only marks the box as pending; the layout pass creates it.
    ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(1, false)), "");
    EXPECT_EQ(box(), nullptr) << "made by the layout pass";
    listener()->current = "window";
    ASSERT_EQ(relayout(), "");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(text()->editBoxParagraph(), 1);
    EXPECT_FALSE(text()->isEditBoxPending());
    const double top = text()->wrapper()->getParagraph(1).y;
    ASSERT_GT(top, 0.0);
    EXPECT_EQ(boxAttr("outer-border"), "L5.0000 T" + fixed4(top / 1.25));
    // "z-index" 7 becomes 10007, placing the box above the view. The view's own limits and
    // placements are passed on under the box's names.
    const std::vector<std::pair<const char *, std::string>> expected = {{"title", "two"},
                                                                        {"z-index", "10007"},
                                                                        {"width", "compact"},
                                                                        {"height", "compact"},
                                                                        {"accept-chars", "abc"},
                                                                        {"max-paragraph-length", "12"},
                                                                        {"virtual-keyboard-tag", "ui:virtual-keyboard"},
                                                                        {"placement", "overlay"},
                                                                        {"placement-match", "main.t"},
                                                                        {"readout-placement", "inline"},
                                                                        {"temp-editbox-owner", "main.t"},
                                                                        {"text-alignment", "left"}};
    for (const auto &[name, value] : expected)
        EXPECT_EQ(boxAttr(name), value) << name;
    // Focus goes to the readout through a Tab-style window call.
    EXPECT_EQ(heard(), std::vector<std::string>{"window is-tab=1 key-focus-view=main.t.temp-editbox.readout"});

    // Over the whole view: 100 % and no outer border; past the last paragraph the text is empty.
    ASSERT_EQ(errorMessage(text()->setAttr("is-editbox-full", "true", false)), "");
    // Index 5 lies past the three paragraphs, so the box opens with a blank title " ".
    ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(5, false)), "");
    ASSERT_EQ(relayout(), "");
    EXPECT_EQ(boxAttr("width"), "100%");
    EXPECT_EQ(boxAttr("outer-border"), "");
    EXPECT_EQ(boxAttr("title"), " ");
    EXPECT_EQ(text()->editBoxParagraph(), 5);
}

// A box that cannot be made hides no paragraph: the covered index returns to -1 and the view is drawn again.
TEST_F(EditBoxes, ABoxThatCannotBeMadeLeavesTheParagraphShown) {
    // "no-such-box" names no template, so making the box fails at the layout pass.
    ASSERT_EQ(loadList({{"editbox-popup-tag", "no-such-box"}}), "");
    // Dirt is cleared first, so the check below sees a redraw caused by the failure.
    text()->clearDirty();
    ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(0, false)), "");
    // The pass returns an error that names the missing tag.
    EXPECT_NE(relayout().find("no-such-box"), std::string::npos);
    EXPECT_EQ(text()->editBoxParagraph(), -1);
    EXPECT_TRUE(text()->isFullyDirty());
    EXPECT_EQ(root->findObject("main.t.temp-editbox"), nullptr);
    EXPECT_FALSE(text()->isEditBoxPending()) << "not tried again until asked anew";
}

// The box's result: trimmed text committed to the selected paragraph (an empty one becomes the trimmed
// "editbox-empty-value"), the same text or a cancel commits nothing; the box goes in every case.
TEST_F(EditBoxes, TheReadoutsTextIsCommittedTrimmedOrDropped) {
    // A click on paragraph 0 selects it, so requests with −1 cover that paragraph.
    ASSERT_EQ(loadList(), "");
    ASSERT_EQ(click(0), "");
    struct Case {
        const char *typed;
        bool cancelled;
        std::string paragraph;
        std::vector<std::string> heard;
    };
    // The cases run in order. "  Renamed\r\n" trims to "Renamed"; "Renamed " trims to the same
    // text and commits nothing; a cancel commits nothing; " \t" trims to empty and takes
    // "Untitled".
    const std::vector<Case> cases = {
        {"  Renamed\r\n", false, "Renamed", {"text-changed", "paragraph-text-changed"}},
        {"Renamed ", false, "Renamed", {}},
        {"Other", true, "Renamed", {}},
        {" \t", false, "Untitled", {"text-changed", "paragraph-text-changed"}},
    };
    for (const Case &c : cases) {
        // Index −1 asks for the box over the selected paragraph.
        ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(-1, false)), "");
        ASSERT_EQ(relayout(), "");
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(text()->editBoxParagraph(), 0);
        heard().clear();
        // Only the posts of this commit are counted.
        bridge.posts.clear();
        ASSERT_EQ(commit(c.typed, c.cancelled), "");
        EXPECT_EQ(paragraph(0), c.paragraph) << c.typed;
        EXPECT_EQ(heard(), c.heard) << c.typed;
        // After the commit the box is let go: no covered paragraph and no name.
        EXPECT_EQ(text()->editBoxParagraph(), -1);
        EXPECT_TRUE(text()->editBoxName().isEmpty());
        EXPECT_EQ(bridge.posts.size(), 1u) << "the box is released through the bridge";
        // box() falls back to the default name and finds the let-go box, which is released here
        // before the next case.
        releaseObject(box());
    }
}

// A value entry (single-click box) always writes paragraph 0, whatever is selected.
TEST_F(EditBoxes, AValueEntryWritesItsFirstParagraph) {
    // A single-click value entry writes paragraph 0 even with paragraph 2 selected.
    ASSERT_EQ(loadList({{"is-editbox-on-click", "false"}, {"is-editbox-on-singleclick", "true"}}), "");
    text()->wrapper()->setSelectedParagraph(2);
    ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(0, false)), "");
    ASSERT_EQ(relayout(), "");
    EXPECT_EQ(boxAttr("title"), "one");
    ASSERT_EQ(commit("2.5"), "");
    EXPECT_EQ(paragraph(0), "2.5");
    EXPECT_EQ(paragraph(2), "three");
}

// The rename starts half a second after a second click on the selected paragraph: the click makes the timer, a
// further click replaces it, a double click makes none, and the tick asks for the box over the selection.
TEST_F(EditBoxes, TheRenameStartsHalfASecondAfterAReclick) {
    ASSERT_EQ(loadList(), "");
    // The first click on paragraph 2 selects it and starts no timer.
    ASSERT_EQ(click(2), "");
    EXPECT_EQ(text()->editBoxTimer(), nullptr) << "a first click only selects";
    ASSERT_EQ(click(2), "");
    CObject *first = text()->editBoxTimer();
    ASSERT_NE(first, nullptr);
    // The second click on the selected paragraph starts a timer of 0.5 seconds.
    EXPECT_EQ(first->getAttrReal("interval"), 0.5);
    ASSERT_EQ(click(2), "");
    CObject *second = text()->editBoxTimer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "a later click starts the delay again";
    // A double click drops the pending timer and starts none.
    ASSERT_EQ(click(2, true), "");
    EXPECT_EQ(text()->editBoxTimer(), nullptr) << "a double click starts none";

    ASSERT_EQ(click(2), "");
    ASSERT_NE(text()->editBoxTimer(), nullptr);
    // The tick removes the timer and leaves a pending request; the next pass makes the box over
    // paragraph 2.
    ASSERT_EQ(errorMessage(text()->editBoxTimer()->notify("tick")), "");
    EXPECT_EQ(text()->editBoxTimer(), nullptr);
    EXPECT_TRUE(text()->isEditBoxPending());
    ASSERT_EQ(relayout(), "");
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(text()->editBoxParagraph(), 2);
    EXPECT_EQ(boxAttr("title"), "three");
#ifndef _WIN32
    // The release of the press that ends the box (a click elsewhere) starts no timer. Holding the button is the
    // headless backend's to do; the Windows build reads the real button.
    platform::pressKey(platform::virtualKeyLeftButton, true);
    // The commit comes while the left button is held down, as a click elsewhere would end the box.
    ASSERT_EQ(commit("three"), "");
    platform::pressKey(platform::virtualKeyLeftButton, false);
    // The release of that press starts no rename timer.
    ASSERT_EQ(click(2), "");
    EXPECT_EQ(text()->editBoxTimer(), nullptr);
#endif
}

// A box ended by a key (Return) with no button down: the next release still starts no rename, so a click right
// after Return does not open the box again half a second later; the click after that one renames again.
TEST_F(EditBoxes, TheReleaseAfterABoxEndedByAKeyStartsNoRename) {
    ASSERT_EQ(loadList(), "");
    // Paragraph 2 is selected, and the box is ended by a commit with no button down.
    ASSERT_EQ(click(2), "");
    ASSERT_EQ(errorMessage(text()->requestParagraphEditBox(-1, false)), "");
    ASSERT_EQ(relayout(), "");
    ASSERT_NE(box(), nullptr);
    ASSERT_EQ(commit("Third"), "");
    // The first click after the box starts no timer, even though it re-clicks the selection.
    ASSERT_EQ(click(2), "");
    EXPECT_EQ(text()->editBoxTimer(), nullptr);
    // The click after that starts the timer again.
    ASSERT_EQ(click(2), "");
    EXPECT_NE(text()->editBoxTimer(), nullptr);
}

// --- virtual keyboard ---

// Keys of the on-screen keyboard become key presses of the view: letters lower case unless the caps button is
// active, "CAPS" switches the button, the editing keys map to their commands, a key text counts by its first
// character.
TEST_F(TextViews, VirtualKeyboardKeysTypeIntoTheView) {
    // "caps" is a plain object whose "is-active" stands for the caps button; its state is read
    // back after each key.
    ASSERT_EQ(
        loadText({element("core:object", "caps", {{"is-active", "0"}}), element("ui:textview", "t",
                                                                                textAttrs({{"title", ""},
                                                                                           {"is-read-only", "false"},
                                                                                           {"is-accept-enter", "true"},
                                                                                           {"width", "100"},
                                                                                           {"height", "20"}}))}),
        "");
    // The press and focus set up editing at the end of the empty title.
    ASSERT_EQ(run("mouse-press", {{"x", "99"}, {"y", "5"}}), "");
    ASSERT_EQ(run("focus", {}), "");
    CObject *caps = root->findObject("main.caps");
    struct Case {
        const char *key;
        std::string paragraph;
        bool caps;
    };
    // Cases in order: "A" types "a" with caps off. "CAPS" switches caps on. "A" then types "A",
    // while "ok" types its first character "o" as written. "Z" with caps off gives "z". "Bkspace"
    // deletes, and "" changes nothing.
    const std::vector<Case> cases = {
        {"A", "a", false},        {"CAPS", "a", true},           {"A", "aA", true},
        {"ok", "aAo", true},      {"CAPS", "aAo", false},        {"Z", "aAoz", false},
        {"1", "aAoz1", false},    {".", "aAoz1.", false},        {" ", "aAoz1. ", false},
        {"-", "aAoz1. -", false}, {"Bkspace", "aAoz1. ", false}, {"", "aAoz1. ", false},
    };
    for (const Case &c : cases) {
        // Each key names the caps button as "^caps", resolved from the view to "main.caps".
        ASSERT_EQ(run("virtual-keyboard-press", {{"key", c.key}, {"caps-button", "^caps"}}), "") << c.key;
        EXPECT_EQ(paragraph(0), c.paragraph) << c.key;
        EXPECT_EQ(caps->getAttrBool("is-active"), c.caps) << c.key;
    }
    // Without a caps button "CAPS" does nothing and letters stay small.
    ASSERT_EQ(run("virtual-keyboard-press", {{"key", "CAPS"}, {"caps-button", "^nothing"}}), "");
    ASSERT_EQ(run("virtual-keyboard-press", {{"key", "Q"}, {"caps-button", "^nothing"}}), "");
    EXPECT_EQ(paragraph(0), "aAoz1. q");
    // "OK" is Enter: the view gives the focus up.
    listener()->current = "window";
    heard().clear();
    // "OK" acts as Enter; with "is-accept-enter" the view gives the focus up.
    ASSERT_EQ(run("virtual-keyboard-press", {{"key", "OK"}}), "");
    EXPECT_EQ(heard(), std::vector<std::string>{"window is-tab=0 key-focus-view="});
}

// Focus asks for the keyboard, the next layout pass opens it as the view's popup (a new one each time) and blur
// closes it; a view that does not allow it, or the editor-wide setting off, opens none.
TEST_F(TextViews, FocusOpensTheVirtualKeyboardAndBlurClosesIt) {
    // Only "t" allows the keyboard and names one; "u" allows none.
    ASSERT_EQ(
        loadText({element("test:popup-textview", "t",
                          textAttrs({{"title", "12"},
                                     {"is-read-only", "false"},
                                     {"is-virtual-keyboard-allowed", "true"},
                                     {"virtual-keyboard-tag", "ui:virtual-keyboard-digital"},
                                     {"width", "100"},
                                     {"height", "20"}})),
                  element("test:popup-textview", "u",
                          textAttrs({{"title", "x"}, {"is-read-only", "false"}, {"width", "100"}, {"height", "20"}}))}),
        "");
    auto *view = dynamic_cast<CPopupTextView *>(text());
    auto *other = dynamic_cast<CPopupTextView *>(text("main.u"));
    // A keyboard opened earlier from this window is closed first.
    ASSERT_EQ(errorMessage(listener()->setAttr("last-virtual-keyboard", "main.u", false)), "");
    // The focus only marks the keyboard as pending; no request is made before the layout pass.
    ASSERT_EQ(run("focus", {}), "");
    EXPECT_TRUE(view->isVirtualKeyboardPending());
    EXPECT_TRUE(view->toggles.empty());
    ASSERT_EQ(relayout(), "");
    EXPECT_FALSE(view->isVirtualKeyboardPending());
    // The request always creates a new popup and aligns it to the bottom centre.
    EXPECT_EQ(view->toggles, std::vector<std::string>{"toggle is-popup-toggle-always-create=1 "
                                                      "popup-tag=ui:virtual-keyboard-digital "
                                                      "window-alignment=bottom-local-center"});
    EXPECT_EQ(other->toggles, std::vector<std::string>{"close-window"});
    other->toggles.clear();
    view->toggles.clear();
    // The blur closes the keyboard with a bare "toggle".
    ASSERT_EQ(run("blur", {}), "");
    EXPECT_EQ(view->toggles, std::vector<std::string>{"toggle"});

    // "u" does not allow a keyboard, so focus, a layout pass and blur make no request.
    ASSERT_EQ(run("focus", {}, "main.u"), "");
    ASSERT_EQ(relayout(), "");
    ASSERT_EQ(run("blur", {}, "main.u"), "");
    EXPECT_TRUE(other->toggles.empty());

    // The setting off.
    CObject *settings = add(root->findObject("ui"), "core:object", "global-settings");
    ASSERT_EQ(errorMessage(settings->setAttr("show-virtual-keyboard", "false", false)), "");
    view->toggles.clear();
    ASSERT_EQ(run("focus", {}), "");
    ASSERT_EQ(relayout(), "");
    ASSERT_EQ(run("blur", {}), "");
    EXPECT_TRUE(view->toggles.empty());
}

} // namespace

} // namespace tarn::test
