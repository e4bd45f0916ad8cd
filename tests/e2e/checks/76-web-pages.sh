# The settings window's page buttons: "Website" and "Feedback Survey" hand the maker's pages to the shell,
# which passes them to Wine's browser, here a script that only records the addresses it is given. Each arrives
# once, in the order clicked and as the description builds it from the vendor address.
WEBSITE_ADDRESS="https://www.example.com/products/emberline/?from=Emberline"
SURVEY_ADDRESS="https://www.example.com/survey/?product=Emberline&version=2.0"
check_web_pages() {
  local sx sy browser=$WORK/browser.sh record=$WORK/browser.txt expected
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$record" >"$browser"
  chmod +x "$browser"
  # winebrowser tries the programs of this list in turn (in the run's copy of the prefix; removed at the end).
  wine_run reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$browser" /f >/dev/null 2>&1 ||
    fail "could not set Wine's browser" || return 1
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
  wine_run reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1
  return 0
}
e2e_check web-pages check_web_pages
