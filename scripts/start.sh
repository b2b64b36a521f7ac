#!/usr/bin/env bash
# Installs what is missing, builds Quillstone (Release) and starts the window.
# Arguments are passed on: scripts/start.sh recording.wav opens that file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQS_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/app/quillstone "$@"
