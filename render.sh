#!/usr/bin/env bash
# The main job in one command on a Debian 12 machine: installs what the build needs, builds the plug-in and
# the command-line host (release build, no tests), and renders through the plug-in as a host does.
# Without arguments it renders a built-in test signal (a sine sweep and a chord) through every factory
# program into render-out/; any arguments are those of "ember render" (README.md lists them).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libxml2-dev libsndfile1-dev libpng-dev libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra)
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

cmake --preset linux-release -DTARN_BUILD_TESTS=OFF >/dev/null
cmake --build --preset linux-release --target ember Emberline -j "$(nproc)"

if [ $# -eq 0 ]; then
  set -- --out-dir render-out
fi
exec build/linux-release/tools/ember render "$@"
