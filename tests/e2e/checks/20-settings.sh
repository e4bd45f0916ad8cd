# The settings window: opened from the main window's Settings button, drawn as the Linux render draws it,
# moved by its title bar (the new place stored relative to the editor), closed by its close button and opened
# again where it was left, the host running on.
SETTINGS_TITLE="Information and Settings"
check_settings_window() {
  local sx sy x y tx ty stored
  render "$WORK/settings.png" ui:win-settings || return 1
  host_open || return 1
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  expect_pixels "$WORK/settings.png" "$sx" "$sy" || return 1

  read -r tx ty < <(view_xy ui:win-settings panel.window-title) || return 1
  drag $((sx + tx)) $((sy + ty)) 20 -5
  poll 3 window_at "$SETTINGS_TITLE" $((sx + 20)) $((sy - 5)) ||
    fail "the window went to $(window_xy "$SETTINGS_TITLE"), not $((sx + 20)) $((sy - 5))" || return 1
  stored="$((sx + 20 - EDITOR_X)) $((sy - 5 - EDITOR_Y))"
  poll 3 item_is winpos-plugin-settings "$stored" ||
    fail "winpos-plugin-settings holds '$(settings_item winpos-plugin-settings)', not '$stored'" || return 1

  click_view ui:win-settings window-title.close $((sx + 20)) $((sy - 5)) || return 1
  window_gone "$SETTINGS_TITLE" || return 1
  host_alive || return 1

  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  poll 3 window_at "$SETTINGS_TITLE" $((sx + 20)) $((sy - 5)) ||
    fail "reopened at $(window_xy "$SETTINGS_TITLE"), not where it was left" || return 1
  expect_pixels "$WORK/settings.png" $((sx + 20)) $((sy - 5)) || return 1
  host_alive
}
e2e_check settings-window check_settings_window
