# The choices of the settings windows: "125%", the Blue colour scheme and, in the global settings window, "2X"
# are stored as "1.2500", "Blue" and "0"; each window then looks as the Linux render with those settings
# stored (the pointer resting on a separator, which has no hover look); the UI scale takes effect when the
# editor opens again: 1.25 times the editor's size.
check_settings_choices() {
  local sx sy gx gy x y w h bw bh
  local -a stored=(--state ui.local-data.ui-scale=1.25 --state ui.local-data.ui-color-scheme=Blue)
  read -r x y < <(view_xy ui:win-settings panel.separator) || return 1
  echo "move $x $y" >"$WORK/rest.txt"
  render "$WORK/settings.png" ui:win-settings "${stored[@]}" --input "$WORK/rest.txt" || return 1
  read -r x y < <(view_xy ui:win-global-settings panel.separator) || return 1
  echo "move $x $y" >"$WORK/rest-global.txt"
  render "$WORK/global.png" ui:win-global-settings "${stored[@]}" --state ui.global-data.oversampling-level=0 \
    --input "$WORK/rest-global.txt" || return 1
  host_open || return 1
  read -r bw bh < <(tr -d '\r' <"$HOST_OUT" | sed -n 's/^editor size \([0-9]*\)x\([0-9]*\)$/\1 \2/p')

  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  click_view ui:win-settings ui-scale-selector.button2 "$sx" "$sy" || return 1
  poll 3 item_is ui-scale 1.2500 || fail "ui-scale holds '$(settings_item ui-scale)'" || return 1
  click_view ui:win-settings color-scheme.selector.button3 "$sx" "$sy" || return 1
  poll 3 item_is ui-color-scheme Blue || fail "ui-color-scheme holds '$(settings_item ui-color-scheme)'" || return 1
  read -r x y < <(view_xy ui:win-settings panel.separator) || return 1
  xdotool mousemove $((sx + x)) $((sy + y))
  expect_pixels "$WORK/settings.png" "$sx" "$sy" || return 1

  click_view ui:win-settings global.open-global-settings "$sx" "$sy" || return 1
  window_wait "Global Settings" >/dev/null || return 1
  read -r gx gy < <(window_xy "Global Settings")
  click_view ui:win-global-settings selector-oversampling.button1 "$gx" "$gy" || return 1
  poll 3 global_item_is oversampling-level 0 ||
    fail "oversampling-level holds '$(global_item oversampling-level)'" || return 1
  read -r x y < <(view_xy ui:win-global-settings panel.separator) || return 1
  xdotool mousemove $((gx + x)) $((gy + y))
  expect_pixels "$WORK/global.png" "$gx" "$gy" || return 1

  host_close || return 1
  host_open || return 1
  read -r w h < <(tr -d '\r' <"$HOST_OUT" | sed -n 's/^editor size \([0-9]*\)x\([0-9]*\)$/\1 \2/p')
  # 1.25 times the size, whichever way the fraction is rounded.
  [ $((w * 4 - bw * 5)) -gt -4 ] && [ $((w * 4 - bw * 5)) -lt 4 ] && [ $((h * 4 - bh * 5)) -gt -4 ] &&
    [ $((h * 4 - bh * 5)) -lt 4 ] || fail "the editor opens at ${w}x$h, not 1.25 times ${bw}x$bh" || return 1
  [ "$(xdotool getwindowgeometry "$(window_id "Emberline editor")" | sed -n 's/ *Geometry: //p')" = "${w}x$h" ] ||
    fail "the editor's window is not ${w}x$h" || return 1
  host_alive
}
e2e_check settings-choices check_settings_choices
