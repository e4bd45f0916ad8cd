# The preset manager: opened by the main window's "Manage" button, drawn as the Linux render of the window
# draws it (no stored banks on either side: the Session Bank and the Factory ROM), closed by its close button
# and opened again, the editor working on.
check_preset_manager() {
  local px py cx cy
  render "$WORK/manager.png" ui:win-preset-manager || return 1
  host_open || return 1
  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "Preset Manager" >/dev/null || return 1
  read -r px py < <(window_xy "Preset Manager")
  # The pointer off the window: a button under it would show its hover look.
  xdotool mousemove 1919 1079
  expect_pixels "$WORK/manager.png" "$px" "$py" || return 1

  read -r cx cy < <(view_xy ui:win-preset-manager window-title.close) || return 1
  click $((px + cx)) $((py + cy))
  window_gone "Preset Manager" || return 1
  host_alive || return 1
  click_view main-window panel.title.preset-manager "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "Preset Manager" >/dev/null || return 1
  host_alive
}
e2e_check preset-manager check_preset_manager
