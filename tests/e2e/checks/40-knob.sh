# A knob of the main window as a user moves it: dragged (with no drag precision, 0.05 a pixel), undone and redone
# with the history buttons, turned by the wheel; each edit reaches the host as automation between a begin and an
# end of the edit, and the screen shows what the Linux render shows after the same drag, and again once the
# pointer, put back on the knob at the release, has left the window in one jump.
check_knob() {
  local kx ky ux uy rx ry v=4
  read -r kx ky < <(view_xy main-window tube.vparam.knob-base) || return 1
  read -r ux uy < <(view_xy main-window history.button-undo) || return 1
  read -r rx ry < <(view_xy main-window history.button-redo) || return 1
  echo "drag $kx $ky 0 -4" >"$WORK/drag.txt"
  echo "attr ui.main-window.panel.tube.vparam.readout title" >>"$WORK/drag.txt"
  render "$WORK/dragged.png" main-window --state ui.global-data.drag-precision=0 --input "$WORK/drag.txt" || return 1
  grep -qx 'attr ui.main-window.panel.tube.vparam.readout title=-3.6' "$WORK/render.txt" ||
    fail "the render's readout: $(grep readout "$WORK/render.txt")" || return 1
  printf 'drag %s %s 0 -4\nmove -60 -60\n' "$kx" "$ky" >"$WORK/out.txt"
  render "$WORK/out.png" main-window --state ui.global-data.drag-precision=0 --input "$WORK/out.txt" || return 1
  share_settings
  host_open || return 1

  # 4 px up from 0.5; the host prints six digits (0.7 within 1e-6).
  drag $((EDITOR_X + kx)) $((EDITOR_Y + ky)) 0 -4
  host_expect "^host end-edit $v" || return 1
  host_expect_count "^host begin-edit $v" 1 0 || return 1
  host_expect "^host automate $v 0\.(699999|700000|700001)" 0 || return 1
  expect_pixels "$WORK/dragged.png" "$EDITOR_X" "$EDITOR_Y" || return 1
  # The pointer, put back on the knob at the release, leaves the window in one jump: the knob's hover look and
  # its hint go with it.
  xdotool mousemove 1500 900
  expect_pixels "$WORK/out.png" "$EDITOR_X" "$EDITOR_Y" || return 1

  click $((EDITOR_X + ux)) $((EDITOR_Y + uy))
  host_expect "^host automate $v 0\.(499999|500000|500001)" || return 1
  click $((EDITOR_X + rx)) $((EDITOR_Y + ry))
  host_expect_count "^host automate $v 0\.(699999|700000|700001)" 2 || return 1

  # A notch adds 0.0316228 (the default wheel precision); five notches are one edit, undone by one undo.
  wheel $((EDITOR_X + kx)) $((EDITOR_Y + ky)) 1
  host_expect "^host automate $v 0\.73162[23]" || return 1
  wheel $((EDITOR_X + kx)) $((EDITOR_Y + ky)) 4
  host_expect "^host automate $v 0\.85811[34]" || return 1
  click $((EDITOR_X + ux)) $((EDITOR_Y + uy))
  host_expect_count "^host automate $v 0\.(699999|700000|700001)" 3 || return 1
  host_alive
}
e2e_check knob check_knob
