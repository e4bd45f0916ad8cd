# The release notes window, opened from the settings window: its scroll bar's thumb dragged 60 px down, one
# wheel notch over the text (a tenth of the content further) and a press held on the track below the thumb
# (a page per tick until the end). After each the window looks as the Linux render scrolled to the same
# offset. The notes are long enough for the thumb's 40 px minimum: the drag hides the pointer and puts it back
# at the thumb's centre, which runs ahead of a plain follow of the pointer.
NOTES_TITLE="What's New"
NOTES_LIST=ui.main-window.popup.panel.notes.list

# notes_render NAME OFFSET: the window scrolled to OFFSET (a fraction of the content), the pointer resting on
# the text, which has no hover look.
notes_render() {
  printf 'event %s.scroller-v.bar scroll offset=%s\nmove %s %s\n' "$NOTES_LIST" "$2" "$REST_X" "$REST_Y" \
    >"$WORK/$1.txt"
  XDG_CONFIG_HOME=$WORK/config-$1 render "$WORK/$1.png" ui:win-whatsnew --input "$WORK/$1.txt"
}
notes_look() {
  # Two moves: the first one after a drag only ends the drag's handling of the pointer.
  xdotool mousemove $((NX + REST_X + 1)) $((NY + REST_Y)) sleep 0.05 mousemove $((NX + REST_X)) $((NY + REST_Y))
  expect_pixels "$WORK/$1.png" "$NX" "$NY"
}

check_release_notes() {
  local bx by bw bh ratio drag offset pids=() p x y sx sy px py ex ey
  read -r REST_X REST_Y < <(view_xy ui:win-whatsnew notes.list) || return 1
  read -r bx by bw bh < <(view_rect ui:win-whatsnew scroller-v.bar) || return 1
  # The thumb runs over the bar's length with its spread (3 px under either arrow), as the layout shows it.
  printf 'attr %s ratio-y\nmove %s %s\n' "$NOTES_LIST" "$REST_X" "$REST_Y" >"$WORK/open.txt"
  XDG_CONFIG_HOME=$WORK/config-open render "$WORK/open.png" ui:win-whatsnew --input "$WORK/open.txt" || return 1
  ratio=$(sed -n 's/^attr .* ratio-y=\([0-9.]*\)$/\1/p' "$WORK/render.txt")
  awk -v r="$ratio" -v h="$bh" 'BEGIN { exit !(r > 0 && r < 40 / h) }' ||
    fail "the notes fill $ratio of the content, not less than the 40 px thumb's share of $bh px" || return 1

  # The offsets to come: the drag moves the content by its pixels over the bar's length, the notch by a tenth,
  # the held press to the end (1 stands for 1 - ratio).
  drag=60
  offset=$(awk -v d="$drag" -v h="$bh" 'BEGIN { printf "%.12f", d / h }')
  notes_render dragged "$offset" & pids+=($!)
  notes_render notch "$(awk -v o="$offset" 'BEGIN { printf "%.12f", o + 0.1 }')" & pids+=($!)
  notes_render end 1 & pids+=($!)
  host_open || return 1
  for p in "${pids[@]}"; do wait "$p" || fail "a render of the release notes failed" || return 1; done

  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  click_view ui:win-settings links.whats-new "$sx" "$sy" || return 1
  window_wait "$NOTES_TITLE" >/dev/null || return 1
  read -r NX NY < <(window_xy "$NOTES_TITLE")
  notes_look open || return 1

  # (a) The thumb pressed 8 px below its top and dragged: the pointer comes back at the centre of the thumb,
  # which stands where the offset puts a 40 px thumb that keeps the visible range inside it.
  x=$((NX + bx + bw / 2))
  y=$((NY + by + 8))
  drag "$x" "$y" 0 "$drag"
  sleep 0.3
  eval "$(xdotool getmouselocation --shell)"
  px=$X
  py=$Y
  read -r ex ey < <(awk -v o="$offset" -v r="$ratio" -v h="$bh" -v x="$((NX + bx))" -v w="$bw" -v y="$((NY + by))" \
    'BEGIN { t = 40 / h; s = o / 2; if (o + r - t > s) s = o + r - t; printf "%.1f %.1f\n", x + w / 2, y + (s + t / 2) * h }')
  awk -v px="$px" -v py="$py" -v ex="$ex" -v ey="$ey" \
    'BEGIN { dx = px - ex; dy = py - ey; exit !(dx <= 1 && dx >= -1 && dy <= 1 && dy >= -1) }' ||
    fail "after the drag the pointer is at $px,$py, not at the thumb's centre $ex,$ey" || return 1
  notes_look dragged || return 1

  # (b) One notch towards the user over the text.
  wheel $((NX + REST_X)) $((NY + REST_Y)) -1
  notes_look notch || return 1

  # (c) A press held on the track near the bar's end, below the thumb: after a pause the bar pages on until
  # the end.
  xdotool mousemove "$x" $((NY + by + bh - 12)) sleep 0.05 mousedown 1 sleep 3 mouseup 1
  notes_look end || return 1

  click_view ui:win-whatsnew window-title.close "$NX" "$NY" || return 1
  window_gone "$NOTES_TITLE" || return 1
  host_alive
}
e2e_check release-notes check_release_notes
