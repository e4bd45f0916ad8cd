# The on-screen keyboards as a user works them with the mouse alone: a click on a knob's readout opens the digit
# keyboard under its edit box, a click on a new bank's or preset's name the letter keyboard. Each key clicked on
# the screen types into the edit box, which keeps the key focus (the keyboard window is a helper window); OK
# commits, as one edit of the host parameter, and Cancel throws the typing away: the host hears nothing of it.

# osk_key TEMPLATE KEY: clicks a key of the open keyboard window (made from TEMPLATE) by its view name.
osk_key() {
  local kx ky x y
  read -r kx ky < <(window_xy Keyboard) || return 1
  read -r x y < <(view_xy "$1" "$2") || return 1
  click $((kx + x)) $((ky + y))
}

# osk_type TEMPLATE KEY...: the keys clicked in turn on the open keyboard.
osk_type() {
  local template=$1 name
  shift
  for name in "$@"; do
    osk_key "$template" "$name" || return 1
  done
}

# osk_open WINDOW VIEW OX OY: a click on the view opens its edit box and the keyboard under it.
osk_open() {
  click_view "$@" || return 1
  window_wait Keyboard 10 >/dev/null || { screenshot "$WORK/screen.png"; return 1; }
}

check_osk_value() {
  local digits=ui:virtual-keyboard-digital eq=8 hi=9 before
  host_open || return 1
  host_expect '^host params ' || return 1
  # -4.5 dB of EQ Low's -12..12 range is 0.3125.
  osk_open main-window eq.eq-lo.readout "$EDITOR_X" "$EDITOR_Y" || return 1
  osk_type $digits key-minus key-4 key-point key-5 special.ok || return 1
  window_gone Keyboard || return 1
  host_expect "^host end-edit $eq" || return 1
  host_expect "^host automate $eq 0\.(312499|312500|312501)" 0 || return 1
  [ "$(host_count "^host begin-edit $eq")" = 1 ] || fail "not one edit of EQ Low:" "$(cat "$HOST_OUT")" || return 1

  # Typed on the screen and on the real keyboard, then cancelled: the keyboard closes and EQ Low is left as it
  # was. A value typed into EQ High afterwards shows that the host has heard everything sent before it.
  before=$(host_count "^host [a-z-]+ $eq( |$)")
  osk_open main-window eq.eq-lo.readout "$EDITOR_X" "$EDITOR_Y" || return 1
  osk_type $digits key-5 || return 1
  key 6
  osk_type $digits special.cancel || return 1
  window_gone Keyboard || return 1
  osk_open main-window eq.eq-hi.readout "$EDITOR_X" "$EDITOR_Y" || return 1
  osk_type $digits key-6 special.ok || return 1
  host_expect "^host automate $hi 0\.75" || return 1
  [ "$(host_count "^host [a-z-]+ $eq( |$)")" = "$before" ] ||
    fail "Cancel on the on-screen keyboard reached the host:" "$(cat "$HOST_OUT")" || return 1
  host_alive
}
e2e_check osk-value check_osk_value

osk_store_has() {
  "$EMBER" preset dump "$(prefix_appdata)/$MAKER_STORE/Emberline/shared-banks" 2>/dev/null | grep -qE "$1"
}

check_osk_names() {
  local letters=ui:virtual-keyboard px py
  host_open || return 1
  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "Preset Manager" >/dev/null || return 1
  read -r px py < <(window_xy "Preset Manager")
  focus_window "Preset Manager" || return 1
  osk_open ui:win-preset-manager c.banks.buttons.add "$px" "$py" || return 1
  osk_type $letters alpha.caps key-M alpha.caps key-I key-N key-E special.ok || return 1
  window_gone Keyboard || return 1
  poll 5 osk_store_has '^  bank "Mine": ' || fail "the bank store does not hold the bank 'Mine'" || return 1
  osk_open ui:win-preset-manager c.presets.buttons.add "$px" "$py" || return 1
  osk_type $letters alpha.caps key-W alpha.caps key-A key-R key-M special.ok || return 1
  window_gone Keyboard || return 1
  poll 5 osk_store_has '^    preset "([^":]*:)?Warm": ' ||
    fail "the bank store does not hold the preset 'Warm'" || return 1
  host_alive
}
e2e_check osk-names check_osk_names
