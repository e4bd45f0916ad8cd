// The text wrapper over faces built in the test: mark-up, faces, word wrap, alignment, the stacking of lines,
// the lazy re-parse, hit testing, the caret's placing and the selection; inline images over the shipped
// shared data.
#include "UI/CTextWrapper.h"

#include "Core/CObject.h"
#include "Core/CSystem.h"
#include "Core/CResourceReader.h"
#include "Other/CFont.h"
#include "Other/CImage.h"
#include "Support/DebugLogCapture.h"
#include "Support/ObjectTreeFixture.h"
#include "Support/PrintableFace.h"
#include "Support/UIScaleOverride.h"
#include "UI/CTextWrapperOwner.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CPaletteObject.h"
#include "Other/CPalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarn {
namespace {

using Wrapper = CTextWrapper;

// A face whose printable characters are all `advance` wide, the space 3; metrics ascent 10, descent 3 and
// capitals 2 below the line top (cap height 8).
std::unique_ptr<CFont> makeFace(double advance) {
    // The callback runs once per character code; the space gets 3, every other code the face's
    // advance, and the width is the advance cast to an integer, so the whole advances used here
    // keep width and advance equal.
    return test::makePrintableFace(10, 3, 2, [advance](int32_t code, CImageLayer &layer) {
        layer.advance = code == ' ' ? 3.0 : advance;
        layer.width = static_cast<uint32_t>(layer.advance);
    });
}

// Calls of the wrapper on its owner, in order.
class RecordingOwner : public CTextWrapperOwner {
public:
    void updateDrawSlots() override { ++slotUpdates; }
    void invalidateTextRect(const CRect &rect) override { rects.push_back(rect); }
    void requestMeasure() override { ++measures; }
    void invalidateAll() override { ++wholeViews; }

    int slotUpdates = 0;
    int measures = 0;
    int wholeViews = 0;
    std::vector<CRect> rects;
};

// Advances: regular 5, bold 6, italic 7, bold-italic 8, superscript 4; space 3.
class TextWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Indexed by face slot, not by the order the fixture's comment lists them: the mark-up
        // cases show slot 0 bold (6), 1 bold-italic (8), 2 italic (7), 3 regular (5) and 4
        // superscript (4).
        const double advances[Wrapper::kFaceCount] = {6, 8, 7, 5, 4};
        const CFont *faces[Wrapper::kFaceCount];
        for (int32_t i = 0; i < Wrapper::kFaceCount; ++i) {
            m_faces[i] = makeFace(advances[i]);
            faces[i] = m_faces[i].get();
        }
        // Margins stay at their defaults and the width is 200, so every plain paragraph in these
        // tests fits on one line unless wrapping is turned on and the width is narrowed.
        wrapper.setFaces(faces);
        wrapper.setTextAlignment(Wrapper::kAlignLeft);
        wrapper.setWidth(200);
    }

    // Goes through getParagraph each time, so a setter called just before is already reflected in
    // the returned line; the tests after setWidth and setParagraphSpacing rely on this. The
    // EXPECT_LT records a failure before an index past the paragraph's lines is used.
    const Wrapper::CLine &line(int32_t paragraph, int32_t index) {
        const Wrapper::CParagraph &p = wrapper.getParagraph(paragraph);
        EXPECT_LT(index, p.lines.count());
        return *p.lines[index];
    }

    // The glyphs of a line as "c:face:colour" items.
    std::string glyphs(int32_t paragraph, int32_t index) {
        const CString text = wrapper.displayedText(paragraph);
        std::string out;
        for (const Wrapper::CGlyph &glyph : line(paragraph, index).glyphs) {
            if (!out.empty())
                out += ' ';
            // An image glyph prints as '#'; this cannot be told apart from a literal '#'
            // character, which prints with a face and colour after it in the same way.
            out += glyph.isCharacter ? static_cast<char>(text.charAt(glyph.charIndex)) : '#';
            out += ':' + std::to_string(glyph.face) + ':' + std::to_string(glyph.colourIndex);
        }
        return out;
    }

    std::string lineTexts(int32_t paragraph) {
        const CString text = wrapper.displayedText(paragraph);
        std::string out;
        for (const Wrapper::CLine *l : wrapper.getParagraph(paragraph).lines) {
            // Every line is preceded by '|', so an empty line shows as a bare '|' at the end:
            // "|ab|c|d|" has four lines, the last with no glyphs.
            out += '|';
            for (const Wrapper::CGlyph &glyph : l->glyphs)
                out += static_cast<char>(text.charAt(glyph.charIndex));
        }
        return out;
    }

    test::UIScaleOverride m_scale{1.0};
    std::unique_ptr<CFont> m_faces[Wrapper::kFaceCount];
    RecordingOwner owner;
    Wrapper wrapper{&owner};
};

// Compares with EXPECT_DOUBLE_EQ, so every expected rectangle below is an exact value in pixels.
void expectRect(const CRect &rect, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(rect.x, x);
    EXPECT_DOUBLE_EQ(rect.y, y);
    EXPECT_DOUBLE_EQ(rect.width, w);
    EXPECT_DOUBLE_EQ(rect.height, h);
}

TEST_F(TextWrapperTest, MetricsComeFromTheFacesAtTheUIScale) {
    EXPECT_DOUBLE_EQ(wrapper.ascent(), 10);
    EXPECT_DOUBLE_EQ(wrapper.descent(), 3);
    EXPECT_DOUBLE_EQ(wrapper.capHeight(), 8);
    // The override covers only the wrapper constructed after it; the fixture's wrapper was built
    // at scale 1 and keeps 10, 3 and 8.
    test::UIScaleOverride scale(1.25);
    // 10 x 1.25 = 12.5 -> 13, 3 x 1.25 = 3.75 -> 4, 2 x 1.25 = 2.5 -> 3 (halves away from zero).
    Wrapper scaled(nullptr);
    // Only the regular slot is filled; the loop at the end of the test shows that every null slot
    // then answers with that face.
    const CFont *regularOnly[Wrapper::kFaceCount] = {nullptr, nullptr, nullptr, m_faces[Wrapper::kRegular].get(),
                                                     nullptr};
    scaled.setFaces(regularOnly);
    EXPECT_DOUBLE_EQ(scaled.ascent(), 13);
    EXPECT_DOUBLE_EQ(scaled.descent(), 4);
    EXPECT_DOUBLE_EQ(scaled.capHeight(), 10);
    // Every missing face falls back to the regular one.
    for (int32_t slot = 0; slot < Wrapper::kFaceCount; ++slot)
        EXPECT_EQ(scaled.face(slot), m_faces[Wrapper::kRegular].get()) << slot;
}

TEST_F(TextWrapperTest, ANullFontObjectIsAnErrorAndKeepsTheFaces) {
    // A null font object is refused with an error whose text names the cause; the checks after it
    // show the faces from SetUp and their ascent are kept.
    CError *error = wrapper.setFontObject(nullptr);
    ASSERT_NE(error, nullptr);
    CString text;
    getErrorText(error, text, true);
    EXPECT_NE(std::string(text.text8()).find("Font object is empty."), std::string::npos);
    EXPECT_EQ(wrapper.face(Wrapper::kBold), m_faces[Wrapper::kBold].get());
    EXPECT_DOUBLE_EQ(wrapper.ascent(), 10);
}

TEST_F(TextWrapperTest, MarkUpSetsFacesAndColoursAndLeavesOtherBracketsAsText) {
    const struct {
        const char *text;
        const char *glyphs;
    } cases[] = {
        {"[B]a[B]b[/B]c", "a:0:0 b:0:0 c:3:0"},
        {"[C1][C2]x[/C2]y", "x:3:2 y:3:1"},
        {"[b]x", "[:3:0 b:3:0 ]:3:0 x:3:0"},
        {"[I]i[B]j[/I]k[SUP]s[/SUP]t", "i:2:0 j:1:0 k:0:0 s:4:0 t:0:0"},
        {"[/B]z[/C1]", "z:3:0"},
        {"a[", "a:3:0 [:3:0"},
        {"[x", "[:3:0 x:3:0"},
        {"[NOPE]", "[:3:0 N:3:0 O:3:0 P:3:0 E:3:0 ]:3:0"},
        {"[IMG=no.such#set]", "[:3:0 I:3:0 M:3:0 G:3:0 =:3:0 n:3:0 o:3:0 .:3:0 s:3:0 u:3:0 c:3:0 h:3:0 #:3:0 "
                              "s:3:0 e:3:0 t:3:0 ]:3:0"},
        {"[[B]q]", "[:3:0 q:0:0 ]:0:0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // clear() drops the previous case's paragraphs, so each case's text is paragraph 0.
        wrapper.clear();
        wrapper.addParagraph(CString(c.text));
        EXPECT_EQ(glyphs(0, 0), c.glyphs);
    }
}

TEST_F(TextWrapperTest, StylesStartOffInEveryParagraph) {
    // Bold and colour 1 are left open at the end of paragraph 0, yet paragraph 1 starts regular
    // with colour 0.
    wrapper.addParagraph(CString("[B][C1]a"));
    wrapper.addParagraph(CString("b"));
    EXPECT_EQ(glyphs(1, 0), "b:3:0");
}

TEST_F(TextWrapperTest, GlyphsCarryIndicesAdvancesAndBaselines) {
    wrapper.addParagraph(CString("a[B]b[SUP]c"));
    const Wrapper::CLine &l = line(0, 0);
    ASSERT_EQ(l.glyphs.count(), 3);
    // charIndex counts the stored text, tags included: "[B]" takes 1..3 so "b" is at 4, and
    // "[SUP]" takes 5..9 so "c" is at 10.
    const int32_t indices[] = {0, 4, 10};
    // "c" is still inside the bold run but takes the superscript advance 4, so superscript wins
    // over bold here.
    const double advances[] = {5, 6, 4};
    const double baselines[] = {10, 10, 6}; // superscript: ascent - cap height / 2
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.glyphs[i].charIndex, indices[i]) << i;
        EXPECT_DOUBLE_EQ(l.glyphs[i].advance, advances[i]) << i;
        EXPECT_DOUBLE_EQ(l.glyphs[i].baseline, baselines[i]) << i;
    }
    // A line finished by the end of the text is as wide as its pen.
    EXPECT_DOUBLE_EQ(l.width, 15);
    EXPECT_DOUBLE_EQ(l.height, 13);
}

TEST_F(TextWrapperTest, ALineEndingOnATagIsNoWiderThanItsPen) {
    wrapper.addParagraph(CString("ab[B]"));
    // "ab" puts the pen at 10; the trailing tag adds no glyph and no width.
    EXPECT_DOUBLE_EQ(line(0, 0).width, 10);
}

TEST_F(TextWrapperTest, LineBreaksEndLinesAndATrailingBreakGivesAnEmptyLine) {
    // The modifier is added to the 13 of ascent plus descent, so every line here is 15 high.
    wrapper.setLineHeightModifier(2);
    wrapper.addParagraph(CString("ab[BR]c\nd[BR]"));
    EXPECT_EQ(lineTexts(0), "|ab|c|d|");
    const Wrapper::CParagraph &p = wrapper.getParagraph(0);
    ASSERT_EQ(p.lines.count(), 4);
    // "ab" is 0..1 and "[BR]" is 2..5, so "c" starts at 6; '\n' is 7 and "d" 8; the last "[BR]" is
    // 9..12, so the empty line starts at 13. Both "[BR]" and '\n' end a line.
    const int32_t firsts[] = {0, 6, 8, 13};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.lines[i]->firstChar, firsts[i]) << i;
        EXPECT_DOUBLE_EQ(p.lines[i]->y, 15.0 * i) << i;
        EXPECT_DOUBLE_EQ(p.lines[i]->height, 15) << i;
    }
    EXPECT_DOUBLE_EQ(p.lines[3]->width, 0);
    // Four lines of 15 stacked without gaps: 60.
    EXPECT_DOUBLE_EQ(p.height, 60);
}

TEST_F(TextWrapperTest, AnEmptyParagraphHasOneLinePlacedByAlignment) {
    wrapper.setLineHeightModifier(1);
    // The wrapper's own alignment and margins, not a glyph width, place an empty line; its height
    // is 13 plus the modifier 1.
    wrapper.setMargins(4, 0, 6, 0);
    wrapper.addParagraph(CString());
    const struct {
        int32_t alignment;
        double x;
    } cases[] = {{Wrapper::kAlignCentre, 100},
                 {Wrapper::kAlignLeft, 4},
                 {Wrapper::kAlignRight, 192},
                 {Wrapper::kAlignJustify, 4}};
    for (const auto &c : cases) {
        wrapper.setTextAlignment(c.alignment);
        const Wrapper::CParagraph &p = wrapper.getParagraph(0);
        ASSERT_EQ(p.lines.count(), 1);
        // Justify on an unwrapped line behaves as left alignment.
        EXPECT_DOUBLE_EQ(p.lines[0]->x, c.x) << c.alignment;
        EXPECT_DOUBLE_EQ(p.lines[0]->height, 14);
        EXPECT_EQ(p.lines[0]->glyphs.count(), 0);
    }
}

TEST_F(TextWrapperTest, AlignmentOffsetsTheLine) {
    wrapper.setWidth(100);
    wrapper.setMargins(4, 0, 6, 0);
    // Two regular glyphs of 5.
    wrapper.addParagraph(CString("ab")); // width 10
    const struct {
        int32_t alignment;
        double x;
    } cases[] = {
        {Wrapper::kAlignLeft, 4}, {Wrapper::kAlignCentre, 45}, {Wrapper::kAlignRight, 82}, {Wrapper::kAlignJustify, 4}};
    for (const auto &c : cases) {
        wrapper.setTextAlignment(c.alignment);
        EXPECT_DOUBLE_EQ(line(0, 0).x, c.x) << c.alignment;
        // No line is wrapped here, so no alignment spreads its spaces.
        EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 0);
    }
}

TEST_F(TextWrapperTest, WrappingBreaksAtTheLastSpaceBeforeTheOverflow) {
    wrapper.setTextWrapped(true);
    const struct {
        double width;
        const char *text;
        const char *lines;
        std::vector<int32_t> firstChars;
        std::vector<double> widths;
    } cases[] = {
        // "def" overflows at its last letter: the space is dropped and the next line starts at "d".
        // A wrapped line is its pen plus one, the last line its pen.
        {30, "abc def", "|abc|def", {0, 4}, {16, 15}},
        {40, "abc def", "|abc def", {0}, {33}},
        // One word wider than the width stays whole; the space after it breaks.
        {20, "abcdefgh ij", "|abcdefgh|ij", {0, 9}, {41, 10}},
        // A space that overflows breaks where it stands.
        {16, "abc def", "|abc|def", {0, 4}, {16, 15}},
        {30, "ab cd ef gh", "|ab cd|ef gh", {0, 6}, {24, 23}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.width));
        wrapper.clear();
        wrapper.setWidth(c.width);
        wrapper.addParagraph(CString(c.text));
        EXPECT_EQ(lineTexts(0), c.lines);
        const Wrapper::CParagraph &p = wrapper.getParagraph(0);
        ASSERT_EQ(p.lines.count(), static_cast<int32_t>(c.firstChars.size()));
        for (int32_t i = 0; i < p.lines.count(); ++i) {
            EXPECT_EQ(p.lines[i]->firstChar, c.firstChars[i]) << i;
            EXPECT_DOUBLE_EQ(p.lines[i]->width, c.widths[i]) << i;
        }
    }
}

TEST_F(TextWrapperTest, JustifiedWrappedLinesSpreadTheirSpaces) {
    wrapper.setTextWrapped(true);
    wrapper.setTextAlignment(Wrapper::kAlignJustify);
    wrapper.setMargins(2, 0, 3, 0);
    // The 25 is the width minus the two side margins.
    wrapper.setWidth(30); // 25 available
    wrapper.addParagraph(CString("ab cd ef"));
    EXPECT_EQ(lineTexts(0), "|ab cd|ef");
    // One space left on the first line: (25 - 24) / 1; the last line stays left-aligned.
    EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 1);
    EXPECT_DOUBLE_EQ(line(0, 0).x, 2);
    EXPECT_DOUBLE_EQ(line(0, 1).justifyGap, 0);
    // The only space of the first line was dropped at the break: no gap.
    wrapper.setWidth(23);
    // setWidth before clear still takes effect: the paragraph added after it is laid out at 23.
    wrapper.clear();
    wrapper.addParagraph(CString("abc def"));
    EXPECT_EQ(lineTexts(0), "|abc|def");
    EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 0);
}

TEST_F(TextWrapperTest, WordsCarriedToTheNextLineKeepTheirStyle) {
    // Bold "aaa " is 21, "bb" 12 more, the regular "cc" overflows 35: the break goes back to the space, and
    // "bb" is parsed again with the styles of that point.
    wrapper.setTextWrapped(true);
    wrapper.setWidth(35);
    wrapper.addParagraph(CString("[B]aaa bb[/B]cc"));
    EXPECT_EQ(glyphs(0, 0), "a:0:0 a:0:0 a:0:0");
    EXPECT_EQ(glyphs(0, 1), "b:0:0 b:0:0 c:3:0 c:3:0");
    wrapper.clear();
    // "x " is 8, "yy" in colour 1 ends at 18, "zzzzz" at 43; the width set after adding the text
    // re-lays out the paragraph at 25, and the second line's "yy" keeps colour 1.
    wrapper.addParagraph(CString("x [C1]yy[/C1]zzzzz"));
    wrapper.setWidth(25);
    EXPECT_EQ(glyphs(0, 1), "y:3:1 y:3:1 z:3:0 z:3:0 z:3:0 z:3:0 z:3:0");
}

TEST_F(TextWrapperTest, TooNarrowToWrapGivesNoLines) {
    wrapper.setTextWrapped(true);
    // Margins of 10 on each side leave 0.5 of the 20.5 width; the paragraph then gets no lines at
    // all.
    wrapper.setMargins(10, 0, 10, 0);
    wrapper.setWidth(20.5);
    wrapper.addParagraph(CString("abc"));
    EXPECT_EQ(wrapper.getParagraph(0).lines.count(), 0);
    double w = 0, h = 0;
    wrapper.getTextSize(w, h);
    // Even without lines, the reported text height is that of one line, 13.
    EXPECT_DOUBLE_EQ(h, 13);
    // With no lines anywhere, even the look-up that also finds separators finds nothing.
    EXPECT_EQ(wrapper.getLineAt(0, true), nullptr);
}

TEST_F(TextWrapperTest, ParagraphsStackWithSpacingAndTextSizeIsTheirExtent) {
    wrapper.setParagraphSpacing(4);
    wrapper.addParagraph(CString("abc"));
    wrapper.addParagraph(CString("a[BR]b"));
    wrapper.addParagraph(CString("abcdef"));
    const Wrapper::CParagraph &second = wrapper.getParagraph(1);
    // A band starts with its spacing gap: paragraph 1 at 13, its lines at 17 and 30.
    EXPECT_DOUBLE_EQ(second.y, 13);
    EXPECT_DOUBLE_EQ(second.height, 26);
    // Paragraph 0 is 13 high, so paragraph 1 starts at 13; its lines are 4 lower, at 17 and 30,
    // and its height of 26 counts only the lines. Paragraph 2 starts at 13 + 4 + 26 = 43 and its
    // line lies at 47.
    EXPECT_DOUBLE_EQ(second.lines[0]->y, 17);
    EXPECT_DOUBLE_EQ(second.lines[1]->y, 30);
    EXPECT_DOUBLE_EQ(line(2, 0).y, 47);
    // Lines are linked across paragraphs in order, and the last line of the last paragraph has no
    // successor.
    EXPECT_EQ(line(0, 0).next, second.lines[0]);
    EXPECT_EQ(second.lines[0]->prev, &line(0, 0));
    EXPECT_EQ(line(2, 0).next, nullptr);
    double w = 0, h = 0;
    wrapper.getTextSize(w, h);
    // The width is the widest line, "abcdef" at 6 x 5 = 30; the height is the bottom of the last
    // line, 47 + 13.
    EXPECT_DOUBLE_EQ(w, 30);
    EXPECT_DOUBLE_EQ(h, 60);
}

TEST_F(TextWrapperTest, EditingOneParagraphParsesOnlyThatOne) {
    wrapper.addParagraph(CString("abc"));
    wrapper.addParagraph(CString("def"));
    // A mark on paragraph 0's line survives as long as nobody parses paragraph 0 again.
    const_cast<Wrapper::CLine &>(line(0, 0)).justifyGap = 42;
    // Returns true when the paragraph's text changed; only paragraph 1 is parsed again, and its
    // four glyphs give width 20.
    EXPECT_TRUE(wrapper.updateParagraphText(1, CString("defg")));
    EXPECT_DOUBLE_EQ(line(1, 0).width, 20);
    EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 42);
    // Position-only changes keep the lines too.
    wrapper.setParagraphSpacing(5);
    EXPECT_DOUBLE_EQ(line(1, 0).y, 18);
    EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 42);
    // A width change parses everything.
    wrapper.setWidth(150);
    EXPECT_DOUBLE_EQ(line(0, 0).justifyGap, 0);
    // The same text again returns false, and so do indices past the end and below zero.
    EXPECT_FALSE(wrapper.updateParagraphText(1, CString("defg")));
    EXPECT_FALSE(wrapper.updateParagraphText(2, CString("x")));
    EXPECT_FALSE(wrapper.updateParagraphText(-1, CString("x")));
}

TEST_F(TextWrapperTest, StoredTextsLoseTheUnavailablePrefixAndAreCut) {
    // A paragraph keeps at most three stored characters.
    wrapper.setMaxParagraphLength(3);
    // The "[N/A]" prefix is removed and marks the paragraph disabled before the rest is cut to
    // three.
    wrapper.addParagraph(CString("[N/A]abcdef"));
    // "[N/A" lacks the closing bracket, so it is not the prefix: it is kept as text, cut to "[N/",
    // and the paragraph is enabled.
    wrapper.addParagraph(CString("[N/A"));
    EXPECT_EQ(std::string(wrapper.getParagraph(0).text.text8()), "abc");
    EXPECT_TRUE(wrapper.getParagraph(0).isDisabled);
    EXPECT_EQ(std::string(wrapper.getParagraph(1).text.text8()), "[N/");
    EXPECT_FALSE(wrapper.getParagraph(1).isDisabled);
}

TEST_F(TextWrapperTest, PasswordStarsHideTagsButNotThoseOfTheActivePrefix) {
    wrapper.setPassword(true);
    wrapper.addParagraph(CString("[B]x"));
    wrapper.addParagraph(CString("yz"));
    // In password mode every stored character, the tag's three included, becomes a regular star of
    // colour 0, so mark-up neither styles nor hides anything.
    EXPECT_EQ(glyphs(0, 0), "*:3:0 *:3:0 *:3:0 *:3:0");
    wrapper.setActiveParagraphPrefix(CString("[C1]"));
    // Making paragraph 1 active asks the owner for one new measure.
    wrapper.setActiveParagraph(1);
    EXPECT_EQ(owner.measures, 1);
    // The active prefix is laid out as mark-up in front of the text: the stars take colour 1, and
    // the first star's charIndex 4 is counted after the four prefix characters.
    EXPECT_EQ(glyphs(1, 0), "*:3:1 *:3:1");
    EXPECT_EQ(line(1, 0).glyphs[0].charIndex, 4);
    // -1 leaves no paragraph active, and the prefix no longer applies.
    wrapper.setActiveParagraph(-1);
    EXPECT_EQ(glyphs(1, 0), "*:3:0 *:3:0");
}

TEST_F(TextWrapperTest, AnEmptyWrapperGetsOneParagraphUnlessAllowedNone) {
    double w = -1, h = -1;
    // Asking for the size of an empty wrapper makes it add one paragraph, whose single line gives
    // the 13.
    wrapper.getTextSize(w, h);
    EXPECT_EQ(wrapper.paragraphCount(), 1);
    EXPECT_DOUBLE_EQ(h, 13);
    Wrapper none(nullptr);
    // With no paragraphs allowed, the count stays 0 and the size is 0 x 0 because this wrapper has
    // no faces.
    none.setAllowNoParagraphs(true);
    none.getTextSize(w, h);
    EXPECT_EQ(none.paragraphCount(), 0);
    EXPECT_DOUBLE_EQ(w, 0);
    EXPECT_DOUBLE_EQ(h, 0); // ascent + descent of a wrapper without faces
    // An index with no paragraph still returns a paragraph, one with no lines.
    EXPECT_EQ(none.getParagraph(0).lines.count(), 0);
}

TEST_F(TextWrapperTest, InsertingAndRemovingRenumbersTheLines) {
    wrapper.addParagraph(CString("a"));
    wrapper.addParagraph(CString("b"));
    // Lays out the two paragraphs first, so the insert has to renumber lines that already exist.
    wrapper.getParagraph(0);
    wrapper.insertParagraph(1, CString("new"));
    EXPECT_EQ(line(2, 0).paragraph, 2);
    EXPECT_EQ(line(1, 0).paragraph, 1);
    // After paragraph 0 is removed, "new" is paragraph 0 and "b" is paragraph 1 again, its line
    // moved up to 13.
    wrapper.removeParagraph(0);
    EXPECT_EQ(lineTexts(0), "|new");
    EXPECT_EQ(line(1, 0).paragraph, 1);
    EXPECT_DOUBLE_EQ(line(1, 0).y, 13);
}

TEST_F(TextWrapperTest, VerticalCentringMovesLinesAndTheirLookUp) {
    wrapper.setVerticalAlignment(Wrapper::kAlignMiddle);
    wrapper.setHeight(100);
    wrapper.addParagraph(CString("ab[BR]cd"));
    // Text 26 high in 100: moved down 37.
    EXPECT_DOUBLE_EQ(line(0, 0).y, 37);
    EXPECT_DOUBLE_EQ(line(0, 1).y, 50);
    EXPECT_DOUBLE_EQ(wrapper.getParagraph(0).y, 37);
    EXPECT_EQ(wrapper.getLineAt(37, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(49.9, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(50, false), &line(0, 1));
    EXPECT_EQ(wrapper.getLineAt(62.9, false), &line(0, 1));
    // Below 63 and above 37 no line is found.
    EXPECT_EQ(wrapper.getLineAt(63, false), nullptr);
    EXPECT_EQ(wrapper.getLineAt(10, false), nullptr);
    // Taller than the view: moved up.
    wrapper.setHeight(10);
    // (10 - 26) / 2 = -8: the shift is also applied when the text is taller than the view.
    EXPECT_DOUBLE_EQ(line(0, 0).y, -8);
    EXPECT_DOUBLE_EQ(line(0, 1).y, 5);
    EXPECT_EQ(wrapper.getLineAt(5, false), &line(0, 1));
}

TEST_F(TextWrapperTest, FractionalLineHeightsStillFindTheLineAtItsOwnTop) {
    // Lines 13.4 high lie at 0, 13 and 27: the top of each finds that line, so a caret placed on the second
    // line stands on it, not on the first whose band reaches 13.4.
    wrapper.setLineHeightModifier(0.4);
    wrapper.addParagraph(CString("ab[BR]cd[BR]ef"));
    // The second line's top is 13, not 13.4, so line tops are whole numbers while heights keep
    // their fraction.
    ASSERT_DOUBLE_EQ(line(0, 1).y, 13);
    EXPECT_EQ(wrapper.getLineAt(13, false), &line(0, 1));
    EXPECT_EQ(wrapper.getLineAt(27, false), &line(0, 2));
    Wrapper::CTextPosition position;
    // Index 7 is "d": "cd" starts at 6 after "ab[BR]", so x is 5; the caret rectangle is 2 wide
    // and as high as the line, 13.4.
    wrapper.setCaretByIndex(0, 7, position, false, true, false);
    EXPECT_DOUBLE_EQ(position.lineY, 13);
    expectRect(wrapper.caretRect(position), 5, 13, 2, 13.4);
}

TEST_F(TextWrapperTest, ASingleLineAnswersEveryHeight) {
    wrapper.addParagraph(CString("abc"));
    // With a single line, any y, above or below it, finds that line.
    EXPECT_EQ(wrapper.getLineAt(-50, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(5000, false), &line(0, 0));
    EXPECT_FALSE(wrapper.isOffParagraph(-1, 5000));
    // After the text is replaced by a "[N/A]" text the paragraph is disabled, and isOffParagraph
    // answers true for it.
    wrapper.setParagraphText(0, CString("[N/A]abc"));
    EXPECT_TRUE(wrapper.isOffParagraph(1, 1));
}

TEST_F(TextWrapperTest, LineBandsMeetAtTheirEdges) {
    wrapper.addParagraph(CString("a"));
    wrapper.addParagraph(CString("b"));
    EXPECT_EQ(wrapper.getLineAt(0, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(12.999, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(13, false), &line(1, 0));
    EXPECT_EQ(wrapper.getLineAt(25.999, false), &line(1, 0));
    EXPECT_EQ(wrapper.getLineAt(26, false), nullptr);
    // Just above the first line there is no line either.
    EXPECT_EQ(wrapper.getLineAt(-0.001, false), nullptr);
    EXPECT_TRUE(wrapper.isOffParagraph(5, 26));
}

// A one-line box 18 high with its text centred, as the editor's edit boxes are; lines of the given height.
void centreInOneLineBox(Wrapper &wrapper, double lineHeight) {
    wrapper.setVerticalAlignment(Wrapper::kAlignMiddle);
    wrapper.setHeight(18);
    // A plain line is 13 high, so the modifier makes up the difference to the requested height.
    wrapper.setLineHeightModifier(lineHeight - 13);
}

// Two lines of 17 (the edit box's face) in the box stand at -8 and 9: the first, above the view's top, is found
// by its band like the second, so everything selected is also everything deleted.
TEST_F(TextWrapperTest, ALineAboveTheTopOfACentredBoxIsFoundAndSelected) {
    centreInOneLineBox(wrapper, 17);
    wrapper.addParagraph(CString("name"));
    wrapper.addParagraph(CString());
    // Two lines of 17 total 34 in a box of 18: (18 - 34) / 2 = -8, and the second line follows at
    // -8 + 17 = 9.
    ASSERT_DOUBLE_EQ(line(0, 0).y, -8);
    ASSERT_DOUBLE_EQ(line(1, 0).y, 9);
    EXPECT_EQ(wrapper.getLineAt(-8, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(8.9, false), &line(0, 0));
    EXPECT_EQ(wrapper.getLineAt(9, false), &line(1, 0));
    // Only the band above -8 finds nothing; the first line is found from its own top although that
    // lies above the view.
    EXPECT_EQ(wrapper.getLineAt(-8.1, false), nullptr);
    EXPECT_FALSE(wrapper.isOffParagraph(1, -3));
    wrapper.selectAll(false);
    // Select-all starts on the line at -8, so Delete then removes both paragraphs' text and leaves
    // a single empty paragraph.
    EXPECT_DOUBLE_EQ(wrapper.selectionStart().lineY, -8);
    wrapper.deleteSelection(false);
    EXPECT_EQ(wrapper.paragraphCount(), 1);
    EXPECT_EQ(wrapper.getParagraph(0).text.text8(), std::string());
}

// One line of 20 in the box stands at y -1, which is no "no line" value: the line takes presses, drags and a
// select-all, and a position placed on it has it as its line.
TEST_F(TextWrapperTest, ALineAtMinusOneIsALine) {
    centreInOneLineBox(wrapper, 20);
    wrapper.addParagraph(CString("abcd"));
    // A line of 20 in a box of 18: (18 - 20) / 2 = -1.
    ASSERT_DOUBLE_EQ(line(0, 0).y, -1);
    // x 6 lies in "b" (5..10) and nearer its left edge, so the caret goes to index 1 at x 5, on
    // the line at -1.
    wrapper.pressPointer(6, 2, false);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, -1);
    expectRect(wrapper.caretRect(wrapper.caret()), 5, -1, 2, 20);
    // x 16 lies in "d" (15..20) nearer its left edge: index 3. The selection rectangle runs from 5
    // to one past 15, hence width 11.
    wrapper.trackPointer(16, 2, true);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 3);
    expectRect(wrapper.selectionRects()[0], 5, -1, 11, 20);
    wrapper.selectAll(false);
    // Select-all covers the whole line, 0 to one past the pen of 20.
    expectRect(wrapper.selectionRects()[0], 0, -1, 21, 20);
    // No line at all is a value of its own, which finds nothing even in a text of a single line.
    EXPECT_EQ(wrapper.caretRect(Wrapper::CTextPosition{}).width, 0.0);
}

TEST_F(TextWrapperTest, LocatingAnXTakesTheNearerBoundary) {
    wrapper.setMargins(10, 0, 0, 0);
    // The left margin of 10 moves every glyph right by 10; the regular "ab" then bold "c".
    wrapper.addParagraph(CString("ab[B]c")); // a 10..15, b 15..20, c (index 5) 20..26
    const struct {
        double x;
        int32_t index;
        double position;
    } cases[] = {
        {-5, 0, 10},
        {12.4, 0, 10},
        {12.5, 1, 15},
        {17.4, 1, 15},
        // Behind "b" lies the boundary before the next glyph, after the tag.
        {17.5, 5, 20},
        {22.9, 5, 20},
        {23, 6, 26},
        {500, 6, 26},
    };
    for (const auto &c : cases) {
        const Wrapper::CTextPosition p = wrapper.locateInLine(&line(0, 0), c.x);
        EXPECT_EQ(p.charIndex, c.index) << c.x;
        EXPECT_DOUBLE_EQ(p.x, c.position) << c.x;
        EXPECT_DOUBLE_EQ(p.lineY, 0) << c.x;
    }
    const Wrapper::CTextPosition none = wrapper.locateInLine(nullptr, 5);
    // A null line gives a position with no line and index 0.
    EXPECT_DOUBLE_EQ(none.lineY, Wrapper::kNoLine);
    EXPECT_EQ(none.charIndex, 0);
}

TEST_F(TextWrapperTest, ThePointBehindASpaceOfAJustifiedLineIncludesTheGap) {
    wrapper.setTextWrapped(true);
    wrapper.setTextAlignment(Wrapper::kAlignJustify);
    wrapper.setWidth(27); // "ab cd" is 24 wide: a gap of 3 after the space
    wrapper.addParagraph(CString("ab cd ef"));
    ASSERT_DOUBLE_EQ(line(0, 0).justifyGap, 3);
    // The space spans 10..13 plus the gap, 10..16; 13.5 is past its midpoint 13, so the boundary
    // after the space, index 3, is placed at 16.
    const Wrapper::CTextPosition p = wrapper.locateInLine(&line(0, 0), 13.5);
    EXPECT_EQ(p.charIndex, 3);
    EXPECT_DOUBLE_EQ(p.x, 16);
    Wrapper::CTextPosition byIndex;
    // Index 4 is before "d": "c" starts at 16 and ends at 21.
    wrapper.setCaretByIndex(0, 4, byIndex, false, true, false);
    EXPECT_DOUBLE_EQ(byIndex.x, 21);
}

TEST_F(TextWrapperTest, PlacingByIndexSnapsOverMarkUpAndStepsAcrossParagraphs) {
    wrapper.addParagraph(CString("a[B]b"));
    wrapper.addParagraph(CString("cd"));
    const struct {
        int32_t paragraph;
        int32_t index;
        bool backward;
        double lineY;
        int32_t charIndex;
        double x;
    } cases[] = {
        {0, 2, false, 0, 4, 5},   // forward: before the next visible glyph
        {0, 2, true, 0, 0, 0},    // backward: before the previous one
        {0, 5, false, 0, 5, 11},  // the end of the line
        {0, 6, false, 13, 0, 0},  // one past the end is the start of the next paragraph
        {1, -1, false, 0, 5, 11}, // and one before a start the end of the previous one
        {1, 9, false, 13, 2, 10}, // clamped to the end of the text
        {0, -4, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Wrapper::CTextPosition p;
        wrapper.setCaretByIndex(c.paragraph, c.index, p, false, true, c.backward);
        EXPECT_DOUBLE_EQ(p.lineY, c.lineY) << c.paragraph << "," << c.index;
        EXPECT_EQ(p.charIndex, c.charIndex) << c.paragraph << "," << c.index;
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.paragraph << "," << c.index;
        // Placing by index also sets the preferred x that vertical moves keep.
        EXPECT_DOUBLE_EQ(p.preferredX, c.x);
    }
}

TEST_F(TextWrapperTest, SelectionAcrossLinesIsABandABlockAndABand) {
    wrapper.addParagraph(CString("aaa"));
    wrapper.addParagraph(CString("bbb"));
    wrapper.addParagraph(CString("ccc"));
    // x 7 is in the first "a" of 5..10 and below its midpoint, so the caret is at index 1, x 5,
    // and no selection exists yet.
    wrapper.pressPointer(7, 1, false);
    EXPECT_EQ(wrapper.caret().charIndex, 1);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 5);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
    // y 30 lands on paragraph 2's line at 26; x 12 is below the midpoint 12.5 of the third glyph,
    // so the end is index 2 at x 10.
    wrapper.trackPointer(12, 30, true);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 2);
    EXPECT_DOUBLE_EQ(wrapper.selectionEnd().lineY, 26);
    const CRect *rects = wrapper.selectionRects();
    // The first band runs from the start to the right edge of the 200 width, the middle block
    // covers the full lines between, and the last band reaches one past the end x 10.
    expectRect(rects[0], 5, 0, 195, 13);
    expectRect(rects[1], 0, 13, 200, 13);
    expectRect(rects[2], 0, 26, 11, 13);
    // Dragging back before the anchor on its own line: the ends swap.
    wrapper.trackPointer(1, 5, true);
    expectRect(rects[0], 0, 0, 6, 13);
    expectRect(rects[1], 0, 0, 0, 0);
    // Below every line: unchanged.
    wrapper.trackPointer(1, 90, true);
    expectRect(rects[0], 0, 0, 6, 13);
    // Adjacent lines: the middle block has no height.
    wrapper.trackPointer(20, 15, true);
    expectRect(rects[0], 5, 0, 195, 13);
    expectRect(rects[1], 0, 13, 200, 0);
    expectRect(rects[2], 0, 13, 16, 13);
}

TEST_F(TextWrapperTest, PressAndDragInvalidateTheOldAndNewAreas) {
    wrapper.addParagraph(CString("aaa"));
    wrapper.pressPointer(7, 1, false);
    owner.rects.clear();
    owner.slotUpdates = 0;
    // Each change repaints the old three selection rectangles and the new three, after a draw-slot
    // update for each group.
    wrapper.trackPointer(14, 1, true);
    // The three old selection rectangles (empty), then the three new ones, each group after a slot update.
    ASSERT_EQ(owner.rects.size(), 6u);
    EXPECT_EQ(owner.slotUpdates, 2);
    // The fourth rectangle is the first new one: from 5 to one past 15, as x 14 rounds to the
    // boundary at 15.
    expectRect(owner.rects[3], 5, 0, 11, 13);
}

TEST_F(TextWrapperTest, AReadOnlyWrapperKeepsNoCaretAndNoSelection) {
    wrapper.setReadOnly(true);
    wrapper.addParagraph(CString("aaa"));
    // A read-only wrapper places no caret on a press and builds no selection on a drag.
    wrapper.pressPointer(7, 1, false);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, Wrapper::kNoLine);
    wrapper.trackPointer(14, 1, true);
    expectRect(wrapper.selectionRects()[0], 0, 0, 0, 0);
}

TEST_F(TextWrapperTest, ADoubleClickSelectsAllAndPutsTheCaretAtTheEndOfTheFirstLine) {
    wrapper.addParagraph(CString("ab[BR]cd"));
    wrapper.addParagraph(CString("efg"));
    // The third argument marks a double click; it selects all text, not the word under the
    // pointer.
    wrapper.pressPointer(3, 20, true);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 0);
    EXPECT_EQ(wrapper.caret().charIndex, 2);
    // The caret goes to the end of the first line, "ab" at 10, while the selection ends at the end
    // of the last paragraph, "efg" at 15 on the line at 26.
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 10);
    EXPECT_DOUBLE_EQ(wrapper.selectionStart().lineY, 0);
    EXPECT_EQ(wrapper.selectionStart().charIndex, 0);
    EXPECT_DOUBLE_EQ(wrapper.selectionEnd().lineY, 26);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 3);
    EXPECT_DOUBLE_EQ(wrapper.selectionEnd().x, 15);
    // Collapsing keeps only the caret.
    wrapper.collapseSelection(true);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
    expectRect(wrapper.selectionRects()[0], 0, 0, 0, 0);
}

TEST_F(TextWrapperTest, APendingSelectAllOutlastsThePressAndEndsWithTheRelease) {
    wrapper.addParagraph(CString("abc"));
    wrapper.addParagraph(CString("de"));
    wrapper.setSelectAllPending(true);
    wrapper.pressPointer(7, 1, false);
    // While select-all is pending, the drag's end goes to the end of the text, index 2 of "de",
    // not to the nearer boundary of x 3, which is index 1.
    wrapper.trackPointer(3, 14, true);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 2);
    EXPECT_DOUBLE_EQ(wrapper.selectionEnd().lineY, 13);
    wrapper.releasePointer(3, 14);
    EXPECT_FALSE(wrapper.isSelectAllPending());
    // After the release the pending flag is gone, and x 2 now gives the nearer boundary, index 0.
    wrapper.trackPointer(2, 14, true);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 0);
}

TEST_F(TextWrapperTest, SelectedParagraphSkipsDisabledOnes) {
    wrapper.setWidth(100);
    wrapper.addParagraph(CString("a"));
    wrapper.addParagraph(CString("[N/A]b"));
    wrapper.addParagraph(CString("c"));
    // While paragraphs are not selectable, any index is refused and nothing is selected.
    EXPECT_FALSE(wrapper.setSelectedParagraph(2)); // not selectable
    EXPECT_EQ(wrapper.selectedParagraph(), -1);
    wrapper.setParagraphSelectable(true);
    owner.rects.clear();
    EXPECT_TRUE(wrapper.setSelectedParagraph(2));
    ASSERT_EQ(owner.rects.size(), 2u);
    expectRect(owner.rects[0], -4, 0, 108, 1); // the band of "none": the empty paragraph
    // A selected paragraph's area reaches 4 past each side of the 100 width and one below its
    // 13-high line: the disabled paragraph 1 puts paragraph 2 at 26.
    expectRect(owner.rects[1], -4, 26, 108, 14);
    // A disabled paragraph cannot be selected, and selecting the paragraph already selected
    // returns false.
    EXPECT_FALSE(wrapper.setSelectedParagraph(1));
    EXPECT_EQ(wrapper.selectedParagraph(), 2);
    EXPECT_FALSE(wrapper.setSelectedParagraph(2));
    // A release over a line selects its paragraph; over a disabled one nothing.
    wrapper.releasePointer(1, 1);
    EXPECT_EQ(wrapper.selectedParagraph(), 0);
    wrapper.releasePointer(1, 15);
    EXPECT_EQ(wrapper.selectedParagraph(), 0);
}

TEST_F(TextWrapperTest, HoverFollowsUsableParagraphsInsideTheWidth) {
    wrapper.setWidth(100);
    wrapper.setParagraphHoverable(true);
    wrapper.addParagraph(CString("a"));
    wrapper.addParagraph(CString("[N/A]b"));
    const struct {
        double x;
        double y;
        int32_t hovered;
    } cases[] = {{5, 5, 0}, {5, 15, -1}, {5, 5, 0}, {101, 5, -1}, {50, 5, 0}, {-1, -1, -1}};
    for (const auto &c : cases) {
        wrapper.trackPointer(c.x, c.y, false);
        EXPECT_EQ(wrapper.hoveredParagraph(), c.hovered) << c.x << "," << c.y;
    }
}

TEST_F(TextWrapperTest, CaretIsPlacedAgainAfterANewLayout) {
    wrapper.setTextAlignment(Wrapper::kAlignCentre);
    wrapper.addParagraph(CString("abcd"));
    // Centred in 200, "abcd" (20 wide) starts at 90; a press far to the right puts the caret at
    // its end, index 4, x 110.
    wrapper.pressPointer(200, 1, false);
    EXPECT_EQ(wrapper.caret().charIndex, 4);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 110);
    wrapper.setWidth(100);
    // After the width changes to 100 the line starts at 40, and the caret is recomputed for the
    // new layout: the end moves to 60, and the preferred x is reset to match.
    wrapper.updateCaretPosition();
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 60);
    EXPECT_DOUBLE_EQ(wrapper.caret().preferredX, 60);
}

TEST_F(TextWrapperTest, AcceptedCharactersFormATable) {
    EXPECT_TRUE(wrapper.acceptsChar('a'));
    wrapper.setAcceptChars(CString("0123456789"));
    EXPECT_FALSE(wrapper.acceptsChar('a'));
    EXPECT_TRUE(wrapper.acceptsChar('0'));
    EXPECT_TRUE(wrapper.acceptsChar('9'));
    // 58 is the code just after '9', outside the table of digits.
    EXPECT_FALSE(wrapper.acceptsChar(58));
    // A negative code is refused.
    EXPECT_FALSE(wrapper.acceptsChar(-1));
    wrapper.setAcceptChars(CString());
    EXPECT_TRUE(wrapper.acceptsChar('a'));
}

// --- Editing ---

// The stored texts joined by "|".
std::string texts(Wrapper &wrapper) {
    std::string out;
    for (int32_t i = 0; i < wrapper.paragraphCount(); ++i) {
        if (i > 0)
            out += '|';
        out += wrapper.getParagraph(i).text.text8();
    }
    return out;
}

class TextWrapperEditTest : public TextWrapperTest {
protected:
    // Presses at the left part of the glyph at column of a regular line of plain text at line top y.
    void caretAt(int32_t column, double y) { wrapper.pressPointer(5.0 * column + 1.0, y + 1.0, false); }
    bool key(int32_t code, bool isShift = false) {
        bool ended = false;
        // The flag reports whether the command ended the edit; key returns it.
        wrapper.handleCommand(code, isShift, ended);
        return ended;
    }
};

TEST_F(TextWrapperEditTest, TypingInsertsAtTheCaretAndMovesIt) {
    wrapper.addParagraph(CString("abc"));
    caretAt(1, 0);
    // Typing returns false: an ordinary character does not end the edit.
    EXPECT_FALSE(key('x'));
    EXPECT_EQ(texts(wrapper), "axbc");
    EXPECT_EQ(wrapper.caret().charIndex, 2);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 10);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
}

TEST_F(TextWrapperEditTest, DeleteAndBackspaceJoinParagraphsAndStopAtTheEnds) {
    wrapper.addParagraph(CString("ab"));
    wrapper.addParagraph(CString("cd"));
    caretAt(0, 0);
    // Backspace at the very start of the text changes nothing.
    key(Wrapper::kBackspace);
    EXPECT_EQ(texts(wrapper), "ab|cd");
    // Column 5 lies past "cd", so the caret goes to its end; Delete at the end of the last
    // paragraph changes nothing.
    caretAt(5, 13); // behind "cd"
    key(Wrapper::kDelete);
    EXPECT_EQ(texts(wrapper), "ab|cd");
    caretAt(0, 13);
    key(Wrapper::kBackspace);
    EXPECT_EQ(texts(wrapper), "abcd");
    EXPECT_EQ(wrapper.caret().charIndex, 2);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 0);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 10);
    // Delete removes the "c" after the caret; Backspace then removes the "b" before it, leaving
    // the caret at index 1.
    key(Wrapper::kDelete);
    EXPECT_EQ(texts(wrapper), "abd");
    key(Wrapper::kBackspace);
    EXPECT_EQ(texts(wrapper), "ad");
    EXPECT_EQ(wrapper.caret().charIndex, 1);
}

TEST_F(TextWrapperEditTest, LeftAndRightSkipMarkUp) {
    wrapper.addParagraph(CString("a[B]b"));
    // x 6 is in bold "b" (5..11) below its midpoint, so the caret is at index 4, the boundary
    // after the tag.
    wrapper.pressPointer(6, 1, false); // left half of "b"
    ASSERT_EQ(wrapper.caret().charIndex, 4);
    // Left moves over "a" to index 0; Right then passes the tag and stops before "b" at x 5.
    key(Wrapper::kLeft);
    EXPECT_EQ(wrapper.caret().charIndex, 0);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 0);
    key(Wrapper::kRight);
    EXPECT_EQ(wrapper.caret().charIndex, 4);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 5);
}

TEST_F(TextWrapperEditTest, LeftInsideASecondWrappedLineStaysOnIt) {
    wrapper.setTextWrapped(true);
    wrapper.setWidth(30);
    wrapper.addParagraph(CString("abc def"));
    // At width 30 "def" is the second line starting at index 4, so column 1 is before "e", index
    // 5.
    caretAt(1, 13); // before "e"
    ASSERT_EQ(wrapper.caret().charIndex, 5);
    // Left stops at the second line's own start, index 4 at x 0, not at the end of the line above.
    key(Wrapper::kLeft);
    EXPECT_EQ(wrapper.caret().charIndex, 4);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 13);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 0);
}

TEST_F(TextWrapperEditTest, VerticalMovesKeepTheColumnAndStopAtTheEnds) {
    wrapper.addParagraph(CString("abcdef"));
    wrapper.addParagraph(CString("ab"));
    wrapper.addParagraph(CString("abcdef"));
    // Column 5 of the first line: index 5 at x 25, the preferred column for the moves that follow.
    caretAt(5, 0);
    // "ab" is shorter than x 25, so the caret goes to its end at 10; the next Down returns to
    // index 5 because the preferred x was kept.
    key(Wrapper::kDown);
    EXPECT_EQ(wrapper.caret().charIndex, 2);
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 10);
    key(Wrapper::kDown);
    EXPECT_EQ(wrapper.caret().charIndex, 5);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 26);
    key(Wrapper::kPageUp);
    EXPECT_EQ(wrapper.caret().charIndex, 5);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 0);
    // Up on the first line goes to its start and resets the preferred x to 0.
    key(Wrapper::kUp);
    EXPECT_EQ(wrapper.caret().charIndex, 0);
    EXPECT_DOUBLE_EQ(wrapper.caret().preferredX, 0);
    key(Wrapper::kPageDown);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 26);
    // Down on the last line goes to its end and sets the preferred x to 30.
    key(Wrapper::kDown);
    EXPECT_EQ(wrapper.caret().charIndex, 6);
    EXPECT_DOUBLE_EQ(wrapper.caret().preferredX, 30);
    key(Wrapper::kHome);
    EXPECT_EQ(wrapper.caret().charIndex, 0);
    // Shift with End extends the selection to the end of the line; its band is 30 plus one wide.
    key(Wrapper::kEnd, true);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 6);
    expectRect(wrapper.selectionRects()[0], 0, 26, 31, 13);
}

TEST_F(TextWrapperEditTest, ShiftMovesSelectAndAPlainMoveCollapses) {
    wrapper.addParagraph(CString("abcdef"));
    caretAt(1, 0);
    for (int i = 0; i < 3; ++i)
        key(Wrapper::kRight, true);
    EXPECT_EQ(wrapper.selectionStart().charIndex, 1);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 4);
    // Index 1 to 4 spans x 5 to 20, so the band is 16 wide with its extra pixel.
    expectRect(wrapper.selectionRects()[0], 5, 0, 16, 13);
    // An unshifted Left moves from the caret at index 4 to 3 and drops the selection.
    key(Wrapper::kLeft);
    EXPECT_EQ(wrapper.caret().charIndex, 3);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
    // A character typed over a selection replaces it.
    caretAt(1, 0);
    for (int i = 0; i < 3; ++i)
        key(Wrapper::kRight, true);
    // The typed character replaces the selected "bcd", and the caret follows it at index 2.
    key('x');
    EXPECT_EQ(texts(wrapper), "axef");
    EXPECT_EQ(wrapper.caret().charIndex, 2);
}

TEST_F(TextWrapperEditTest, DeleteRemovesASelectionAcrossParagraphs) {
    wrapper.addParagraph(CString("abc"));
    wrapper.addParagraph(CString("def"));
    caretAt(1, 0);
    // y 14 is in paragraph 1; x 6 is below the midpoint of "d", so the selection ends at its index
    // 1.
    wrapper.trackPointer(6, 14, true);
    // Delete takes "bc", the paragraph end and "d", and joins what remains into one paragraph.
    key(Wrapper::kDelete);
    EXPECT_EQ(texts(wrapper), "aef");
    EXPECT_EQ(wrapper.caret().charIndex, 1);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
}

TEST_F(TextWrapperEditTest, EnterSplitsTheParagraphEvenWhenTyped) {
    wrapper.addParagraph(CString("abcd"));
    caretAt(2, 0);
    // The paragraph splits at the caret, and the caret moves to the start of the new paragraph on
    // the line at 13.
    key(Wrapper::kEnter);
    EXPECT_EQ(texts(wrapper), "ab|cd");
    EXPECT_EQ(wrapper.caret().charIndex, 0);
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 13);
    // Neither this code nor a cut with nothing selected changes the two texts.
    key(0x7F20);
    key(Wrapper::kCut);
    EXPECT_EQ(texts(wrapper), "ab|cd");
}

TEST_F(TextWrapperEditTest, RefusedCharactersAndFullParagraphsChangeNothing) {
    wrapper.setMaxParagraphLength(5);
    wrapper.setAcceptChars(CString("abcdef"));
    wrapper.addParagraph(CString("abcd"));
    caretAt(4, 0);
    // "z" is not in the accepted table; "e" fits and brings the paragraph to the limit of 5, so
    // the "f" after it is refused.
    key('z');
    EXPECT_EQ(texts(wrapper), "abcd");
    key('e');
    key('f');
    EXPECT_EQ(texts(wrapper), "abcde");
}

TEST_F(TextWrapperEditTest, EscapeEndsTheEditAndAReadOnlyWrapperOnlyShowsTheCaret) {
    wrapper.addParagraph(CString("abc"));
    caretAt(1, 0);
    // Escape returns true, ending the edit, and flags it as cancelled without changing the text.
    EXPECT_TRUE(key(Wrapper::kEscape));
    EXPECT_TRUE(wrapper.isEditCancelled());
    EXPECT_EQ(texts(wrapper), "abc");
    // A new focus clears the cancelled flag.
    wrapper.onFocus(false, false);
    EXPECT_FALSE(wrapper.isEditCancelled());
    wrapper.setReadOnly(true);
    // Two blink ticks hide the caret, as the focus test below shows: the first tick after a focus
    // change is held.
    wrapper.blinkCaret();
    wrapper.blinkCaret();
    ASSERT_FALSE(wrapper.isCaretShown());
    // In read-only mode a key changes no text and does not end the edit, but makes the caret
    // visible again.
    EXPECT_FALSE(key('x'));
    EXPECT_TRUE(wrapper.isCaretShown());
    EXPECT_EQ(texts(wrapper), "abc");
}

TEST_F(TextWrapperEditTest, FocusSelectsAllAndBlurDropsTheCaret) {
    wrapper.addParagraph(CString("abc"));
    // Focus with select-all leaves the select-all pending and puts the caret and the selection's
    // end at the end of the text, index 3.
    wrapper.onFocus(true, true);
    EXPECT_TRUE(wrapper.isSelectAllPending());
    EXPECT_EQ(wrapper.caret().charIndex, 3);
    EXPECT_EQ(wrapper.selectionEnd().charIndex, 3);
    // The first tick after a focus change is held, the next ones flip.
    wrapper.blinkCaret();
    EXPECT_TRUE(wrapper.isCaretShown());
    wrapper.blinkCaret();
    EXPECT_FALSE(wrapper.isCaretShown());
    // Blurring removes the caret and the selection and hides the caret, and keys are then ignored.
    wrapper.onBlur();
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, Wrapper::kNoLine);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
    EXPECT_FALSE(wrapper.isCaretShown());
    EXPECT_FALSE(key('x'));
    EXPECT_EQ(texts(wrapper), "abc");
}

// --- Clipboard and undo ---

std::string plain(const CString &text) {
    std::string out;
    // Each character is narrowed to one byte; the texts in these tests are ASCII.
    for (int32_t i = 0; i < text.length(); ++i)
        out += static_cast<char>(text.charAt(i));
    return out;
}

std::string clipboard() {
    CString text;
    getClipboardText(text);
    return plain(text);
}

void typeText(Wrapper &wrapper, const char *text) {
    bool ended = false;
    // The unsigned char cast keeps each byte a non-negative command code.
    for (const char *c = text; *c != '\0'; ++c)
        wrapper.handleCommand(static_cast<unsigned char>(*c), false, ended);
}

TEST_F(TextWrapperEditTest, OnlySpacesAndDeletionsTakeSnapshotsSoUndoGoesBackToTheLastOne) {
    // With no paragraph present, the press at the top still gives a caret to type at.
    wrapper.pressPointer(0, 1, false);
    typeText(wrapper, "ab cd");
    // Only the space took a snapshot, holding "ab" as it was before the space; the letters took
    // none.
    EXPECT_EQ(wrapper.undoCount(), 1);
    key(Wrapper::kUndo);
    EXPECT_EQ(texts(wrapper), "ab");
    // An undo invalidates the whole view, not a text rectangle.
    EXPECT_EQ(owner.wholeViews, 1);
    // A second undo, with the only snapshot already used, changes nothing; nor does redo right
    // after it.
    key(Wrapper::kUndo);
    EXPECT_EQ(texts(wrapper), "ab");
    // After a single undo there is nothing to redo.
    key(Wrapper::kRedo);
    EXPECT_EQ(texts(wrapper), "ab");
}

TEST_F(TextWrapperEditTest, RedoBringsBackWhatTheFirstUndoShowedUntilANewSnapshot) {
    wrapper.pressPointer(0, 1, false);
    // The two spaces take two snapshots, "a" and "a b".
    typeText(wrapper, "a b c");
    key(Wrapper::kUndo);
    EXPECT_EQ(texts(wrapper), "a b");
    key(Wrapper::kUndo);
    EXPECT_EQ(texts(wrapper), "a");
    key(Wrapper::kRedo);
    EXPECT_EQ(texts(wrapper), "a b");
    key(Wrapper::kUndo);
    // Undoing from "a b" again goes back past every snapshot: the position is -1.
    EXPECT_EQ(wrapper.undoPosition(), -1);
    // A space typed at that point starts a new history of one snapshot.
    key(' ');
    EXPECT_EQ(wrapper.undoCount(), 1);
    key(Wrapper::kRedo);
    EXPECT_EQ(texts(wrapper), "a ");
}

TEST_F(TextWrapperEditTest, UndoPutsTheCaretBackOnItsLineWithNoSelection) {
    wrapper.addParagraph(CString("ab"));
    wrapper.addParagraph(CString("cd[BR]ef"));
    // "cd[BR]ef" puts "ef" on the line at 26 starting at index 6, so column 1 is before "f", index
    // 7; Backspace deletes "e" and takes a snapshot of the text before it.
    caretAt(1, 26); // before "f": line 2, index 7
    key(Wrapper::kBackspace);
    EXPECT_EQ(texts(wrapper), "ab|cd[BR]f");
    caretAt(0, 0);
    // Moving the caret and selecting between the deletion and the undo does not prevent the undo
    // from restoring the caret.
    key(Wrapper::kRight, true);
    key(Wrapper::kUndo);
    EXPECT_EQ(texts(wrapper), "ab|cd[BR]ef");
    EXPECT_DOUBLE_EQ(wrapper.caret().lineY, 26);
    EXPECT_EQ(wrapper.caret().charIndex, 7);
    // The caret is restored to index 7 on the line at 26, at x 5 after the restored "e", with no
    // selection.
    EXPECT_DOUBLE_EQ(wrapper.caret().x, 5);
    EXPECT_TRUE(wrapper.isSelectionEmpty());
}

TEST_F(TextWrapperEditTest, CopyKeepsLineBreaksInsideAParagraphAndTagsThemAcrossParagraphs) {
    wrapper.addParagraph(CString("ab\ncd"));
    wrapper.addParagraph(CString("ef"));
    setClipboardText(CString("untouched"));
    caretAt(1, 0);
    // Copy with nothing selected leaves the clipboard as it was.
    key(Wrapper::kCopy);
    EXPECT_EQ(clipboard(), "untouched");
    // y 14 lands on the line "cd" after the '\n', and x 6 on index 1 there: the selection is
    // "b\nc".
    wrapper.trackPointer(6, 14, true);
    key(Wrapper::kCopy);
    // Inside one paragraph the '\n' is copied as it stands.
    EXPECT_EQ(clipboard(), "b\nc");
    wrapper.trackPointer(6, 27, true);
    key(Wrapper::kCopy);
    // Across paragraphs the same '\n' is written as "[BR]" and the paragraph break as "\r\n".
    EXPECT_EQ(clipboard(), "b[BR]cd\r\ne");
    EXPECT_FALSE(wrapper.isSelectionEmpty());
}

// Everything selected is the whole stored text, mark-up included: a copy of it is balanced mark-up that a paste
// shows as it was, and deleting it leaves no tag. In the edit box's geometry, also with its line at y -1.
TEST_F(TextWrapperEditTest, CopyOfEverythingKeepsTheWholeMarkUp) {
    const struct {
        // Each case lists paragraph texts, the line height of the one-line box and the clipboard
        // text expected after copying everything.
        std::vector<const char *> paragraphs;
        double lineHeight;
        const char *clip;
    } cases[] = {
        {{"[B]TUBE[/B]"}, 17, "[B]TUBE[/B]"},
        {{"[B]TUBE[/B]"}, 20, "[B]TUBE[/B]"},
        {{"[C1][I]a[/I][/C1] b[SUP]2[/SUP]"}, 20, "[C1][I]a[/I][/C1] b[SUP]2[/SUP]"},
        {{"[B]one[/B]", "[I]two[/I]"}, 17, "[B]one[/B]\r\n[I]two[/I]"},
    };
    for (const auto &c : cases) {
        wrapper.clear();
        centreInOneLineBox(wrapper, c.lineHeight);
        for (const char *paragraph : c.paragraphs)
            wrapper.addParagraph(CString(paragraph));
        setClipboardText(CString("old"));
        wrapper.selectAll(false);
        // The copy goes through the method here and through the keys below; both must give the
        // same text.
        wrapper.copy();
        EXPECT_EQ(clipboard(), c.clip) << c.clip;
        // Collapsing first keeps the key path from starting with the selection left by the method
        // path.
        wrapper.collapseSelection(true);
        // The same through the keys, and the whole text goes with Delete.
        setClipboardText(CString("old"));
        wrapper.pressPointer(1, 1, false);
        key(Wrapper::kSelectAll);
        key(Wrapper::kCopy);
        EXPECT_EQ(clipboard(), c.clip) << c.clip;
        key(Wrapper::kDelete);
        // Deleting everything leaves a single empty paragraph, with no tag left behind.
        EXPECT_EQ(texts(wrapper), "") << c.clip;
    }
}

TEST_F(TextWrapperEditTest, CutWithNothingSelectedOnlyTakesASnapshot) {
    wrapper.addParagraph(CString("abc"));
    setClipboardText(CString("kept"));
    caretAt(1, 0);
    // Cut with nothing selected leaves text and clipboard alone and only takes a snapshot.
    key(Wrapper::kCut);
    EXPECT_EQ(texts(wrapper), "abc");
    EXPECT_EQ(clipboard(), "kept");
    EXPECT_EQ(wrapper.undoCount(), 1);
    key(Wrapper::kRight, true);
    // Shift with Right from index 1 selects "b"; Cut removes it and puts it on the clipboard.
    key(Wrapper::kCut);
    EXPECT_EQ(texts(wrapper), "ac");
    EXPECT_EQ(clipboard(), "b");
}

TEST_F(TextWrapperEditTest, PasteMakesParagraphsOfLinesAndLineBreaksOfTags) {
    const struct {
        const char *clip;
        const char *texts;
    } cases[] = {
        {"one\r\n\r\ntwo", "one||two"},
        {"one\n\ntwo", "one|two"},
        {"a[BR]b", "a\nb"},
        {"x\n", "x"},
    };
    for (const auto &c : cases) {
        wrapper.clear();
        wrapper.addParagraph(CString());
        wrapper.pressPointer(0, 1, false);
        setClipboardText(CString(c.clip));
        key(Wrapper::kPaste);
        EXPECT_EQ(texts(wrapper), c.texts) << c.clip;
    }
    // Pastes invalidate the whole view at least once.
    EXPECT_GT(owner.wholeViews, 0);
}

TEST_F(TextWrapperEditTest, PasteObeysTheLengthLimitAndTheAcceptedCharacters) {
    wrapper.setMaxParagraphLength(5);
    wrapper.addParagraph(CString("abc"));
    caretAt(3, 0);
    setClipboardText(CString("xyz"));
    // Of "xyz" only as much as fits the limit of 5 is inserted.
    key(Wrapper::kPaste);
    EXPECT_EQ(texts(wrapper), "abcxy");
    // A separate wrapper with only a regular face and no owner, to paste against a digit table.
    Wrapper digits(nullptr);
    const CFont *faces[Wrapper::kFaceCount] = {nullptr, nullptr, nullptr, m_faces[Wrapper::kRegular].get(), nullptr};
    digits.setFaces(faces);
    digits.setTextAlignment(Wrapper::kAlignLeft);
    digits.setWidth(100);
    digits.setAcceptChars(CString("0123456789"));
    digits.pressPointer(0, 1, false);
    setClipboardText(CString("1\n2"));
    bool ended = false;
    digits.handleCommand(Wrapper::kPaste, false, ended);
    // The '\n' between the digits does not split the text: both digits end up in one paragraph.
    EXPECT_EQ(texts(digits), "12");
}

// Inline images from the shipped image sets, under a shared root loaded as the library loads it.
class TextWrapperImageTest : public TextWrapperTest {
protected:
    void SetUp() override {
        TextWrapperTest::SetUp();
        // The registry and the resource index are prepared before a root is loaded.
        test::ensureRegistry();
        CResourceReader::buildIndex();
        // The current shared root is saved so TearDown can put it back before releasing the one
        // made here.
        m_saved = CObject::getSharedRoot();
        m_shared = new CObject();
        m_shared->initRoot();
        // The new root gets no notify server.
        m_shared->setNotifyServer(nullptr);
        CObject::setSharedRoot(m_shared);
        // The shared description supplies the image sets, the base font and the palettes used by
        // the tests below.
        CError *error = m_shared->loadDescription("SharedData.xml", true);
        ASSERT_EQ(error, nullptr);
    }
    void TearDown() override {
        // The old root is restored before this one is released, so the shared root never refers to
        // a released object.
        CObject::setSharedRoot(m_saved);
        releaseObject(m_shared);
    }

    CObject *m_saved = nullptr;
    CObject *m_shared = nullptr;
};

TEST_F(TextWrapperImageTest, AnImageTagBecomesAGlyphCentredOnTheCapitals) {
    const CImage *image = findImageSetRange(CString("is.button"), CString(), true);
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->layers.isEmpty());
    const double h = image->layers[0]->pixelHeight;
    // The glyph's advance is the width of the set's first layer.
    const double advance = image->layers[0]->width;
    ASSERT_GT(advance, 0);
    wrapper.addParagraph(CString("a[IMG=is.button:Action]b"));
    const Wrapper::CLine &l = line(0, 0);
    ASSERT_EQ(l.glyphs.count(), 3);
    const Wrapper::CGlyph &glyph = l.glyphs[1];
    EXPECT_FALSE(glyph.isCharacter);
    EXPECT_EQ(glyph.image, image);
    // The image glyph's charIndex is the '[' of its tag, which is 22 characters long (1..22), so
    // "b" follows at 23.
    EXPECT_EQ(glyph.charIndex, 1);
    EXPECT_DOUBLE_EQ(glyph.advance, advance);
    // The capitals' centre lies at 10 - 8 / 2 = 6 from the line top; placing an image of height h
    // centred on it gives a baseline of 10 - (8 + h) / 2.
    EXPECT_DOUBLE_EQ(glyph.baseline, 10 - (8 + h) / 2);
    EXPECT_EQ(l.glyphs[2].charIndex, 23);
    // The ":Action" part is a colour name stored once in the paragraph; the glyph refers to it by
    // index 0.
    ASSERT_EQ(glyph.colourName, 0);
    EXPECT_EQ(std::string(wrapper.getParagraph(0).colourNames[0]->text8()), "Action");
    // An image taller than the 13 of a text line makes the line as high as itself and shifts the
    // baseline down by the amount it rises above the line top.
    if (h > 13) {
        EXPECT_DOUBLE_EQ(l.height, h);
        EXPECT_DOUBLE_EQ(l.baselineShift, (8 + h) / 2 - 10);
    } else {
        EXPECT_DOUBLE_EQ(l.height, 13);
        EXPECT_DOUBLE_EQ(l.baselineShift, 0);
    }
    // Behind the image lies the boundary before "b"; behind an image that ends its line, its "[" plus one.
    EXPECT_EQ(wrapper.locateInLine(&l, 5 + advance - 0.01).charIndex, 23);
    wrapper.addParagraph(CString("ab[IMG=is.button]"));
    // Past the end of a line that ends with an image, the position is one after its '[' at index
    // 2, so 3.
    EXPECT_EQ(wrapper.locateInLine(&line(1, 0), 500).charIndex, 3);
}

TEST_F(TextWrapperImageTest, AMissingRangeIsLoggedAndFallsBackToTheSetsImageZero) {
    test::DebugLogCapture log;
    // The shipped button set holds no image at index 0 (its unnamed range starts at 1), so the fall-back
    // finds nothing there and the tag stays text.
    wrapper.addParagraph(CString("[IMG=is.button#NoSuchRange]"));
    const Wrapper::CLine &l = line(0, 0);
    // The tag's 27 characters each stay a character glyph.
    EXPECT_EQ(l.glyphs.count(), 27);
    EXPECT_TRUE(l.glyphs[0].isCharacter);
    bool logged = false;
    for (const std::string &text : log.lines())
        logged = logged || text.find("Range not found <NoSuchRange>") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TextWrapperImageTest, TheSeparatorIsAnUnalignedRuleThatNothingHits) {
    wrapper.setTextAlignment(Wrapper::kAlignCentre);
    wrapper.addParagraph(CString("abc"));
    // A separator paragraph is laid out as a drawn rule, not as its text.
    wrapper.addParagraph(CString(Wrapper::kSeparatorText));
    wrapper.addParagraph(CString("def"));
    const Wrapper::CLine &rule = line(1, 0);
    ASSERT_EQ(rule.glyphs.count(), 1);
    EXPECT_DOUBLE_EQ(rule.glyphs[0].advance, 0);
    // Even under centre alignment the rule's line starts at 0, and its single glyph takes no
    // advance.
    EXPECT_DOUBLE_EQ(rule.x, 0);
    EXPECT_TRUE(wrapper.isSeparatorParagraph(1));
    const CImage *hr = findImageSetRange(CString("is.button"), CString("HR"), true);
    ASSERT_NE(hr, nullptr);
    // The rule line's height is that of the set's "HR" image, or 0 if that image has no layers.
    EXPECT_DOUBLE_EQ(rule.height, hr->layers.isEmpty() ? 0.0 : hr->layers[0]->pixelHeight);
    if (rule.height > 0) {
        // The plain look-up never finds the separator, only the one that asks for separators does,
        // and the separator paragraph counts as off.
        EXPECT_EQ(wrapper.getLineAt(rule.y, false), nullptr);
        EXPECT_EQ(wrapper.getLineAt(rule.y, true), &rule);
        EXPECT_TRUE(wrapper.isOffParagraph(1, rule.y));
    }
}

TEST_F(TextWrapperImageTest, AnUnknownImageSetIsText) {
    wrapper.addParagraph(CString("[IMG=is.nothing#HR]"));
    // All 19 characters of the tag stay text when the set is unknown.
    EXPECT_EQ(line(0, 0).glyphs.count(), 19);
    EXPECT_TRUE(line(0, 0).glyphs[0].isCharacter);
}

TEST_F(TextWrapperImageTest, TheShippedBaseFontLaysOutThroughItsObject) {
    auto *font = dynamic_cast<CFontObject *>(m_shared->findObject(CString("font.base")));
    ASSERT_NE(font, nullptr);
    Wrapper shipped(nullptr);
    // Setting the shipped font object returns no error and gives the wrapper its faces.
    ASSERT_EQ(shipped.setFontObject(font), nullptr);
    // base: 14, 3, 3; its small superscript face does not raise the metrics.
    EXPECT_DOUBLE_EQ(shipped.ascent(), 14);
    EXPECT_DOUBLE_EQ(shipped.descent(), 3);
    // The cap height here, 11, is 3 below the ascent of 14.
    EXPECT_DOUBLE_EQ(shipped.capHeight(), 11);
    // No italic face: italic falls back to the regular one.
    EXPECT_EQ(shipped.face(Wrapper::kItalic), font->getFace(CFontObject::kRegular));
    shipped.addParagraph(CString("Hi [B]there"));
    const Wrapper::CLine &l = *shipped.getParagraph(0).lines[0];
    // "Hi " gives three glyphs and "there" five; the tag gives none, and the fourth glyph, "t", is
    // bold.
    ASSERT_EQ(l.glyphs.count(), 8);
    EXPECT_EQ(l.glyphs[3].face, Wrapper::kBold);
}

// What the mark-up of lists and labels names is in the shipped data: the rule and the sub-list arrow of the
// button set, the marker of the active row, and the accent colour in every scheme.
TEST_F(TextWrapperImageTest, TheShippedDataHoldsWhatTheMarkUpNames) {
    // Each pair is an image set and a range that lists or labels name in their mark-up; the last
    // argument of the look-up is false here, as the missing-range test showed that true can log.
    const std::vector<std::pair<const char *, const char *>> ranges = {
        {"is.button", "HR"}, {"is.button", "DynListArrow"}, {"is.listoutline", "Arrow"}};
    for (const auto &[path, range] : ranges)
        EXPECT_NE(findImageSetRange(CString(path), CString(range), false), nullptr) << path << "#" << range;
    // Every colour scheme's palette must define the "Action" colour that image tags name.
    for (const char *scheme : {"Military", "Default", "Red", "Blue", "Green"}) {
        auto *palette = dynamic_cast<CPaletteObject *>(m_shared->findObject(CString("pal.") + CString(scheme)));
        ASSERT_NE(palette, nullptr) << scheme;
        EXPECT_NE(palette->getPalette()->getColors().find(CString("Action")), nullptr) << scheme;
    }
    // The separator paragraph's rule is drawn, not written.
    wrapper.addParagraph(CString(Wrapper::kSeparatorText));
    const Wrapper::CLine &rule = line(0, 0);
    ASSERT_EQ(rule.glyphs.count(), 1);
    // The rule's glyph is the "HR" image of the button set.
    EXPECT_EQ(rule.glyphs[0].image, findImageSetRange(CString("is.button"), CString("HR"), false));
}

} // namespace
} // namespace tarn
