#!/usr/bin/env bash
# Runs every fuzz target of a linux-fuzz build: each first replays its seed corpus and its regressions, then
# fuzzes for the given number of seconds. A crash, a leak, a time-out or a sanitizer report fails the run; the
# input is printed (hex) and kept under BUILD/fuzz-artifacts/TARGET/. What a run finds new stays in
# BUILD/fuzz-corpus/TARGET/, never in the tests' own corpus.
#
#   tests/fuzz/run.sh BUILD SECONDS [TARGET...]      (default: every target under tests/fuzz/corpus)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in "$here"/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  program="$build/tests/fuzz/fuzz_$target"
  work="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$work" "$artifacts"
  inputs=("$work" "$here/corpus/$target")
  [ -d "$here/regressions/$target" ] && inputs+=("$here/regressions/$target")
  echo "== fuzz $target: ${seconds}s"
  "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
             -dict="$here/formats.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
             "${inputs[@]}" >"$build/fuzz-$target.log" 2>&1
  status=$?
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)|INFO: Loaded|cov:" \
    "$build/fuzz-$target.log" | tail -4
  if [ $status -ne 0 ]; then
    failed+=("$target")
    echo "!! fuzz $target failed ($status):"
    grep -E "ERROR|SUMMARY|runtime error|==[0-9]+==" "$build/fuzz-$target.log" | head -20
    for input in "$artifacts"/*; do
      [ -f "$input" ] || continue
      echo "-- input $input ($(stat -c %s "$input") bytes):"
      od -A x -t x1z -v "$input" | head -64
    done
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets failed: ${failed[*]} (keep each input under tests/fuzz/regressions/TARGET/ once mended)"
  exit 1
fi
