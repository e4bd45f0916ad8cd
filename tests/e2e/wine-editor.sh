#!/usr/bin/env bash
# The editor of the Windows plug-in, end to end: ember.exe hosts Emberline.dll under wine on a virtual screen
# (one Xvfb, 1920x1080x24, no window manager), xdotool plays the user, and what the screen shows must equal, pixel
# for pixel, what the Linux tool renders of the same description (`ember ui render`). Also the system's file
# dialog of the Windows tool. Each check is a bash function in tests/e2e/checks/*.sh (sourced in name order)
# registered with `e2e_check NAME FUNCTION`; a check fails by returning non-zero or calling `fail`.
#
#   tests/e2e/wine-editor.sh [--linux DIR] [--windows DIR] [--prefix DIR] [--use-display | --window-manager]
#                            [--keep] [NAME-REGEX]
#
# Defaults: build/linux-asan, build/windows, build/wineprefix (made when missing; the checks run in a copy).
# The script starts its own Xvfb unless --use-display names $DISPLAY's (test-all.sh has one for all of wine).
# With --window-manager openbox runs on that screen before wine's first process, as on a user's desktop: the
# window manager moves focus and activation between the editor's windows (work files then go to build/e2e-wm).
# Without one wine waits up to 2 s for each hidden popup to be withdrawn, and `xwd -root` shows a popup that lies
# inside another window as a black box: a check that captures such a popup uses `import -window root`.
# Only the checks whose name matches NAME-REGEX run. Work files, and the screenshots of a failed check, go to
# build/e2e (kept with --keep).
#
# Helpers for checks (screen pixels are root coordinates; times are seconds; every wait polls and has a limit):
#   host_open                  starts `ember.exe host-test --editor`; sets EDITOR_X, EDITOR_Y (the editor's
#                              client origin on the screen) once the editor is up; host_close ends it;
#                              host_alive fails when the host has stopped; host_expect REGEX [T] waits for a
#                              line of the host's output (host callbacks: "host automate 3 0.5", ...; the
#                              host's reads of every parameter, printed when they change: "host params 0.5 ...")
#   render OUT WINDOW [OPT]    `ember ui render` (Linux) of a window ("main-window", "ui:win-settings") into OUT,
#                              its settings under $XDG_CONFIG_HOME (the application-data folder),
#                              with its options (--input SCRIPT: client pixels, --state NAME=VALUE, --scale S);
#                              what it prints (host calls, attributes of the script) goes to $WORK/render.txt
#   share_settings             copies the settings the Linux renders of the check stored (--state ui.…) into
#                              the plug-in's store in the prefix, so that the host's editor starts as they did
#   expect_pixels PNG X Y [T]  polls screenshots until the area at (X, Y) equals PNG (ImageMagick AE = 0)
#   view_xy WINDOW VIEW        "X Y": the click point of a view in the window's client pixels (`ember ui layout`);
#                              VIEW is the view's name or the end of it ("panel.title.settings"); at the scale
#                              E2E_SCALE when a check sets it (layout_file WINDOW names the layout it reads)
#   view_rect WINDOW VIEW      "X Y W H": the rectangle of a view in the window's client pixels, as the layout
#                              has it (fractions at a scale other than 1)
#   click X Y, drag X Y DX DY, wheel X Y NOTCHES, key KEY..., type_text TEXT
#                              input at screen pixels; click_view WINDOW VIEW OX OY clicks a view of a window
#                              whose client origin is (OX, OY)
#   pointer_in X0 Y0 X1 Y1     true while the pointer lies in that screen rectangle, edges included (poll it to
#                              wait until the editor has put the pointer back after a drag)
#   window_wait TITLE [T]      waits for a shown window of that exact title; prints its X window id
#   window_xy TITLE            "X Y" of its client origin; window_at TITLE X Y is true when it is there;
#                              window_rect TITLE its "X Y W H"; windows_overlap TITLE OTHER is true when the
#                              two share a pixel, window_corner_in TITLE OTHER when the first one's top-left
#                              pixel lies in the other;
#                              window_gone TITLE [T] waits until it is gone
#   focus_window TITLE [T]     gives the window the keyboard (keys go to the focused window)
#   poll T COMMAND...          runs COMMAND until it succeeds, at most T seconds (its arguments are expanded
#                              once: poll a function, e.g. window_at or item_is, not "test $(...)")
#   settings_item NAME         the text of a stored settings item of the plug-in (its block unpacked);
#                              item_is NAME TEXT is true when it holds TEXT; global_item NAME and
#                              global_item_is NAME TEXT the same for the maker-wide store ("drag-precision")
#   host_count REGEX           how many lines of the host's output match; host_expect_count REGEX N [T] waits
#                              until at least N do
#   ended PID                  true once the process has ended
#   browser_record FILE        Wine's browser becomes a script appending each address it gets to FILE;
#                              browser_forget undoes it
#   wine_run ARGS...           runs a Windows program in the check's prefix; WINDOWS_BUILD, LINUX_BUILD,
#                              WORK (the check's own folder) and fail MESSAGE are there as well
#
# A new check is a file tests/e2e/checks/NN-name.sh, e.g. a knob dragged on the screen and in the render:
#   check_gain_knob() {
#     local x y
#     read -r x y < <(view_xy main-window panel.gain) || return 1
#     echo "drag $x $y 0 -40" >"$WORK/input.txt"
#     render "$WORK/after.png" main-window --input "$WORK/input.txt" || return 1
#     host_open || return 1
#     drag $((EDITOR_X + x)) $((EDITOR_Y + y)) 0 -40
#     host_expect '^host automate ' && expect_pixels "$WORK/after.png" "$EDITOR_X" "$EDITOR_Y"
#   }
#   e2e_check gain-knob check_gain_knob
# Every check starts with the pointer in the screen's corner, no settings stored by the plug-in (in the prefix
# or by the Linux renders: each check has its own) and a host of its own (host_open).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

LINUX_BUILD=$root/build/linux-asan
WINDOWS_BUILD=$root/build/windows
base_prefix=$root/build/wineprefix
keep=0
own_display=1
window_manager=0
only=""
usage="usage: $0 [--linux DIR] [--windows DIR] [--prefix DIR] [--use-display | --window-manager] [--keep] [NAME-REGEX]"
while [ $# -gt 0 ]; do
  case $1 in
    --linux) LINUX_BUILD=$(realpath "$2"); shift 2 ;;
    --windows) WINDOWS_BUILD=$(realpath "$2"); shift 2 ;;
    --prefix) base_prefix=$(realpath "$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    --use-display) own_display=0; shift ;;
    --window-manager) window_manager=1; shift ;;
    -*) echo "$usage" >&2
        exit 2 ;;
    *) only=$1; shift ;;
  esac
done

EMBER=$LINUX_BUILD/tools/ember
EMBER_EXE=$WINDOWS_BUILD/tools/ember.exe
PLUGIN_DLL=$WINDOWS_BUILD/Emberline.dll
for f in "$EMBER" "$EMBER_EXE" "$PLUGIN_DLL"; do
  [ -e "$f" ] || { echo "e2e: $f is missing (build both trees first)" >&2; exit 1; }
done
tools=(Xvfb xwd xdotool /usr/bin/convert /usr/bin/compare /usr/lib/wine/wine64)
[ "$window_manager" = 1 ] && tools+=(openbox xprop)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null ||
    { echo "e2e: $tool is missing (xvfb x11-apps xdotool imagemagick wine64 openbox x11-utils)" >&2; exit 1; }
done

E2E=$root/build/e2e
[ "$window_manager" = 1 ] && E2E=$root/build/e2e-wm
rm -rf "$E2E"
mkdir -p "$E2E"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$E2E/wineprefix
# The Linux renders read no settings of the user's (each check gets a folder of its own).
export XDG_CONFIG_HOME=$E2E/linux-config
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

xvfb_pid=""
wm_pid=""
host_pid=""
resident_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$resident_pid" ] && kill "$resident_pid" 2>/dev/null
  [ -d "$WINEPREFIX" ] && /usr/lib/wine/wineserver -k >/dev/null 2>&1
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ "$keep" = 1 ] || [ -n "${failed_checks:-}" ] || rm -rf "$E2E"
}
trap cleanup EXIT

# Microseconds; SECONDS-like texts ("2.5") become microseconds with us_of.
now() { echo "${EPOCHREALTIME//[.,]/}"; }
us_of() { local w=${1%%.*} f=${1#*.}; [ "$f" = "$1" ] && f=""; f=${f}000000; echo $(( ${w:-0} * 1000000 + 10#${f:0:6} )); }
elapsed() { local d=$(( $(now) - $1 )); printf '%d.%02d' $((d / 1000000)) $((d % 1000000 / 10000)); }
fail() { echo "  FAIL: $*" >&2; return 1; }

# poll SECONDS COMMAND...: true as soon as the command succeeds.
poll() {
  local end=$(( $(now) + $(us_of "$1") ))
  shift
  while :; do
    "$@" && return 0
    [ "$(now)" -gt "$end" ] && return 1
    sleep 0.05
  done
}

# --- the screen ---

start_display() {
  local fdfile=$E2E/display
  if [ "$own_display" = 0 ]; then
    [ -n "${DISPLAY:-}" ] || { echo "e2e: --use-display without DISPLAY" >&2; exit 1; }
    [ "$window_manager" = 0 ] || { echo "e2e: --window-manager needs a display of its own" >&2; exit 1; }
    return
  fi
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >"$E2E/xvfb.log" 2>&1 &
  xvfb_pid=$!
  poll 30 test -s "$fdfile" || { echo "e2e: Xvfb does not start" >&2; cat "$E2E/xvfb.log" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$fdfile")
  poll 30 xdotool getmouselocation >/dev/null 2>&1 || { echo "e2e: no display $DISPLAY" >&2; exit 1; }
  [ "$window_manager" = 1 ] || return 0
  # The window manager runs before wine's first process, which asks the screen once whether one is there.
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$E2E/openbox.log" 2>&1 &
  wm_pid=$!
  poll 30 wm_running ||
    { echo "e2e: openbox does not start" >&2; cat "$E2E/openbox.log" >&2; exit 1; }
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The whole screen, or WxH+X+Y of it, as PNG.
screenshot() {
  if [ $# -gt 1 ]; then
    xwd -root -silent | /usr/bin/convert xwd:- -crop "$2" +repage "png:$1"
  else
    xwd -root -silent | /usr/bin/convert xwd:- "png:$1"
  fi
}

# expect_pixels PNG X Y [SECONDS]
expect_pixels() {
  local ref=$1 x=$2 y=$3 limit=${4:-5} size crop=$WORK/shot-$RANDOM.png ae=""
  size=$(/usr/bin/identify -format '%wx%h' "$ref") || return 1
  local end=$(( $(now) + $(us_of "$limit") ))
  while :; do
    screenshot "$crop" "$size+$x+$y"
    ae=$(/usr/bin/compare -metric AE "$ref" "$crop" "$crop.diff.png" 2>&1 >/dev/null)
    [ "$ae" = 0 ] && { rm -f "$crop" "$crop.diff.png"; return 0; }
    [ "$(now)" -gt "$end" ] && break
    sleep 0.1
  done
  screenshot "$WORK/screen.png"
  fail "the screen at $x,$y differs from $(basename "$ref") in $ae pixels (see $crop, $crop.diff.png, $WORK/screen.png)"
}

# --- input (screen pixels) ---

click() { xdotool mousemove "$1" "$2" sleep 0.05 click 1; }
drag() {
  local x=$1 y=$2 dx=$3 dy=$4 steps=5 i
  xdotool mousemove "$x" "$y" sleep 0.05 mousedown 1
  # Separate moves with a pause, or the system merges them into one.
  for i in $(seq 1 $steps); do
    sleep 0.02
    xdotool mousemove $((x + dx * i / steps)) $((y + dy * i / steps))
  done
  sleep 0.05
  xdotool mouseup 1
}
wheel() {
  local button=4 n=$3 i
  [ "$n" -lt 0 ] && { button=5; n=$((-n)); }
  xdotool mousemove "$1" "$2"
  for i in $(seq 1 "$n"); do sleep 0.02; xdotool click $button; done
}
key() { xdotool key "$@"; }
pointer_in() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" -ge "$1" ] && [ "$X" -le "$3" ] && [ "$Y" -ge "$2" ] && [ "$Y" -le "$4" ]
}
# xdotool type swallows what follows it on its line: keep it alone.
type_text() { xdotool type --delay 30 "$1"; }

# --- windows ---

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
window_titles() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf "'%s' " "$(xdotool getwindowname "$id")"; done
}
window_wait() {
  local title=$1 limit=${2:-5}
  poll "$limit" window_id "$title" >/dev/null ||
    { fail "no window '$title' within ${limit}s; shown: $(window_titles)"; return 1; }
  window_id "$title"
}
window_absent() { ! window_id "$1" >/dev/null; }
window_gone() { poll "${2:-5}" window_absent "$1" || fail "the window '$1' is still there"; }
# Without a window manager the X window is exactly the client area.
window_xy() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] || { fail "no window '$1'"; return 1; }
  xdotool getwindowgeometry "$id" | sed -n 's/ *Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p'
}
window_at() { [ "$(window_xy "$1" 2>/dev/null)" = "$2 $3" ]; }
# "X Y W H": the client area of a shown window on the screen (without the frame a window manager adds).
window_rect() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] || { fail "no window '$1'"; return 1; }
  xdotool getwindowgeometry "$id" | tr -d '\r' | awk '/Position:/ { split($2, p, ","); x = p[1]; y = p[2] }
    /Geometry:/ { split($2, g, "x"); print x, y, g[1], g[2] }'
}
# window_corner_in TITLE OTHER: the top-left client pixel of the first window lies in the other's client area.
window_corner_in() {
  local a b
  a=$(window_rect "$1") && b=$(window_rect "$2") || return 1
  awk -v a="$a" -v b="$b" 'BEGIN { split(a, p, " "); split(b, q, " ")
    exit !(p[1] >= q[1] && p[1] < q[1] + q[3] && p[2] >= q[2] && p[2] < q[2] + q[4]) }'
}
# windows_overlap TITLE OTHER: the two windows' client areas share a pixel.
windows_overlap() {
  local a b
  a=$(window_rect "$1") && b=$(window_rect "$2") || return 1
  awk -v a="$a" -v b="$b" 'BEGIN { split(a, p, " "); split(b, q, " ")
    exit !(p[1] < q[1] + q[3] && q[1] < p[1] + p[3] && p[2] < q[2] + q[4] && q[2] < p[2] + p[4]) }'
}
focus_window() {
  local id
  id=$(window_wait "$1" "${2:-5}") || return 1
  xdotool windowfocus --sync "$id"
}

# --- the editor description ---

# The Linux tool keeps its settings in a scratch folder unless told: the renders use $XDG_CONFIG_HOME as the
# application-data folder, whose maker's store share_settings copies into the prefix.
render() {
  local out=$1 window=$2
  shift 2
  "$EMBER" ui render --settings "$XDG_CONFIG_HOME" "$@" "$window" "$out" >"$WORK/render.txt" ||
    fail "ember ui render $* $window failed"
}

layout_file() { if [ -n "${E2E_SCALE:-}" ]; then echo "$E2E/layout-${1//[:\/]/_}@$E2E_SCALE.txt"; else echo "$E2E/layout-${1//[:\/]/_}.txt"; fi; }
# layout_made WINDOW: the path of the window's layout, made first when missing.
layout_made() {
  local layout
  layout=$(layout_file "$1")
  [ -s "$layout" ] || "$EMBER" ui layout ${E2E_SCALE:+--scale "$E2E_SCALE"} --window "$1" >"$layout" ||
    { fail "ember ui layout --window $1 failed"; return 1; }
  echo "$layout"
}
# layout_field WINDOW VIEW KEY: the numbers of "KEY=a,b,..." on the first layout line of the view (its name or
# the end of it) that has the key, separated by spaces; false when there is none.
layout_field() {
  local layout
  layout=$(layout_made "$1") || return 1
  awk -v v="$2" -v k="$3" '{ n = $1; if ((n == v || substr(n, length(n) - length(v)) == "." v) &&
      match($0, " " k "=[-0-9.,]+")) { f = substr($0, RSTART + length(k) + 2, RLENGTH - length(k) - 2)
      gsub(",", " ", f); print f; found = 1; exit } } END { exit !found }' "$layout"
}
view_xy() { layout_field "$1" "$2" click || fail "no view '$2' with a click point in $1"; }
view_rect() { layout_field "$1" "$2" rect || fail "no view '$2' with a rectangle in $1"; }

click_view() {
  local x y
  read -r x y < <(view_xy "$1" "$2") || return 1
  [ -n "$x" ] || return 1
  click $(($3 + x)) $(($4 + y))
}

# --- wine ---

wine_run() { /usr/lib/wine/wine64 "$@"; }
# Makes Wine's browser a script that appends each address it is given, one per line, to FILE (nothing reaches
# the network); winebrowser tries the programs of this list in turn. browser_forget takes it out again.
browser_record() {
  local browser=$WORK/browser.sh
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$1" >"$browser"
  chmod +x "$browser"
  wine_run reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$browser" /f >/dev/null 2>&1 ||
    fail "could not set Wine's browser"
}
browser_forget() { wine_run reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1; }

start_wine() {
  if [ ! -f "$base_prefix/system.reg" ]; then
    WINEPREFIX=$base_prefix /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    WINEPREFIX=$base_prefix /usr/lib/wine/wineserver -w
  fi
  # A prefix of our own: another server on the same prefix would take the windows' activation and keys.
  cp -a "$base_prefix" "$WINEPREFIX"
  /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
  # Wine ends a prefix's session (the desktop process and the services) as soon as its last program exits, and
  # starts a new one with the next program. A host started while the last check's session was still going
  # down found no desktop: its window could not be made (CreateWindowEx failed with error 2), or it waited
  # seconds for a new desktop. On a user's desktop the session outlives every host; here a resident program
  # (a console waiting for a key that never comes) holds it open for the whole run.
  mkfifo "$E2E/resident-input"
  exec 7<>"$E2E/resident-input"
  /usr/lib/wine/wine64 cmd /c pause <&7 >/dev/null 2>&1 &
  resident_pid=$!
}

# The plug-in's settings stores in the prefix (the user's application data): the maker-wide one and, in it, the
# product's own.
MAKER_STORE=Tarnwell/Audio\ Plug-Ins
prefix_appdata() { echo "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"; }
stored_text() {
  local file=$1
  [ -f "$file" ] || return 1
  "$EMBER" block unpack "$file" "$WORK/item.bin" >/dev/null || return 1
  # A stored text: its length (4 bytes), then the text.
  tail -c +5 "$WORK/item.bin"
}
settings_item() { stored_text "$(prefix_appdata)/$MAKER_STORE/Emberline/$1"; }
global_item() { stored_text "$(prefix_appdata)/$MAKER_STORE/$1"; }
item_is() { [ "$(settings_item "$1")" = "$2" ]; }
global_item_is() { [ "$(global_item "$1")" = "$2" ]; }
clear_settings() { rm -rf "$(prefix_appdata)/Tarnwell" "$XDG_CONFIG_HOME"; mkdir -p "$XDG_CONFIG_HOME"; }
share_settings() {
  [ -d "$XDG_CONFIG_HOME/Tarnwell" ] || return 0
  mkdir -p "$(prefix_appdata)"
  cp -r "$XDG_CONFIG_HOME/Tarnwell" "$(prefix_appdata)/"
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# --- the host ---

HOST_OUT=""
host_open() {
  HOST_OUT=$WORK/host.out
  : >"$HOST_OUT"
  # Started directly (not through a function's subshell), so that the pid is the host's own.
  /usr/lib/wine/wine64 "$EMBER_EXE" host-test --editor --seconds 120 "$PLUGIN_DLL" >"$HOST_OUT" 2>&1 </dev/null &
  host_pid=$!
  # A limit for a host that hangs: a start takes a second or two, far longer only on a loaded machine.
  host_expect '^editor origin [0-9-]+,[0-9-]+' 60 || return 1
  read -r EDITOR_X EDITOR_Y < <(sed -n 's/^editor origin \([-0-9]*\),\([-0-9]*\).*/\1 \2/p' "$HOST_OUT" | tr -d '\r')
  window_wait "Emberline editor" >/dev/null
}
host_expect() {
  poll "${2:-5}" grep -qE "$1" "$HOST_OUT" || { fail "the host did not print '$1':"; cat "$HOST_OUT" >&2; return 1; }
}
host_count() { tr -d '\r' <"$HOST_OUT" | grep -cE "$1"; }
host_count_at_least() { [ "$(host_count "$1")" -ge "$2" ]; }
host_expect_count() {
  poll "${3:-5}" host_count_at_least "$1" "$2" ||
    { fail "the host printed '$1' $(host_count "$1") times, not $2:"; cat "$HOST_OUT" >&2; return 1; }
}
host_alive() { kill -0 "$host_pid" 2>/dev/null || { fail "the host has stopped:"; cat "$HOST_OUT" >&2; return 1; }; }
host_close() {
  [ -n "$host_pid" ] || return 0
  kill "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
  host_pid=""
  window_gone "Emberline editor" 5
}

# --- the checks ---

check_names=()
check_functions=()
e2e_check() { check_names+=("$1"); check_functions+=("$2"); }
for file in "$here"/checks/*.sh; do
  # shellcheck source=/dev/null
  . "$file"
done

start=$(now)
start_display
start_wine
echo "e2e: display $DISPLAY and wine ready in $(elapsed "$start") s"

failed_checks=""
for i in "${!check_names[@]}"; do
  name=${check_names[$i]}
  [ -n "$only" ] && ! [[ $name =~ $only ]] && continue
  WORK=$E2E/$name
  mkdir -p "$WORK"
  export XDG_CONFIG_HOME=$WORK/linux-config
  clear_settings
  # The pointer away from every window: a view under it would show its hover look.
  xdotool mousemove 1919 1079
  t=$(now)
  if "${check_functions[$i]}"; then
    echo "e2e: $name passed ($(elapsed "$t") s)"
  else
    echo "e2e: $name FAILED ($(elapsed "$t") s); files in $WORK" >&2
    failed_checks+=" $name"
  fi
  host_close >/dev/null 2>&1
done
echo "e2e: done in $(elapsed "$start") s"
[ -z "$failed_checks" ] || { echo "e2e: failed:$failed_checks" >&2; exit 1; }
