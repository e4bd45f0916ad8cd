# The preset manager's whole flow as a user works it in the host: V Param and the output gain typed, a bank
# added and named, a preset of the current state added (the manager then looks as the Linux render of the same
# clicks does) and saved through the system's file dialog into a file the Linux tool reads back, both values
# changed, the file loaded back into the bank and activated: the host hears the saved values and reads every
# parameter as saved. Then the main panel's A/B, copy and reset: A/B swaps the current state with the other one
# (the first press keeps the current state for both), copy puts the current state into the other one, reset
# brings back every parameter's default. The host's reads of all parameters ("host params") show each step.

# The last "host params" line's values.
pf_params() { tr -d '\r' <"$HOST_OUT" | sed -n 's/^host params //p' | tail -n1; }
# pf_near A B: the two lists of values are equal within the printed precision.
pf_near() {
  awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); if (n == 0 || n != split(b, y, " ")) exit 1
    for (i = 1; i <= n; i++) { d = x[i] - y[i]; if (d > 2e-6 || d < -2e-6) exit 1 } }'
}
pf_reads_now() { pf_near "$(pf_params)" "$1"; }
# pf_expect_reads VALUES [T]: waits until the host's last reads are VALUES.
pf_expect_reads() {
  poll "${2:-5}" pf_reads_now "$1" || fail "the host reads '$(pf_params)', not '$1'"
}
# pf_with VALUES INDEX VALUE: VALUES with the one at INDEX replaced.
pf_with() { awk -v a="$1" -v i="$2" -v v="$3" 'BEGIN { n = split(a, x, " "); x[i + 1] = v; s = x[1]
  for (k = 2; k <= n; k++) s = s " " x[k]; print s }'; }

# pf_type READOUT TEXT: a knob's readout of the main window; a click opens its edit box, the keys type the dB
# value, Return commits it.
pf_type() {
  local rx ry text=$2
  read -r rx ry < <(view_xy main-window "$1") || return 1
  focus_window "Emberline editor" || return 1
  click $((EDITOR_X + rx)) $((EDITOR_Y + ry))
  # xdotool type would read "-3" as an option: the sign goes as a key.
  [ "${text:0:1}" = - ] && { key minus; text=${text:1}; }
  type_text "$text"
  key Return
}

# A button of the open preset manager, at its client origin PF_X, PF_Y.
pf_click() { click_view ui:win-preset-manager "$1" "$PF_X" "$PF_Y"; }

# pf_dialog TITLE TEXT: the system's file dialog answered with TEXT and Return.
pf_dialog() {
  # The first dialog of a fresh prefix loads the shell's parts: it takes a while.
  focus_window "$1" 20 || return 1
  type_text "$2"
  key Return
  window_gone "$1" 10
}

# The name edit box of a new bank or preset opens with the on-screen keyboard and closes with it.
pf_name() {
  window_wait Keyboard >/dev/null || return 1
  [ -z "$1" ] || type_text "$1"
  key Return
  window_gone Keyboard 10
}

pf_bank_presets() {
  "$EMBER" preset dump "$(prefix_appdata)/$MAKER_STORE/Emberline/shared-banks" 2>/dev/null |
    grep -qE "^  bank \"mine\": $1 presets?\$"
}

check_preset_flow() {
  local v=4 g=10 bx by initial saved changed other dump file=$WORK/files/saved.cpf winfile
  mkdir -p "$WORK/files"
  winfile="Z:$(echo "$WORK/files/saved" | tr / '\\')"
  read -r bx by < <(view_xy ui:win-preset-manager c.banks.buttons.add) || return 1
  printf 'click %s %s\nkey m\nkey i\nkey n\nkey e\nkey Return\nmove 1 1\n' "$bx" "$by" >"$WORK/bank.txt"
  render "$WORK/bank.png" ui:win-preset-manager --input "$WORK/bank.txt" || return 1

  host_open || return 1
  host_expect '^host params ' || return 1
  initial=$(pf_params)
  # V Param -3 dB of its -12..0 range and the output gain +6 dB of its -12..12 range: both 0.75.
  pf_type tube.vparam.readout -3 || return 1
  pf_type output.out-gain.readout 6 || return 1
  host_expect "^host automate $g 0\.(749999|750000|750001)" || return 1
  saved=$(pf_with "$(pf_with "$initial" $v 0.75)" $g 0.75)
  pf_expect_reads "$saved" || return 1

  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "Preset Manager" >/dev/null || return 1
  read -r PF_X PF_Y < <(window_xy "Preset Manager")
  focus_window "Preset Manager" || return 1
  pf_click c.banks.buttons.add || return 1
  pf_name mine || return 1
  # The pointer where the render's is: no hover look.
  xdotool mousemove $((PF_X + 1)) $((PF_Y + 1))
  expect_pixels "$WORK/bank.png" "$PF_X" "$PF_Y" || return 1

  # A preset of the current state, keeping its proposed name, saved to a file.
  pf_click c.presets.buttons.add || return 1
  pf_name "" || return 1
  poll 5 pf_bank_presets 1 || fail "the bank store does not hold the new preset" || return 1
  pf_click c.presets.buttons.save || return 1
  # The dialog belongs to the manager's window and opens at its corner, over the editor, not in a corner of the
  # screen.
  window_wait "Save As" 20 >/dev/null || return 1
  window_corner_in "Save As" "Preset Manager" && windows_overlap "Save As" "Emberline editor" ||
    fail "the file dialog at $(window_rect "Save As") is not over the manager at $(window_rect "Preset Manager")" \
      "and the editor at $(window_rect "Emberline editor")" || return 1
  pf_dialog "Save As" "$winfile" || return 1
  poll 5 test -s "$file" || fail "no file $file" || return 1
  dump=$("$EMBER" preset dump "$file") || fail "ember preset dump $file failed" || return 1
  grep -qx 'preset "818w:Preset": 11 entries' <<<"$dump" &&
    [ "$(grep -c '^  [a-z]' <<<"$dump")" = 11 ] &&
    grep -q '^  modEmberline\.voltage \[audio\.modMain\.modEmberline\.voltage\]: 0\.70794578' <<<"$dump" &&
    grep -q '^  modOutGain\.gain \[audio\.modMain\.modOutGain\.gain\]: 1\.99526231' <<<"$dump" ||
    fail "not the saved preset:"$'\n'"$dump" || return 1

  # The manager dragged by its title below the editor; V Param and the output gain changed (-9 and -6 dB).
  drag $((PF_X + 172)) $((PF_Y + 24)) 0 300
  poll 5 window_at "Preset Manager" "$PF_X" $((PF_Y + 300)) || fail "the manager was not dragged" || return 1
  PF_Y=$((PF_Y + 300))
  pf_type tube.vparam.readout -9 || return 1
  pf_type output.out-gain.readout -6 || return 1
  changed=$(pf_with "$(pf_with "$saved" $v 0.25)" $g 0.25)
  pf_expect_reads "$changed" || return 1

  # The file loaded back below the selected preset, and activated: the host hears both values of the file and
  # reads all of them.
  pf_click c.presets.buttons.load || return 1
  pf_dialog "Open" "$winfile.cpf" || return 1
  poll 5 pf_bank_presets 2 || fail "the file was not loaded into the bank" || return 1
  pf_click c.presets.buttons.activate || return 1
  host_expect_count "^host automate $v 0\.(749999|750000|750001)" 2 || return 1
  host_expect_count "^host automate $g 0\.(749999|750000|750001)" 2 || return 1
  pf_expect_reads "$saved" || return 1

  # A/B: the first press keeps the state for both; a change there (V Param -9 dB), and A/B brings the saved
  # state back, and the change again.
  other=$(pf_with "$saved" $v 0.25)
  click_view main-window panel.ab "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_type tube.vparam.readout -9 || return 1
  pf_expect_reads "$other" || return 1
  click_view main-window panel.ab "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_expect_reads "$saved" || return 1
  click_view main-window panel.ab "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_expect_reads "$other" || return 1
  # Copy: the other state becomes this one; a change to -1 dB here, and A/B shows the copy.
  click_view main-window panel.copy "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_type tube.vparam.readout -1 || return 1
  pf_expect_reads "$(pf_with "$saved" $v 0.916667)" || return 1
  click_view main-window panel.ab "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_expect_reads "$other" || return 1
  # Reset: every parameter's default, as the host read them when the editor opened.
  click_view main-window panel.reset "$EDITOR_X" "$EDITOR_Y" || return 1
  pf_expect_reads "$initial" || return 1
  host_alive
}
e2e_check preset-flow check_preset_flow
