#!/usr/bin/env bash
# Installs what is missing, builds Quillstone (Release) and starts the window.
# Arguments are passed on: scripts/start.sh recording.wav opens that file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
if [ -f build/release/CMakeCache.txt ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" build/release/CMakeCache.txt; then
  rm -rf build/release
fi
cmake -S . -B build/release -G "$generator" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQS_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/app/quillstone "$@"
