// ember ui text: lays paragraphs out with the shipped fonts, as a text view's wrapper does, and lists every
// paragraph, line and glyph with the numbers that drawing and hit testing start from. With --png or --keys it
// builds a headless text view over the same paragraphs; --keys focuses it (by a click or as Tab does), types
// into it with the clipboard --clipboard gives, and lists what the keys left: paragraphs, focus, undo position,
// clipboard and the view's attributes. --png writes its pixels.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "HeadlessUi.h"
#include "ToolText.h"

#include "Core/Application.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CSystem.h"
#include "PngWriter.h"
#include "UI/CLinearBitmap.h"
#include "UI/CSectorMap.h"
#include "UI/CTextView.h"
#include "UI/CTextWrapper.h"
#include "UI/CViewArea.h"
#include "UI/Resources/CFontObject.h"

#include <cmath>
#include <utility>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tarn;
using ember::COptionParser;
using ember::escaped;
using ember::parseNumber;
using ember::parseSize;

COptionParser textOptions() {
    COptionParser options("ember ui text");
    options.option("--scale", "S", "the UI scale");
    options.option("--width", "W", "the width the text wraps at");
    options.option("--size", "WxH", "gives the view that size in layout units (the text wraps at its width)");
    options.repeated("--attr", "NAME=VALUE",
                     "font-name, text-alignment, text-alignment-v, is-text-wrapped, height, "
                     "line-height-modifier, paragraph-spacing, is-password, max-paragraph-length, "
                     "active-paragraph, active-paragraph-prefix lay the text out; for a view (--png or --keys) "
                     "every attribute a text view declares (text-color, is-read-only, max-item-count, "
                     "max-text-height...) goes to the view as well");
    options.option("--png", "OUT.png",
                   "renders a text view of the paragraphs on black (palette Default, text "
                   "colour Text, which the base colour Panel makes PanelText, unless given)");
    options.option("--palette", "NAME", "the palette of the picture");
    options.option("--keys", "KEYS",
                   "focuses the view and types KEYS: characters and {left} {right} {up} {down} "
                   "{home} {end} {bs} {del} {enter} {esc} {tab} {shift-left} {shift-right} {all} {cut} {copy} "
                   "{paste} {undo} {redo}; then it lists the view's paragraphs, its attributes, its undo "
                   "position and the clipboard; a picture shows the caret in its visible phase");
    options.option("--focus", "click|tab",
                   "with --keys: a click at the end of the text (the default), or as the "
                   "Tab key gives it, the whole text selected");
    options.option("--clipboard", "TEXT", "with --keys: fills the clipboard before the keys");
    options.restArguments("PARAGRAPH", 1);
    options.note("--width and --size exclude each other. Options come before the paragraphs.");
    options.endOptionsAtPositional();
    return options;
}

// Stands in for the text view's window. The view's keys ask its window to take the focus away ("focus-lost",
// after Escape) or to move it ("change-key-focus": Enter with is-accept-enter, Tab in a group); the stand-in
// blurs and focuses the views as a window's key-focus handling does, so that a cancelled or committed edit is
// listed as the view shows it afterwards.
class CTextWindow : public CObject {
public:
    static constexpr const char *kType = "ember:text-window";

    static CObject *create(CObjectClass *record) {
        auto *window = new CTextWindow();
        window->setClassRecord(record);
        return window;
    }
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        // The root view tells its window when its tree is ready, and hover changes restart an auto-click that
        // this window does not have.
        for (const char *quiet : {"content-ready", "reset-auto-click"})
            record->addEvent(quiet, static_cast<CEventHandler>([](CObject *) -> CError * { return nullptr; }));
        record->addEvent("focus-lost", static_cast<CEventHandler>([](CObject *object) -> CError * {
                             return static_cast<CTextWindow *>(object)->moveFocus(nullptr, false);
                         }));
        record->addEvent("change-key-focus",
                         static_cast<CEventParamHandler>([](CObject *object, CAttrMap &params) -> CError * {
                             auto *self = static_cast<CTextWindow *>(object);
                             const CString name = params.findOrInsert("key-focus-view")->value.getText();
                             auto *view = name.isEmpty() ? nullptr : dynamic_cast<CView *>(self->findObject(name));
                             return self->moveFocus(view, params.findOrInsert("is-tab")->value.getInt() != 0);
                         }));
    }
    static CError *registerType() {
        if (CClassRegistry::global().findCreator(kType) != nullptr)
            return nullptr;
        auto *record = new CObjectClass();
        buildAttrTable(record);
        return CObject::registerCreator(kType, create, record);
    }

    // The old view's blur, then the new view's focus; none takes the focus away.
    CError *moveFocus(CView *view, bool isTab) {
        CView *old = m_focused.isEmpty() ? nullptr : dynamic_cast<CView *>(findObject(m_focused));
        if (old == view)
            return nullptr;
        m_focused = emptyString;
        if (old != nullptr)
            if (CError *error = old->runEvent("blur"))
                return error;
        if (view == nullptr)
            return nullptr;
        m_focused = view->getFullName();
        CAttrMap params;
        params.findOrInsert("is-tab")->value.setInt(isTab ? 1 : 0);
        return view->runEvent("focus", params);
    }

private:
    CString m_focused;
};

bool parseFlag(const std::string &text, bool &value) {
    if (text == "1" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

struct Options {
    double scale = 1.0;
    bool hasWidth = false;
    double width = 0.0;
    double height = 0.0;
    std::string fontName = "font.base";
    int32_t alignment = CTextWrapper::kAlignCentre;
    int32_t verticalAlignment = CTextWrapper::kAlignTop;
    int32_t wrapped = -1;
    double lineHeightModifier = 0.0;
    double paragraphSpacing = 0.0;
    bool password = false;
    int32_t maxParagraphLength = 0;
    int32_t activeParagraph = -1;
    std::string activePrefix;
    std::vector<const char *> paragraphs;
    // For --png: the attributes as given, the picture's path, its palette and the keys to type.
    std::vector<std::pair<std::string, std::string>> viewAttrs;
    std::string png;
    std::string palette = "Default";
    std::string keys;
    bool hasKeys = false;
    // --size: the view's size in layout units; 0 when not given.
    double sizeWidth = 0.0;
    double sizeHeight = 0.0;
    bool isTabFocus = false;
    std::string clipboard;
    bool hasClipboard = false;
};

// The class record of the text view: the attributes it declares are the ones --attr gives the view.
const CObjectClass *textViewClass() {
    const CCreatorEntry *entry = CClassRegistry::global().findCreator(CString("ui:textview"));
    return entry != nullptr ? entry->record : nullptr;
}

// Null when the text reads as a value of the type as the view's readers take it, else what the type needs.
const char *typeProblem(CAttrType type, const std::string &text) {
    const CString value = ember::fromUtf8(text);
    bool reads = true;
    if (type == CAttrType::integer) {
        value.toIntBits(0, &reads);
        return reads ? nullptr : "the value is a whole number";
    }
    if (type == CAttrType::real) {
        double number = 0.0;
        return parseDecimal(value, number, false) ? nullptr : "the value is a number";
    }
    if (type == CAttrType::boolean)
        return parseFlag(text, reads) ? nullptr : "the value is true or false (1 or 0)";
    return nullptr;
}

// One --attr NAME=VALUE: the wrapper's own settings (which the listing without a view follows too) are read
// here; every attribute the text view declares goes to the view. Empty, or why the item is refused.
std::string parseAttr(const char *item, Options &options) {
    const char *equals = std::strchr(item, '=');
    if (equals == nullptr || equals == item)
        return "an attribute reads NAME=VALUE";
    const std::string name(item, equals);
    const std::string value(equals + 1);
    const CObjectClass *viewClass = textViewClass();
    const CAttrDecl *declared = viewClass != nullptr ? viewClass->findAttrDecl(CString(name.c_str())) : nullptr;
    double number = 0.0;
    bool flag = false;
    const auto needsNumber = [&]() { return parseNumber(value.c_str(), number); };
    if (name == "font-name") {
        options.fontName = value;
    } else if (name == "text-alignment") {
        options.alignment = value == "left"      ? CTextWrapper::kAlignLeft
                            : value == "right"   ? CTextWrapper::kAlignRight
                            : value == "justify" ? CTextWrapper::kAlignJustify
                                                 : CTextWrapper::kAlignCentre;
    } else if (name == "text-alignment-v") {
        options.verticalAlignment = value == "top" ? CTextWrapper::kAlignTop : CTextWrapper::kAlignMiddle;
    } else if (name == "is-text-wrapped" || name == "is-password") {
        if (!parseFlag(value, flag))
            return "the value is true or false (1 or 0)";
        if (name == "is-password")
            options.password = flag;
        else
            options.wrapped = flag ? 1 : 0;
    } else if (name == "active-paragraph-prefix") {
        options.activePrefix = value;
    } else if (name == "height" || name == "line-height-modifier" || name == "paragraph-spacing") {
        if (!needsNumber())
            return "the value is a number";
        (name == "height"              ? options.height
         : name == "paragraph-spacing" ? options.paragraphSpacing
                                       : options.lineHeightModifier) = number;
    } else if (name == "max-paragraph-length" || name == "active-paragraph") {
        if (!needsNumber() || number != std::floor(number))
            return "the value is a whole number";
        (name == "active-paragraph" ? options.activeParagraph : options.maxParagraphLength) =
            static_cast<int32_t>(number);
    } else if (declared == nullptr) {
        return "a text view has no attribute '" + name + "'";
    }
    if (declared != nullptr)
        if (const char *problem = typeProblem(declared->type, value))
            return problem;
    options.viewAttrs.emplace_back(name, value);
    return std::string();
}

// The options into options; false with the problem when a value is refused or the options do not go together.
bool parseOptions(const COptionParser &parsed, Options &options, std::string &problem) {
    for (int32_t i = 0; i < parsed.givenCount(); ++i) {
        const char *name = parsed.givenName(i);
        const char *value = parsed.givenValue(i);
        std::string why;
        if (!std::strcmp(name, "--scale")) {
            if (!parseNumber(value, options.scale) || !(options.scale > 0.0))
                why = "the UI scale is a positive number";
        } else if (!std::strcmp(name, "--width")) {
            if (!parseNumber(value, options.width) || !(options.width >= 0.0))
                why = "the width is a number from 0";
            options.hasWidth = true;
        } else if (!std::strcmp(name, "--attr")) {
            why = parseAttr(value, options);
        } else if (!std::strcmp(name, "--png")) {
            options.png = value;
        } else if (!std::strcmp(name, "--palette")) {
            options.palette = value;
        } else if (!std::strcmp(name, "--keys")) {
            options.keys = value;
            options.hasKeys = true;
        } else if (!std::strcmp(name, "--size")) {
            if (!parseSize(value, options.sizeWidth, options.sizeHeight) || !(options.sizeWidth > 0.0) ||
                !(options.sizeHeight > 0.0))
                why = "a size reads WxH, both above 0";
        } else if (!std::strcmp(name, "--focus")) {
            if (std::strcmp(value, "click") != 0 && std::strcmp(value, "tab") != 0)
                why = "the focus comes by click or tab";
            options.isTabFocus = !std::strcmp(value, "tab");
        } else if (!std::strcmp(name, "--clipboard")) {
            options.clipboard = value;
            options.hasClipboard = true;
        } else {
            why = "not an option of this command";
        }
        if (!why.empty()) {
            problem = COptionParser::refusal(name, value, why);
            return false;
        }
    }
    for (int32_t i = 0; i < parsed.positionalCount(); ++i)
        options.paragraphs.push_back(parsed.positional(i));
    // The view's size is given one way; the clipboard and the focus only matter to typed keys.
    if (options.sizeWidth > 0.0 && options.hasWidth)
        problem = "--width and --size exclude each other";
    else if (options.hasClipboard && !options.hasKeys)
        problem = "--clipboard goes with --keys";
    else if (options.isTabFocus && !options.hasKeys)
        problem = "--focus goes with --keys";
    else if (options.paragraphs.empty())
        problem = "missing PARAGRAPH";
    if (!problem.empty())
        return false;
    // --size is in layout units, the wrapper measures pixels.
    if (options.sizeWidth > 0.0) {
        options.width = options.sizeWidth * options.scale;
        options.height = options.sizeHeight * options.scale;
        options.hasWidth = true;
    }
    return true;
}

std::string real(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

const char *faceName(int32_t face) {
    static const char *const kNames[CTextWrapper::kFaceCount] = {"bold", "bold-italic", "italic", "regular",
                                                                 "superscript"};
    return face >= 0 && face < CTextWrapper::kFaceCount ? kNames[face] : "image";
}

// One listed character: itself when printable ASCII (quoted), else its code.
std::string charText(const CString &text, int32_t index) {
    if (index < 0 || index >= text.length())
        return "none";
    const uint32_t code = text.charAt(index);
    char buffer[16];
    if (code > 0x20 && code < 0x7F && code != '\'')
        std::snprintf(buffer, sizeof buffer, "'%c'", static_cast<char>(code));
    else
        std::snprintf(buffer, sizeof buffer, "U+%04X", code);
    return buffer;
}

void list(CTextWrapper &wrapper) {
    double width = 0.0;
    double height = 0.0;
    wrapper.getTextSize(width, height);
    std::printf("text width=%s height=%s ascent=%s descent=%s cap-height=%s paragraphs=%d\n", real(width).c_str(),
                real(height).c_str(), real(wrapper.ascent()).c_str(), real(wrapper.descent()).c_str(),
                real(wrapper.capHeight()).c_str(), wrapper.paragraphCount());
    for (int32_t p = 0; p < wrapper.paragraphCount(); ++p) {
        const CTextWrapper::CParagraph &paragraph = wrapper.getParagraph(p);
        const CString shown = wrapper.displayedText(p);
        std::printf("paragraph %d y=%s height=%s lines=%d%s%s text=\"%s\"\n", p, real(paragraph.y).c_str(),
                    real(paragraph.height).c_str(), paragraph.lines.count(), paragraph.isDisabled ? " disabled" : "",
                    wrapper.isSeparatorParagraph(p) ? " separator" : "", escaped(paragraph.text).c_str());
        for (int32_t l = 0; l < paragraph.lines.count(); ++l) {
            const CTextWrapper::CLine *line = paragraph.lines[l];
            std::printf("  line %d x=%s y=%s width=%s height=%s first-char=%d baseline-shift=%s justify-gap=%s "
                        "glyphs=%d\n",
                        l, real(line->x).c_str(), real(line->y).c_str(), real(line->width).c_str(),
                        real(line->height).c_str(), line->firstChar, real(line->baselineShift).c_str(),
                        real(line->justifyGap).c_str(), line->glyphs.count());
            double x = line->x;
            for (const CTextWrapper::CGlyph &glyph : line->glyphs) {
                std::string item = "    glyph char-index=" + std::to_string(glyph.charIndex);
                item += ' ';
                item += glyph.isCharacter ? charText(shown, glyph.charIndex) : std::string("image");
                item += " x=" + real(x);
                item += " advance=" + real(glyph.advance);
                item += " baseline=" + real(glyph.baseline + line->baselineShift);
                item += " face=";
                item += faceName(glyph.face);
                item += " colour=" + std::to_string(glyph.colourIndex);
                if (glyph.colourName >= 0 && glyph.colourName < paragraph.colourNames.count())
                    item += " colour-name=" + escaped(*paragraph.colourNames[glyph.colourName]);
                if (glyph.isSpace)
                    item += " space";
                std::printf("%s\n", item.c_str());
                x += glyph.advance;
                if (glyph.isSpace)
                    x += line->justifyGap;
            }
        }
    }
}

// Wrapped as asked, else wrapped when a width is given.
bool isWrapped(const Options &options) { return options.wrapped < 0 ? options.hasWidth : options.wrapped == 1; }

// The font, width, wrapping and spacing of the options: what the listing and the measure of the rendered
// view's size share.
CError *setUpWrapper(CTextWrapper &wrapper, const Options &options) {
    auto *font = dynamic_cast<CFontObject *>(CObject::getSharedRoot()->findObject(CString(options.fontName.c_str())));
    if (font == nullptr)
        return addError(nullptr, "tools/ember/UiTextCommand", __LINE__, emptyString,
                        "@tarnstr_ember_uiText_NoFont Font '%1' not found.", options.fontName.c_str());
    if (CError *error = wrapper.setFontObject(font))
        return error;
    wrapper.setWidth(options.width);
    wrapper.setTextWrapped(isWrapped(options));
    wrapper.setLineHeightModifier(options.lineHeightModifier * uiScale);
    wrapper.setParagraphSpacing(options.paragraphSpacing * uiScale);
    return nullptr;
}

int layOut(const Options &options) {
    CTextWrapper wrapper(nullptr);
    if (CError *error = setUpWrapper(wrapper, options))
        return ember::failWith("ember ui text", error);
    wrapper.setHeight(options.height);
    wrapper.setTextAlignment(options.alignment);
    wrapper.setVerticalAlignment(options.verticalAlignment);
    wrapper.setPassword(options.password);
    wrapper.setMaxParagraphLength(options.maxParagraphLength);
    wrapper.setActiveParagraphPrefix(ember::fromUtf8(options.activePrefix));
    for (const char *text : options.paragraphs)
        wrapper.addParagraph(ember::fromUtf8(text));
    wrapper.setActiveParagraph(options.activeParagraph);
    list(wrapper);
    return 0;
}

// The key code of one --keys item at text[i], advancing i past it; 0 for an unknown name.
int32_t nextKey(const std::string &text, size_t &i, bool &shift) {
    shift = false;
    if (text[i] != '{') {
        // One UTF-8 character.
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        const CString code = ember::fromUtf8(text.substr(i, length));
        i += length;
        return code.isEmpty() ? 0 : static_cast<int32_t>(code.charAt(0));
    }
    const size_t end = text.find('}', i);
    const std::string name = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    i = end == std::string::npos ? text.size() : end + 1;
    static const std::pair<const char *, int32_t> kNames[] = {
        {"esc", CTextWrapper::kEscape}, {"del", CTextWrapper::kDelete},  {"bs", CTextWrapper::kBackspace},
        {"tab", CTextView::kKeyTab},    {"enter", CTextWrapper::kEnter}, {"home", CTextWrapper::kHome},
        {"end", CTextWrapper::kEnd},    {"left", CTextWrapper::kLeft},   {"right", CTextWrapper::kRight},
        {"up", CTextWrapper::kUp},      {"down", CTextWrapper::kDown},   {"all", CTextWrapper::kSelectAll},
        {"cut", CTextWrapper::kCut},    {"copy", CTextWrapper::kCopy},   {"paste", CTextWrapper::kPaste},
        {"undo", CTextWrapper::kUndo},  {"redo", CTextWrapper::kRedo}};
    std::string bare = name;
    if (bare.rfind("shift-", 0) == 0) {
        shift = true;
        bare = bare.substr(6);
    }
    for (const auto &entry : kNames)
        if (bare == entry.first)
            return entry.second;
    return 0;
}

CError *setAll(CObject *object, const std::vector<std::pair<std::string, std::string>> &attrs) {
    for (const auto &[name, value] : attrs)
        if (CError *error = object->setAttr(name.c_str(), ember::fromUtf8(value), false))
            return error;
    return nullptr;
}

// Builds the ui services and a root view "main" holding the text view "main.t" of the paragraphs.
CError *buildTextView(CObject *root, const Options &options, CView *&rootView, CTextView *&view) {
    if (CError *error = ember::addUiServices(root))
        return error;

    // The size the text asks for, measured as the view will: a wrapper with the same settings.
    CTextWrapper probe(nullptr);
    if (CError *error = setUpWrapper(probe, options))
        return error;
    for (const char *text : options.paragraphs)
        probe.addParagraph(ember::fromUtf8(text));
    double textWidth = 0.0;
    double textHeight = 0.0;
    probe.getTextSize(textWidth, textHeight);
    const double scale = uiScale > 0.0 ? uiScale : 1.0;
    const double width = options.hasWidth ? options.width / scale : std::ceil((textWidth + 2.0) / scale);
    const double height = options.height > 0.0 ? options.height / scale : std::ceil(textHeight / scale);
    constexpr double kPad = 8.0;

    CObject *main = nullptr;
    if (CError *error = root->addChild(&main, "ui:view", "main", false))
        return error;
    // The window stand-in that moves the key focus for the view's keys.
    if (CError *error = CTextWindow::registerType())
        return error;
    CObject *window = nullptr;
    if (CError *error = main->addChild(&window, CTextWindow::kType, "window", false))
        return error;
    if (CError *error = ember::initMade(window))
        return error;
    if (CError *error = setAll(main, {{"is-root-view", "true"},
                                      {"window", "main.window"},
                                      {"width", std::to_string(width + 2 * kPad)},
                                      {"height", std::to_string(height + 2 * kPad)},
                                      {"palette", options.palette}}))
        return error;
    // Its children once the text view is in place.
    if (CError *error = main->init())
        return error;
    if (CError *error = main->initAttrs())
        return error;
    CObject *made = nullptr;
    if (CError *error = main->addChild(&made, "ui:textview", "t", false))
        return error;
    std::vector<std::pair<std::string, std::string>> attrs = {
        {"placement", "overlay"},
        {"alignment-h", "left"},
        {"alignment-v", "top"},
        {"outer-border", "L8 T8"},
        {"width", std::to_string(width)},
        {"height", std::to_string(height)},
        {"font-name", "shared::" + options.fontName},
        {"text-color", "Text"},
        {"is-read-only", options.hasKeys ? "false" : "true"},
        {"text-alignment-v", "top"},
        {"text-alignment", "center"},
        {"disabled-paragraph-opacity", "0.33"},
        {"is-text-wrapped", isWrapped(options) ? "true" : "false"}};
    for (const auto &attr : options.viewAttrs) {
        bool replaced = false;
        for (auto &own : attrs)
            if (own.first == attr.first) {
                own.second = attr.second;
                replaced = true;
            }
        if (!replaced && attr.first != "height" && attr.first != "active-paragraph")
            attrs.push_back(attr);
    }
    if (CError *error = setAll(made, attrs))
        return error;
    if (CError *error = ember::initMade(made))
        return error;
    view = dynamic_cast<CTextView *>(made);
    if (view == nullptr)
        return addError(nullptr, "tools/ember/UiTextCommand", __LINE__, emptyString,
                        "@tarnstr_ember_uiText_NoTextView The registry has no text view.");
    // Paragraphs one by one, as a list shows them; the title path would join them into one.
    view->wrapper()->clear();
    for (const char *text : options.paragraphs)
        view->wrapper()->addParagraph(ember::fromUtf8(text));
    view->wrapper()->setActiveParagraph(options.activeParagraph);
    if (CError *error = main->initChilds())
        return error;
    main->setState(4);
    rootView = dynamic_cast<CView *>(main);
    if (CError *error = view->updateContentSize())
        return error;
    return rootView->viewArea()->updateLayout();
}

CError *typeKeys(CTextView *view, const Options &options) {
    if (options.hasClipboard)
        setClipboardText(ember::fromUtf8(options.clipboard));
    // Focus by Tab comes without a click and selects the whole text.
    if (!options.isTabFocus) {
        // A click at the end of the text places the caret, as a user's click before typing does.
        double width = 0.0;
        double height = 0.0;
        view->wrapper()->getTextSize(width, height);
        CAttrMap click;
        click.findOrInsert("x")->value.setReal(view->viewArea()->totalRect().width - 1.0);
        click.findOrInsert("y")->value.setReal(height - 1.0);
        if (CError *error = view->runEvent("mouse-press", click))
            return error;
        if (CError *error = view->runEvent("mouse-release", click))
            return error;
    }
    CAttrMap request;
    request.findOrInsert("key-focus-view")->value.setFromText(view->getFullName());
    request.findOrInsert("is-tab")->value.setInt(options.isTabFocus ? 1 : 0);
    if (CError *error = view->findObject("main.window")->runEvent("change-key-focus", request))
        return error;
    const std::string &keys = options.keys;
    for (size_t i = 0; i < keys.size();) {
        bool shift = false;
        const int32_t code = nextKey(keys, i, shift);
        if (code == 0)
            continue;
        CAttrMap params;
        params.findOrInsert("keycode")->value.setInt(code);
        params.findOrInsert("is-shift")->value.setInt(shift ? 1 : 0);
        if (CError *error = view->runEvent("key-press", params))
            return error;
    }
    // The picture shows the caret of a view that still holds the focus in its visible phase.
    if (view->hasKeyFocus() && !view->wrapper()->isCaretShown())
        view->wrapper()->blinkCaret();
    view->updateDrawSlots();
    return nullptr;
}

// The text view built, typed into and drawn once, its pixels in image.
CError *drawTextView(CObject *root, const Options &options, CTextView *&view, CLinearBitmap &image) {
    CView *rootView = nullptr;
    if (CError *error = buildTextView(root, options, rootView, view))
        return error;
    if (options.hasKeys)
        if (CError *error = typeKeys(view, options))
            return error;
    if (CError *error = rootView->viewArea()->updateLayout())
        return error;
    const CRect clip = rootView->viewArea()->clipRect();
    CSectorMap *map = rootView->sectorMap();
    if (CError *error = map->resize(rootView, clip.width, clip.height))
        return error;
    if (CError *error = map->renderFrame(rootView, 1))
        return error;
    map->endFrame();
    return ember::copySectors(rootView, image);
}

// What the keys left: the paragraphs as laid out, whether the view still holds the focus, its undo position,
// the clipboard and every attribute of the view.
void listAfterKeys(CTextView *view) {
    list(*view->wrapper());
    std::printf("focus %s\n", view->hasKeyFocus() ? "yes" : "no");
    std::printf("undo position=%d snapshots=%d\n", view->wrapper()->undoPosition(), view->wrapper()->undoCount());
    CString clip;
    getClipboardText(clip);
    std::printf("clipboard %s\n", ember::quoted(clip).c_str());
    for (const auto &attr : view->getAttrs())
        std::printf("attr %s=%s\n", ember::utf8(attr.key).c_str(), ember::quoted(attr.value.getText()).c_str());
}

// The text view built and typed into; with --png its picture is written, with --keys its state is listed.
int renderView(CObject *root, const Options &options) {
    if (!options.png.empty() && !ember::pngAvailable()) {
        std::fprintf(stderr, "ember ui text: --png is not available in this build (it has no PNG writer)\n");
        return 2;
    }
    CTextView *view = nullptr;
    CLinearBitmap image;
    if (CError *error = drawTextView(root, options, view, image))
        return ember::failWith("ember ui text", error);
    if (!options.png.empty()) {
        std::string problem;
        if (!ember::writePng(image, options.png.c_str(), problem)) {
            std::fprintf(stderr, "ember ui text: %s\n", problem.c_str());
            return 1;
        }
        double w = 0.0;
        double h = 0.0;
        view->wrapper()->getTextSize(w, h);
        std::printf("png %s %dx%d text %s x %s\n", options.png.c_str(), image.width, image.height, real(w).c_str(),
                    real(h).c_str());
        // The inverted marks in picture pixels (the slots hold them in the root view's pixels): the caret and
        // the selection's rectangles that are not empty.
        auto mark = [&](const char *name, int32_t slot) {
            const CRect &r = view->drawSlots()[slot]->requested;
            if (r.width > 0.0 && r.height > 0.0)
                std::printf("%s %s,%s,%s,%s\n", name, real(r.x).c_str(), real(r.y).c_str(), real(r.width).c_str(),
                            real(r.height).c_str());
        };
        if (options.hasKeys) {
            mark("caret", view->caretDrawSlot());
            for (int32_t i = 0; i < 3; ++i)
                mark("selection", view->selectionDrawSlot(i));
        }
    }
    if (options.hasKeys)
        listAfterKeys(view);
    return 0;
}

} // namespace

namespace ember {

int runUiText(int argc, char **argv) {
    COptionParser parsed = textOptions();
    if (!parsed.parse(argc - 2, argv + 2))
        return parsed.exitCode();
    // The text view's class record answers which attributes it takes.
    if (CClassRegistry::global().classCount() == 0)
        if (CError *error = CClassRegistry::global().fill())
            return failWith("ember ui text", error);
    Options options;
    std::string problem;
    if (!parseOptions(parsed, options, problem))
        return parsed.usageError(problem);
    return runHeadless("ember ui text", options.scale, [&options](CObject *root) {
        return options.png.empty() && !options.hasKeys ? layOut(options) : renderView(root, options);
    });
}

} // namespace ember
