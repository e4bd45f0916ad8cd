/*
 * Holds a text's paragraphs, lays them out into lines of glyphs, and edits them with a caret, a
 * selection, the clipboard and undo snapshots. Setters and text changes only mark state stale: a
 * wrap flag for reparsing every paragraph, a list of single dirty paragraphs, and a position flag
 * for restacking. Every reader then calls updateLayout, which parses and then has placeLines stack
 * the lines and map each line top to its line. A CTextPosition holds a line top, an index into the
 * stored text and an x, and its line is found again through that map. Mark-up tags such as [B],
 * [C1], [SUP], [BR] and [IMG=...] become glyph styles, breaks and images, while character indices
 * keep counting the stored text. Redraws go to the owner, which refreshes its draw slots and
 * repaints the rectangles it is given.
 */
#include "UI/CTextWrapper.h"

#include "Core/Application.h"
#include "Core/CStringList.h"
#include "Core/CSystem.h"
#include "Other/CFont.h"
#include "Other/CImage.h"
#include "UI/CTextWrapperOwner.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/UnavailableMarker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarn {

namespace {

// Unit name that addError receives for errors raised in this file.
const char *const kUnit = "Sources/UI/CTextWrapper";
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr uint32_t kLineFeed = 10;

// Doubles count as different only beyond machine epsilon, so float noise neither marks layout
// stale nor makes two equal caret positions unequal.
bool changed(double stored, double value) { return std::fabs(stored - value) > kEpsilon; }

// Stores a setting and marks the layout stale, but only when it really changes, so repeated equal sets stay free.
template <typename T>
void assignMarking(T &field, T value, bool &dirty) {
    if (field != value) {
        field = value;
        dirty = true;
    }
}

// For double fields this non-template overload wins over the template, so they are compared with
// the epsilon test rather than exact inequality.
void assignMarking(double &field, double value, bool &dirty) {
    if (changed(field, value)) {
        field = value;
        dirty = true;
    }
}

// Keeps the dirty list free of repeats, so a paragraph marked twice before the next layout is
// parsed once.
void appendOnce(CArray<int32_t, 8 * sizeof(int32_t)> &list, int32_t index) {
    if (list.indexOf(index) < 0)
        list.append(index);
}

// The mark-up styles: plain flags that tags switch on and off, all off at the start of a paragraph.
struct Style {
    bool bold = false;
    bool italic = false;
    bool superscript = false;
    bool colour1 = false;
    bool colour2 = false;

    // Superscript overrides bold and italic; otherwise the two flags combine into one of four
    // faces, so "[B][I]x" uses kBoldItalic.
    int32_t face() const {
        if (superscript)
            return CTextWrapper::kSuperscript;
        if (bold)
            return italic ? CTextWrapper::kBoldItalic : CTextWrapper::kBold;
        return italic ? CTextWrapper::kItalic : CTextWrapper::kRegular;
    }
    // Colour 2 wins while both colour tags are open; 0 means the plain text colour.
    int32_t colourIndex() const { return colour2 ? 2 : (colour1 ? 1 : 0); }
};

// What a tag does to the running parse.
enum class Tag { kNone, kStyle, kLineBreak, kImage };

// The tag text must match an entry exactly, case included; a match sets or clears one flag, "BR"
// is reported as a break, and anything else returns kNone, so the caller still tries it as an
// image tag.
Tag applyStyleTag(const CString &tag, Style &style) {
    struct Entry {
        const char *text;
        bool Style::*flag;
        bool on;
    };
    static const Entry kEntries[] = {
        {"B", &Style::bold, true},          {"/B", &Style::bold, false},
        {"I", &Style::italic, true},        {"/I", &Style::italic, false},
        {"C1", &Style::colour1, true},      {"/C1", &Style::colour1, false},
        {"C2", &Style::colour2, true},      {"/C2", &Style::colour2, false},
        {"SUP", &Style::superscript, true}, {"/SUP", &Style::superscript, false},
    };
    for (const Entry &entry : kEntries)
        if (tag.equals(entry.text)) {
            style.*entry.flag = entry.on;
            return Tag::kStyle;
        }
    return tag.equals("BR") ? Tag::kLineBreak : Tag::kNone;
}

// The parts of an image tag's text after "IMG=": path, optional "#range", optional ":colour".
struct ImageTag {
    CString path;
    CString range;
    CString colour;
};

// For "is.button#HR:Action" this gives path "is.button", range "HR" and colour "Action"; range and
// colour stay empty when their separators are absent, and only a missing path fails.
bool splitImageTag(const CString &body, ImageTag &out) {
    CStringList pieces;
    body.split(pieces, ':', true);
    if (pieces.isEmpty() || pieces[0] == nullptr)
        return false;
    CStringList names;
    pieces[0]->split(names, '#', true);
    if (names.isEmpty() || names[0] == nullptr)
        return false;
    out.path = *names[0];
    if (names.count() > 1 && names[1] != nullptr)
        out.range = *names[1];
    if (pieces.count() > 1 && pieces[1] != nullptr)
        out.colour = *pieces[1];
    return true;
}

} // namespace

// A paragraph whose stored text equals this string exactly is a separator: it starts with zero
// line height, is marked a rule, and hit tests can skip it.
const char *const CTextWrapper::kSeparatorText = "[IMG=is.button#HR:Action]";

// The running values of one paragraph's parse. The break state is what a line goes back to when it is cut
// at its last space: the extent, shift and height there, and also the styles, so that the words carried to
// the next line keep the styles they were written in.
struct CTextWrapper::CParseState {
    // Glyphs of the line being built; finishLine moves them into the line and starts an empty
    // list.
    CArray<CGlyph, sizeof(CGlyph)> glyphs;
    // Sum of the advances placed on the current line, in pixels from the line's left.
    double pen = 0.0;
    // Right edge of the line's ink: the pen before the last glyph plus one pixel plus that glyph's
    // advance.
    double extent = 0.0;
    double lineHeight = 0.0;
    double shift = 0.0;
    // Stored-text index of the current line's first character, kept on the line as firstChar for
    // caret placement.
    int32_t lineStart = 0;
    // Spaces passed on the current line; finishLine divides the justify slack among them.
    int32_t spaces = 0;
    bool isRule = false;
    Style style;

    // Stored index of the last space seen; a wrap restarts parsing just after it, so the words
    // behind it are parsed again on the new line.
    int32_t lastSpace = -1;
    double savedExtent = 0.0;
    double savedShift = 0.0;
    double savedLineHeight = 0.0;
    bool savedRule = false;
    Style savedStyle;
    int32_t savedColourNames = 0;
};

// The owner may be null; every call to it below is guarded.
CTextWrapper::CTextWrapper(CTextWrapperOwner *owner) : m_owner(owner) {}

CTextWrapper::~CTextWrapper() = default;

// --- Paragraphs ---

int32_t CTextWrapper::addParagraph(const CString &text) {
    // The paragraph is appended first and then given its text, so setParagraphText finds it and
    // queues it for parsing.
    m_paragraphs.appendNew();
    const int32_t index = m_paragraphs.count() - 1;
    setParagraphText(index, text);
    return index;
}

// Later paragraphs shift up by one, so their lines are renumbered and the stack is rebuilt at the
// next layout.
void CTextWrapper::insertParagraph(int32_t index, const CString &text) {
    m_paragraphs.insert(index, new CParagraph);
    setParagraphText(index, text);
    renumberLines(index + 1);
    m_isPositionDirty = true;
}

// A marker found by hasUnavailableMarker disables the paragraph and is stripped. The length cap
// counts stored characters, mark-up included: with a cap of 5, "abcdefg" is kept as "abcde".
void CTextWrapper::setParagraphText(int32_t index, const CString &text) {
    CParagraph *paragraph = paragraphAt(index);
    if (paragraph == nullptr)
        return;
    paragraph->isDisabled = hasUnavailableMarker(text);
    paragraph->text = stripUnavailableMarker(text, true);
    if (m_maxParagraphLength > 0 && paragraph->text.length() > m_maxParagraphLength)
        paragraph->text = paragraph->text.substring(0, m_maxParagraphLength);
    m_dirtyParagraphs.append(index);
}

// Compares the stored text with the new text as given and returns false without reparsing when
// they are equal; otherwise it stores the text and returns true.
bool CTextWrapper::updateParagraphText(int32_t index, const CString &text) {
    const CParagraph *paragraph = paragraphAt(index);
    if (paragraph == nullptr || paragraph->text == text)
        return false;
    setParagraphText(index, text);
    return true;
}

// Lines of the paragraphs after the removed one get their new index, and the stack is rebuilt at
// the next layout.
void CTextWrapper::removeParagraph(int32_t index) {
    m_paragraphs.remove(index);
    renumberLines(index);
    m_isPositionDirty = true;
}

// Marks both layout flags stale, so the next updateLayout adds an empty paragraph again unless
// m_allowNoParagraphs is set.
void CTextWrapper::clear() {
    m_lineMap.clear();
    m_paragraphs.clear();
    m_dirtyParagraphs.clear();
    m_isPositionDirty = true;
    m_isWrapDirty = true;
}

// Lays out first so that y, height and lines are current; an index without a paragraph yields the
// shared empty paragraph, never a null reference.
const CTextWrapper::CParagraph &CTextWrapper::getParagraph(int32_t index) {
    updateLayout();
    const CParagraph *paragraph = paragraphAt(index);
    return paragraph != nullptr ? *paragraph : m_emptyParagraph;
}

// This is the text that is parsed and shown: the active paragraph gets the prefix in front, and a
// password shows one '*' per stored character, mark-up included, so its tags are never parsed.
CString CTextWrapper::displayedText(int32_t index) const {
    const CParagraph *paragraph = paragraphAt(index);
    if (paragraph == nullptr)
        return CString();
    CString text;
    if (index == m_activeParagraph)
        text = m_activeParagraphPrefix;
    if (m_isPassword) {
        for (int32_t i = 0; i < paragraph->text.length(); ++i)
            text.appendChar('*');
    } else {
        text.append(paragraph->text);
    }
    return text;
}

// Only an exact match with kSeparatorText counts, so a separator tag with any other text around it
// is an ordinary paragraph.
bool CTextWrapper::isSeparatorParagraph(int32_t index) const {
    const CParagraph *paragraph = paragraphAt(index);
    return paragraph != nullptr && paragraph->text.equals(kSeparatorText);
}

// A negative start is clamped to 0; each line of each paragraph from there on gets its paragraph's
// current index.
void CTextWrapper::renumberLines(int32_t from) {
    for (int32_t i = std::max(from, 0); i < m_paragraphs.count(); ++i)
        for (CLine *line : m_paragraphs[i]->lines)
            line->paragraph = i;
}

// --- Settings ---

void CTextWrapper::setActiveParagraph(int32_t index) {
    // Both the old and the new active paragraph are queued, because the prefix leaves one and
    // appears in the other; the owner is then asked to measure again.
    if (index == m_activeParagraph)
        return;
    appendOnce(m_dirtyParagraphs, m_activeParagraph);
    m_activeParagraph = index;
    appendOnce(m_dirtyParagraphs, index);
    if (m_owner != nullptr)
        m_owner->requestMeasure();
}

// Only the active paragraph shows the prefix, so only it is reparsed, and nothing is reparsed when
// no paragraph is active.
void CTextWrapper::setActiveParagraphPrefix(const CString &prefix) {
    if (prefix == m_activeParagraphPrefix)
        return;
    m_activeParagraphPrefix = prefix;
    if (m_activeParagraph >= 0)
        appendOnce(m_dirtyParagraphs, m_activeParagraph);
}

// A null font object is reported as an error and the faces stay as they were.
CError *CTextWrapper::setFontObject(const CFontObject *fontObject) {
    if (fontObject == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CTextWrapper_setFontObject_NoFontObject Font object is empty.");
    const CFont *faces[kFaceCount];
    for (int32_t slot = 0; slot < kFaceCount; ++slot)
        faces[slot] = fontObject->getFace(slot);
    setFaces(faces);
    return nullptr;
}

// A missing face other than regular falls back to the regular face. Ascent, descent and cap height
// are the largest over all faces, so a line can hold glyphs from any face.
void CTextWrapper::setFaces(const CFont *const faces[kFaceCount]) {
    m_ascent = 0.0;
    m_descent = 0.0;
    m_capHeight = 0.0;
    for (int32_t slot = 0; slot < kFaceCount; ++slot) {
        const CFont *face = faces[slot];
        if (face == nullptr && slot != kRegular)
            face = faces[kRegular];
        assignMarking(m_faces[slot], face, m_isWrapDirty);
        if (m_faces[slot] == nullptr)
            continue;
        // The file's three metrics are, in order, the ascent, the descent and the capitals' distance from the
        // line top.
        const double ascent = roundHalfAway(m_faces[slot]->lineHeight * uiScale);
        const double descent = roundHalfAway(m_faces[slot]->lineGap * uiScale);
        const double capTop = roundHalfAway(m_faces[slot]->descent * uiScale);
        // Cap height is the ascent minus the capitals' top; for ascent 14 and capTop 4 that gives
        // 10, which centres images and raises superscripts.
        m_ascent = std::max(m_ascent, ascent);
        m_descent = std::max(m_descent, descent);
        m_capHeight = std::max(m_capHeight, ascent - capTop);
    }
}

// Wrapping, alignment, width, height and password change how glyphs fall into lines, so they force
// a full reparse.
void CTextWrapper::setTextWrapped(bool wrapped) { assignMarking(m_isTextWrapped, wrapped, m_isWrapDirty); }

// Line height and paragraph spacing only move lines, so they mark just the position stale.
void CTextWrapper::setLineHeightModifier(double value) {
    assignMarking(m_lineHeightModifier, value, m_isPositionDirty);
}

void CTextWrapper::setParagraphSpacing(double value) { assignMarking(m_paragraphSpacing, value, m_isPositionDirty); }

void CTextWrapper::setTextAlignment(int32_t alignment) { assignMarking(m_textAlignment, alignment, m_isWrapDirty); }

void CTextWrapper::setVerticalAlignment(int32_t alignment) {
    assignMarking(m_verticalAlignment, alignment, m_isWrapDirty);
}

void CTextWrapper::setWidth(double value) { assignMarking(m_width, value, m_isWrapDirty); }

void CTextWrapper::setHeight(double value) { assignMarking(m_height, value, m_isWrapDirty); }

// Nothing happens when all four margins are unchanged within epsilon; any change invalidates the
// layout at once.
void CTextWrapper::setMargins(double left, double top, double right, double bottom) {
    if (!changed(m_marginLeft, left) && !changed(m_marginTop, top) && !changed(m_marginRight, right) &&
        !changed(m_marginBottom, bottom))
        return;
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
    invalidateLayout();
}

void CTextWrapper::setPassword(bool password) { assignMarking(m_isPassword, password, m_isWrapDirty); }

// --- Layout ---

void CTextWrapper::updateLayout() {
    // At least one paragraph always exists unless m_allowNoParagraphs is set. A wrap change
    // reparses everything; otherwise only the queued paragraphs are reparsed. Each parse marks
    // position stale, so placeLines runs after any reparse.
    while (m_paragraphs.isEmpty() && !m_allowNoParagraphs)
        addParagraph(CString());
    if (m_isWrapDirty) {
        m_isWrapDirty = false;
        for (int32_t i = 0; i < m_paragraphs.count(); ++i)
            parseParagraph(i);
    } else {
        for (int32_t index : m_dirtyParagraphs)
            parseParagraph(index);
    }
    m_dirtyParagraphs.clear();
    if (m_isPositionDirty) {
        m_isPositionDirty = false;
        placeLines();
    }
}

void CTextWrapper::getTextSize(double &width, double &height) {
    updateLayout();
    width = m_textWidth;
    height = m_textHeight;
}

// Rebuilds one paragraph's lines and colour names from its displayed text, then marks positions
// stale.
void CTextWrapper::parseParagraph(int32_t index) {
    CParagraph *paragraph = paragraphAt(index);
    if (paragraph == nullptr)
        return;
    paragraph->colourNames.clear();
    paragraph->lines.clear();
    m_isPositionDirty = true;

    // Width left for glyphs between the margins, the limit for wrapped lines.
    const double avail = m_width - m_marginLeft - m_marginRight;
    // A wrapped paragraph without at least one pixel of room gets no line at all, so hit tests and
    // caret placement find nothing there.
    if (m_isTextWrapped && avail < 1.0)
        return;
    const CString text = displayedText(index);
    // An empty paragraph still gets one line of the default height, so it takes space and can hold
    // the caret; its x is where the caret sits under that alignment.
    if (text.isEmpty()) {
        CLine *line = paragraph->lines.appendNew();
        line->height = m_ascent + m_descent + m_lineHeightModifier;
        line->paragraph = index;
        switch (m_textAlignment) {
        case kAlignCentre:
            line->x = 0.5 * m_width;
            break;
        case kAlignRight:
            line->x = m_width - 2.0 - m_marginRight;
            break;
        default:
            line->x = m_marginLeft;
            break;
        }
        return;
    }

    CParseState state;
    // A separator starts at zero height, so its rule image alone sets the line height.
    state.lineHeight = text.equals(kSeparatorText) ? 0.0 : m_ascent + m_descent;
    const int32_t length = text.length();
    int32_t k = 0;
    // The loop runs one step past the end with a virtual line feed, which finishes the paragraph's
    // last line.
    while (k <= length) {
        const uint32_t code = k < length ? text.charAt(k) : kLineFeed;
        // The state at every space is saved, so a later wrap can return to exactly this point,
        // styles and colour names included.
        if (code == ' ') {
            state.lastSpace = k;
            ++state.spaces;
            state.savedExtent = state.extent;
            state.savedShift = state.shift;
            state.savedLineHeight = state.lineHeight;
            state.savedRule = state.isRule;
            state.savedStyle = state.style;
            state.savedColourNames = paragraph->colourNames.count();
        }

        int32_t next = k + 1;
        Tag tag = Tag::kNone;
        CGlyph glyph;
        bool hasGlyph = false;
        double offset = 0.0;
        // A '[' without a later ']', or with text that is neither a known tag nor a resolvable
        // image, falls through and is drawn as an ordinary character.
        if (code == '[') {
            const int32_t close = text.find(']', k + 1);
            if (close > k) {
                const CString body = text.substring(k + 1, close - k - 1);
                tag = applyStyleTag(body, state.style);
                ImageTag image;
                const CImage *found = nullptr;
                // findImageSetRange must resolve the path and range; otherwise the tag text is
                // shown literally.
                if (tag == Tag::kNone && body.startsWith(CString("IMG=")) && splitImageTag(body.substring(4), image) &&
                    (found = findImageSetRange(image.path, image.range, true)) != nullptr) {
                    tag = Tag::kImage;
                    glyph.colourName = -1;
                    // Each image colour is stored once per paragraph, and the glyph keeps its
                    // index into that list; -1 means the image has no colour.
                    if (!image.colour.isEmpty()) {
                        paragraph->colourNames.append(new CString(image.colour));
                        glyph.colourName = paragraph->colourNames.count() - 1;
                    }
                    const CImageLayer *layer = found->layers.isEmpty() ? nullptr : found->layers[0];
                    const double h = layer != nullptr ? static_cast<double>(layer->pixelHeight) : 0.0;
                    // Images are centred on the capitals: with cap height 10 and image height 20
                    // the offset is -15. When the image is taller than the line, the line grows to
                    // 20, and with ascent 12 the shift is 15-12 = 3.
                    offset = -(m_capHeight + h) / 2.0;
                    if (h > state.lineHeight) {
                        state.shift = (m_capHeight + h) / 2.0 - m_ascent;
                        state.lineHeight = h;
                    }
                    // The separator's rule image takes no advance and makes finishLine skip
                    // alignment for its line.
                    const bool isRule = image.path.equals("is.button") && image.range.equals("HR");
                    if (isRule)
                        state.isRule = true;
                    if (layer != nullptr) {
                        hasGlyph = true;
                        glyph.image = found;
                        glyph.advance = isRule ? 0.0 : static_cast<double>(layer->width);
                        glyph.isCharacter = false;
                        glyph.face = -1;
                    }
                }
                if (tag != Tag::kNone)
                    next = close + 1;
            }
        }
        // Characters get a glyph from the face picked by the open styles; a code the face has no
        // glyph for adds nothing to the line.
        if (tag == Tag::kNone && code != kLineFeed) {
            const int32_t slot = state.style.face();
            const CImage *image = m_faces[slot] != nullptr ? m_faces[slot]->glyph(static_cast<int32_t>(code)) : nullptr;
            if (image != nullptr) {
                hasGlyph = true;
                glyph.image = image;
                glyph.advance = image->layers[0]->advance;
                glyph.isSpace = code == ' ';
                glyph.face = slot;
                // Superscript glyphs are raised by half the cap height.
                offset = state.style.superscript ? -m_capHeight / 2.0 : 0.0;
            }
        }

        if (hasGlyph) {
            state.extent = state.pen + 1.0 + glyph.advance;
            state.pen += glyph.advance;
            // On a wrapped paragraph, a glyph that pushes the pen past the available width
            // triggers a break.
            if (m_isTextWrapped && state.pen > avail) {
                int32_t breakIndex = 0;
                // An overflowing space breaks right there. Otherwise the break goes at the last
                // space glyph after the first; with none, the word stays and the line overflows.
                if (glyph.isSpace) {
                    breakIndex = state.glyphs.count();
                } else {
                    for (int32_t i = state.glyphs.count() - 1; i >= 1; --i)
                        if (state.glyphs[i].isSpace) {
                            breakIndex = i;
                            break;
                        }
                }
                // One space is left behind at the break, so it leaves the justify count. Extent,
                // shift, height, rule flag, styles and colour names all go back to their values at
                // that space.
                if (breakIndex > 0) {
                    state.glyphs.resize(breakIndex);
                    --state.spaces;
                    state.extent = state.savedExtent;
                    state.shift = state.savedShift;
                    state.lineHeight = state.savedLineHeight;
                    state.isRule = state.savedRule;
                    state.style = state.savedStyle;
                    paragraph->colourNames.resize(state.savedColourNames);
                    state.pen = state.extent;
                    finishLine(*paragraph, state, index, true, avail);
                    // Parsing restarts just after the break space, so the carried word is measured
                    // again on the new line.
                    k = state.lastSpace + 1;
                    state.lineStart = k;
                    continue;
                }
            }
            // Only glyphs that are kept get their colour, stored index and baseline, where the
            // offset is measured from the ascent.
            glyph.colourIndex = state.style.colourIndex();
            glyph.charIndex = k;
            glyph.baseline = offset + m_ascent;
            state.glyphs.append(glyph);
        } else {
            // A tag or an unknown character closes the extent at the pen; only [BR], a real line
            // feed or the virtual end-of-text line feed finishes a line.
            state.extent = state.pen;
            if (tag == Tag::kLineBreak || (tag == Tag::kNone && code == kLineFeed)) {
                finishLine(*paragraph, state, index, false, avail);
                state.lineStart = next;
            }
        }
        k = next;
    }
}

// Turns the collected glyphs into a line with height, first character, baseline shift, width and
// x, then resets the per-line state. Styles and colour names carry on into the next line.
void CTextWrapper::finishLine(CParagraph &paragraph, CParseState &state, int32_t index, bool wrapped, double avail) {
    CLine *line = paragraph.lines.appendNew();
    line->glyphs = std::move(state.glyphs);
    state.glyphs.clear();
    line->height = state.lineHeight + m_lineHeightModifier;
    line->firstChar = state.lineStart;
    line->paragraph = index;
    line->baselineShift = state.shift;
    // Width is whichever is larger of the ink extent and the pen, so a line ending in a space
    // still counts the space's advance.
    line->width = std::max(state.extent, state.pen);
    if (!state.isRule) {
        switch (m_textAlignment) {
        case kAlignLeft:
            line->x = m_marginLeft;
            break;
        case kAlignCentre:
            line->x = (m_width - line->width) * 0.5;
            break;
        case kAlignRight:
            // Right-aligned lines end 2 pixels inside the right margin, matching where an empty
            // right-aligned line puts its caret.
            line->x = m_width - 2.0 - m_marginRight - line->width;
            break;
        case kAlignJustify:
            line->x = m_marginLeft;
            // Only wrapped lines are stretched: with 200 available, width 180 and 4 spaces, each
            // space gains 5 pixels. Last lines and lines ended by [BR] keep their natural spacing.
            if (wrapped && state.spaces > 0)
                line->justifyGap = (avail - line->width) / state.spaces;
            break;
        default:
            break;
        }
    }
    state.isRule = false;
    state.spaces = 0;
    state.shift = 0.0;
    state.extent = 0.0;
    state.pen = 0.0;
    state.lineHeight = m_ascent + m_descent;
}

// Stacks every line top to bottom, links them into one prev/next chain across paragraphs, and sums
// the text's width and height.
void CTextWrapper::placeLines() {
    m_lineMap.clear();
    m_textWidth = 0.0;
    double y = 0.0;
    CLine *previous = nullptr;
    for (int32_t i = 0; i < m_paragraphs.count(); ++i) {
        CParagraph *paragraph = m_paragraphs[i];
        // A paragraph's y is taken before the spacing, so the spacing lies inside its band above
        // its first line.
        paragraph->y = roundHalfAway(y);
        paragraph->height = 0.0;
        if (i > 0)
            y += m_paragraphSpacing;
        for (CLine *line : paragraph->lines) {
            line->prev = previous;
            line->next = nullptr;
            if (previous != nullptr)
                previous->next = line;
            previous = line;
            line->y = roundHalfAway(y);
            paragraph->height += line->height;
            m_textWidth = std::max(m_textWidth, line->width);
            y += line->height;
        }
    }
    // Text without any line still reports one default line of height.
    m_textHeight = previous != nullptr ? y : m_ascent + m_descent;

    // Middle alignment moves every line by half the free height: height 100 and text 60 shift by
    // 20, while a text taller than the view shifts up past its top.
    if (m_verticalAlignment == kAlignMiddle) {
        const double shift = (m_height - m_textHeight) * 0.5;
        for (CParagraph *paragraph : m_paragraphs) {
            paragraph->y += shift;
            for (CLine *line : paragraph->lines)
                line->y = roundHalfAway(line->y + shift);
        }
    }
    // Keyed by the lines' final tops, centred or not, so that a y inside a line's band finds that line and the
    // y of a position finds the line it was placed on.
    for (CLine *line = previous; line != nullptr; line = line->prev)
        if (m_lineMap.find(line->y) == nullptr)
            m_lineMap.findOrInsert(line->y)->value = line;
}

// --- Lines and hit testing ---

CTextWrapper::CLine *CTextWrapper::getLineAt(double y, bool includeSeparators) {
    // Returns the line whose band holds y; it lays out first, so the map is current.
    updateLayout();
    // With a single line, every y finds it without the band test.
    if (m_lineMap.count() == 1)
        return m_lineMap.first()->value;
    // No cut at y 0: a text centred in a view lower than itself starts above the view's top, and its first line
    // is found there by its band like any other. Above the first line's top the band test finds nothing.
    auto *node = m_lineMap.findFloor(y);
    // The floor entry is the line with the greatest top at or below y; with none, the first line
    // is tried, and the band test below rejects a y above it.
    if (node == nullptr)
        node = m_lineMap.first();
    if (node == nullptr)
        return nullptr;
    CLine *line = node->value;
    if (y < line->y || y >= line->y + line->height)
        return nullptr;
    // Separators are left out unless asked for, so hover, selection and editing skip them.
    if (!includeSeparators && isSeparatorParagraph(line->paragraph))
        return nullptr;
    return line;
}

// True over a gap, a separator or a disabled paragraph; x is not used.
bool CTextWrapper::isOffParagraph(double, double y) {
    const CLine *line = getLineAt(y, false);
    if (line == nullptr)
        return true;
    const CParagraph *paragraph = paragraphAt(line->paragraph);
    return paragraph == nullptr || paragraph->isDisabled;
}

// Rounds x to the nearest character boundary. With advances of 10 starting at 0, x 4 lands before
// glyph 0, x 7 and x 14 before glyph 1, and position.x is the boundary itself. Justify gaps are
// added after spaces.
CTextWrapper::CTextPosition CTextWrapper::locateInLine(const CLine *line, double x) const {
    CTextPosition position;
    if (line == nullptr)
        return position;
    double pen = line->x;
    const int32_t count = line->glyphs.count();
    int32_t i = 0;
    for (; i < count; ++i) {
        const CGlyph &glyph = line->glyphs[i];
        if (pen + 0.5 * glyph.advance > x)
            break;
        pen += glyph.advance;
        if (pen > x) {
            ++i;
            break;
        }
        if (glyph.isSpace)
            pen += line->justifyGap;
    }
    // A line without glyphs answers with its first character; x past the last glyph gives the
    // index just after it.
    if (count == 0)
        position.charIndex = line->firstChar;
    else if (i < count)
        position.charIndex = line->glyphs[i].charIndex;
    else
        position.charIndex = line->glyphs[count - 1].charIndex + 1;
    position.x = std::max(0.0, pen);
    position.lineY = line->y;
    return position;
}

CTextWrapper::CLine *CTextWrapper::lineOf(const CTextPosition &position, bool includeSeparators) {
    // A single line would answer for every y, so a position without a line is told apart by its own value.
    if (position.lineY == kNoLine)
        return nullptr;
    return getLineAt(position.lineY, includeSeparators);
}

// The band reaches 4 pixels beyond each side and one pixel below, covering a paragraph's hover and
// selection drawing.
CRect CTextWrapper::paragraphBand(int32_t index) {
    const CParagraph &paragraph = getParagraph(index);
    return CRect{-4.0, paragraph.y, m_width + 8.0, paragraph.height + 1.0};
}

// The caret is a 2-pixel bar as tall as its line; a position without a line gives an empty rect.
CRect CTextWrapper::caretRect(const CTextPosition &position) {
    const CLine *line = lineOf(position, true);
    return line != nullptr ? CRect{position.x, line->y, 2.0, line->height} : CRect{};
}

// The owner refreshes its draw slots first and then repaints the rect.
void CTextWrapper::invalidate(const CRect &rect) {
    if (m_owner == nullptr)
        return;
    m_owner->updateDrawSlots();
    m_owner->invalidateTextRect(rect);
}

// Repaints the rects of the current selection, so callers run it both before and after changing
// the selection to clear the old marks and draw the new.
void CTextWrapper::invalidateSelection() {
    if (m_owner == nullptr)
        return;
    m_owner->updateDrawSlots();
    for (const CRect &rect : m_selectionRects)
        m_owner->invalidateTextRect(rect);
}

void CTextWrapper::invalidateBand(int32_t index) { invalidate(paragraphBand(index)); }

void CTextWrapper::invalidateCaret(const CTextPosition &position) {
    if (lineOf(position, true) != nullptr)
        invalidate(caretRect(position));
}

void CTextWrapper::collapseToCaret() {
    m_selectionStart = m_caret;
    m_selectionEnd = m_caret;
}

// --- Pointer, hover and selection ---

void CTextWrapper::trackPointer(double x, double y, bool isButtonDown) {
    // Hover is tested only for x inside the wrapper's width; a disabled paragraph hovers as none,
    // and both the old and the new band are repainted.
    const CLine *line = x < 0.0 || x > m_width ? nullptr : getLineAt(y, false);
    if (m_isParagraphHoverable) {
        int32_t hovered = line != nullptr ? line->paragraph : -1;
        if (const CParagraph *paragraph = paragraphAt(hovered); paragraph != nullptr && paragraph->isDisabled)
            hovered = -1;
        if (hovered != m_hoveredParagraph) {
            invalidateBand(m_hoveredParagraph);
            m_hoveredParagraph = hovered;
            invalidateBand(hovered);
        }
    }
    // Dragging extends the selection only while the button is down and no select-all is pending,
    // so the click that focused the view cannot shrink a pending select-all.
    if (!isButtonDown || m_isSelectAllPending)
        return;
    // Any line found takes the end, one above the view's top too (a centred text taller than its view).
    const CLine *dragLine = getLineAt(y, false);
    if (dragLine == nullptr)
        return;
    const CTextPosition located = locateInLine(dragLine, x);
    invalidateSelection();
    m_selectionEnd = located;
    // A dragged end has no preferred column.
    m_selectionEnd.preferredX = 0.0;
    updateSelectionRects();
    invalidateSelection();
}

// Lays out first. A double click selects everything and a single click moves the caret, unless the
// text is read-only; a pending select-all is applied either way.
void CTextWrapper::pressPointer(double x, double y, bool isDoubleClick) {
    updateLayout();
    if (isOffParagraph(x, y))
        return;
    if (!m_isReadOnly) {
        if (isDoubleClick) {
            selectAll(true);
        } else {
            moveCaretTo(locateInLine(getLineAt(y, false), x));
        }
    }
    if (m_isSelectAllPending)
        selectAll(true);
}

// The release picks the paragraph under the pointer and carries out a select-all left pending by
// focus, clearing the pending flag.
void CTextWrapper::releasePointer(double x, double y) {
    updateLayout();
    if (isOffParagraph(x, y))
        return;
    const CLine *line = getLineAt(y, true);
    if (line != nullptr && !isSeparatorParagraph(line->paragraph))
        setSelectedParagraph(line->paragraph);
    if (m_isSelectAllPending) {
        m_isSelectAllPending = false;
        selectAll(true);
    }
}

// A disabled target keeps the current selection, or falls to -1 when the current one is disabled
// too. The result is true only when the selection really changed, so callers notify only then.
bool CTextWrapper::setSelectedParagraph(int32_t index) {
    if (const CParagraph *paragraph = paragraphAt(index); paragraph != nullptr && paragraph->isDisabled) {
        index = m_selectedParagraph;
        if (const CParagraph *current = paragraphAt(index); current != nullptr && current->isDisabled)
            index = -1;
    }
    if (!m_isParagraphSelectable || index == m_selectedParagraph)
        return false;
    invalidateBand(m_selectedParagraph);
    m_selectedParagraph = index;
    invalidateBand(index);
    return true;
}

// Moving the caret first sends it to the end of the line at y 0, since x 9999 passes every glyph.
// The selection then runs from paragraph 0 index 0 to the end of the last paragraph's stored text.
void CTextWrapper::selectAll(bool moveCaret) {
    if (moveCaret) {
        const CTextPosition end = locateInLine(getLineAt(0.0, false), 9999.0);
        if (changed(end.lineY, m_caret.lineY) || changed(end.x, m_caret.x) || end.charIndex != m_caret.charIndex)
            moveCaretTo(end);
    }
    invalidateSelection();
    updateLayout();
    if (!m_paragraphs.isEmpty()) {
        const int32_t last = m_paragraphs.count() - 1;
        setCaretByIndex(0, 0, m_selectionStart, false, false, false);
        setCaretByIndex(last, m_paragraphs[last]->text.length(), m_selectionEnd, false, false, false);
        // The whole text is the whole stored text: the start keeps index 0 where placing it snapped forward over
        // opening mark-up, as the end lies behind the closing one. A copy of everything so gives the mark-up
        // whole ("[B]TUBE[/B]", never "TUBE[/B]"), which a paste into another view shows as it was, and the
        // deletion of everything leaves no tag behind.
        m_selectionStart.charIndex = 0;
    }
    updateSelectionRects();
    invalidateSelection();
}

// The caret remembers its x as the column for vertical moves, and the selection collapses onto it.
void CTextWrapper::moveCaretTo(CTextPosition position) {
    invalidateCaret(m_caret);
    position.preferredX = position.x;
    m_caret = position;
    invalidateCaret(m_caret);
    collapseSelection(true);
}

// Pass false when the old selection rects were already repainted or no longer apply.
void CTextWrapper::collapseSelection(bool invalidateOld) {
    if (invalidateOld)
        invalidateSelection();
    collapseToCaret();
    updateSelectionRects();
    invalidateSelection();
}

// Recomputes the caret's x and line top from its paragraph and index after a layout change; a
// caret with no line stays as it is.
void CTextWrapper::updateCaretPosition() {
    const CLine *line = lineOf(m_caret, true);
    if (line == nullptr)
        return;
    setCaretByIndex(line->paragraph, m_caret.charIndex, m_caret, true, true, false);
}

// Builds a lookup table indexed by character code: for "01" the table has 50 entries and only 48
// and 49 are set. An empty text clears the table, and then every character is accepted.
void CTextWrapper::setAcceptChars(const CString &text) {
    m_acceptChars.clear();
    if (text.isEmpty())
        return;
    uint32_t greatest = 0;
    for (int32_t i = 0; i < text.length(); ++i)
        greatest = std::max(greatest, text.charAt(i));
    m_acceptChars.resize(static_cast<int32_t>(greatest) + 1);
    for (int32_t i = 0; i < text.length(); ++i)
        m_acceptChars[static_cast<int32_t>(text.charAt(i))] = 1;
}

// Codes outside the table are refused whenever a table exists.
bool CTextWrapper::acceptsChar(int32_t code) const {
    if (m_acceptChars.isEmpty())
        return true;
    return code >= 0 && code < m_acceptChars.count() && m_acceptChars[code] != 0;
}

// Steps over paragraph boundaries as if each were one character; stored text lengths.
void CTextWrapper::normalise(int32_t &paragraph, int32_t &index) {
    // Example with paragraph lengths 3 and 5: (0, 6) becomes (1, 2), (1, -1) becomes (0, 3), and
    // indices before the start or past the end clamp to the first or the last position.
    updateLayout();
    if (m_paragraphs.isEmpty()) {
        paragraph = 0;
        index = 0;
        return;
    }
    paragraph = std::clamp(paragraph, 0, m_paragraphs.count() - 1);
    while (index < 0) {
        if (paragraph == 0) {
            index = 0;
            return;
        }
        --paragraph;
        index += m_paragraphs[paragraph]->text.length() + 1;
    }
    while (index > m_paragraphs[paragraph]->text.length()) {
        if (paragraph == m_paragraphs.count() - 1) {
            index = m_paragraphs[paragraph]->text.length();
            return;
        }
        index -= m_paragraphs[paragraph]->text.length() + 1;
        ++paragraph;
    }
}

// Both ends are normalised and then swapped when needed, so the first pair never lies after the
// second.
void CTextWrapper::orderRange(int32_t &paragraph1, int32_t &index1, int32_t &paragraph2, int32_t &index2) {
    normalise(paragraph1, index1);
    normalise(paragraph2, index2);
    if (paragraph2 < paragraph1 || (paragraph2 == paragraph1 && index2 < index1)) {
        std::swap(paragraph1, paragraph2);
        std::swap(index1, index2);
    }
}

// Places a position on a paragraph and index. The line is the last one starting at or before the
// index; the walk over its glyphs sums advances and justify gaps until it stops, and the index
// snaps to the glyph where it stopped.
void CTextWrapper::setCaretByIndex(int32_t paragraph, int32_t index, CTextPosition &position, bool redraw,
                                   bool setPreferredX, bool snapBackward) {
    if (redraw)
        invalidateCaret(position);
    normalise(paragraph, index);
    const CParagraph *record = paragraphAt(paragraph);
    const CLine *line = nullptr;
    if (record != nullptr)
        for (const CLine *candidate : record->lines)
            if (candidate->firstChar <= index)
                line = candidate;
    // With no paragraph or no line, the position keeps the index but gets kNoLine, so lineOf finds
    // nothing for it.
    if (line == nullptr) {
        position.lineY = kNoLine;
        position.x = 0.0;
        position.charIndex = index;
        return;
    }
    double x = line->x;
    const int32_t count = line->glyphs.count();
    for (int32_t i = 0; i < count; ++i) {
        const CGlyph &glyph = line->glyphs[i];
        // In "ab[B]c" (a=0, b=1, c=5), a forward move from 1 to 2 snaps to 5, before c; a backward
        // move from 5 to 4 stops at b, because the next glyph's index 5 exceeds 4, so the caret
        // lands before b and steps over the tag in one go.
        const bool stop =
            snapBackward ? (i == count - 1 || line->glyphs[i + 1].charIndex > index) : glyph.charIndex >= index;
        if (stop) {
            index = glyph.charIndex;
            break;
        }
        x += glyph.advance;
        if (glyph.isSpace)
            x += line->justifyGap;
    }
    position.lineY = line->y;
    position.charIndex = index;
    position.x = x;
    if (setPreferredX)
        position.preferredX = x;
    if (redraw)
        invalidateCaret(position);
}

// A null line leaves the position without a line and does not repaint it a second time.
void CTextWrapper::setCaretByX(double x, const CLine *line, CTextPosition &position, bool redraw, bool setPreferredX) {
    if (redraw)
        invalidateCaret(position);
    if (line == nullptr) {
        position.lineY = kNoLine;
        return;
    }
    const CTextPosition located = locateInLine(line, x);
    position.lineY = located.lineY;
    position.charIndex = located.charIndex;
    position.x = located.x;
    if (setPreferredX)
        position.preferredX = located.x;
    if (redraw)
        invalidateCaret(position);
}

// Empty means both ends share line top, index and x.
bool CTextWrapper::isSelectionEmpty() const {
    return !changed(m_selectionStart.lineY, m_selectionEnd.lineY) &&
           m_selectionStart.charIndex == m_selectionEnd.charIndex && !changed(m_selectionStart.x, m_selectionEnd.x);
}

// Rebuilds up to three rects: the first line from the start to the right edge, full-width lines in
// between, and the last line from 0 to the end. Read-only text never shows a selection.
void CTextWrapper::updateSelectionRects() {
    for (CRect &rect : m_selectionRects)
        rect = CRect{};
    if (m_isReadOnly)
        return;
    const CLine *lineA = lineOf(m_selectionStart, true);
    const CLine *lineB = lineOf(m_selectionEnd, true);
    if (lineA == nullptr || lineB == nullptr || isSelectionEmpty())
        return;
    const CTextPosition *a = &m_selectionStart;
    const CTextPosition *b = &m_selectionEnd;
    // Ends are ordered by paragraph and then by index, so a selection dragged backwards draws the
    // same.
    if (lineB->paragraph < lineA->paragraph || (lineB->paragraph == lineA->paragraph && b->charIndex < a->charIndex)) {
        std::swap(a, b);
        std::swap(lineA, lineB);
    }
    if (lineA == lineB) {
        // One extra pixel of width keeps a one-character selection from looking cut off.
        m_selectionRects[0] = CRect{a->x, lineA->y, b->x - a->x + 1.0, lineA->height};
        return;
    }
    m_selectionRects[0] = CRect{a->x, lineA->y, m_width - a->x, lineA->height};
    m_selectionRects[2] = CRect{0.0, lineB->y, b->x + 1.0, lineB->height};
    const double middleTop = lineA->y + lineA->height;
    // The middle rect is set only when the first and last lines do not overlap.
    if (lineB->y - middleTop >= 0.0)
        m_selectionRects[1] = CRect{0.0, middleTop, m_width, lineB->y - middleTop};
}

} // namespace tarn

namespace tarn {

// --- Editing ---

CTextWrapper::CLine *CTextWrapper::caretLine() { return lineOf(m_caret, false); }

// Repaints the old selection, either moves the end to the caret (shift held) or collapses onto it,
// then paints the new one.
void CTextWrapper::remark(bool extend) {
    invalidateSelection();
    if (extend)
        m_selectionEnd = m_caret;
    else
        collapseToCaret();
    updateSelectionRects();
    invalidateSelection();
}

// Codes below kFirstCommand are characters to type; the rest are commands. Any key shows the caret
// and holds the next blink. Read-only text, refused characters or a caret without a line end here
// with isEditEnded left false.
void CTextWrapper::handleCommand(int32_t code, bool isShift, bool &isEditEnded) {
    m_isCaretShown = true;
    m_isCaretBlinkHeld = true;
    isEditEnded = false;
    if (m_isReadOnly)
        return;
    if (code < kFirstCommand && !acceptsChar(code))
        return;
    const CLine *line = caretLine();
    if (line == nullptr)
        return;
    if (code == kUndo || code == kRedo) {
        if (code == kUndo)
            undo();
        else
            redo();
        return;
    }
    // An empty selection is reset onto the caret first, so the steps below start from a selection
    // anchored there.
    if (isSelectionEmpty())
        remark(false);
    if (code < kFirstCommand) {
        // Only a space saves an undo point while typing, so undo steps back a word at a time.
        if (code == ' ')
            takeSnapshot();
        deleteSelection(false);
        insertChar(code, true);
        remark(false);
        return;
    }
    switch (code) {
    case kEscape:
        // The edit ends as cancelled; the owner reads the flag to decide what to keep.
        m_isEditCancelled = true;
        isEditEnded = true;
        remark(false);
        break;
    case kDelete:
    // Backspace at index 0 of paragraph 2 deletes the range (2, -1) to (2, 0); normalise turns -1
    // into the end of paragraph 1, so the two paragraphs are joined.
    case kBackspace: {
        takeSnapshot();
        if (!isSelectionEmpty()) {
            deleteSelection(false);
            break;
        }
        const int32_t paragraph = line->paragraph;
        const int32_t step = code == kDelete ? 1 : -1;
        int32_t startParagraph = 0;
        int32_t startIndex = 0;
        deleteRange(paragraph, m_caret.charIndex, paragraph, m_caret.charIndex + step, startParagraph, startIndex);
        setCaretByIndex(startParagraph, startIndex, m_caret, true, true, false);
        remark(false);
        break;
    }
    case kEnter:
        deleteSelection(true);
        splitParagraph();
        remark(false);
        break;
    case kHome:
    case kEnd:
        // Home and End place the caret by x at the line's left or right edge and also reset the
        // preferred column.
        setCaretByX(code == kHome ? 0.0 : m_width, line, m_caret, true, true);
        remark(isShift);
        break;
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown:
        // Page keys move ten lines at a time.
        moveVertically(code == kUp || code == kPageUp, code == kUp || code == kDown ? 1 : 10);
        remark(isShift);
        break;
    case kLeft:
    case kRight:
        // Left snaps backward and Right forward, so each press steps over a whole mark-up tag.
        setCaretByIndex(line->paragraph, m_caret.charIndex + (code == kLeft ? -1 : 1), m_caret, true, true,
                        code == kLeft);
        remark(isShift);
        break;
    case kSelectAll:
        selectAll(true);
        break;
    // Only cut is blocked here; copy itself also refuses password text.
    case kCut:
        // A password leaves neither the view nor onto the clipboard: cut does nothing there.
        if (m_isPassword)
            break;
        copy();
        deleteSelection(true);
        break;
    case kCopy:
        copy();
        break;
    case kPaste:
        deleteSelection(true);
        paste();
        // A paste may add or remove paragraphs, so the whole view is repainted.
        if (m_owner != nullptr)
            m_owner->invalidateAll();
        break;
    default:
        break;
    }
}

// On the first or last line, the caret goes to that line's start or end. Otherwise it moves up to
// steps lines, stopping at the text's edge, and keeps its preferred column.
void CTextWrapper::moveVertically(bool upward, int32_t steps) {
    const CLine *line = caretLine();
    if (line == nullptr)
        return;
    const CLine *target = upward ? line->prev : line->next;
    if (target == nullptr) {
        setCaretByX(upward ? 0.0 : m_width, line, m_caret, true, true);
        return;
    }
    // Layout may rebuild the lines, so the caret's line is looked up again afterwards instead of
    // using the pointer fetched before.
    updateLayout();
    target = caretLine();
    for (int32_t i = 0; target != nullptr && i < steps; ++i) {
        const CLine *next = upward ? target->prev : target->next;
        if (next == nullptr)
            break;
        target = next;
    }
    // The preferred column is kept unchanged, so moving through a short line and on to a long one
    // returns to the original column.
    setCaretByX(m_caret.preferredX, target, m_caret, true, false);
}

void CTextWrapper::insertChar(int32_t code, bool advance) {
    CString character;
    character.appendChar(static_cast<uint32_t>(code));
    insertText(character, advance);
}

// Inserts into the caret's paragraph at its index. The text is cut to the room left under the
// length cap: with cap 10, length 8 and "abc", only "ab" goes in, and a full paragraph takes
// nothing.
void CTextWrapper::insertText(const CString &inserted, bool moveCaret) {
    const CLine *line = caretLine();
    if (line == nullptr)
        return;
    const int32_t index = line->paragraph;
    const CString &stored = m_paragraphs[index]->text;
    const int32_t length = stored.length();
    const int32_t room = (m_maxParagraphLength > 0 ? m_maxParagraphLength : 999999999) - length;
    if (room <= 0)
        return;
    const int32_t count = std::min(inserted.length(), room);
    const int32_t at = std::clamp(m_caret.charIndex, 0, length);
    CString text = stored.substring(0, at);
    text.append(inserted.substring(0, count));
    text.append(stored.substring(at));
    // The band is repainted before and after, because the paragraph may gain or lose lines.
    invalidateBand(index);
    updateParagraphText(index, text);
    invalidateBand(index);
    setCaretByIndex(index, m_caret.charIndex + (moveCaret ? count : 0), m_caret, true, true, false);
}

// The paragraph is split at the caret's index into the head and the tail, and the caret moves to
// the start of the tail.
void CTextWrapper::splitParagraph() {
    const CLine *line = caretLine();
    if (line == nullptr)
        return;
    const int32_t index = line->paragraph;
    const CString stored = m_paragraphs[index]->text;
    const int32_t at = std::clamp(m_caret.charIndex, 0, stored.length());
    invalidateBand(index);
    // An empty paragraph inserted at the index pushes the current one down a place; the two are
    // then given the head and the tail.
    insertParagraph(index, CString());
    updateParagraphText(index, stored.substring(0, at));
    updateParagraphText(index + 1, stored.substring(at));
    invalidateBand(index);
    invalidateBand(index + 1);
    setCaretByIndex(index + 1, 0, m_caret, true, true, false);
}

// Joins the head of the first paragraph with the tail of the last, removes the paragraphs in
// between, and returns the joined point, where the caret belongs. With no paragraphs it returns
// (0, 0).
void CTextWrapper::deleteRange(int32_t paragraph1, int32_t index1, int32_t paragraph2, int32_t index2,
                               int32_t &paragraph, int32_t &index) {
    paragraph = 0;
    index = 0;
    orderRange(paragraph1, index1, paragraph2, index2);
    if (m_paragraphs.isEmpty())
        return;
    const CString &first = m_paragraphs[paragraph1]->text;
    const CString &last = m_paragraphs[paragraph2]->text;
    CString joined = first.substring(0, std::min(index1, first.length()));
    joined.append(last.substring(std::min(index2, last.length())));
    if (caretLine() != nullptr)
        invalidateCaret(m_caret);
    invalidateBand(paragraph1);
    // Removal runs from the end downward, so the indices still to be removed do not shift.
    for (int32_t i = paragraph2; i > paragraph1; --i) {
        invalidateBand(i);
        removeParagraph(i);
    }
    updateParagraphText(paragraph1, joined);
    invalidateBand(paragraph1);
    paragraph = paragraph1;
    index = index1;
}

// Deletes the selected range when there is one, and always collapses the selection onto the caret.
void CTextWrapper::deleteSelection(bool snapshot) {
    if (snapshot)
        takeSnapshot();
    invalidateSelection();
    const CLine *lineA = lineOf(m_selectionStart, false);
    const CLine *lineB = lineOf(m_selectionEnd, false);
    if (lineA != nullptr && lineB != nullptr && !isSelectionEmpty()) {
        int32_t paragraph = 0;
        int32_t index = 0;
        deleteRange(lineA->paragraph, m_selectionStart.charIndex, lineB->paragraph, m_selectionEnd.charIndex, paragraph,
                    index);
        setCaretByIndex(paragraph, index, m_caret, true, true, false);
    }
    collapseSelection(false);
}

// Focus shows the caret at once and clears any earlier cancel; with selectAllPending, the
// select-all is repeated on release, because the focusing click would move the caret.
void CTextWrapper::onFocus(bool doSelectAll, bool selectAllPending) {
    m_isCaretShown = true;
    m_isCaretBlinkHeld = true;
    m_isEditCancelled = false;
    if (caretLine() != nullptr)
        invalidateCaret(m_caret);
    if (doSelectAll && !m_isReadOnly) {
        m_isSelectAllPending = selectAllPending;
        selectAll(true);
    }
}

// Hides the caret and drops its position, so a later focus places it anew; the selection collapses
// onto the cleared caret.
void CTextWrapper::onBlur() {
    m_isCaretShown = false;
    m_isCaretBlinkHeld = false;
    if (caretLine() != nullptr)
        invalidateCaret(m_caret);
    m_caret = CTextPosition{};
    remark(false);
}

// A held blink skips one toggle, so the caret stays visible for a full period after a key or
// focus.
void CTextWrapper::blinkCaret() {
    if (m_isCaretBlinkHeld) {
        m_isCaretBlinkHeld = false;
        return;
    }
    m_isCaretShown = !m_isCaretShown;
    if (caretLine() != nullptr)
        invalidateCaret(m_caret);
}

// --- Clipboard and undo ---

namespace {

// A piece of a copy across paragraphs: its line breaks written as "[BR]".
void appendWithBreakTags(CString &out, const CString &piece) {
    // Line feeds inside a paragraph become "[BR]" text, so they survive the CR LF that separates
    // paragraphs.
    for (int32_t i = 0; i < piece.length(); ++i) {
        if (piece.charAt(i) == kLineFeed)
            out.append("[BR]");
        else
            out.appendChar(piece.charAt(i));
    }
}

// A pasted segment: carriage returns dropped, "[BR]" back to line breaks.
CString decodeSegment(const CString &segment) {
    // Carriage returns are dropped and "[BR]" becomes a line feed again: "x[BR]y\r" decodes to
    // "x", a line feed, and "y".
    CString out;
    const int32_t length = segment.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t code = segment.charAt(i);
        if (code == 13)
            continue;
        if (code == '[' && i + 3 < length && segment.charAt(i + 1) == 'B' && segment.charAt(i + 2) == 'R' &&
            segment.charAt(i + 3) == ']') {
            out.appendChar(kLineFeed);
            i += 3;
            continue;
        }
        out.appendChar(code);
    }
    return out;
}

} // namespace

// Copies the stored text of the ordered selection, mark-up included.
void CTextWrapper::copy() {
    // A password is never put on the clipboard.
    if (m_isPassword)
        return;
    const CLine *lineA = lineOf(m_selectionStart, false);
    const CLine *lineB = lineOf(m_selectionEnd, false);
    if (lineA == nullptr || lineB == nullptr || isSelectionEmpty())
        return;
    int32_t paragraph1 = lineA->paragraph;
    int32_t index1 = m_selectionStart.charIndex;
    int32_t paragraph2 = lineB->paragraph;
    int32_t index2 = m_selectionEnd.charIndex;
    orderRange(paragraph1, index1, paragraph2, index2);
    CString text;
    if (paragraph1 == paragraph2) {
        const CString &stored = m_paragraphs[paragraph1]->text;
        // Within one paragraph the text is copied as it is, without "[BR]" encoding.
        text = stored.substring(index1, std::min(index2, stored.length()) - index1);
    } else {
        appendWithBreakTags(text, m_paragraphs[paragraph1]->text.substring(index1));
        for (int32_t p = paragraph1 + 1; p <= paragraph2; ++p) {
            // CR LF marks each paragraph boundary, which paste splits on.
            text.append("\r\n");
            const CString &stored = m_paragraphs[p]->text;
            appendWithBreakTags(text, p < paragraph2 ? stored : stored.substring(0, std::min(index2, stored.length())));
        }
    }
    setClipboardText(text);
}

// Characters the accept table refuses are removed first. The clipboard is then split on line
// feeds, each piece is decoded and inserted, and a paragraph split goes between pieces: "ab\r\ncd"
// inserts "ab", splits, then inserts "cd".
void CTextWrapper::paste() {
    CString clip;
    getClipboardText(clip);
    if (!m_acceptChars.isEmpty()) {
        CString accepted;
        for (int32_t i = 0; i < clip.length(); ++i)
            if (acceptsChar(static_cast<int32_t>(clip.charAt(i))))
                accepted.appendChar(clip.charAt(i));
        clip = accepted;
    }
    CStringList segments;
    clip.split(segments, static_cast<int32_t>(kLineFeed), true);
    for (int32_t i = 0; i < segments.count(); ++i) {
        if (segments[i] == nullptr)
            continue;
        insertText(decodeSegment(*segments[i]), true);
        if (i + 1 < segments.count())
            splitParagraph();
    }
    remark(false);
}

// Saves every paragraph's text and the caret. The caret's line is stored as its position in the
// line chain, counted from the first line, because line tops change when the text is laid out
// again.
void CTextWrapper::takeSnapshot() {
    int32_t lineIndex = -1;
    for (const CLine *line = caretLine(); line != nullptr; line = line->prev)
        ++lineIndex;
    updateLayout();
    ++m_undoPosition;
    // Snapshots past the new position are dropped, so an edit after undo removes the steps that
    // redo could have restored.
    while (m_undoSnapshots.count() > m_undoPosition + 1)
        m_undoSnapshots.remove(m_undoSnapshots.count() - 1);
    while (m_undoSnapshots.count() < m_undoPosition + 1)
        m_undoSnapshots.appendNew();
    CUndoSnapshot *snapshot = m_undoSnapshots[m_undoPosition];
    snapshot->lineY = m_caret.lineY;
    snapshot->charIndex = m_caret.charIndex;
    snapshot->x = m_caret.x;
    snapshot->preferredX = m_caret.preferredX;
    snapshot->lineIndex = lineIndex;
    snapshot->texts.clear();
    for (const CParagraph *paragraph : m_paragraphs)
        snapshot->texts.add(paragraph->text);
}

// Rebuilds the paragraphs from the snapshot's texts and lays them out. The caret is then placed on
// the line found by walking lineIndex steps along the chain from the first paragraph with lines.
void CTextWrapper::restoreSnapshot(int32_t index) {
    const CStringList texts = m_undoSnapshots[index]->texts;
    const CUndoSnapshot &snapshot = *m_undoSnapshots[index];
    clear();
    for (const CString *text : texts)
        addParagraph(text != nullptr ? *text : CString());
    updateLayout();
    m_caret.charIndex = snapshot.charIndex;
    m_caret.x = snapshot.x;
    m_caret.preferredX = snapshot.preferredX;
    const CLine *line = nullptr;
    for (const CParagraph *paragraph : m_paragraphs)
        if (!paragraph->lines.isEmpty()) {
            line = paragraph->lines[0];
            break;
        }
    // When the chain is shorter than the stored count, the caret ends up without a line.
    for (int32_t i = 0; line != nullptr && i < snapshot.lineIndex; ++i)
        line = line->next;
    m_caret.lineY = line != nullptr ? line->y : kNoLine;
    collapseSelection(false);
    if (m_owner != nullptr)
        m_owner->invalidateAll();
}

// Restores the snapshot at the current position and then steps back one; with the position below 0
// there is nothing to undo.
void CTextWrapper::undo() {
    if (m_undoPosition < 0)
        return;
    restoreSnapshot(m_undoPosition);
    --m_undoPosition;
}

// Does nothing unless at least two snapshots lie past the current position; otherwise the position
// moves forward by one and the snapshot just after the new position is restored.
void CTextWrapper::redo() {
    if (m_undoPosition + 2 >= m_undoSnapshots.count())
        return;
    ++m_undoPosition;
    restoreSnapshot(m_undoPosition + 1);
}

} // namespace tarn
