#!/usr/bin/env bash
# Installs the Debian packages Quillstone builds, runs and tests with, those
# that are missing. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake g++ make pkg-config                # the build
  ninja-build ccache                       # a faster build, and rebuilds of only what changed
  qt6-base-dev                             # the window (it brings the GL headers Qt's CMake files want)
  libsdl2-dev libsndfile1-dev              # playback and decoding
  libgtest-dev libbenchmark-dev            # tests and benchmarks
  fonts-liberation fonts-ipafont-gothic    # the window's fonts
  sox time                                 # the benchmarks' recordings and their memory figures
  strace                                   # read errors injected into a load (tests/cli)
  shntool                                  # cuts from a cue sheet compared with shnsplit's (tests/cli)
  flac                                     # FLAC tracks decoded and their tags read by flac and metaflac (tests)
  dpkg-dev file man-db                     # the .deb (cpack's dpkg-shlibdeps) and the man page's check
  xvfb xauth xdotool                       # the window driven by real key events (tests/ui)
  clang libclang-rt-14-dev                 # the libFuzzer target
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
