#!/usr/bin/env bash
# Times the data engine against the sqlite3 command running the same SQL on the same files: 100,000 calls,
# 20,000 customers, 30,000 items. Builds the benchmark, makes the data once in a temporary folder, then
# times with hyperfine and /usr/bin/time. Installs those and sqlite3 from Debian when they are missing.
#
#   bench/run.sh               everything; the data folder is removed at the end
#   KEEP=1 bench/run.sh        keeps the data folder (its path is printed)
#   DIVISOR=10 bench/run.sh    a tenth of the data, for a quick look
#   RUNS=30 bench/run.sh       runs per command (hyperfine chooses otherwise)
#   BUILD=dir bench/run.sh     the build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}

# shellcheck source-path=SCRIPTDIR source=common.sh
source "$root/bench/common.sh"
require hyperfine sqlite3 time
build_targets brenwick_bench_db
bench=$build/brenwick_bench_db
make_data brenwick-bench
"$bench" create "$data" "${DIVISOR:-1}"

echo
echo "== The engine, every operation in one process"
"$bench" report "$data"

echo
echo "== Whole processes: the engine against the sqlite3 command on the same files"
runs=()
[ -z "${RUNS:-}" ] || runs=(--runs "$RUNS")
for operation in open miss far all; do
  hyperfine --warmup 2 "${runs[@]}" --shell=none --export-markdown "$data/$operation.md" \
    --command-name "engine: $operation" "$bench $operation $data" \
    --command-name "sqlite3: $operation" "sqlite3 -batch :memory: '.read $data/sqlite3/$operation.sql'"
done

echo
echo "== Peak memory reading every row"
/usr/bin/time -f "engine:  %M KB, %e s" "$bench" all "$data"
/usr/bin/time -f "sqlite3: %M KB, %e s" sqlite3 -batch :memory: ".read $data/sqlite3/all.sql" >/dev/null
