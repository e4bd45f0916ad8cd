#!/usr/bin/env bash
# Checks a Linux VST 2 plug-in with a third-party host: Ardour's headless plug-in scanner loads it, and what
# the scanner reports must match the expectations given as KEY=VALUE arguments. KEY is an attribute of the
# scanner's cache entry (name, n_inputs, n_outputs, has_editor, can_process_replace, id, ...); the scanner
# does not report the parameter count, so "params=N" is read from the same library by "ember plugin-info".
#
#   ardour-scan.sh PLUGIN.so EMBER KEY=VALUE...
#
# The scanner exits with 0 even when loading fails: the check reads what it printed and the cache file.
set -uo pipefail
plugin=$1 ember=$2
shift 2
scanner=/usr/lib/ardour7/ardour-vst-scanner
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A plug-in built with the sanitizers needs their runtimes loaded first in a host that was built without.
preload=""
if readelf -d "$plugin" 2>/dev/null | grep -q 'NEEDED.*libasan'; then
  preload="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
fi

log=$work/scan.log
XDG_CACHE_HOME=$work LD_LIBRARY_PATH=/usr/lib/ardour7 LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0 \
  "$scanner" -f -v "$plugin" >"$log" 2>&1 &
scan=$!
# At most 60 s. With the sanitizer runtimes preloaded, one of the host's libraries can hang in its exit
# handlers after the scan is done: once the cache is saved, the scan has ended.
for _ in $(seq 600); do
  kill -0 "$scan" 2>/dev/null || break
  if [ -n "$preload" ] && grep -q "Saved VST2 plugin cache" "$log"; then break; fi
  sleep 0.1
done
kill "$scan" 2>/dev/null
wait "$scan" 2>/dev/null
status=0
fail() { echo "FAIL $*"; status=1; }

grep -q "Found Plugin" "$log" || fail "the scanner did not report the plug-in"
if grep -q "\[ERROR\]" "$log"; then
  fail "the scanner printed errors:"
  grep "\[ERROR\]" "$log"
fi
cache=$(find "$work/ardour7" -name '*.v2i' 2>/dev/null | head -n 1)
[ -n "$cache" ] || fail "the scanner wrote no cache file"
entry=$(grep -o '<VST2Info [^>]*' "$cache" 2>/dev/null | head -n 1)
echo "scanner: ${entry#<}"

for expectation in "$@"; do
  key=${expectation%%=*} want=${expectation#*=}
  if [ "$key" = params ]; then
    got=$("$ember" plugin-info "$plugin" | sed -n 's/^numParams *//p')
  else
    got=$(printf '%s\n' "$entry" | grep -o " $key=\"[^\"]*\"" | sed 's/^[^"]*"//; s/"$//')
  fi
  if [ "$got" = "$want" ]; then echo "ok   $key = $want"; else fail "$key: expected '$want', reported '$got'"; fi
done
[ $status -eq 0 ] || { echo "--- scanner output"; cat "$log"; }
exit $status
