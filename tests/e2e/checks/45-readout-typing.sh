# A value typed into a knob's readout: a click opens the edit box over the readout, the typed text shows in it
# (the screen equals the Linux render after the same keys), Return commits it as one edit of the host
# parameter ("-3" dB of the -12..0 range is 0.75).
check_readout_typing() {
  local rx ry v=4
  read -r rx ry < <(view_xy main-window tube.vparam.readout) || return 1
  printf 'click %s %s\nkey 0xBD\nkey 3\n' "$rx" "$ry" >"$WORK/typing.txt"
  render "$WORK/typing.png" main-window --input "$WORK/typing.txt" || return 1
  # The on-screen keyboard the edit box opens is a window of its own above the panel: the rows from the
  # readout's top down are compared.
  convert "$WORK/typing.png" -crop "594x$((215 - ry + 8))+0+$((ry - 8))" +repage "$WORK/typing-row.png" || return 1
  host_open || return 1
  focus_window "Emberline editor" || return 1

  click $((EDITOR_X + rx)) $((EDITOR_Y + ry))
  # xdotool type would read "-3" as an option: the sign goes as a key.
  key minus
  type_text 3
  expect_pixels "$WORK/typing-row.png" "$EDITOR_X" $((EDITOR_Y + ry - 8)) || return 1
  key Return
  host_expect "^host end-edit $v" || return 1
  host_expect "^host automate $v 0\.(749999|750000|750001)" 0 || return 1
  host_alive
}
e2e_check readout-typing check_readout_typing
