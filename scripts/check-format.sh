#!/usr/bin/env bash
# Fails, naming the files, when a C++ file differs from what clang-format makes of it with the repository's
# .clang-format. `scripts/check-format.sh --fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$(nproc)" -n 16 clang-format -i
  exit 0
fi
# One line a file that differs; each is written whole, so parallel checks do not mix their output.
unformatted=$(git ls-files -z '*.cpp' '*.h' |
              xargs -0 -P "$(nproc)" -I{} sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} |
              sort)
if [ -n "$unformatted" ]; then
  echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '%s\n' "$unformatted" | sed 's/^/  /' >&2
  exit 1
fi
