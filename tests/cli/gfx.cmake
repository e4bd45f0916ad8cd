# ember gfx: the demonstration sets list what they hold at each UI scale, pass the check whole and fail it
# damaged, and draw contact sheets that python decodes on its own and probes pixel by pixel.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")
set(PYTHON_SCRIPT "${WORK}/damage.py")
find_program(PYTHON3 python3 REQUIRED)
fresh_work()

# Damaged copies of the sets; the sheets' pixels are probed by the PNG reader the cli checks share.
file(WRITE "${WORK}/damage.py" [=[
import sys

op, args = sys.argv[1], sys.argv[2:]
if op == 'truncate':
    data = open(args[0], 'rb').read()
    open(args[1], 'wb').write(data[:int(args[2])] if int(args[2]) >= 0 else data[:len(data) + int(args[2])])
elif op == 'append':
    open(args[1], 'wb').write(open(args[0], 'rb').read() + b'\0')
]=])


ember(0 "" gfx demo "${WORK}")
expect("${OUT}" "wrote demo.is, demo.fnt, demo.pal and demo.bs")
foreach(name demo.is demo.fnt demo.pal demo.bs)
  if(NOT EXISTS "${WORK}/${name}")
    message(FATAL_ERROR "gfx demo wrote no ${name}")
  endif()
endforeach()

# Image set: the sparse indices, the ranges, the layers with their slots, and the variant of each scale.
ember(0 "" gfx info "${WORK}/demo.is")
expect("${OUT}" "^image set [^\n]*version 1, UI scale 1\n")
expect("${OUT}" "images: 5 \\(indices 0-3, 5\\), 6 slots")
expect("${OUT}" "range \"controls\": 2-5")
expect("${OUT}" "image 0: 1 layer\n  layer 0: slot 0, 2 channels, size 32 x 32, pixels 32 x 32 at \\(0, 0\\), advance 32")
expect("${OUT}" "image 2: 3 layers\n  layer 0: slot 0[^\n]*\n  layer 1: slot 2, 1 channel[^\n]*\n  layer 2: slot 3, 1 channel, size 10 x 10, pixels 10 x 10 at \\(47, 7\\)")
expect("${OUT}" "image 3: 1 layer\n  layer 0: slot 0, 4 channels")
expect("${OUT}" "read: whole, to the last byte\n$")
ember(0 "" gfx info "${WORK}/demo.is" --scale 1.25)
expect("${OUT}" "UI scale 1.25\n")
expect("${OUT}" "image 0: 1 layer\n  layer 0: slot 0, 2 channels, size 40 x 40, pixels 40 x 40")
ember(0 "" gfx info "${WORK}/demo.is" --scale 0.7)
expect("${OUT}" "image 0: 1 layer\n  layer 0: slot 0, 2 channels, size 26 x 26")

# Font: metrics, codes (upper and lower case share shapes) and glyphs standing on the baseline.
ember(0 "" gfx info "${WORK}/demo.fnt")
expect("${OUT}" "^font [^\n]*version 1")
expect("${OUT}" "metrics: line height 18, line gap 2, descent 2")
expect("${OUT}" "glyphs: 80 \\(codes 32-35, 37, 39-41, 43-58, 61, 63, 65-90, 95, 97-122, 124\\), 125 slots\n")
expect("${OUT}" "glyph 65 'A': advance 12, pixels 10 x 14 at \\(1, -14\\), slot 0, 1 channel\n")
expect("${OUT}" "glyph 97 'a': advance 12, pixels 10 x 14")

# Palette: colours in name order with opacities and ramp ends, the gradient and its steps.
ember(0 "" gfx info "${WORK}/demo.pal")
expect("${OUT}" "colours: 11\n  colour \"Accent\": opacity 1, ramp #3A2200 [^\n]* #FFB030\n")
expect("${OUT}" "colour \"Glass\": opacity 0.5")
expect("${OUT}" "gradients: 1\n  gradient \"Meter\": 4 steps\n")

# Brush set: nominal sizes and the variant that the scale picks.
ember(0 "" gfx info "${WORK}/demo.bs")
expect("${OUT}" "brushes: 2\n  brush 0: size 1.5, b 4 \\(256 stamps\\), k 4, centre offset 1.5\n  brush 1: size 4, b 4 \\(256 stamps\\), k 6, centre offset 2.5\n")
ember(0 "" gfx info "${WORK}/demo.bs" --scale 1.25)
expect("${OUT}" "brush 1: size 4, b 4 \\(256 stamps\\), k 7, centre offset 3\n")

# The kind comes from the bytes when the name does not tell it.
file(COPY_FILE "${WORK}/demo.bs" "${WORK}/brushes.dat")
ember(0 "" gfx info "${WORK}/brushes.dat")
expect("${OUT}" "^brush set ")

# check: whole sets pass; a cut set, a set with a byte too many and an unknown file fail.
ember(0 "" gfx check "${WORK}/demo.is" "${WORK}/demo.fnt" "${WORK}/demo.pal" "${WORK}/demo.bs")
expect("${OUT}" "ok [^\n]*demo.is: image set, 5 images, [0-9]+ bytes read whole\n")
expect("${OUT}" "ok [^\n]*demo.fnt: font, 80 glyphs")
expect("${OUT}" "4 of 4 graphic data sets pass")
python(truncate "${WORK}/demo.is" "${WORK}/cut.is" -100)
python(truncate "${WORK}/demo.fnt" "${WORK}/cut.fnt" -2)
python(append "${WORK}/demo.pal" "${WORK}/long.pal")
ember(1 "" gfx check "${WORK}/demo.bs" "${WORK}/cut.is" "${WORK}/cut.fnt" "${WORK}/long.pal")
expect("${OUT}" "FAILED [^\n]*cut.is: ")
expect("${OUT}" "FAILED [^\n]*cut.fnt: ")
expect("${OUT}" "FAILED [^\n]*long.pal: 1 bytes left after the set")
expect("${OUT}" "1 of 4 graphic data sets pass")
ember(1 "" gfx info "${WORK}/cut.is")
expect("${OUT}" "read: failed with")
ember(1 "Cannot tell what kind" gfx info "${WORK}/damage.py")
# Without names every embedded set is checked (exit 0: all of them pass).
ember(0 "" gfx check)
expect("${OUT}" "ok \\.\\./\\.\\./\\.\\./Gfx/Brushes/brushes\\.bs: brush set, 4 brushes, 73576 bytes read whole\n")
expect("${OUT}" "ok \\.\\./\\.\\./\\.\\./Gfx/Fonts/base\\.fnt: font, 189 glyphs, [0-9]+ bytes read whole\n")
expect("${OUT}" "ok \\.\\./\\.\\./\\.\\./Gfx/Palettes/Military\\.pal: palette, 849 colours, 678750 bytes read whole\n")
ember(2 "unknown operation" gfx paint x)
ember(2 "--scale '-1': the scale is a positive number" gfx info "${WORK}/demo.is" --scale -1)

if(EMULATOR)
  # The cross build has no PNG writer.
  ember(2 "not available in this build" gfx sheet "${WORK}/demo.is" "${WORK}/is.png")
  return()
endif()

# Sheets: the legend gives the size and every item's position; python checks the pixels there.
ember(0 "" gfx sheet "${WORK}/demo.is" "${WORK}/is.png")
string(REGEX MATCH "sheet [^\n]*, ([0-9]+) x ([0-9]+), UI scale 1\n" size "${OUT}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
expect("${OUT}" "image 5 at [0-9]+,[0-9]+ size 20 x 20: 1 layer, slots 1\n")
string(REGEX MATCH "image 0 at ([0-9]+),([0-9]+) " disc "${OUT}")
math(EXPR discX "${CMAKE_MATCH_1} + 16")
math(EXPR discY "${CMAKE_MATCH_2} + 16")
string(REGEX MATCH "image 1 at ([0-9]+),([0-9]+) " ring "${OUT}")
math(EXPR ringX "${CMAKE_MATCH_1} + 1")
math(EXPR ringY "${CMAKE_MATCH_2} + 16")
math(EXPR holeX "${CMAKE_MATCH_1} + 16")
# Background, the disc's opaque middle (a grey of the first slot), the ring's edge in full amber, the ring's
# hole showing its cell.
probe("${WORK}/is.png" ${width} ${height} 1,1=24262A ${discX},${discY}!=24262A ${ringX},${ringY}=FFB838
       ${holeX},${ringY}=2E3034)

ember(0 "" gfx sheet "${WORK}/demo.is" "${WORK}/is-bg.png" --background 000000 --colors 102030,FF0000 --scale 1.25)
string(REGEX MATCH ", ([0-9]+) x ([0-9]+), UI scale 1.25\n" size "${OUT}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(REGEX MATCH "image 1 at ([0-9]+),([0-9]+) size 40 x 40" ring "${OUT}")
math(EXPR ringX "${CMAKE_MATCH_1} + 1")
math(EXPR ringY "${CMAKE_MATCH_2} + 20")
probe("${WORK}/is-bg.png" ${width} ${height} 1,1=000000 ${ringX},${ringY}=FF0000)

# Slot colours from a palette by name: the ring in the light end of "Warning" at its opacity 0.8 over the cell.
ember(0 "" gfx sheet "${WORK}/demo.is" "${WORK}/is-pal.png" --palette "${WORK}/demo.pal" --colors Text,Warning)
expect("${OUT}" "slot colours: 0 Text, 1 Warning, 2 teal, 3 rose\n")
string(REGEX MATCH ", ([0-9]+) x ([0-9]+), UI" size "${OUT}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(REGEX MATCH "image 1 at ([0-9]+),([0-9]+) " ring "${OUT}")
math(EXPR ringX "${CMAKE_MATCH_1} + 1")
math(EXPR ringY "${CMAKE_MATCH_2} + 16")
probe("${WORK}/is-pal.png" ${width} ${height} ${ringX},${ringY}=D5494A)
ember(2 "RRGGBB" gfx sheet "${WORK}/demo.is" "${WORK}/x.png" --colors red)

# Palette sheet: each ramp's light end at the strip's right, over the checkerboard at the colour's opacity.
ember(0 "" gfx sheet "${WORK}/demo.pal" "${WORK}/pal.png" --font "${WORK}/demo.fnt")
string(REGEX MATCH ", ([0-9]+) x ([0-9]+), UI" size "${OUT}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(REGEX MATCH "colour \"Text\" at ([0-9]+),([0-9]+): opacity 1\n" text "${OUT}")
math(EXPR textX "${CMAKE_MATCH_1} + 511")
math(EXPR textY "${CMAKE_MATCH_2} + 2")
math(EXPR darkX "${CMAKE_MATCH_1}")
string(REGEX MATCH "colour \"Shadow\" at ([0-9]+),([0-9]+): opacity 0.35\n" shadow "${OUT}")
math(EXPR shadowX "${CMAKE_MATCH_1} + 2")
math(EXPR shadowY "${CMAKE_MATCH_2} + 2")
probe("${WORK}/pal.png" ${width} ${height} ${textX},${textY}=F0F0F0 ${darkX},${textY}=505050
       ${shadowX},${shadowY}=686868)
expect("${OUT}" "gradient \"Meter\" at [0-9]+,[0-9]+: 4 steps")

ember(0 "" gfx sheet "${WORK}/demo.fnt" "${WORK}/fnt.png" --scale 0.8)
expect("${OUT}" "glyph row at [0-9]+,[0-9]+ baseline [0-9]+: codes 32-35, 37, 39-41, 43-58, 61, 63, 65-90, 95, 97-104\nglyph row at [0-9]+,[0-9]+ baseline [0-9]+: codes 105-122, 124\n")
expect("${OUT}" "sample text at ")

ember(0 "" gfx sheet "${WORK}/demo.bs" "${WORK}/bs.png")
string(REGEX MATCH ", ([0-9]+) x ([0-9]+), UI" size "${OUT}")
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(REGEX MATCH "brush 1 at [0-9]+,[0-9]+: size 4, b 4, k 6, centre offset 2.5; stamps x8 at ([0-9]+),([0-9]+)" brush "${OUT}")
# The middle of stamp (0, 0) is covered fully, in the light end of the second slot's ramp.
math(EXPR stampX "${CMAKE_MATCH_1} + 2 * 8 + 4")
math(EXPR stampY "${CMAKE_MATCH_2} + 2 * 8 + 4")
probe("${WORK}/bs.png" ${width} ${height} ${stampX},${stampY}=FFB838)
