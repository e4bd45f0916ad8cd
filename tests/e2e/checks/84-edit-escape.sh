# Escape in the edit box over a knob's readout: the box closes, the typed text is dropped, the host hears no
# edit, and the editor equals the Linux render of the same click and keys.
check_edit_escape() {
  local rx ry
  read -r rx ry < <(view_xy main-window tube.vparam.readout) || return 1
  printf 'click %s %s\nkey 0xBD\nkey 3\nkey Escape\nmove 590 210\n' "$rx" "$ry" >"$WORK/escape.txt"
  render "$WORK/escaped.png" main-window --input "$WORK/escape.txt" || return 1
  grep -q '^host ' "$WORK/render.txt" && { fail "the render's host heard an edit: $(grep '^host ' "$WORK/render.txt")"; return 1; }
  host_open || return 1
  focus_window "Emberline editor" || return 1
  click $((EDITOR_X + rx)) $((EDITOR_Y + ry))
  key minus
  type_text 3
  key Escape
  xdotool mousemove $((EDITOR_X + 590)) $((EDITOR_Y + 210))
  expect_pixels "$WORK/escaped.png" "$EDITOR_X" "$EDITOR_Y" || return 1
  sleep 0.5
  [ "$(host_count '^host (begin-edit|automate|end-edit) ')" = 0 ] || fail "Escape committed the typed value" || return 1
  host_alive
}
e2e_check edit-escape check_edit_escape
