# A hover look follows the pointer over its own view only, and every window drops it when the pointer leaves
# it, also in one jump: the settings window's status line shows the colour scheme selector's hint while the
# pointer is over it and nothing once the pointer has jumped out of the window (as the Linux render of the
# window shows it before and after). (The preset manager's thumb: tests/e2e/checks/77-scroll-bars.sh.)
check_hover_leave_settings() {
  local sx sy x y
  read -r x y < <(view_xy ui:win-settings color-scheme.selector.button1) || return 1
  echo "move $x $y" >"$WORK/over.txt"
  render "$WORK/over.png" ui:win-settings --input "$WORK/over.txt" || return 1
  echo "move $x $y" >"$WORK/out.txt"
  echo "move -60 -60" >>"$WORK/out.txt"
  render "$WORK/out.png" ui:win-settings --input "$WORK/out.txt" || return 1
  host_open || return 1
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  xdotool mousemove $((sx + x)) $((sy + y))
  expect_pixels "$WORK/over.png" "$sx" "$sy" || return 1
  xdotool mousemove 1910 1070
  expect_pixels "$WORK/out.png" "$sx" "$sy" || return 1
  host_alive
}
e2e_check hover-leave-settings check_hover_leave_settings
