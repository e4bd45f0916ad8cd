# The preset list in the main window's title bar as a user works it: a click opens its menu, a click on
# "Factory ROM" opens the bank's sub-menu, the pointer rests on "Vintage Brightness" (both menus on the screen
# equal the Linux renders of the same moves) and a click chooses it: the host hears the preset's values and the
# editor shows them as the render does.

# pm_expect_root PNG X Y [T]: the screen's pixels at X, Y (root coordinates, taken with import, which also shows a
# popup lying inside another window) equal PNG.
pm_expect_root() {
  local ref=$1 x=$2 y=$3 limit=${4:-5} size shot=$WORK/root-$RANDOM.png ae=""
  size=$(/usr/bin/identify -format '%wx%h' "$ref") || return 1
  local end=$(( $(now) + $(us_of "$limit") ))
  while :; do
    /usr/bin/import -window root -crop "$size+$x+$y" +repage "png:$shot" 2>/dev/null
    ae=$(/usr/bin/compare -metric AE "$ref" "$shot" "$shot.diff.png" 2>&1 >/dev/null)
    [ "$ae" = 0 ] && { rm -f "$shot" "$shot.diff.png"; return 0; }
    [ "$(now)" -gt "$end" ] && break
    sleep 0.1
  done
  fail "the screen at $x,$y differs from $(basename "$ref") in $ae pixels (see $shot, $shot.diff.png)"
}

# pm_offset RENDER-TXT N: "X Y" of the Nth popup of a render relative to its window's client origin.
pm_offset() {
  awk -v n="$2" '/^window / { split($NF, o, /[=,]/); wx = o[2]; wy = o[3] }
    /^popup / { if (++k == n) { split($NF, p, /[=,]/); print p[2] - wx, p[3] - wy; found = 1 } }
    END { exit !found }' "$1"
}

# pm_contains BIG SMALL X Y: the menus' picture lies wholly inside the editor's, where the composite puts it.
pm_contains() {
  local w h bw bh
  read -r w h < <(/usr/bin/identify -format '%w %h\n' "$2") && read -r bw bh < <(/usr/bin/identify -format '%w %h\n' "$1") ||
    return 1
  [ "$3" -ge 0 ] && [ "$4" -ge 0 ] && [ $(($3 + w)) -le "$bw" ] && [ $(($4 + h)) -le "$bh" ] ||
    fail "a menu at $3,$4 (${w}x$h) reaches out of the editor (${bw}x$bh): the check compares the editor's area only"
}

check_preset_menu() {
  local away_x=590 away_y=210 px py lx ly sx sy ix iy ox1 oy1 ox2 oy2
  read -r px py < <(view_xy main-window title.preset) || return 1
  # The bank list: its second row, "Factory ROM"; the bank's presets: the third row, "Vintage Brightness".
  printf 'click %s %s\n' "$px" "$py" >"$WORK/open.txt"
  mkdir -p "$WORK/open" "$WORK/sub"
  render "$WORK/open.png" main-window --input "$WORK/open.txt" --popups "$WORK/open" || return 1
  read -r ox1 oy1 < <(pm_offset "$WORK/render.txt" 1) || { fail "the render opened no menu"; return 1; }
  lx=$((ox1 + 60)) ly=$((oy1 + 33))
  printf 'click %s %s\nmove %s %s\nclick %s %s\n' "$px" "$py" "$lx" "$ly" "$lx" "$ly" >"$WORK/sub.txt"
  render "$WORK/sub.png" main-window --input "$WORK/sub.txt" --popups "$WORK/sub" || return 1
  read -r ox2 oy2 < <(pm_offset "$WORK/render.txt" 2) || { fail "the render opened no sub-menu"; return 1; }
  ix=$((ox2 + 60)) iy=$((oy2 + 52))
  cp "$WORK/sub.txt" "$WORK/hover.txt"
  printf 'move %s %s\n' "$ix" "$iy" >>"$WORK/hover.txt"
  mkdir -p "$WORK/hover"
  render "$WORK/hover.png" main-window --input "$WORK/hover.txt" --popups "$WORK/hover" || return 1
  cp "$WORK/hover.txt" "$WORK/chosen.txt"
  # Then the pointer rests away from every control (over a knob it would show the knob's help).
  printf 'click %s %s\nmove %s %s\n' "$ix" "$iy" "$away_x" "$away_y" >>"$WORK/chosen.txt"
  render "$WORK/chosen.png" main-window --input "$WORK/chosen.txt" || return 1
  # The render's host heard the preset: the emphasis High knob's 19.4 dB among its values.
  grep -q '^host automate 7 0\.904406' "$WORK/render.txt" || fail "the render did not load Vintage Brightness" ||
    return 1
  local popups=("$WORK"/hover/*.png)
  [ "${#popups[@]}" = 2 ] || fail "the render shows ${#popups[@]} menus, not 2" || return 1
  # What the user sees: the editor with both menus over it (the sub-menu covers the bank list's right edge).
  /usr/bin/convert "$WORK/hover.png" "${popups[0]}" -geometry "+$ox1+$oy1" -composite \
    "${popups[1]}" -geometry "+$ox2+$oy2" -composite "png:$WORK/menus.png" || return 1
  pm_contains "$WORK/menus.png" "${popups[0]}" "$ox1" "$oy1" && pm_contains "$WORK/menus.png" "${popups[1]}" "$ox2" "$oy2" ||
    return 1

  host_open || return 1
  click $((EDITOR_X + px)) $((EDITOR_Y + py))
  pm_expect_root "$WORK/open/$(ls "$WORK/open" | head -n1)" $((EDITOR_X + ox1)) $((EDITOR_Y + oy1)) || return 1
  click $((EDITOR_X + lx)) $((EDITOR_Y + ly))
  xdotool mousemove $((EDITOR_X + ix)) $((EDITOR_Y + iy))
  # What the user sees before the choice: both menus as rendered, the pointer's row lit.
  pm_expect_root "$WORK/menus.png" "$EDITOR_X" "$EDITOR_Y" || return 1
  xdotool click 1 sleep 0.1 mousemove $((EDITOR_X + away_x)) $((EDITOR_Y + away_y))
  # Without a window manager wine repaints a two-level menu's choice late.
  host_expect '^host automate 7 0\.90440[56]' 10 || return 1
  pm_expect_root "$WORK/chosen.png" "$EDITOR_X" "$EDITOR_Y" 10 || return 1
  host_alive
}
e2e_check preset-menu check_preset_menu
