#!/usr/bin/env bash
# Builds the program and starts it; without a display it runs under a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh brenwick
BUILD=${BUILD:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$BUILD/brenwick"
fi
exec "$BUILD/brenwick"
