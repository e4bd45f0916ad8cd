# The Windows tool's file dialog is the system's: a user types a name and presses Return, the tool reports
# the choice with the filter's extension, and the next dialog starts in the folder of that choice (the
# remembered folder of "defpath-preset"), not in the folder its request names.
file_dialog() {
  wine_run "$EMBER_EXE" ui file-dialog --mode save --filter "cpf=Compressed preset files" \
    --folder-item defpath-preset --settings "Z:$WORK/settings" "$@" </dev/null
}

# dialog_run OUT KEYS-FUNCTION ARGS...: one request, answered by the function's keys; the tool's output in OUT.
dialog_run() {
  local out=$1 answer=$2 pid
  shift 2
  file_dialog "$@" >"$out.raw" 2>&1 &
  pid=$!
  # The first dialog of a fresh prefix loads the shell's parts: it takes a while.
  focus_window "Save As" 20 || return 1
  screenshot "$out.png"
  "$answer"
  poll 10 ended "$pid" || fail "the dialog did not close" || return 1
  wait "$pid" || fail "ember ui file-dialog failed: $(cat "$out.raw")" || return 1
  tr -d '\r' <"$out.raw" >"$out"
}

answer_mine() {
  type_text Mine
  key Return
}
answer_cancel() { key Escape; }

check_file_dialog() {
  local presets=$WORK/presets
  mkdir -p "$presets" "$WORK/elsewhere"
  dialog_run "$WORK/save.txt" answer_mine --folder "Z:$presets" || return 1
  grep -qx 'filename=Mine.cpf' "$WORK/save.txt" && grep -qx 'extension=cpf' "$WORK/save.txt" &&
    grep -qxF "path=Z:$presets/" "$WORK/save.txt" || fail "not the chosen file: $(cat "$WORK/save.txt")" || return 1

  dialog_run "$WORK/again.txt" answer_cancel --folder "Z:$WORK/elsewhere" --show-request || return 1
  grep -qxF "start-folder Z:$presets/" "$WORK/again.txt" && grep -qx 'no result' "$WORK/again.txt" ||
    fail "the next dialog does not start in $presets: $(cat "$WORK/again.txt")"
}
e2e_check file-dialog check_file_dialog
