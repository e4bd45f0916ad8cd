# The preset manager's preset list with a bank of 30 presets (made by the Linux tool, whose stored banks the
# plug-in's store then holds): opened from the main window, the bank chosen, the list scrolled by a wheel notch
# over it, by clicks on the bar's arrows, by an arrow held down (a step, a pause, then a step per tick until the
# end) and by a drag of the thumb that leaves the window (the thumb shows its hover look after it, where the
# pointer was put back, and loses it when the pointer jumps out of the window from there). After each the window
# looks as the Linux render of the same gestures, the pointer resting on the list's caption. (A thumb at its
# 40 px minimum moves at half speed and keeps the visible range inside it: where it stands depends on the way the
# list took, so the renders take the same way.) The same at the editor's scales of 80 % and 125 %, where the bar
# is shorter or longer but its thumb's minimum is not: every drag of the thumb holds the pointer and puts it back
# on the thumb. Last, the pointer goes onto the thumb and out of the window in one jump: the thumb's hover look
# goes with it.
SB_TITLE="Preset Manager"
SB_LIST=ui.main-window.popup.c.presets.frame.list

# sb_render NAME GESTURES [X Y]: the window with the bank chosen after the input lines GESTURES (client pixels),
# the pointer then at rest (or at X Y); the list's offset printed to $WORK/NAME.offset.
sb_render() {
  rm -rf "$WORK/config-$1"
  cp -r "$XDG_CONFIG_HOME" "$WORK/config-$1"
  printf 'click %s %s\n%bmove %s %s\nattr %s offset-y\n' "$SB_BANK_X" "$SB_BANK_Y" "$2" "${3:-$SB_REST_X}" "${4:-$SB_REST_Y}" \
    "$SB_LIST" >"$WORK/$1.txt"
  XDG_CONFIG_HOME=$WORK/config-$1 "$EMBER" ui render --settings "$WORK/config-$1" ${E2E_SCALE:+--scale "$E2E_SCALE"} \
    --input "$WORK/$1.txt" ui:win-preset-manager "$WORK/$1.png" \
    >"$WORK/$1.out" || { fail "ember ui render of $1 failed"; return 1; }
  sed -n 's/^attr .* offset-y=//p' "$WORK/$1.out" >"$WORK/$1.offset"
}
sb_look() {
  xdotool mousemove $((SB_X + SB_REST_X)) $((SB_Y + SB_REST_Y))
  expect_pixels "$WORK/$1.png" "$SB_X" "$SB_Y"
}

# check_scroll_bars [SCALE]: the editor at that scale (stored by the first render, as the settings window does).
check_scroll_bars() {
  local E2E_SCALE=${1:-} ax ay px py i lx ly lw lh bx prev next thumb_top thumb_bottom pids=() p s=${1:-1}
  local -a scaled=()
  [ -n "$E2E_SCALE" ] && scaled=(--scale "$E2E_SCALE" --state "ui.local-data.ui-scale=$E2E_SCALE")
  read -r ax ay < <(view_xy ui:win-preset-manager banks.buttons.add) || return 1
  read -r px py < <(view_xy ui:win-preset-manager presets.buttons.add) || return 1
  read -r SB_REST_X SB_REST_Y < <(view_xy ui:win-preset-manager presets.caption) || return 1
  read -r lx ly lw lh < <(view_rect ui:win-preset-manager c.presets.frame.list) || return 1
  # The new bank is the third row of the bank list; the bar lies at the list's right edge, its arrows 22 px
  # squares at its ends.
  read -r SB_BANK_X SB_BANK_Y < <(view_xy ui:win-preset-manager banks.frame.list) || return 1
  read -r SB_BANK_Y bx prev next < <(awk -v s="$s" -v lx="$lx" -v ly="$ly" -v lw="$lw" -v lh="$lh" \
    'BEGIN { printf "%d %d %d %d\n", ly + 48 * s, lx + lw - 11 * s, ly + 11 * s, ly + lh - 11 * s }')
  # The thumb at the top of the bar lies below the upper arrow, in the bar's upper half.
  read -r thumb_top thumb_bottom < <(awk -v s="$s" -v ly="$ly" -v lh="$lh" \
    'BEGIN { printf "%d %d\n", ly + 22 * s, ly + lh / 2 }')

  { echo "click $ax $ay"; echo "key Return"
    for i in $(seq 30); do echo "click $px $py"; echo "key Return"; done; } >"$WORK/bank.txt"
  render "$WORK/made.png" ui:win-preset-manager "${scaled[@]}" --input "$WORK/bank.txt" || return 1
  share_settings
  # The gestures, in client pixels, each render taking all of them up to its own.
  local g_notch="wheel $SB_REST_X $((ly + 40)) -1\n"
  local g_arrows="${g_notch}click $bx $next\nclick $bx $next\nclick $bx $prev\n"
  local g_end="${g_arrows}press $bx $next\nwait 2\nrelease $bx $next\n"
  local g_top="${g_end}drag $bx $((ly + lh - 40)) 0 -600\n"
  sb_render open "" & pids+=($!)
  sb_render notch "$g_notch" & pids+=($!)
  sb_render arrows "$g_arrows" & pids+=($!)
  sb_render end "$g_end" & pids+=($!)
  sb_render top "$g_top" & pids+=($!)
  sb_render out "${g_top}move $bx $((ly + 30))\n" -60 -60 & pids+=($!)
  host_open || return 1
  for p in "${pids[@]}"; do wait "$p" || fail "a render of the preset manager failed" || return 1; done
  # What the renders reach: the list's top (its offset never set), a tenth, two tenths, its end, the top.
  [ -n "$E2E_SCALE" ] ||
    [ "$(cat "$WORK"/{open,notch,arrows,end,top}.offset | tr '\n' ' ')" = " 0.1000 0.2000 0.7243 0.0000 " ] ||
    fail "the renders' offsets: $(cat "$WORK"/{open,notch,arrows,end,top}.offset | tr '\n' ' ')" || return 1

  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SB_TITLE" >/dev/null || return 1
  read -r SB_X SB_Y < <(window_xy "$SB_TITLE")
  click $((SB_X + SB_BANK_X)) $((SB_Y + SB_BANK_Y))
  sb_look open || return 1

  # A notch towards the user over the list: a tenth of it down.
  wheel $((SB_X + SB_REST_X)) $((SB_Y + ly + 40)) -1
  sb_look notch || return 1
  # Two clicks on the lower arrow, one on the upper one.
  click $((SB_X + bx)) $((SB_Y + next))
  click $((SB_X + bx)) $((SB_Y + next))
  click $((SB_X + bx)) $((SB_Y + prev))
  sb_look arrows || return 1
  # The lower arrow held: the list runs on to its end.
  xdotool mousemove $((SB_X + bx)) $((SB_Y + next)) sleep 0.05 mousedown 1 sleep 2 mouseup 1
  sb_look end || return 1
  # The thumb, at the end of the bar, dragged far up and out of the window: the list is back at its top.
  drag $((SB_X + bx)) $((SB_Y + ly + lh - 40)) 0 -600
  # The pointer, put back on the thumb at the release, leaves the window in one jump from there: the thumb
  # drops its hover look.
  poll 5 pointer_in $((SB_X + bx - 1)) $((SB_Y + thumb_top)) $((SB_X + bx + 1)) $((SB_Y + thumb_bottom)) ||
    fail "the pointer is not back on the thumb: $(xdotool getmouselocation)" || return 1
  xdotool mousemove 1500 900
  expect_pixels "$WORK/out.png" "$SB_X" "$SB_Y" || return 1
  sb_look top || return 1
  # The pointer onto the thumb and out of the window in one jump: the thumb drops its hover look.
  xdotool mousemove $((SB_X + bx)) $((SB_Y + ly + 30)) sleep 0.05 mousemove 1910 1070
  expect_pixels "$WORK/out.png" "$SB_X" "$SB_Y" || return 1
  host_alive
}
e2e_check scroll-bars check_scroll_bars
check_scroll_bars_80() { check_scroll_bars 0.8; }
e2e_check scroll-bars-80 check_scroll_bars_80
check_scroll_bars_125() { check_scroll_bars 1.25; }
e2e_check scroll-bars-125 check_scroll_bars_125
