# ember ui text: paragraphs laid out with the shipped base font: faces and colours from the mark-up, a wrap at
# the width that carries a bold word to the next line in bold, alignment and scaled spacing, inline images
# and the rule line, and the refusals of bad usage.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")

ember(2 "usage: ember ui text" ui text)
ember(2 "usage: ember ui text" ui text --width)
ember(2 "usage: ember ui text" ui text --width 40)
ember(2 "usage: ember ui text" ui text --scale 0 abc)
ember(2 "usage: ember ui text" ui text --attr colour=red abc)
ember(2 "usage: ember ui text" ui text --attr is-password=maybe abc)
ember(1 "Font 'font.none' not found" ui text --attr font-name=font.none abc)

# Unwrapped, left-aligned: one line as wide as its pen; bold "aaa " and "bb", regular "cc".
ember(0 "" ui text --attr text-alignment=left "[B]aaa bb[/B]cc")
expect("${OUT}" "^text width=68.0000 height=17.0000 ascent=14.0000 descent=3.0000 cap-height=11.0000 paragraphs=1\n")
expect("${OUT}" "  line 0 x=0.0000 y=0.0000 width=68.0000 height=17.0000 first-char=0 [^\n]* glyphs=8\n")

# Wrapped at 50: "cc" overflows, the line goes back to the space and "bb" starts the next line still bold.
ember(0 "" ui text --width 50 --attr text-alignment=left "[B]aaa bb[/B]cc")
expect("${OUT}" "  line 0 x=0.0000 y=0.0000 width=28.0000 height=17.0000 first-char=0 [^\n]* glyphs=3\n")
expect("${OUT}" "  line 1 x=0.0000 y=17.0000 width=36.0000 height=17.0000 first-char=7 [^\n]* glyphs=4\n")
expect("${OUT}" "    glyph char-index=7 'b' x=0.0000 advance=10.0000 baseline=14.0000 face=bold colour=0\n")
expect("${OUT}" "    glyph char-index=8 'b' x=10.0000 advance=10.0000 baseline=14.0000 face=bold colour=0\n")
expect("${OUT}" "    glyph char-index=13 'c' x=20.0000 advance=8.0000 baseline=14.0000 face=regular colour=0\n")

# Justified at 60: the first wrapped line keeps one space after the cut, the second spreads its space by 2;
# a colour run and a disabled paragraph.
ember(0 "" ui text --width 60 --attr text-alignment=justify "[B]Hi[/B] there [C1]world[/C1] of text" "[N/A]gone")
expect("${OUT}" "  line 1 x=0.0000 y=17.0000 width=58.0000 height=17.0000 first-char=16 baseline-shift=0.0000 justify-gap=2.0000 glyphs=8\n")
expect("${OUT}" "    glyph char-index=20 'w' x=0.0000 advance=11.0000 baseline=14.0000 face=regular colour=1\n")
expect("${OUT}" "    glyph char-index=31 'o' x=45.0000 advance=9.0000 baseline=14.0000 face=regular colour=0\n")
expect("${OUT}" "  line 2 x=0.0000 y=34.0000 width=27.0000 [^\n]* justify-gap=0.0000 glyphs=4\n")
expect("${OUT}" "paragraph 1 y=51.0000 height=17.0000 lines=1 disabled text=\"gone\"\n")

# Scale 1.25, right-aligned in 100: metrics 18/4/14, the superscript face half the cap height up, spacing and
# line-height modifier scaled; the rule line stays at x 0 with no advance; an inline image with its colour.
ember(0 "" ui text --scale 1.25 --width 100 --attr text-alignment=right --attr line-height-modifier=2
      --attr paragraph-spacing=4 "a[SUP]2[/SUP]" "[IMG=is.button#HR:Action]" "x[IMG=is.button#DynListArrow:Action]")
expect("${OUT}" "^text width=19.0000 height=67.5000 ascent=18.0000 descent=4.0000 cap-height=14.0000 paragraphs=3\n")
expect("${OUT}" "  line 0 x=79.0000 y=0.0000 width=19.0000 height=24.5000 ")
expect("${OUT}" "    glyph char-index=6 '2' x=90.0000 advance=8.0000 baseline=11.0000 face=superscript colour=0\n")
expect("${OUT}" "paragraph 1 y=25.0000 height=8.5000 lines=1 separator ")
expect("${OUT}" "  line 0 x=0.0000 y=30.0000 width=0.0000 height=8.5000 ")
expect("${OUT}" "    glyph char-index=0 image x=0.0000 advance=0.0000 [^\n]* colour-name=Action\n")
expect("${OUT}" "    glyph char-index=1 image x=89.0000 advance=9.0000 baseline=5.5000 face=image colour=0 colour-name=Action\n")

# Password stars: the tag is hidden as characters.
ember(0 "" ui text --attr is-password=true "[B]x")
expect("${OUT}" "lines=1 text=\"\\[B\\]x\"\n  line 0 [^\n]* glyphs=4\n    glyph char-index=0 '\\*' ")

# --png: a headless text view of the paragraphs on black, 8 units of padding around the text's own size (its
# width plus 2 for the caret); the "l" of "Hello" in PanelText, and inverted once --keys selects everything.
ember(2 "usage: ember ui text" ui text --png)
if(NOT EMULATOR)
  find_program(PYTHON3 python3 REQUIRED)
  fresh_work()
  ember(0 "" ui text --attr text-alignment=left --png "${WORK}/hello.png" "Hello")
  expect("${OUT}" "^png .*hello.png 54x33 text 36.0000 x 17.0000\n")
  probe("${WORK}/hello.png" 54 33 16,12=ECEAE5 16,16=ECEAE5 6,12=000000 0,0=000000)
  ember(0 "" ui text --attr text-alignment=left --keys "{all}" --png "${WORK}/selected.png" "Hello")
  probe("${WORK}/selected.png" 54 33 16,12=1315A5 6,12=000000)
endif()
