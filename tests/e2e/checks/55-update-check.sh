# The settings window's update check: its button hands the version check page to the shell, which passes it to
# Wine's browser, here a script that only records the address it is given (nothing reaches the network). The
# address arrives exactly once and as the description writes it, and the editor keeps answering the user: the
# settings window still closes on its button.
UPDATE_CHECK_ADDRESS="https://www.example.com/update-check/?product=Emberline&version=2.0&from=Emberline"
check_update_check() {
  local sx sy record=$WORK/browser.txt
  browser_record "$record" || return 1
  host_open || return 1
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  click_view ui:win-settings version.check "$sx" "$sy" || return 1
  poll 5 test -s "$record" || fail "no address reached the browser" || return 1

  click_view ui:win-settings window-title.close "$sx" "$sy" || return 1
  window_gone "$SETTINGS_TITLE" || fail "the settings window did not close after the check" || return 1
  host_alive || return 1
  [ "$(cat "$record")" = "$UPDATE_CHECK_ADDRESS" ] ||
    fail "the browser was given '$(cat "$record")', not '$UPDATE_CHECK_ADDRESS'" || return 1
  browser_forget
  return 0
}
e2e_check update-check check_update_check
