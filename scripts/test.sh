#!/usr/bin/env bash
# Installs what is missing, then builds three times and runs each through
# ctest: every test in a plain build; the clang-built libFuzzer targets once
# over their seed corpora; every test again with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"

# Tests that play audio use SDL's dummy or disk driver: no sound card needed.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DQS_FUZZ=ON -DQS_BUILD_UI=OFF -DQS_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target qs_fuzz_load_cut qs_fuzz_import_naming
ctest --test-dir build/fuzz --output-on-failure -R '^(fuzz_load_cut_corpus|fuzz_import_naming_corpus)$'

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQS_SANITIZE=ON -DQS_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"
