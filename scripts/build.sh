#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $BUILD). With target names as
# arguments it builds only those (the run command builds the program alone, not the test programs).
# Jobs: $JOBS, else $CMAKE_BUILD_PARALLEL_LEVEL, else every core.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD:-build}
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$jobs" "${targets[@]}"
