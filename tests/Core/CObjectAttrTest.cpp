// Attributes: setting and reading, references in braces, live bindings and their watchers.
#include "Support/ObjectTreeFixture.h"

#include "Core/AttrReadRecorder.h"

namespace tarn::test {
namespace {

using Names = std::vector<std::string>;

// Adds nothing to the ObjectTree fixture, so every attribute test shares its root and shared trees
// and helpers such as add, attr and errorEntries.
class CObjectAttrs : public ObjectTree {};

// Checks that each typed reader turns the stored text into its type, and that the text read back
// can differ from the text written.
TEST_F(CObjectAttrs, TextsAreTypedAndConverted) {
    CObject *o = add(root, "core:object", "o");
    struct Case {
        const char *text;
        bool asBool;
        int32_t asInt;
        double asReal; // not checked for booleans
        const char *asText;
    };
    // For example, "0x1F" reads as 31 and its text comes back as "31", so hex text is kept as its
    // number. "1,5" keeps its text and reads as real 1.5 but as int 0. "TRUE" in capitals is not a
    // boolean, so case matters.
    const Case cases[] = {
        {"42", true, 42, 42.0, "42"},    {"0x1F", true, 31, 31.0, "31"},    {"0.5", false, 0, 0.5, "0.5"},
        {"true", true, 1, 0.0, "true"},  {"false", false, 0, 0.0, "false"}, {"", false, 0, 0.0, ""},
        {"TRUE", false, 0, 0.0, "TRUE"}, {"1,5", false, 0, 1.5, "1,5"},     {"-3", true, -3, -3.0, "-3"},
    };
    // Every row writes the same attribute "v", so each row overwrites the last and the readers
    // must follow the newest text.
    for (const Case &c : cases) {
        EXPECT_EQ(o->setAttr("v", c.text, true), nullptr);
        EXPECT_EQ(o->getAttrBool("v"), c.asBool) << c.text;
        EXPECT_EQ(o->getAttrInt("v"), c.asInt) << c.text;
        // Real reads of "true" and "false" are left unchecked, so the asReal column holds no
        // expectation for those two rows.
        if (std::string(c.text) != "true" && std::string(c.text) != "false") {
            EXPECT_DOUBLE_EQ(o->getAttrReal("v"), c.asReal) << c.text;
        }
        EXPECT_EQ(attr(o, "v"), c.asText) << c.text;
    }
    // An integer setter stores the decimal text, so -7 reads back as "-7".
    EXPECT_EQ(o->setAttrInt("i", -7, true), nullptr);
    EXPECT_EQ(attr(o, "i"), "-7");
    EXPECT_EQ(o->setAttrReal("r", 1.0, true), nullptr);
    // A real is written with four decimals, so 1.0 comes back as "1.0000" and still reads as int
    // 1.
    EXPECT_EQ(attr(o, "r"), "1.0000");
    EXPECT_EQ(o->getAttrInt("r"), 1);
}

// A name that was never set reads as false, 0, 0.0 or an empty string, and no error is raised.
TEST_F(CObjectAttrs, MissingAttributesReadAsDefaults) {
    CObject *o = add(root, "core:object", "o");
    EXPECT_FALSE(o->getAttrBool("missing"));
    EXPECT_EQ(o->getAttrInt("missing"), 0);
    EXPECT_EQ(o->getAttrReal("missing"), 0.0);
    // Compared by address: the string reader returns a reference to the shared emptyString object
    // itself.
    EXPECT_EQ(&o->getAttrString("missing"), &emptyString);
    // Only the object's own attributes count.
    EXPECT_EQ(root->setAttr("inherited", "5", true), nullptr);
    // Lookup by name does not reach the parent, so root's "inherited" reads as 0 on the child.
    EXPECT_EQ(o->getAttrInt("inherited"), 0);
}

// An empty name is accepted without an error by each setter, yet nothing is stored.
TEST_F(CObjectAttrs, EmptyNamesAndReadOnlyObjectsChangeNothing) {
    CObject *o = add(root, "core:object", "o");
    EXPECT_EQ(o->setAttr("", "x", true), nullptr);
    EXPECT_EQ(o->setAttrInt("", 1, true), nullptr);
    // A CAttrValue built from text exercises the setAttrValue path as well as the text and integer
    // setters.
    CAttrValue value;
    value.setFromText("x");
    EXPECT_EQ(o->setAttrValue("", value, true), nullptr);
    EXPECT_FALSE(o->hasAttr(""));
}

// The test:recorder class logs "object:attribute=value" for each attribute it handles. Its "fail"
// handler returns an error instead.
TEST_F(CObjectAttrs, HandlersRunNowOrLaterAndAreLookedUpOnce) {
    CObject *r = add(root, "test:recorder", "r");
    objectLog().clear();
    EXPECT_EQ(r->setAttr("a", "now", true), nullptr);
    EXPECT_EQ(r->setAttrInt("b", 3, true), nullptr);
    EXPECT_EQ(r->setAttr("unhandled", "x", true), nullptr);
    // "unhandled" has no handler, so it is stored without a log line and without an error. The
    // integer 3 is logged as its text.
    EXPECT_EQ(objectLog(), (Names{"r:a=now", "r:b=3"}));
    std::vector<std::string> entries = errorEntries(r->setAttr("fail", "x", true));
    // Entry 0 is the message. Entry 2 is the recorder's source location. Entry 3 is the CObject
    // location, tagged with the object's name after " ) // ". Entry 1 is not checked.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0], "Handler failed.");
    EXPECT_EQ(entries[2].rfind("tests/Core/CRecorder( ", 0), 0u);
    EXPECT_NE(entries[3].find("Sources/Core/CObject( "), std::string::npos);
    EXPECT_NE(entries[3].find(" ) // r"), std::string::npos);
    // The value stays stored although its handler failed.
    EXPECT_EQ(attr(r, "fail"), "x");
}

// Two objects with different tags take handlers from their own class tables.
TEST_F(CObjectAttrs, DerivedTablesReplaceHandlersForTheirClassOnly) {
    CObject *base = add(root, "test:recorder", "base");
    CObject *derived = add(root, "test:recorder-derived", "derived");
    objectLog().clear();
    EXPECT_EQ(base->setAttr("a", "1", true), nullptr);
    EXPECT_EQ(derived->setAttr("a", "2", true), nullptr);
    EXPECT_EQ(derived->setAttr("b", "3", true), nullptr);
    // The derived class's "a" handler logs "derived-a". Its "b" still reaches the base handler.
    // The base object keeps its own "a" handler.
    EXPECT_EQ(objectLog(), (Names{"base:a=1", "derived:derived-a=2", "derived:b=3"}));
}

// Builds ui.window.panel.knob under root and project under shared. Each case below writes a text
// with brace references and checks the expanded result that gets stored.
TEST_F(CObjectAttrs, ReferencesCopyAttributesOfTheObjectItsAncestorsAndOtherObjects) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *window = add(ui, "core:object", "window");
    CObject *panel = add(window, "core:object", "panel");
    CObject *knob = add(panel, "core:object", "knob");
    CObject *project = add(shared, "core:object", "project");
    EXPECT_EQ(project->setAttr("app-name", "Emberline", true), nullptr);
    EXPECT_EQ(window->setAttr("title-close", "Close it", true), nullptr);
    // panel holds the text "ui.window". A later case reads it through a nested reference to build
    // a path.
    EXPECT_EQ(panel->setAttr("window-full-name", "ui.window", true), nullptr);
    EXPECT_EQ(panel->setAttr("color", "Red", true), nullptr);
    EXPECT_EQ(window->setAttr("font-name", "base", true), nullptr);

    struct Case {
        CObject *object;
        const char *name;
        const char *text;
        const char *expected;
    };
    // A bare {name} finds the name on the object or an ancestor, so {color} on knob gives panel's
    // "Red". With @, that same lookup finds nothing and falls back to the "none" after ?.
    // {?default} takes the ancestors' same-named attribute, so knob gets window's "base", while ui
    // has no such ancestor and keeps the default text. Any unbalanced brace leaves the whole text
    // as written, even a well-formed {color} inside it. An unresolved reference expands to
    // nothing.
    const Case cases[] = {
        {knob, "label-full-name", "{full-name}", "ui.window.panel.knob"},
        {knob, "title", "{/shared::project app-name} v1", "Emberline v1"},
        {knob, "title", "{/{window-full-name} title-close}", "Close it"},
        {knob, "font-name", "{?shared::font.base}", "base"},
        {ui, "font-name", "{?shared::font.base}", "shared::font.base"},
        {knob, "c2", "{@color?none}", "none"},
        {knob, "c3", "{color}", "Red"},
        {knob, "x", "{color}/{color}", "Red/Red"},
        {knob, "x", "A{nothing.there}", "A"},
        {knob, "x", "A{/no.such thing}B", "AB"},
        {knob, "x", "{ unclosed", "{ unclosed"},
        {knob, "x", "{color} and {", "{color} and {"},
        {knob, "x", "}{color}{", "}{color}{"},
        {knob, "path", "{/^ full-name}./ui.color-swatch", "ui.window.panel./ui.color-swatch"},
        {knob, "num", "{/shared::project missing?12}", "12"},
        {knob, "color", "{/^?Panel}", "Red"},
        {knob, "color", "{@/^?Panel}", "Red"},
        {knob, "color", "{@/^^?Panel}", "Panel"},
        {panel, "color", "{/^?Panel}", "Panel"},
    };
    // The path "/^" names the parent: on knob, "{/^ full-name}" yields panel's "ui.window.panel".
    // With no attribute name it reads the attribute being set, so knob's color gets panel's "Red",
    // while "^^" (window) and panel's own parent have no color and give the default "Panel".
    for (const Case &c : cases) {
        EXPECT_EQ(c.object->setAttr(c.name, c.text, true), nullptr);
        EXPECT_EQ(attr(c.object, c.name), c.expected) << c.text;
    }
    // The default "12" written from a missing attribute reads back as the integer 12.
    EXPECT_EQ(knob->getAttrInt("num"), 12);
}

// {?default} prefers an earlier value over its default text.
TEST_F(CObjectAttrs, InheritedFormKeepsThePreviousValue) {
    CObject *parent = add(root, "core:object", "p");
    CObject *child = add(parent, "core:object", "c");
    // Neither the child nor its parent holds "size", so the default 7 is used.
    EXPECT_EQ(child->setAttr("size", "{?7}", true), nullptr);
    EXPECT_EQ(attr(child, "size"), "7");
    EXPECT_EQ(child->setAttr("size", "9", true), nullptr);
    // With no default text, "{?}" keeps the child's own earlier 9.
    EXPECT_EQ(child->setAttr("size", "{?}", true), nullptr);
    EXPECT_EQ(attr(child, "size"), "9");
    EXPECT_EQ(parent->setAttr("flag", "true", true), nullptr);
    // The parent's "true" wins over the default "false".
    EXPECT_EQ(child->setAttr("flag", "{?false}", true), nullptr);
    EXPECT_EQ(attr(child, "flag"), "true");
}

// Checks that text coming out of a reference is pasted as it stands: braces inside it are neither
// expanded nor treated as a binding.
TEST_F(CObjectAttrs, ValuesHoldingBracesAreNotExpandedAgain) {
    CObject *o = add(root, "core:object", "o");
    CObject *source = add(root, "core:object", "src");
    EXPECT_EQ(source->setAttr("v", "one", true), nullptr);
    // Text from outside is stored as it stands.
    EXPECT_EQ(o->setAttrText("half", "{half", true), nullptr);
    EXPECT_EQ(o->setAttrText("self", "{self}", true), nullptr);
    EXPECT_EQ(o->setAttrText("evil", "{*/src v}", true), nullptr);
    EXPECT_EQ(attr(o, "evil"), "{*/src v}");
    EXPECT_EQ(o->setAttrText("close", "x}", true), nullptr);

    struct Case {
        const char *text;
        const char *expected;
    };
    // Traces: "{half}}" gives the stored "{half" plus "}". In "{{close}", the inner reference
    // gives "x}", so the result is "{x}" and is not read again. In "{{self}}", the inner reference
    // yields "{self}". The outer braces use that as a name, find nothing and give "". In
    // "{{half}}}", the same happens with "{half", leaving only the last "}".
    const Case cases[] = {
        {"{half}}", "{half}"}, {"{self}", "{self}"}, {"{{self}}", ""},           {"{evil}", "{*/src v}"},
        {"{{close}", "{x}"},   {"{{half}}}", "}"},   {"{close}{close}", "x}x}"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(o->setAttr("out", c.text, true), nullptr);
        EXPECT_EQ(attr(o, "out"), c.expected) << c.text;
    }
    // Nothing of the above bound to the source.
    EXPECT_EQ(source->setAttr("v", "two", true), nullptr);
    EXPECT_EQ(attr(o, "evil"), "{*/src v}");
    EXPECT_EQ(attr(o, "out"), "x}x}");
}

// Checks that a live binding carries text set by setAttrText on to its watcher as plain text.
TEST_F(CObjectAttrs, TextFromOutsideReachesWatchersAsItStands) {
    CObject *store = add(root, "core:object", "store");
    CObject *secret = add(root, "core:object", "secret");
    CObject *view = add(root, "core:object", "view");
    EXPECT_EQ(secret->setAttr("v", "hidden", true), nullptr);
    EXPECT_EQ(store->setAttrText("item", "plain", true), nullptr);
    // The "*" form binds view's "shown" to store's "item" and copies its current text "plain".
    EXPECT_EQ(view->setAttr("shown", "{*/store item}", true), nullptr);
    EXPECT_EQ(attr(view, "shown"), "plain");
    // A settings item that happens to hold references is passed on as text: nothing is read or bound.
    EXPECT_EQ(store->setAttrText("item", "{/secret v}{*/secret v}", true), nullptr);
    // The binding follows the change of "item", but the references inside the new text are passed
    // on unexpanded.
    EXPECT_EQ(attr(view, "shown"), "{/secret v}{*/secret v}");
    EXPECT_EQ(secret->setAttr("v", "changed", true), nullptr);
    EXPECT_EQ(attr(view, "shown"), "{/secret v}{*/secret v}");
}

// Binds the recorder's "a" to style's "panel-color". Each change of the source is copied over and
// runs the recorder's handler again.
TEST_F(CObjectAttrs, LiveBindingsFollowTheirSource) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *style = add(ui, "core:object", "style");
    CObject *panel = add(ui, "core:object", "panel");
    CObject *view = add(panel, "test:recorder", "view");
    EXPECT_EQ(style->setAttr("panel-color", "Grey", true), nullptr);
    objectLog().clear();
    EXPECT_EQ(view->setAttr("a", "{*/ui.style panel-color}", true), nullptr);
    EXPECT_EQ(attr(view, "a"), "Grey");
    EXPECT_EQ(style->setAttr("panel-color", "Blue", true), nullptr);
    EXPECT_EQ(attr(view, "a"), "Blue");
    EXPECT_EQ(style->setAttrInt("panel-color", 5, true), nullptr);
    EXPECT_EQ(view->getAttrInt("a"), 5);
    // The integer 5 arrives as its text "5". The initial copy is logged as well as each later
    // change.
    EXPECT_EQ(objectLog(), (Names{"view:a=Grey", "view:a=Blue", "view:a=5"}));

    // Releasing the watcher withdraws the binding from the source.
    releaseObject(view);
    // This set finds no binding to the released view and must still return no error.
    EXPECT_EQ(style->setAttr("panel-color", "Green", true), nullptr);
}

TEST_F(CObjectAttrs, LiveBindingEdgeCases) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *style = add(ui, "core:object", "style");
    CObject *view = add(ui, "core:object", "view");

    // A source attribute that does not exist yet: empty now, followed later.
    EXPECT_EQ(view->setAttr("later", "{*/ui.style later-attr}", true), nullptr);
    EXPECT_EQ(attr(view, "later"), "");
    EXPECT_EQ(style->setAttr("later-attr", "arrived", true), nullptr);
    EXPECT_EQ(attr(view, "later"), "arrived");

    // "scheme" expands to nothing but is bound.
    EXPECT_EQ(style->setAttr("scheme", "dark", true), nullptr);
    EXPECT_EQ(view->setAttr("look", "{*/ui.style scheme}", true), nullptr);
    EXPECT_EQ(attr(view, "look"), "");
    EXPECT_EQ(style->setAttr("scheme", "light", true), nullptr);
    EXPECT_EQ(attr(view, "look"), "light");

    // Two attributes bound to one source attribute: the later binding wins.
    EXPECT_EQ(style->setAttr("hue", "1", true), nullptr);
    EXPECT_EQ(view->setAttr("first", "{*/ui.style hue}", true), nullptr);
    EXPECT_EQ(view->setAttr("second", "{*/ui.style hue}", true), nullptr);
    EXPECT_EQ(style->setAttr("hue", "2", true), nullptr);
    // "first" keeps the "1" it had before "second" was bound.
    EXPECT_EQ(attr(view, "first"), "1");
    EXPECT_EQ(attr(view, "second"), "2");

    // Fewer than two words, no source, or the object itself: nothing bound.
    EXPECT_EQ(view->setAttr("lonely", "A{*/ui.style}B", true), nullptr);
    EXPECT_EQ(attr(view, "lonely"), "AB");
    EXPECT_EQ(view->setAttr("nowhere", "{*/ui.gone hue}", true), nullptr);
    // "ui.gone" names no object, so the result is empty.
    EXPECT_EQ(attr(view, "nowhere"), "");
    EXPECT_EQ(view->setAttr("own", "x", true), nullptr);
    EXPECT_EQ(view->setAttr("mirror", "{*/ui.view own}", true), nullptr);
    // Binding to an attribute of the object itself yields empty, although "own" holds "x".
    EXPECT_EQ(attr(view, "mirror"), "");
}

// Without a leading "/", the first word names a child of the object or of an ancestor. Here the
// search goes view, panel, ui, and the child named "style" is found under ui.
TEST_F(CObjectAttrs, LiveBindingByChildNameSearchesUpTheAncestors) {
    CObject *ui = add(root, "core:object", "ui");
    CObject *style = add(ui, "core:object", "style");
    // A second child also named "style" is added. The binding still follows the first one, so the
    // earlier child of that name is taken.
    add(ui, "core:object", "style");
    CObject *panel = add(ui, "core:object", "panel");
    CObject *view = add(panel, "core:object", "view");
    EXPECT_EQ(style->setAttr("tone", "warm", true), nullptr);
    EXPECT_EQ(view->setAttr("tone", "{*style tone}", true), nullptr);
    EXPECT_EQ(attr(view, "tone"), "warm");
    EXPECT_EQ(style->setAttr("tone", "cold", true), nullptr);
    EXPECT_EQ(attr(view, "tone"), "cold");
}

// Checks that bindings which feed each other stop with an error naming the attribute, instead of
// copying back and forth.
TEST_F(CObjectAttrs, BindingsInACycleFailInsteadOfRecursingForever) {
    CObject *a = add(root, "core:object", "a");
    CObject *b = add(root, "core:object", "b");
    EXPECT_EQ(a->setAttr("v", "{*/b v}", true), nullptr);
    // Binding back closes the cycle: the first change already goes round until it is stopped.
    std::vector<std::string> entries = errorEntries(b->setAttr("v", "{*/a v}", true));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Attribute bindings of 'v' form a cycle.");
    // After the cycle is closed, a plain write to a.v goes round again and fails with the same
    // error.
    entries = errorEntries(a->setAttr("v", "spin", true));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], "Attribute bindings of 'v' form a cycle.");
}

// Checks that setAttrs with false stores a map without running handlers, and that a later call
// with true runs them.
TEST_F(CObjectAttrs, SetAttrsAppliesAMapAndRunsDeferredHandlers) {
    CObject *r = add(root, "test:recorder", "r");
    CObject *src = add(root, "core:object", "src");
    EXPECT_EQ(src->setAttr("v", "linked", true), nullptr);
    CAttrMap attrs;
    // The reference in "a" is expanded by the time its handler runs, so it logs "linked".
    attrs.findOrInsert("a")->value.setFromText("{/src v}");
    attrs.findOrInsert("b")->value.setInt(4);
    attrs.findOrInsert("c")->value.setReal(0.5);
    objectLog().clear();
    // With false nothing is logged, so the handlers are held back.
    EXPECT_EQ(r->setAttrs(attrs, false), nullptr);
    EXPECT_TRUE(objectLog().empty());
    // The empty map adds nothing, but true runs the handlers held back by the earlier call,
    // logging the real 0.5 as "0.5000".
    EXPECT_EQ(r->setAttrs(CAttrMap(), true), nullptr);
    EXPECT_EQ(objectLog(), (Names{"r:c=0.5000", "r:b=4", "r:a=linked"}));
    EXPECT_DOUBLE_EQ(r->getAttrReal("c"), 0.5);
}

} // namespace
} // namespace tarn::test

namespace tarn::test {
namespace {

// Maps of attribute maps by name (the condition maps of state switches) own their nested maps: destroying the
// outer map frees every nested entry with its cached text and key; the leak checker of the sanitizer build
// watches it.
TEST(CAttrMapNesting, NestedAttributeMapsAreFreedWithTheirMap) {
    CTreeMap<CString, CAttrMap> conditions;
    for (int i = 0; i < 20; ++i) {
        // Each key is the number in base 10 followed by a long suffix, e.g.
        // "7-a-name-longer-than-the-inline-buffer". The same key is used again below.
        CAttrMap &map =
            conditions.findOrInsert(CString::fromInt(i, 0, 10) + "-a-name-longer-than-the-inline-buffer")->value;
        map.findOrInsert("text")->value.setFromText("a text long enough to need a block of the pool");
        map.findOrInsert("number")->value.setInt(i);
        // The integer's text has one digit for 0 to 9 and two for 10 to 19, e.g. 12 gives "12".
        EXPECT_EQ(map.findOrInsert("number")->value.getText().length(), i < 10 ? 1 : 2);
    }
    // The copy is taken before the removal and still has key 7 with number 7 afterwards, so it
    // holds its own nested maps.
    CTreeMap<CString, CAttrMap> copy(conditions);
    EXPECT_EQ(copy.count(), 20);
    conditions.remove("7-a-name-longer-than-the-inline-buffer");
    EXPECT_EQ(conditions.count(), 19);
    EXPECT_EQ(copy.find("7-a-name-longer-than-the-inline-buffer")->value.find("number")->value.getInt(), 7);
}

// In the build with the read recorder, each read by name of an attribute that the object's class does not
// declare reaches the recorder, through every reader; declared names, plain objects, the object's own names
// and the references and bindings that descriptions write do not.
std::vector<std::string> &recordedReads() {
    // A function-local static shared by every test, so the test clears it before installing the
    // recorder.
    static std::vector<std::string> reads;
    return reads;
}

void noteRead(const CObject *object, const CString &name) {
    // Each entry is "object-name attribute-name", e.g. "t b".
    recordedReads().push_back(str(object->getName()) + " " + str(name));
}

TEST_F(CObjectAttrs, ReadsOfUndeclaredAttributesReachTheRecorder) {
    // The recorder exists only in some builds, so elsewhere the test is skipped rather than
    // failed.
    if (!recordsUndeclaredReads())
        GTEST_SKIP() << "built without the read recorder";
    CObject *timer = add(root, "core:timer", "t");
    CObject *plain = add(root, "core:object", "o");
    // "fps" is declared by the timer's class, so reading it must not be recorded.
    ASSERT_NE(timer->getClassRecord()->findAttrDecl("fps"), nullptr);
    // "colour" is set before the recorder is installed, so this write cannot add to the list.
    EXPECT_EQ(timer->setAttr("colour", "red", true), nullptr);
    recordedReads().clear();
    // Installing returns the previous recorder, which is none here. Removing it on the later line
    // returns &noteRead.
    EXPECT_EQ(setUndeclaredReadRecorder(&noteRead), nullptr);

    timer->getAttrReal("fps");
    plain->getAttrInt("anything");
    EXPECT_EQ(str(timer->getName()), "t");
    EXPECT_EQ(str(timer->getAttrString("full-name")), "t");
    EXPECT_EQ(root->setAttr("copy", "{*t colour}", true), nullptr);
    EXPECT_EQ(plain->setAttr("also", "{/t colour}", true), nullptr);
    // The streamed message is built only when the check fails, so front() is reached only with a
    // non-empty list.
    EXPECT_TRUE(recordedReads().empty()) << recordedReads().front();

    timer->getAttrBool("b");
    timer->getAttrInt("i");
    timer->getAttrReal("r");
    // This read is recorded although the timer holds "colour": holding an attribute does not make
    // its name declared.
    timer->getAttrString("colour");
    timer->findAttr("f");
    EXPECT_EQ(setUndeclaredReadRecorder(nullptr), &noteRead);
    // The recorder is already removed, so "after" is missing from the list below.
    timer->getAttrBool("after");
    EXPECT_EQ(recordedReads(), (Names{"t b", "t i", "t r", "t colour", "t f"}));
}

} // namespace
} // namespace tarn::test
