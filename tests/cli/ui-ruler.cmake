# ember ui ruler: the label layout of a ruler for a range and a pixel extent: the step pair chosen, the labels
# with position, text and value, and the lines by kind, for linear, logarithmic, waveform, evenly spaced and
# titles rulers, and the refusals of bad options.
include("${CMAKE_CURRENT_LIST_DIR}/support/Ember.cmake")

ember(2 "usage: ember ui ruler" ui ruler --min)
ember(2 "usage: ember ui ruler" ui ruler --min x)
ember(2 "usage: ember ui ruler" ui ruler --bogus 1)
ember(2 "usage: ember ui ruler" ui ruler --line-count 2.5)
ember(2 "usage: ember ui ruler" ui ruler --visible 1)
ember(2 "--stepping '1/3 4': " ui ruler --stepping "1/3 4")

# The control surface's ruler: -12 .. 12 on 241 pixels, the pair 3/6 chosen, labels 13 apart.
ember(0 "" ui ruler --min -12 --max 12 --start 0 --end 240 --vertical --format %.0f --stepping "1/3 3/6 6/12"
      --step-minor 1 --step-major 6 --label-size 13)
expect("${OUT}" "^scale linear vertical: min -12 max 12 start 0.0000 end 240.0000 origin 0.0000 length 240.0000\n")
expect("${OUT}" "\nstepping 1: 3/6\nlabels 9\n")
expect("${OUT}" "  0.0000 \"12\" 12\n  240.0000 \"-12\" -12\n  120.0000 \"0\" 0\n  60.0000 \"6\" 6\n  180.0000 \"-6\" -6\n")
expect("${OUT}" "  30.0000 \"9\" 9\n  90.0000 \"3\" 3\n  150.0000 \"-3\" -3\n  210.0000 \"-9\" -9\n")
expect("${OUT}" "\nlines minor 4: 30.0000 90.0000 150.0000 210.0000\n")
expect("${OUT}" "\nlines major 2: 60.0000 180.0000\n")
expect("${OUT}" "\nlines edge 3: 0.0000 240.0000 120.0000\n$")

# A range of 0 .. 0 has nothing; a ruler of no length has the maximum alone.
ember(0 "" ui ruler --min 0 --max 0 --start 0 --end 100 --format %.1f)
expect("${OUT}" "\nlabels 0\n$")
ember(0 "" ui ruler --min 0 --max 5 --start 30 --end 30 --format %.1f)
expect("${OUT}" "\nlabels 1\n  30.0000 \"5.0\" 5\n$")

# Logarithmic: thousands with "k", every line filed as minor.
ember(0 "" ui ruler --log --min 10 --max 10000 --start 0 --end 300 --format %.0f --step-minor 1 --label-size 20)
expect("${OUT}" "^scale logarithmic horizontal:")
expect("${OUT}" "\n  0.0000 \"10k\" 10000\n  300.0000 \"10\" 10\n")
expect("${OUT}" "\n  100.0000 \"1k\" 1000\n")
if(OUT MATCHES "lines (major|edge) [1-9]")
  message(FATAL_ERROR "a logarithmic ruler files every line as minor:\n${OUT}")
endif()

# Waveform: the maximum at both ends, the minimum in the middle, the upper half mirrored.
ember(0 "" ui ruler --waveform --vertical --min 0 --max 1 --start 0 --end 200 --format %.1f --step-minor 0.25
      --step-major 0.5 --label-size 10)
expect("${OUT}" "\nlabels 9\n  0.0000 \"1.0\" 1\n  200.0000 \"1.0\" 1\n  100.0000 \"0.0\" 0\n  50.0000 \"0.5\" 0.5\n")
expect("${OUT}" "\n  150.0000 \"0.5\" 0.5\n  175.0000 \"0.8\" 0.75\n  125.0000 \"0.2\" 0.25\n")
expect("${OUT}" "\nlines minor 4: 25.0000 175.0000 75.0000 125.0000\n")

# Evenly spaced labels: five over the whole axis; with half of it visible the midpoints fill in.
ember(0 "" ui ruler --vertical --start 0 --end 240 --line-count 5 --visible 0 240)
expect("${OUT}" "\nlabels 5\n  240.0000 \"\\?\" -\n  180.0000 \"\\?\" -\n  120.0000 \"\\?\" -\n  60.0000 \"\\?\" -\n  0.0000 \"\\?\" -\n")
expect("${OUT}" "\nlines major 5: 240.0000 180.0000 120.0000 60.0000 0.0000\n$")
ember(0 "" ui ruler --vertical --start 0 --end 240 --line-count 5 --visible 0 120)
expect("${OUT}" "\nlines minor 2: 90.0000 30.0000\nlines major 3: 120.0000 60.0000 0.0000\n$")
# Nothing visible: the finer levels stop at pixel spacing.
ember(0 "" ui ruler --vertical --start 0 --end 240 --line-count 5 --visible 1000 1100)
expect("${OUT}" "\nlabels 0\n$")

# Titles spread evenly from the start, one per entry.
ember(0 "" ui ruler --vertical --start 0 --end 90 --labels-linear --titles "L,R,C,S")
expect("${OUT}" "\nlabels 4\n  0.0000 \"L\" 0\n  30.0000 \"R\" 0.3333333333\n  60.0000 \"C\" 0.6666666667\n  90.0000 \"S\" 1\n$")

# An integer format keeps one label per text.
ember(0 "" ui ruler --vertical --min 0 --max 2 --start 0 --end 400 --format %.0f --step-minor 0.25 --step-major 0.5
      --label-size 10)
expect("${OUT}" "\nlabels 3\n  0.0000 \"2\" 2\n  400.0000 \"0\" 0\n  200.0000 \"1\" 1\n")
# A format that is not one number's conversion prints the plain number.
ember(0 "" ui ruler --min 0 --max 1 --start 0 --end 100 --format "%s")
expect("${OUT}" "\n  0.0000 \"1\" 1\n")

# A ruler drawn: on the left of a ruled view of 141 rows, its outward hairlines from the shipped image set
# run from the view's edge into the ruler: minor steps 3 pixels, the major step 6, none into the view.
if(EMULATOR)
  return()
endif()
find_program(PYTHON3 python3 REQUIRED)
fresh_work()
ember(0 "" desc compile "${CMAKE_CURRENT_LIST_DIR}/../data/ui/ruler.xml" "${WORK}/ruler.desc")
ember(0 "" ui desc-render "${WORK}/ruler.desc" main "${WORK}/ruler.png")
probe("${WORK}/ruler.png" 200 141 9,35!=363723 7,35!=363723 6,35=363723 9,105!=363723 6,105=363723
      9,70!=363723 4,70!=363723 3,70=363723 10,70=363723 12,35=363723 5,50=363723)
