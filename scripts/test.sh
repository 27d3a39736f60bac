#!/usr/bin/env bash
# Checks the code's format, builds the program and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh
BUILD=${BUILD:-build}
jobs=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs"
