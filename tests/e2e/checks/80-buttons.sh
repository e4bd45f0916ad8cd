# Buttons of the main window under the hand: the pointer over a button, the button held down, and the press let
# go away from it. Each look on the screen equals the Linux render of the same gesture, the hovered and held
# looks differ from the plain one, and a press let go outside reaches the host with nothing.
check_buttons() {
  local name x y away_x=590 away_y=210
  for name in panel.reset panel.ab panel.copy panel.title.settings; do
    read -r x y < <(view_xy main-window "$name") || return 1
    local tag=${name##*.}
    printf 'move %s %s\n' "$away_x" "$away_y" >"$WORK/$tag-plain.txt"
    printf 'move %s %s\nmove %s %s\n' "$away_x" "$away_y" "$x" "$y" >"$WORK/$tag-hover.txt"
    printf 'move %s %s\npress %s %s\n' "$away_x" "$away_y" "$x" "$y" >"$WORK/$tag-held.txt"
    printf 'move %s %s\npress %s %s\nrelease %s %s\n' "$away_x" "$away_y" "$x" "$y" "$away_x" "$away_y" \
      >"$WORK/$tag-outside.txt"
    local look
    for look in plain hover held outside; do
      render "$WORK/$tag-$look.png" main-window --input "$WORK/$tag-$look.txt" || return 1
    done
    for look in hover held; do
      if /usr/bin/compare -metric AE "$WORK/$tag-plain.png" "$WORK/$tag-$look.png" null: 2>/dev/null; then
        fail "$tag: the $look look equals the plain one"
        return 1
      fi
    done
  done

  host_open || return 1
  for name in panel.reset panel.ab panel.copy panel.title.settings; do
    read -r x y < <(view_xy main-window "$name") || return 1
    local tag=${name##*.}
    xdotool mousemove $((EDITOR_X + away_x)) $((EDITOR_Y + away_y))
    expect_pixels "$WORK/$tag-plain.png" "$EDITOR_X" "$EDITOR_Y" || return 1
    xdotool mousemove $((EDITOR_X + x)) $((EDITOR_Y + y))
    expect_pixels "$WORK/$tag-hover.png" "$EDITOR_X" "$EDITOR_Y" || return 1
    xdotool mousedown 1
    expect_pixels "$WORK/$tag-held.png" "$EDITOR_X" "$EDITOR_Y" || return 1
    xdotool mousemove $((EDITOR_X + away_x)) $((EDITOR_Y + away_y))
    sleep 0.05
    xdotool mouseup 1
    expect_pixels "$WORK/$tag-outside.png" "$EDITOR_X" "$EDITOR_Y" || return 1
  done
  # Nothing reached the host: no reset, no A/B exchange, no copy.
  sleep 0.2
  [ "$(host_count '^host (automate|begin-edit|end-edit) ')" = 0 ] ||
    fail "a press let go away from a button reached the host" || return 1
  host_alive
}
e2e_check buttons check_buttons
