# The change log opened by a drag: three knob edits, then the button is pressed (its list marks the last edit,
# where the history stands), the pointer goes down into the list with the button held and rests on the second
# row. While the button is held that row is lit (the list on the screen equals the Linux render of the same
# moves); the release there goes back to that row (the undone edits reach the host and the editor equals the
# render). A drag that ends off the list lights nothing and picks nothing. Uses pm_offset and pm_expect_root of
# 73-preset-menu.sh.

check_history_drag() {
  local hx hy k ox oy ty away_x=590 away_y=210 edits=(tube.vparam.knob-base tube.iparam.knob-base emphasis.emph-lo.knob-base)
  local points=() kx ky
  read -r hx hy < <(view_xy main-window history.button-select) || return 1
  : >"$WORK/edits.txt"
  for k in "${edits[@]}"; do
    read -r kx ky < <(view_xy main-window "$k") || return 1
    points+=("$kx $ky")
    echo "drag $kx $ky 0 -20" >>"$WORK/edits.txt"
  done
  # Where the list opens: the render of a press on the button.
  { cat "$WORK/edits.txt"; echo "press $hx $hy"; } >"$WORK/open.txt"
  mkdir -p "$WORK/open" "$WORK/lit"
  render "$WORK/open.png" main-window --input "$WORK/open.txt" --popups "$WORK/open" || return 1
  read -r ox oy < <(pm_offset "$WORK/render.txt" 1) || { fail "the render opened no list"; return 1; }
  # The second row ("V Param change", position 1): the list's frame is 4 px, a row 20 px high.
  ty=$((oy + 4 + 28))
  { cat "$WORK/open.txt"; echo "moveby 0 $((ty - hy)) 4"; } >"$WORK/lit.txt"
  render "$WORK/lit.png" main-window --input "$WORK/lit.txt" --popups "$WORK/lit" || return 1
  { cat "$WORK/lit.txt"; echo "release"; echo "wait 0.2"; echo "move $away_x $away_y"
    echo "history ui.main-window.panel.history"; } >"$WORK/picked.txt"
  render "$WORK/picked.png" main-window --input "$WORK/picked.txt" || return 1
  grep -qx 'history 1 \* V Param change' "$WORK/render.txt" ||
    fail "the render's release did not go back to position 1: $(grep '^history' "$WORK/render.txt")" || return 1
  # Opened again there, the list marks position 1.
  { cat "$WORK/picked.txt"; echo "press $hx $hy"; } >"$WORK/reopen.txt"
  mkdir -p "$WORK/reopen"
  render "$WORK/reopen.png" main-window --input "$WORK/reopen.txt" --popups "$WORK/reopen" || return 1

  host_open || return 1
  for k in "${points[@]}"; do
    read -r kx ky <<<"$k"
    drag $((EDITOR_X + kx)) $((EDITOR_Y + ky)) 0 -20
  done
  host_expect_count '^host end-edit ' 3 || return 1
  xdotool mousemove $((EDITOR_X + hx)) $((EDITOR_Y + hy)) sleep 0.05 mousedown 1
  # The list as it opens: the current position marked, nothing lit.
  pm_expect_root "$WORK/open/$(ls "$WORK/open" | head -n1)" $((EDITOR_X + ox)) $((EDITOR_Y + oy)) ||
    { xdotool mouseup 1; return 1; }
  for k in 1 2 3 4; do
    sleep 0.05
    xdotool mousemove $((EDITOR_X + hx)) $((EDITOR_Y + hy + (ty - hy) * k / 4))
  done
  # The button still held: the row under the pointer is lit.
  pm_expect_root "$WORK/lit/$(ls "$WORK/lit" | head -n1)" $((EDITOR_X + ox)) $((EDITOR_Y + oy)) ||
    { xdotool mouseup 1; return 1; }
  xdotool mouseup 1 sleep 0.1 mousemove $((EDITOR_X + away_x)) $((EDITOR_Y + away_y))
  # Position 1: the iparam and emphasis edits are undone, the vparam edit stays.
  host_expect '^host automate 5 0\.(499999|500000|500001)' 10 || return 1
  host_expect '^host automate 6 0\.(499999|500000|500001)' 10 || return 1
  pm_expect_root "$WORK/picked.png" "$EDITOR_X" "$EDITOR_Y" 10 || return 1
  local before
  before=$(host_count '^host automate ')
  # Pressed again (the list marks the new position), dragged into the list and back out onto the panel: nothing
  # lit there, nothing picked.
  xdotool mousemove $((EDITOR_X + hx)) $((EDITOR_Y + hy)) sleep 0.05 mousedown 1
  pm_expect_root "$WORK/reopen/$(ls "$WORK/reopen" | head -n1)" $((EDITOR_X + ox)) $((EDITOR_Y + oy)) ||
    { xdotool mouseup 1; return 1; }
  for k in 1 2 3 4; do
    sleep 0.05
    xdotool mousemove $((EDITOR_X + hx)) $((EDITOR_Y + hy + (ty - hy) * k / 4))
  done
  sleep 0.05
  xdotool mousemove $((EDITOR_X + away_x)) $((EDITOR_Y + away_y)) sleep 0.05 mouseup 1
  sleep 0.5
  [ "$(host_count '^host automate ')" = "$before" ] || fail "a release off the list changed parameters" || return 1
  host_alive
}
e2e_check history-drag check_history_drag
