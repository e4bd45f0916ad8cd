// ember ui text: lays paragraphs out with the shipped fonts, as a text view's wrapper does, and lists every
// paragraph, line and glyph with the numbers that drawing and hit testing start from.
#include "EmberCommands.h"
#include "ToolText.h"

#include "Core/Application.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "UI/CTextWrapper.h"
#include "UI/Resources/CFontObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tarn;
using ember::escaped;

int usage() {
    std::fprintf(stderr, "usage: ember ui text [--scale S] [--width W] [--attr NAME=VALUE]... PARAGRAPH...\n"
                         "  attributes: font-name, text-alignment, text-alignment-v, is-text-wrapped, height,\n"
                         "  line-height-modifier, paragraph-spacing, is-password, max-paragraph-length,\n"
                         "  active-paragraph, active-paragraph-prefix\n");
    return 2;
}

bool parseNumber(const char *text, double &value) {
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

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
};

// The attribute names and values of a text view, read as the view reads them.
bool parseAttr(const char *item, Options &options) {
    const char *equals = std::strchr(item, '=');
    if (equals == nullptr)
        return false;
    const std::string name(item, equals);
    const std::string value(equals + 1);
    double number = 0.0;
    bool flag = false;
    if (name == "font-name") {
        options.fontName = value;
    } else if (name == "text-alignment") {
        options.alignment = value == "left"      ? CTextWrapper::kAlignLeft
                            : value == "right"   ? CTextWrapper::kAlignRight
                            : value == "justify" ? CTextWrapper::kAlignJustify
                                                 : CTextWrapper::kAlignCentre;
    } else if (name == "text-alignment-v") {
        options.verticalAlignment = value == "top" ? CTextWrapper::kAlignTop : CTextWrapper::kAlignMiddle;
    } else if (name == "is-text-wrapped" && parseFlag(value, flag)) {
        options.wrapped = flag ? 1 : 0;
    } else if (name == "is-password" && parseFlag(value, flag)) {
        options.password = flag;
    } else if (name == "active-paragraph-prefix") {
        options.activePrefix = value;
    } else if (!parseNumber(value.c_str(), number)) {
        return false;
    } else if (name == "height") {
        options.height = number;
    } else if (name == "line-height-modifier") {
        options.lineHeightModifier = number;
    } else if (name == "paragraph-spacing") {
        options.paragraphSpacing = number;
    } else if (name == "max-paragraph-length") {
        options.maxParagraphLength = static_cast<int32_t>(number);
    } else if (name == "active-paragraph") {
        options.activeParagraph = static_cast<int32_t>(number);
    } else {
        return false;
    }
    return true;
}

bool parseOptions(int argc, char **argv, Options &options) {
    int i = 2;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (i + 1 >= argc)
            return false;
        const char *name = argv[i];
        const char *value = argv[++i];
        if (!std::strcmp(name, "--scale")) {
            if (!parseNumber(value, options.scale) || options.scale <= 0.0)
                return false;
        } else if (!std::strcmp(name, "--width")) {
            if (!parseNumber(value, options.width) || options.width < 0.0)
                return false;
            options.hasWidth = true;
        } else if (!std::strcmp(name, "--attr")) {
            if (!parseAttr(value, options))
                return false;
        } else {
            return false;
        }
    }
    for (; i < argc; ++i)
        options.paragraphs.push_back(argv[i]);
    return !options.paragraphs.empty();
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

int layOut(const Options &options) {
    CObject *shared = CObject::getSharedRoot();
    auto *font = dynamic_cast<CFontObject *>(shared->findObject(CString(options.fontName.c_str())));
    if (font == nullptr) {
        std::fprintf(stderr, "ember ui text: Font '%s' not found.\n", options.fontName.c_str());
        return 1;
    }
    CTextWrapper wrapper(nullptr);
    if (CError *error = wrapper.setFontObject(font)) {
        std::fprintf(stderr, "ember ui text: %s\n", ember::errorText(error, true).c_str());
        return 1;
    }
    wrapper.setWidth(options.width);
    wrapper.setHeight(options.height);
    wrapper.setTextWrapped(options.wrapped < 0 ? options.hasWidth : options.wrapped == 1);
    wrapper.setTextAlignment(options.alignment);
    wrapper.setVerticalAlignment(options.verticalAlignment);
    wrapper.setLineHeightModifier(options.lineHeightModifier * uiScale);
    wrapper.setParagraphSpacing(options.paragraphSpacing * uiScale);
    wrapper.setPassword(options.password);
    wrapper.setMaxParagraphLength(options.maxParagraphLength);
    wrapper.setActiveParagraphPrefix(ember::fromUtf8(options.activePrefix));
    for (const char *text : options.paragraphs)
        wrapper.addParagraph(ember::fromUtf8(text));
    wrapper.setActiveParagraph(options.activeParagraph);
    list(wrapper);
    return 0;
}

} // namespace

namespace ember {

int runUiText(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();
    if (CError *error = CClassRegistry::global().fill()) {
        std::fprintf(stderr, "ember ui text: %s\n", errorText(error, true).c_str());
        return 1;
    }
    uiScale = options.scale;
    CResourceReader::buildIndex();
    CObject *shared = new CObject();
    shared->initRoot();
    shared->setNotifyServer(nullptr);
    CObject::setSharedRoot(shared);
    int result = 0;
    if (CError *error = shared->loadDescription("SharedData.xml", true)) {
        std::fprintf(stderr, "ember ui text: %s\n", errorText(error, true).c_str());
        result = 1;
    } else {
        result = layOut(options);
    }
    CObject::setSharedRoot(nullptr);
    releaseObject(shared);
    return result;
}

} // namespace ember
