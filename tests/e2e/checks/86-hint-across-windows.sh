# Hints follow the pointer across the editor's windows: a window's status line shows a hint only while the
# pointer is over one of its views. The settings window is opened and dragged by its title bar to lie below the
# main window. The pointer goes onto the V knob (its hint on the main window's line), in one jump onto the
# settings window's "Global Settings..." button (the hint on that window's line, the main window's line empty:
# wine tells the main window that the pointer left only after the settings window's first move) and in one jump
# out of both (both lines empty); then the same the other way round. Last, "Manage" is clicked, the pointer goes
# onto the preset manager's preset list, the preset manager is closed by its close button and the pointer
# leaves: the main window's line is empty. Each status line on the screen equals that of the headless render of
# its window, with the hint or without one. At the editor's scales of 100 %, 80 % and 125 %.
HINT_SETTINGS="Information and Settings"
HINT_MANAGER="Preset Manager"

# hint_rect WINDOW VIEW: "WxH+X+Y", the whole pixels that a view of the window covers (client pixels).
hint_rect() {
  local x y w h
  read -r x y w h < <(view_rect "$1" "$2") || return 1
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" 'BEGIN { l = int(x); t = int(y); r = x + w; b = y + h
    if (r > int(r)) r = int(r) + 1; if (b > int(b)) b = int(b) + 1; printf "%dx%d+%d+%d\n", r - l, b - t, l, t }'
}
# hint_line NAME WINDOW RECT [INPUT]: the status line RECT cut out of a render of the window after the input
# lines INPUT (client pixels) into $WORK/NAME.png.
hint_line() {
  printf '%b' "${4:-}" >"$WORK/$1.txt"
  render "$WORK/$1-window.png" "$2" ${E2E_SCALE:+--scale "$E2E_SCALE"} --input "$WORK/$1.txt" || return 1
  /usr/bin/convert "$WORK/$1-window.png" -crop "$3" +repage "png:$WORK/$1.png"
}
# same_line NAME OTHER: true when the cut-out lines $WORK/NAME.png and $WORK/OTHER.png are equal.
same_line() { /usr/bin/compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>/dev/null; }
# hint_scale: with E2E_SCALE set, the editor opens at that scale (the first render stores it, shared with the
# plug-in's store).
hint_scale() {
  [ -n "${E2E_SCALE:-}" ] || return 0
  render "$WORK/scaled.png" main-window --scale "$E2E_SCALE" --state "ui.local-data.ui-scale=$E2E_SCALE" || return 1
  share_settings
}
# hint_look NAME RECT OX OY: the screen shows the line NAME at RECT of the window whose client origin is OX OY.
hint_look() {
  local at=${2#*+}
  expect_pixels "$WORK/$1.png" $(($3 + ${at%+*})) $(($4 + ${at#*+}))
}

# settings_below_main: opens the settings window from the main window's title bar and drags it by its own title
# bar to lie below the main window (it opens over it); sets SETTINGS_X SETTINGS_Y, its client origin.
settings_below_main() {
  local sx sy ex ey ew eh tx ty
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$HINT_SETTINGS" >/dev/null || return 1
  read -r sx sy < <(window_xy "$HINT_SETTINGS")
  read -r ex ey ew eh < <(window_rect "Emberline editor")
  read -r tx ty < <(view_xy ui:win-settings panel.window-title) || return 1
  drag $((sx + tx)) $((sy + ty)) 0 $((ey + eh + 10 - sy))
  poll 3 window_at "$HINT_SETTINGS" "$sx" $((ey + eh + 10)) ||
    fail "the settings window went to $(window_xy "$HINT_SETTINGS"), not below the main window" || return 1
  if windows_overlap "Emberline editor" "$HINT_SETTINGS"; then
    fail "the settings window covers the main window"
    return 1
  fi
  SETTINGS_X=$sx SETTINGS_Y=$((ey + eh + 10))
}

# check_hint_across_windows [SCALE]
check_hint_across_windows() {
  local E2E_SCALE=${1:-} main_line set_line kx ky gx gy lx ly cx cy sx sy px py
  hint_scale || return 1
  main_line=$(hint_rect main-window panel.status-frame) || return 1
  set_line=$(hint_rect ui:win-settings panel.status-frame) || return 1
  read -r kx ky < <(view_xy main-window tube.vparam.knob-base) || return 1
  read -r gx gy < <(view_xy ui:win-settings global.open-global-settings) || return 1
  read -r lx ly < <(view_xy ui:win-preset-manager presets.frame.list) || return 1
  read -r cx cy < <(view_xy ui:win-preset-manager window-title.close) || return 1
  hint_line main-plain main-window "$main_line" || return 1
  hint_line main-knob main-window "$main_line" "move $kx $ky\n" || return 1
  hint_line settings-plain ui:win-settings "$set_line" || return 1
  hint_line settings-button ui:win-settings "$set_line" "move $gx $gy\n" || return 1
  # The hints are there to be seen in the renders.
  ! same_line main-plain main-knob || fail "the main window's status line shows no hint over the V knob" || return 1
  ! same_line settings-plain settings-button ||
    fail "the settings window's status line shows no hint over its Global Settings button" || return 1

  host_open || return 1
  settings_below_main || return 1
  sx=$SETTINGS_X sy=$SETTINGS_Y

  # The knob, then the settings window's button in one jump, then out of both.
  xdotool mousemove $((EDITOR_X + kx)) $((EDITOR_Y + ky))
  hint_look main-knob "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  xdotool mousemove $((sx + gx)) $((sy + gy))
  hint_look settings-button "$set_line" "$sx" "$sy" || return 1
  hint_look main-plain "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  xdotool mousemove 1500 900
  hint_look settings-plain "$set_line" "$sx" "$sy" || return 1
  hint_look main-plain "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  # The other way round, a few pixels off the points of the first way: wine knows nothing of the pointer while
  # it is over no window of its own, and a window it comes back to at the very pixel it left gets no move.
  xdotool mousemove $((sx + gx + 3)) $((sy + gy + 1))
  hint_look settings-button "$set_line" "$sx" "$sy" || return 1
  xdotool mousemove $((EDITOR_X + kx + 3)) $((EDITOR_Y + ky + 1))
  hint_look main-knob "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  hint_look settings-plain "$set_line" "$sx" "$sy" || return 1
  xdotool mousemove 1500 900
  hint_look main-plain "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  hint_look settings-plain "$set_line" "$sx" "$sy" || return 1

  # The preset manager opened, the pointer on its list, the manager closed, the pointer out.
  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$HINT_MANAGER" >/dev/null || return 1
  read -r px py < <(window_xy "$HINT_MANAGER")
  xdotool mousemove $((px + lx)) $((py + ly))
  sleep 0.2
  click $((px + cx)) $((py + cy))
  window_gone "$HINT_MANAGER" || return 1
  xdotool mousemove 1500 900
  hint_look main-plain "$main_line" "$EDITOR_X" "$EDITOR_Y" || return 1
  host_alive
}
e2e_check hint-across-windows check_hint_across_windows
check_hint_across_windows_80() { check_hint_across_windows 0.8; }
e2e_check hint-across-windows-80 check_hint_across_windows_80
check_hint_across_windows_125() { check_hint_across_windows 1.25; }
e2e_check hint-across-windows-125 check_hint_across_windows_125
