# Every knob of the main window under a long drag as a hand makes it, at the default drag precision: pressed,
# 150 px up and 300 px down in moves of 1-3 px, with flicks far out of the window (the pointer leaves it above, to
# the left and below; the editor holds it at the window's edge and counts the hand's movement on from there), and
# released outside the window. The host sees one begin-edit, automation up to the value the factor gives, one
# end-edit; the screen equals the Linux render of the same moves after each knob.

# The hand's moves "DX DY", relative to where the pointer is (the program may have moved it).
knob_long_moves() {
  local i
  for i in $(seq 0 74); do
    [ "$i" = 40 ] && printf '%s\n' "-600 0" "600 0"
    echo "0 -$((i % 3 + 1))"
  done
  for i in $(seq 0 149); do
    [ "$i" = 100 ] && printf '%s\n' "-200 0" "200 0"
    echo "0 $((i % 3 + 1))"
  done
}

check_knob_long_drag() {
  local knobs="tube.vparam tube.iparam emphasis.emph-lo emphasis.emph-hi eq.eq-lo eq.eq-hi output.out-gain"
  local knob x y n=0 script="$WORK/long.txt" moves=() dx dy
  : >"$script"
  local w h px py pause
  for knob in $knobs; do
    n=$((n + 1))
    read -r x y < <(view_xy main-window "$knob.knob-base") || return 1
    if [ "$n" = 1 ]; then
      # The same moves on the screen. A move that leaves the window makes the editor move the pointer back to the
      # edge; the next move waits a little longer for that, or it would count from where the pointer was.
      read -r w h < <(sed -n 's/^ui\.main-window .* rect=0,0,\([0-9]*\),\([0-9]*\) .*/\1 \2/p' \
        "$E2E/layout-main-window.txt")
      [ -n "$h" ] || { fail "no size of the main window in its layout"; return 1; }
      px=$x py=$y
      while read -r dx dy; do
        px=$((px + dx)) py=$((py + dy)) pause=0.015
        if [ "$px" -lt 0 ] || [ "$py" -lt 0 ] || [ "$px" -ge "$w" ] || [ "$py" -ge "$h" ]; then
          pause=0.08
          px=$((px < 0 ? 0 : (px >= w ? w - 1 : px))) py=$((py < 0 ? 0 : (py >= h ? h - 1 : py)))
        fi
        moves+=(mousemove_relative -- "$dx" "$dy" sleep "$pause")
      done < <(knob_long_moves)
    fi
    { echo "press $x $y"; knob_long_moves | sed 's/^/moveby /'; echo release; } >>"$script"
    render "$WORK/knob-$n.png" main-window --input "$script" || return 1
    # What the render's host saw of this knob: its parameter and the last value.
    grep '^host ' "$WORK/render.txt" >"$WORK/render-host-$n.txt"
  done
  local params=() finals=() p
  for n in $(seq 1 7); do
    p=$(grep '^host begin-edit ' "$WORK/render-host-$n.txt" | tail -n1 | cut -d' ' -f3)
    [ -n "$p" ] || { fail "knob $n: the render saw no begin-edit"; return 1; }
    params+=("$p")
    finals+=("$(grep "^host automate $p " "$WORK/render-host-$n.txt" | tail -n1 | cut -d' ' -f4)")
  done
  # The first knob (V Param, 0.5 at the start): 150 px up and 300 px down at 0.0021867 a pixel.
  case ${finals[0]} in 0.17199*) ;; *) fail "the render's V Param ends at ${finals[0]}, not 0.17199"; return 1 ;; esac

  host_open || return 1
  n=0
  for knob in $knobs; do
    read -r x y < <(view_xy main-window "$knob.knob-base") || return 1
    p=${params[$n]}
    xdotool mousemove $((EDITOR_X + x)) $((EDITOR_Y + y)) sleep 0.05 mousedown 1
    xdotool "${moves[@]}" mouseup 1
    n=$((n + 1))
    host_expect "^host end-edit $p" || return 1
    local last
    last=$(tr -d '\r' <"$HOST_OUT" | grep "^host automate $p " | tail -n1 | cut -d' ' -f4)
    # The host prints six digits.
    awk -v a="$last" -v b="${finals[$((n - 1))]}" 'BEGIN { d = a - b; exit !(a != "" && d < 1.5e-6 && d > -1.5e-6) }' ||
      fail "knob $knob: the host's last value is '$last', not ${finals[$((n - 1))]}" || return 1
    [ "$(host_count "^host begin-edit $p\$")" = 1 ] && [ "$(host_count "^host end-edit $p\$")" = 1 ] ||
      fail "knob $knob: the host saw $(host_count "^host begin-edit $p\$") begin-edits and $(host_count "^host end-edit $p\$") end-edits" ||
      return 1
    expect_pixels "$WORK/knob-$n.png" "$EDITOR_X" "$EDITOR_Y" || return 1
  done
  host_alive
}
e2e_check knob-long-drag check_knob_long_drag
