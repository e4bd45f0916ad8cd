#!/usr/bin/env bash
# Runs every test of both builds on a Debian 12 machine: installs what is missing, checks the formatting,
# builds the native Linux tree (tests under AddressSanitizer and UBSan, the benchmarks compiled) and the Windows
# x64 tree (mingw-w64), and runs
# both test sets in one ctest run, the Windows one under wine. Then the Windows editor end to end under wine
# on a virtual screen, the fuzz targets (clang's libFuzzer, a short fixed time each after replaying their
# corpora) and the threaded suites under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ python3 zlib1g-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          libxml2-dev libfftw3-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64
          pkg-config libsndfile1-dev libpng-dev libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra ardour zam-plugins python3-numpy
          clang clang-format libclang-rt-dev xvfb xauth x11-apps x11-utils xdotool imagemagick openbox ccache)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Formatting first: every C++ source as clang-format writes it (.clang-format); a difference fails the run.
find Sources tools tests benchmarks -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror

jobs=$(nproc)
# The compiler cache (CMakeLists.txt uses it where installed) keys on paths relative to the checkout, so that a
# fresh clone elsewhere reuses what an earlier run compiled; the test units use a precompiled header, which the
# cache takes only when told that the header's macros and time stamps may be ignored.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
# The native tree builds the benchmark program too (compiled, not run: speed is measured by hand), so it
# cannot fall behind the code it measures.
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# The fuzz targets and the library units they need (clang, AddressSanitizer, UBSan, libFuzzer), and the test
# program under ThreadSanitizer.
cmake --preset linux-fuzz >/dev/null
cmake --build --preset linux-fuzz -j "$jobs"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"

# One virtual screen for everything under wine (Xvfb, 1920x1080 at depth 24, exact to the byte for the
# screenshots; no window manager): the Windows tests make real windows on it, and the end-to-end checks drive
# the editor there. It must exist before wine's first process, which binds the prefix's desktop to it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>build/xvfb-display >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s build/xvfb-display ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 build/xvfb-display)"

# One wine prefix inside the build tree, made once; a persistent wineserver keeps each test start cheap.
export WINEDEBUG=-all WINEPREFIX="$PWD/build/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
fi
# A server left running for this prefix by an earlier run has another screen: it goes first.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -p 2>/dev/null || true
# Start wine's background services now, detached from ctest's output pipes, which they would hold open.
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true
# Wine ends the prefix's session (desktop and services) whenever its last program exits and starts it again with
# the next; a test program starting while it goes down finds no desktop. A resident program (a console waiting
# for a key that never comes) keeps one session for the whole run, as a user's desktop does.
rm -f build/wine-resident && mkfifo build/wine-resident
exec 7<>build/wine-resident
/usr/lib/wine/wine64 cmd /c pause <&7 >/dev/null 2>&1 &
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; kill $xvfb_pid 2>/dev/null || true' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p build/all
printf 'subdirs("%s" "%s")\n' "$PWD/build/linux-asan" "$PWD/build/windows" > build/all/CTestTestfile.cmake
cd build/all
# A wine test process occasionally fails to start on a loaded machine (no output, under a second); such a
# test gets one more run. A test that fails twice fails the run.
ctest -j "$jobs" --output-on-failure --repeat until-pass:2
cd ../..

# The Windows editor end to end: the plug-in in ember.exe under wine on one virtual screen (Xvfb 1920x1080x24),
# driven by xdotool, its pixels equal to the Linux renders; and the system's file dialog (tests/e2e). Every check
# runs twice: on the shared screen without a window manager, and on a screen of its own under openbox, as on a
# user's desktop, where the window manager moves the focus and activation between the editor's windows.
tests/e2e/wine-editor.sh --linux build/linux-asan --windows build/windows --prefix build/wineprefix --use-display
tests/e2e/wine-editor.sh --linux build/linux-asan --windows build/windows --prefix build/wineprefix --window-manager

# Every fuzz target for a short fixed time (seconds each; FUZZ_SECONDS overrides): a crash fails the run and
# prints its input (tests/fuzz/run.sh; docs/fuzzing.md).
tests/fuzz/run.sh build/linux-fuzz "${FUZZ_SECONDS:-20}"

# The threaded suites (their names end in "Threads") under ThreadSanitizer.
ctest --preset linux-tsan -j "$jobs"
