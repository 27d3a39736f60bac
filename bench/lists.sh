#!/usr/bin/env bash
# Times the lists at 10,000, 100,000 and 1,000,000 calls against SQLite asked the same thing on the same
# files, and prints each operation's time, SQLite's, and their ratio. Builds the benchmark, makes the data
# once a size in a temporary folder, installs sqlite3 from Debian when it is missing (the idle check uses it).
#
#   bench/lists.sh                 every size; the data folders are removed at the end
#   SIZES="10000 100000" bench/lists.sh
#   KEEP=1 bench/lists.sh          keeps the data folders (their paths are printed)
#   BUILD=dir bench/lists.sh       the build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}

# shellcheck source-path=SCRIPTDIR source=common.sh
source "$root/bench/common.sh"
require sqlite3

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target brenwick_bench_lists -j 3 >/dev/null
bench=$build/brenwick_bench_lists

# The same answer from SQLite itself: the best of three runs of a script, in milliseconds.
sqlite_ms() {
  "$bench" sqlite "$1" 2>/dev/null
}

for calls in ${SIZES:-10000 100000 1000000}; do
  make_data brenwick-lists
  echo
  echo "== $calls calls"
  "$bench" create "$data" "$calls"
  # The first run reads the files into the page cache (and lets the program add its indexes); the second is
  # the one reported.
  "$bench" program "$data" >/dev/null 2>&1
  "$bench" run "$data" >/dev/null 2>&1
  printf '%-62s %9s %10s %7s  %s\n' operation "ms" "sqlite3 ms" ratio found
  # The program's figures first, the sqlite3 ones after: nothing else runs while either is timed.
  # Last, the first start on the files of an older copy, without the indexes: the program makes them.
  { "$bench" run "$data" 2>/dev/null; "$bench" program "$data" 2>/dev/null; "$bench" keys "$data" 2>/dev/null
    "$bench" strip "$data"
    "$bench" program "$data" 2>/dev/null | grep '^start-up' | sed 's/^/older files, /'; } >"$data/figures.tsv"
  while IFS=$'\t' read -r name ms found; do
    script="$data/sqlite3/$name.sql"
    if [ -f "$script" ]; then
      ref=$(sqlite_ms "$script")
      ratio=$(awk "BEGIN {if ($ref > 0) printf \"%.2f\", $ms / $ref; else print \"-\"}")
    else
      ref="-"
      ratio="-"
    fi
    printf '%-62s %9s %10s %7s  %s\n' "$name" "$ms" "$ref" "$ratio" "$found"
  done <"$data/figures.tsv"
  [ -n "${KEEP:-}" ] || rm -rf "$data"
done
