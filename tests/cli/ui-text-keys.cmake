# ember ui text --keys: a view of a given size, focused by a click or by Tab, typed into with a given clipboard;
# what the keys left is listed: paragraphs, focus, undo position, clipboard and the view's attributes. Escape
# restores every paragraph, a password never reaches the clipboard, Enter of an accepting view commits.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
find_program(PYTHON3 python3 REQUIRED)
# Under the emulator the clipboard is the desktop's, shared with whatever else runs there.
if(EMULATOR)
  return()
endif()
fresh_work()

ember(2 "usage: ember ui text" ui text --size 10 abc)
ember(2 "usage: ember ui text" ui text --size 0x5 abc)
ember(2 "usage: ember ui text" ui text --width 40 --size 40x20 abc)
ember(2 "usage: ember ui text" ui text --clipboard xyz abc)
ember(2 "usage: ember ui text" ui text --focus tab abc)
ember(2 "usage: ember ui text" ui text --focus mouse --keys x abc)

# The README's example: focus by Tab selects the whole text, the paste replaces it and the undo gives it back;
# the clipboard keeps what --clipboard put there, the view keeps its size.
ember(0 "" ui text --size 120x20 --focus tab --clipboard "xyz" --keys "{paste}{undo}" "abc")
expect("${OUT}" "\nparagraph 0 [^\n]* text=\"abc\"\n")
expect("${OUT}" "\nfocus yes\nundo position=-1 snapshots=1\nclipboard \"xyz\"\n")
expect("${OUT}" "\nattr height=\"20[.0]*\"\n")
expect("${OUT}" "\nattr width=\"120[.0]*\"\n")
ember(0 "" ui text --size 120x20 --focus tab --clipboard "xyz" --keys "{paste}" "abc")
expect("${OUT}" "paragraphs=1\nparagraph 0 [^\n]* text=\"xyz\"\n")
expect("${OUT}" "\nundo position=0 snapshots=1\n")

# A click at the end and a copy of the two last characters.
ember(0 "" ui text --clipboard "old" --keys "{shift-left}{shift-left}{copy}" "abcd")
expect("${OUT}" "\nclipboard \"cd\"\n")

# The size wraps the text at its width (layout units: at scale 2 the wrapper has twice the pixels).
ember(0 "" ui text --scale 2 --size 40x40 --attr text-alignment=left "aaa bbb ccc")
expect("${OUT}" "\n  line 1 ")
ember(0 "" ui text --scale 2 --size 400x40 --attr text-alignment=left "aaa bbb ccc")
if(OUT MATCHES "\n  line 1 ")
  message(FATAL_ERROR "a wide view wraps:\n${OUT}")
endif()

# Escape after an edit: the view gives up the focus and shows every paragraph it held at the focus.
ember(0 "" ui text --keys "{end}x{enter}y{esc}" "one" "two")
expect("${OUT}" "paragraphs=2\nparagraph 0 [^\n]* text=\"one\"\n")
expect("${OUT}" "\nparagraph 1 [^\n]* text=\"two\"\n")
expect("${OUT}" "\nfocus no\n")

# Enter in a view that accepts it ends the edit with the text kept.
ember(0 "" ui text --attr is-accept-enter=true --keys "x{enter}" "one")
expect("${OUT}" "\nparagraph 0 [^\n]* text=\"onex\"\n")
expect("${OUT}" "\nfocus no\n")

# A password view puts nothing on the clipboard, by copy or by cut, and the cut leaves its text; a plain view
# copies.
ember(0 "" ui text --attr is-password=true --focus tab --clipboard "kept" --keys "{copy}{cut}" "secret")
expect("${OUT}" "\nparagraph 0 [^\n]* text=\"secret\"\n")
expect("${OUT}" "\nclipboard \"kept\"\n")
ember(0 "" ui text --focus tab --clipboard "kept" --keys "{copy}" "secret")
expect("${OUT}" "\nclipboard \"secret\"\n")

# With a picture the marks come first, then the same listing.
ember(0 "" ui text --scale 2 --attr text-alignment=left --keys "{bs}{bs}XY{shift-left}" --png "${WORK}/text.png"
      "Hello, [B]bold[/B] text")
expect("${OUT}" "^png [^\n]*\ncaret [0-9.,]+\nselection [0-9.,]+\ntext width=")
expect("${OUT}" "\nparagraph 0 [^\n]* text=\"Hello, \\[B\\]bold\\[/B\\] teXY\"\n")
expect("${OUT}" "\nundo position=1 snapshots=2\n")

# Every attribute the text view declares reaches the view, also those the listing without a view does not use:
# max-item-count (which sets max-text-height) limits the view to two of the six items, so the picture shows the
# first two rows as the full view does and nothing below them.
ember(0 "" ui text --attr max-text-height=100 --attr max-item-count=3 --keys "{end}" a b)
expect("${OUT}" "\nattr max-item-count=\"3\"\n")
ember(0 "" ui text --attr max-item-count=2 --keys "{end}" a b c d e f)
expect("${OUT}" "\nattr height=\"34[.0]*\"\n")
ember(0 "" ui text --attr text-alignment=left --png "${WORK}/six.png" a b c d e f)
ember(0 "" ui text --attr text-alignment=left --attr max-item-count=2 --png "${WORK}/two.png" a b c d e f)
regions("${WORK}/six.png" "${WORK}/two.png" 0,0,27,42=same 0,42,27,68=differ)
# Pixels of "c", "d", "e" and "f" in the full view are black in the limited one.
probe("${WORK}/six.png" 27 118 9,54!=000000 9,66!=000000 9,82!=000000 9,102!=000000)
probe("${WORK}/two.png" 27 118 9,54=000000 9,66=000000 9,82=000000 9,102=000000)
