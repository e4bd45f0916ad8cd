#pragma once
// The text engine behind a text view: the view's text as paragraphs, each parsed from its inline mark-up
// ([B] [I] [C1] [C2] [SUP] [BR] [IMG=...]) into glyphs of five faces and inline images, broken into lines at
// spaces, aligned, stacked and entered in a map from vertical position to line. On that layout it answers hit
// tests (the line at a y, the character boundary at an x, the position of a character index) and keeps the
// hover, the selected paragraph of a list, the caret and the text selection.
//
// Layout is lazy: setters only note what changed (a paragraph to parse again, positions or everything), and
// every query that needs lines brings the layout up to date first. Editing one paragraph parses only it.
#include "Core/CArray.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"
#include "UI/CRect.h"

#include <cstdint>
#include <limits>

namespace tarn {

class CFont;
class CFontObject;
class CImage;
class CTextWrapperOwner;

class CTextWrapper {
public:
    enum Alignment : int32_t { kAlignCentre = 0, kAlignLeft = 1, kAlignRight = 2, kAlignJustify = 3 };
    enum VerticalAlignment : int32_t { kAlignMiddle = 0, kAlignTop = 1 };
    // Key and command codes of the edit dispatcher; codes below kFirstCommand are characters.
    enum Command : int32_t {
        kFirstCommand = 0x7F00,
        kEscape = 0x7F01,
        kDelete = 0x7F03,
        kBackspace = 0x7F04,
        kEnter = 0x7F06,
        kHome = 0x7F07,
        kEnd = 0x7F08,
        kPageUp = 0x7F09,
        kPageDown = 0x7F0A,
        kLeft = 0x7F0B,
        kRight = 0x7F0C,
        kUp = 0x7F0D,
        kDown = 0x7F0E,
        kSelectAll = 0x7F14,
        kCut = 0x7F15,
        kCopy = 0x7F16,
        kPaste = 0x7F17,
        kUndo = 0x7F18,
        kRedo = 0x7F19,
    };
    enum Face : int32_t { kBold = 0, kBoldItalic = 1, kItalic = 2, kRegular = 3, kSuperscript = 4, kFaceCount = 5 };

    // One character of a face or one inline image, placed in its line.
    struct CGlyph {
        // 0 normal text colour, 1 after [C1], 2 after [C2] (which wins over [C1]).
        int32_t colourIndex = 0;
        const CImage *image = nullptr;
        // Index into the paragraph's colour names for an inline image with a colour, else -1.
        int32_t colourName = -1;
        double advance = 0.0;
        bool isCharacter = true;
        // A space: a possible break and a justification point.
        bool isSpace = false;
        // Index of the character, or of the "[" that opens an image tag, in the displayed text.
        int32_t charIndex = 0;
        // The glyph's origin below the line top, before the line's baseline shift.
        double baseline = 0.0;
        // The face slot the character came from; -1 for an inline image.
        int32_t face = kRegular;
    };

    struct CLine {
        CArray<CGlyph, sizeof(CGlyph)> glyphs;
        // Line height, line-height modifier included.
        double height = 0.0;
        CLine *next = nullptr;
        // Where the line starts in the displayed text.
        int32_t firstChar = 0;
        int32_t paragraph = 0;
        CLine *prev = nullptr;
        // Left edge of the first glyph, alignment applied.
        double x = 0.0;
        // Top of the line, a whole number.
        double y = 0.0;
        // Extra downward shift of every glyph, set when an inline image is taller than the line.
        double baselineShift = 0.0;
        double width = 0.0;
        // Extra space after every space glyph of a justified wrapped line.
        double justifyGap = 0.0;
    };

    struct CParagraph {
        // Colour names of the paragraph's inline images, in the order met.
        COwningArray<CString, 4 * sizeof(CString *)> colourNames;
        double height = 0.0;
        // Set from the prefix "[N/A]": neither hoverable nor selectable.
        bool isDisabled = false;
        COwningArray<CLine, 4 * sizeof(CLine *)> lines;
        double y = 0.0;
        // The stored text with its mark-up, "[N/A]" removed and the length cut.
        CString text;
    };

    // The line y of a position that stands on no line. Not -1 or any other value a line can have: a text
    // centred in a view lower than itself has lines above the view's top, -1 among them.
    static constexpr double kNoLine = std::numeric_limits<double>::lowest();

    // A place in the text: the caret and both ends of the selection.
    struct CTextPosition {
        // y of the line that holds the position; kNoLine for none.
        double lineY = kNoLine;
        // Character index in the paragraph's displayed text.
        int32_t charIndex = 0;
        double x = 0.0;
        // The column kept by vertical moves.
        double preferredX = 0.0;
    };

    // The text and caret before an edit, for undo.
    struct CUndoSnapshot {
        double lineY = kNoLine;
        int32_t charIndex = 0;
        double x = 0.0;
        double preferredX = 0.0;
        // The caret's line counted from the first line of the text; -1 without a caret line.
        int32_t lineIndex = 0;
        CStringList texts;
    };

    // The text of a separator paragraph: a horizontal rule that is neither hovered nor selected.
    static const char *const kSeparatorText;

    explicit CTextWrapper(CTextWrapperOwner *owner);
    ~CTextWrapper();
    CTextWrapper(const CTextWrapper &) = delete;
    CTextWrapper &operator=(const CTextWrapper &) = delete;

    // --- Paragraphs ---
    int32_t addParagraph(const CString &text);
    // Before index (0 <= index <= count).
    void insertParagraph(int32_t index, const CString &text);
    void setParagraphText(int32_t index, const CString &text);
    // False for an index out of range or an equal text; else stores the text.
    bool updateParagraphText(int32_t index, const CString &text);
    void removeParagraph(int32_t index);
    void clear();
    int32_t paragraphCount() const { return m_paragraphs.count(); }
    // Brings the layout up to date; the empty paragraph (no lines) for an index out of range.
    const CParagraph &getParagraph(int32_t index);
    // The paragraph's text as laid out: the active prefix and password stars applied.
    CString displayedText(int32_t index) const;
    bool isSeparatorParagraph(int32_t index) const;

    // --- Layout ---
    void updateLayout();
    void getTextSize(double &width, double &height);
    void setActiveParagraph(int32_t index);
    int32_t activeParagraph() const { return m_activeParagraph; }
    void setActiveParagraphPrefix(const CString &prefix);
    // Takes the five faces (a missing one falls back to the regular face) and the line metrics.
    CError *setFontObject(const CFontObject *fontObject);
    // The same from bare faces in slot order; null entries fall back to the regular face.
    void setFaces(const CFont *const faces[kFaceCount]);
    const CFont *face(int32_t slot) const { return slot >= 0 && slot < kFaceCount ? m_faces[slot] : nullptr; }

    void setTextWrapped(bool wrapped);
    void setLineHeightModifier(double value);
    void setParagraphSpacing(double value);
    void setTextAlignment(int32_t alignment);
    void setVerticalAlignment(int32_t alignment);
    void setWidth(double value);
    void setHeight(double value);
    // Inner borders of the owner view; a change re-parses everything.
    void setMargins(double left, double top, double right, double bottom);
    void invalidateLayout() { m_isWrapDirty = true; }
    void setPassword(bool password);
    // Positive: texts are cut to this many characters when set.
    void setMaxParagraphLength(int32_t length) { m_maxParagraphLength = length; }
    void setAllowNoParagraphs(bool allow) { m_allowNoParagraphs = allow; }
    void setParagraphHoverable(bool hoverable) { m_isParagraphHoverable = hoverable; }
    void setParagraphSelectable(bool selectable) { m_isParagraphSelectable = selectable; }
    void setReadOnly(bool readOnly) { m_isReadOnly = readOnly; }

    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double capHeight() const { return m_capHeight; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    bool isTextWrapped() const { return m_isTextWrapped; }
    int32_t textAlignment() const { return m_textAlignment; }
    int32_t verticalAlignment() const { return m_verticalAlignment; }
    double lineHeightModifier() const { return m_lineHeightModifier; }
    double paragraphSpacing() const { return m_paragraphSpacing; }
    bool isPassword() const { return m_isPassword; }

    // --- Lines, hit testing and selection ---
    // The line whose band [y, y + height) holds y; separators only when asked for. With a single line, that line.
    CLine *getLineAt(double y, bool includeSeparators);
    // The point hits no line of a usable (enabled, non-separator) paragraph.
    bool isOffParagraph(double x, double y);
    // The character boundary nearest to x in a line: a point in the left half of a glyph lies before it.
    CTextPosition locateInLine(const CLine *line, double x) const;
    void trackPointer(double x, double y, bool isButtonDown);
    void pressPointer(double x, double y, bool isDoubleClick);
    void releasePointer(double x, double y);
    // True when the selected paragraph changed.
    bool setSelectedParagraph(int32_t index);
    void selectAll(bool moveCaret);
    void collapseSelection(bool invalidateOld);
    void updateCaretPosition();
    void setAcceptChars(const CString &text);
    bool acceptsChar(int32_t code) const;
    // Places a position at a character index of a paragraph, snapping forward or backward over mark-up.
    void setCaretByIndex(int32_t paragraph, int32_t index, CTextPosition &position, bool redraw, bool setPreferredX,
                         bool snapBackward);
    // Places a position on a line nearest to x.
    void setCaretByX(double x, const CLine *line, CTextPosition &position, bool redraw, bool setPreferredX);
    void updateSelectionRects();
    bool isSelectionEmpty() const;
    // {-4, y, width + 8, height + 1} of a paragraph, the empty paragraph's for an index out of range.
    CRect paragraphBand(int32_t index);
    // {x, line y, 2, line height}, or empty when the position has no line.
    CRect caretRect(const CTextPosition &position);

    // --- Editing ---
    // Applies one typed character or edit command at the caret. isEditEnded: Escape ended the edit.
    void handleCommand(int32_t code, bool isShift, bool &isEditEnded);
    void onFocus(bool doSelectAll, bool selectAllPending);
    void onBlur();
    void blinkCaret();
    void insertChar(int32_t code, bool advance);
    void insertText(const CString &text, bool moveCaret);
    void splitParagraph();
    // Deletes between two (paragraph, index) places in either order; paragraph and index get the earlier one.
    void deleteRange(int32_t paragraph1, int32_t index1, int32_t paragraph2, int32_t index2, int32_t &paragraph,
                     int32_t &index);
    void deleteSelection(bool takeSnapshot);
    // The selected text to the clipboard: paragraphs apart by CR LF, line breaks across paragraphs as "[BR]". A
    // password view puts nothing there.
    void copy();
    // The clipboard's text at the caret: line feeds make paragraphs, "[BR]" line breaks.
    void paste();
    // Records the texts and the caret behind the current history position.
    void takeSnapshot();
    void undo();
    void redo();
    int32_t undoPosition() const { return m_undoPosition; }
    int32_t undoCount() const { return m_undoSnapshots.count(); }
    bool isCaretShown() const { return m_isCaretShown; }
    bool isEditCancelled() const { return m_isEditCancelled; }

    int32_t hoveredParagraph() const { return m_hoveredParagraph; }
    int32_t selectedParagraph() const { return m_selectedParagraph; }
    const CTextPosition &caret() const { return m_caret; }
    const CTextPosition &selectionStart() const { return m_selectionStart; }
    const CTextPosition &selectionEnd() const { return m_selectionEnd; }
    const CRect *selectionRects() const { return m_selectionRects; }
    bool isSelectAllPending() const { return m_isSelectAllPending; }
    void setSelectAllPending(bool pending) { m_isSelectAllPending = pending; }
    // Every line under its top y, for walks in vertical order; valid after updateLayout until the next change.
    const CTreeMap<double, CLine *> &lineMap() const { return m_lineMap; }
    double marginLeft() const { return m_marginLeft; }
    double marginTop() const { return m_marginTop; }
    double marginRight() const { return m_marginRight; }
    double marginBottom() const { return m_marginBottom; }
    double textWidth() const { return m_textWidth; }
    double textHeight() const { return m_textHeight; }

private:
    struct CParseState;

    CParagraph *paragraphAt(int32_t index) const {
        return index >= 0 && index < m_paragraphs.count() ? m_paragraphs[index] : nullptr;
    }
    void markDirty(int32_t index);
    void renumberLines(int32_t from);
    void parseParagraph(int32_t index);
    void finishLine(CParagraph &paragraph, CParseState &state, int32_t index, bool wrapped, double avail);
    void placeLines();
    // The line a position stands on, or null; a separator's line only when asked for.
    CLine *lineOf(const CTextPosition &position, bool includeSeparators);
    void normalise(int32_t &paragraph, int32_t &index);
    // Normalises both places of a range and puts the earlier one first.
    void orderRange(int32_t &paragraph1, int32_t &index1, int32_t &paragraph2, int32_t &index2);
    void invalidate(const CRect &rect);
    void invalidateSelection();
    void invalidateBand(int32_t index);
    void invalidateCaret(const CTextPosition &position);
    void collapseToCaret();
    // Puts the caret at a position, its column kept for vertical moves, and collapses the selection onto it.
    void moveCaretTo(CTextPosition position);
    // The line of the caret for editing: none in a separator paragraph.
    CLine *caretLine();
    // Re-marks the selection after a caret move: collapsed onto the caret, or extended to it.
    void remark(bool extend);
    void moveVertically(bool upward, int32_t steps);
    void restoreSnapshot(int32_t index);

    CTextWrapperOwner *m_owner;
    double m_marginLeft = 0.0;
    double m_marginRight = 0.0;
    double m_marginTop = 0.0;
    double m_marginBottom = 0.0;
    // Every line under its top y (after vertical centring); equal keys keep the later line.
    CTreeMap<double, CLine *> m_lineMap;
    int32_t m_maxParagraphLength = 0;
    int32_t m_activeParagraph = -1;
    CString m_activeParagraphPrefix;
    double m_height = 0.0;
    CParagraph m_emptyParagraph;
    const CFont *m_faces[kFaceCount] = {};
    bool m_isPositionDirty = false;
    bool m_allowNoParagraphs = false;
    bool m_isPassword = false;
    bool m_isTextWrapped = false;
    double m_lineHeightModifier = 0.0;
    double m_ascent = 0.0;
    double m_descent = 0.0;
    double m_capHeight = 0.0;
    bool m_isWrapDirty = false;
    double m_paragraphSpacing = 0.0;
    COwningArray<CParagraph, 4 * sizeof(CParagraph *)> m_paragraphs;
    int32_t m_textAlignment = kAlignCentre;
    int32_t m_verticalAlignment = kAlignTop;
    double m_textHeight = 0.0;
    double m_textWidth = 0.0;
    CArray<int32_t, 8 * sizeof(int32_t)> m_dirtyParagraphs;
    double m_width = 0.0;
    CTextPosition m_caret;
    bool m_isCaretShown = false;
    bool m_isCaretBlinkHeld = false;
    bool m_isEditCancelled = false;
    COwningArray<CUndoSnapshot, 4 * sizeof(CUndoSnapshot *)> m_undoSnapshots;
    int32_t m_undoPosition = -1;
    int32_t m_hoveredParagraph = -1;
    CArray<uint8_t, 32> m_acceptChars;
    bool m_isSelectAllPending = false;
    bool m_isParagraphHoverable = false;
    bool m_isParagraphSelectable = false;
    bool m_isReadOnly = false;
    CRect m_selectionRects[3];
    int32_t m_selectedParagraph = -1;
    CTextPosition m_selectionStart;
    CTextPosition m_selectionEnd;
};

} // namespace tarn
