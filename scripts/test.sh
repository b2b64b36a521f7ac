#!/usr/bin/env bash
# Installs what is missing, then builds twice and runs each build through
# ctest:
#   build/test  gcc, RelWithDebInfo: every test;
#   build/asan  clang, AddressSanitizer and UBSan: every test but the slow
#               ones (label "slow": multi-GiB files and the real X sessions,
#               already run above), plus the libFuzzer targets over their
#               corpora.
# Ninja and ccache are used when present (scripts/setup.sh installs them), so
# a second run rebuilds only what changed. The benchmarks are not built here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"

# Tests that play audio use SDL's dummy or disk driver: no sound card needed.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export QT_QPA_PLATFORM=offscreen

generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
common=(-G "$generator" -DBUILD_TESTING=ON -DQS_BUILD_BENCH=OFF)
command -v ccache >/dev/null && common+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

configure() { # folder, then its own options
  local dir="$1"
  shift
  # A folder made by another generator cannot switch: it is made anew.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" "${common[@]}" "$@" >/dev/null
}

configure build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

configure build/asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DQS_SANITIZE=ON
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" -LE slow
