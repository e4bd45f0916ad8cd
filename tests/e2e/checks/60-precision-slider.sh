# The drag-precision slider of the global settings window: its thumb dragged 20 px to the right raises the
# stored "drag-precision" by 20 / (slider width - 40), a wheel notch by 0.0316228, a drag with Shift held by
# 0.2581989 times what the plain drag gives, a double-click on the thumb brings back 0.8; after each, the window
# looks as the Linux render with that value stored. Last, the thumb dragged past the slider's end: the pointer,
# held meanwhile, is put back on the thumb at 1, and once it jumps out of the window from there the window looks
# as the render of 1 with the pointer outside.
slider_value() { global_item drag-precision; }
# near A B: the numbers differ by less than the stored texts' last digit.
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(d < 0.00015 && d > -0.00015) }'; }
value_near() { near "$(slider_value)" "$1"; }

# The render with drag-precision=V stored and the pointer at rest (each in a settings folder of its own: the
# renders run side by side).
slider_render() {
  XDG_CONFIG_HOME=$WORK/config-$1 render "$WORK/slider-$1.png" ui:win-global-settings \
    --state "ui.global-data.drag-precision=$1" --input "$WORK/rest.txt"
}
# The window matches the render of the value stored.
slider_looks() {
  [ -s "$WORK/slider-$1.png" ] || slider_render "$1" || return 1
  xdotool mousemove $((GX + REST_X)) $((GY + REST_Y))
  expect_pixels "$WORK/slider-$1.png" "$GX" "$GY"
}

check_precision_slider() {
  local sx sy sw sh y v x y2 expected
  read -r REST_X REST_Y < <(view_xy ui:win-global-settings panel.separator) || return 1
  echo "move $REST_X $REST_Y" >"$WORK/rest.txt"
  read -r sx sy sw sh < <(view_rect ui:win-global-settings drag.slider) || return 1
  y=$(awk -v y="$sy" -v h="$sh" 'BEGIN { print int(y + h / 2) }')
  # The thumb's centre: 20 px margins on both sides of a track of the slider's width - 40.
  thumb() { awk -v x="$sx" -v w="$sw" -v v="$1" 'BEGIN { printf "%d", x + 20 + v * (w - 40) + 0.5 }'; }

  # The values to come, rendered while the host starts.
  local after_drag after_notch pids=()
  after_drag=$(awk -v w="$sw" 'BEGIN { printf "%.4f", 0.8 + 20 / (w - 40) }')
  after_notch=$(awk -v v="$after_drag" 'BEGIN { printf "%.4f", v + 0.0316228 }')
  for v in "$after_drag" "$after_notch" 0.8; do slider_render "$v" & pids+=($!); done
  echo "move -60 -60" >"$WORK/out.txt"
  XDG_CONFIG_HOME=$WORK/config-out render "$WORK/slider-out.png" ui:win-global-settings \
    --state ui.global-data.drag-precision=1 --input "$WORK/out.txt" &
  pids+=($!)
  host_open || return 1
  for v in "${pids[@]}"; do wait "$v"; done
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r x y2 < <(window_xy "$SETTINGS_TITLE")
  click_view ui:win-settings global.open-global-settings "$x" "$y2" || return 1
  window_wait "Global Settings" >/dev/null || return 1
  read -r GX GY < <(window_xy "Global Settings")

  drag $((GX + $(thumb 0.8))) $((GY + y)) 20 0
  expected=$(awk -v w="$sw" 'BEGIN { printf "%.4f", 0.8 + 20 / (w - 40) }')
  poll 3 value_near "$expected" || fail "drag-precision holds '$(slider_value)' after the drag, not $expected" ||
    return 1
  v=$(slider_value)
  slider_looks "$v" || return 1

  wheel $((GX + $(thumb "$v"))) $((GY + y)) 1
  expected=$(awk -v v="$v" 'BEGIN { printf "%.4f", v + 0.0316228 }')
  poll 3 value_near "$expected" || fail "drag-precision holds '$(slider_value)' after a notch, not $expected" ||
    return 1
  v=$(slider_value)
  slider_looks "$v" || return 1

  # Shift held: the fine drag.
  xdotool keydown shift
  drag $((GX + $(thumb "$v"))) $((GY + y)) 20 0
  xdotool keyup shift
  expected=$(awk -v v="$v" -v w="$sw" 'BEGIN { printf "%.4f", v + 0.2581989 * 20 / (w - 40) }')
  poll 3 value_near "$expected" || fail "drag-precision holds '$(slider_value)' after a Shift drag, not $expected" ||
    return 1
  v=$(slider_value)
  slider_looks "$v" || return 1

  xdotool mousemove $((GX + $(thumb "$v"))) $((GY + y)) sleep 0.05 click --repeat 2 --delay 80 1
  poll 3 value_near 0.8 || fail "drag-precision holds '$(slider_value)' after a double-click, not 0.8" || return 1
  slider_looks "$(slider_value)" || return 1

  drag $((GX + $(thumb 0.8))) $((GY + y)) 100 0
  poll 3 value_near 1 || fail "drag-precision holds '$(slider_value)' after a drag past the end, not 1" || return 1
  x=$((GX + $(thumb 1)))
  poll 3 pointer_in "$x" $((GY + y)) "$x" $((GY + y)) ||
    fail "the pointer is not back on the thumb: $(xdotool getmouselocation)" || return 1
  xdotool mousemove 1500 900
  expect_pixels "$WORK/slider-out.png" "$GX" "$GY" || return 1
  host_alive
}
e2e_check precision-slider check_precision_slider
