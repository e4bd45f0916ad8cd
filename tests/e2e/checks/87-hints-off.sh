# Hints switched off under the pointer: the settings window (below the main window, as in hint-across-windows)
# shows the hint of its "Show hints on the status line" box while the pointer is on it; the box is clicked, and
# its line is emptied at once. While hints are off the pointer goes onto the V knob, onto "Global Settings..."
# and out of both windows: no line shows a hint. The box is ticked again and the next move shows its hint, which
# then follows the pointer onto the V knob. Each status line on the screen equals that of the headless render of
# its window; the headless render of the click shows the settings line without the box's hint as well. At the
# editor's scales of 100 %, 80 % and 125 %. Uses the helpers of hint-across-windows.

# no_hint_lines: neither line on the screen shows a hint (the caller's set_line, main_line, sx and sy); after a
# pause, as a hint would come with the move that was just made.
no_hint_lines() {
  sleep 0.2
  hint_look settings-plain "$set_line" "$sx" "$sy" && hint_look main-plain "$main_line" "$EDITOR_X" "$EDITOR_Y"
}

# check_hints_off [SCALE]
check_hints_off() {
  local E2E_SCALE=${1:-} main_line set_line bx by kx ky gx gy sx sy
  hint_scale || return 1
  main_line=$(hint_rect main-window panel.status-frame) || return 1
  set_line=$(hint_rect ui:win-settings panel.status-frame) || return 1
  read -r bx by < <(view_xy ui:win-settings panel.show-hints) || return 1
  read -r kx ky < <(view_xy main-window tube.vparam.knob-base) || return 1
  read -r gx gy < <(view_xy ui:win-settings global.open-global-settings) || return 1
  hint_line main-plain main-window "$main_line" || return 1
  hint_line main-knob main-window "$main_line" "move $kx $ky\n" || return 1
  hint_line settings-plain ui:win-settings "$set_line" || return 1
  hint_line settings-box ui:win-settings "$set_line" "move $bx $by\n" || return 1
  ! same_line settings-plain settings-box ||
    fail "the settings window's status line shows no hint over the show-hints box" || return 1
  # Last, as the click stores hints off for the renders after it.
  hint_line settings-off ui:win-settings "$set_line" "move $bx $by\nclick $bx $by\n" || return 1
  same_line settings-plain settings-off ||
    fail "headless: the settings window's status line keeps the box's hint once hints are off" || return 1

  host_open || return 1
  settings_below_main || return 1
  sx=$SETTINGS_X sy=$SETTINGS_Y
  xdotool mousemove $((sx + bx)) $((sy + by))
  hint_look settings-box "$set_line" "$sx" "$sy" || return 1
  click $((sx + bx)) $((sy + by))
  poll 5 item_is ui-show-hints false || fail "hints are not stored off: '$(settings_item ui-show-hints)'" || return 1
  no_hint_lines || return 1
  # Onto the V knob, onto "Global Settings...", out: no hint anywhere.
  xdotool mousemove $((EDITOR_X + kx)) $((EDITOR_Y + ky))
  no_hint_lines || return 1
  xdotool mousemove $((sx + gx)) $((sy + gy))
  no_hint_lines || return 1
  xdotool mousemove 1500 900
  no_hint_lines || return 1

  # Ticked again, a few pixels off the first click (a window the pointer comes back to at the very pixel it left
  # gets no move under wine): the next move shows the box's hint, and the hint follows onto the V knob.
  xdotool mousemove $((sx + bx + 3)) $((sy + by + 1))
  no_hint_lines || return 1
  click $((sx + bx + 3)) $((sy + by + 1))
  poll 5 item_is ui-show-hints true || fail "hints are not stored on: '$(settings_item ui-show-hints)'" || return 1
  xdotool mousemove $((sx + bx + 5)) $((sy + by + 1))
  hint_look settings-box "$set_line" "$sx" "$sy" || return 1
  xdotool mousemove $((EDITOR_X + kx + 3)) $((EDITOR_Y + ky + 1))
  hint_look main-knob "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  hint_look settings-plain "$set_line" "$sx" "$sy" || return 1
  host_alive
}
e2e_check hints-off check_hints_off
check_hints_off_80() { check_hints_off 0.8; }
e2e_check hints-off-80 check_hints_off_80
check_hints_off_125() { check_hints_off 1.25; }
e2e_check hints-off-125 check_hints_off_125
