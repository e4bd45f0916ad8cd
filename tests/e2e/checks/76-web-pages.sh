# The settings window's page buttons: "Website" and "Feedback Survey" hand the maker's pages to the shell,
# which passes them to Wine's browser, here a script that only records the addresses it is given. Each arrives
# once, in the order clicked and as the description builds it from the vendor address.
WEBSITE_ADDRESS="https://www.example.com/products/emberline/?from=Emberline"
SURVEY_ADDRESS="https://www.example.com/survey/?product=Emberline&version=2.0"
check_web_pages() {
  local sx sy record=$WORK/browser.txt expected
  browser_record "$record" || return 1
  host_open || return 1
  click_view main-window panel.title.settings "$EDITOR_X" "$EDITOR_Y" || return 1
  window_wait "$SETTINGS_TITLE" >/dev/null || return 1
  read -r sx sy < <(window_xy "$SETTINGS_TITLE")
  click_view ui:win-settings links.website "$sx" "$sy" || return 1
  poll 5 test -s "$record" || fail "no address reached the browser after 'Website'" || return 1
  click_view ui:win-settings links.survey "$sx" "$sy" || return 1
  poll 5 eval '[ "$(wc -l <"$record")" -ge 2 ]' || fail "no second address reached the browser" || return 1
  sleep 0.5
  host_alive || return 1
  expected=$(printf '%s\n%s' "$WEBSITE_ADDRESS" "$SURVEY_ADDRESS")
  [ "$(cat "$record")" = "$expected" ] ||
    fail "the browser was given '$(cat "$record")', not '$expected'" || return 1
  browser_forget
  return 0
}
e2e_check web-pages check_web_pages
