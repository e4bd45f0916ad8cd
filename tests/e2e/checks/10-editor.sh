# The editor in the host's window: the same pixels as the Linux render of the main window.
check_main_window() {
  render "$WORK/main.png" main-window || return 1
  host_open || return 1
  expect_pixels "$WORK/main.png" "$EDITOR_X" "$EDITOR_Y" 5
}
e2e_check main-window check_main_window
