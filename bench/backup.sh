#!/usr/bin/env bash
# Times the program's backup against `zip -6` and its restore against `unzip`, on the benchmark's
# database (100,000 calls with 500,000 comments, 20,000 customers, 30,000 items): the same files, the same
# compression level (the backup deflates at level 6), and unzip unpacks the archive the backup wrote.
# Builds the benchmarks, makes the data once in a temporary folder, times with hyperfine and prints the
# ratios. Installs hyperfine, zip, unzip and sqlite3 from Debian when they are missing.
#
#   bench/backup.sh              everything; the data folder is removed at the end
#   KEEP=1 bench/backup.sh       keeps the data folder (its path is printed)
#   DIVISOR=10 bench/backup.sh   a tenth of the data, for a quick look
#   RUNS=10 bench/backup.sh      runs per command (hyperfine chooses otherwise)
#   BUILD=dir bench/backup.sh    the build folder (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}

# shellcheck source-path=SCRIPTDIR source=common.sh
source "$root/bench/common.sh"
require hyperfine zip unzip sqlite3
build_targets brenwick_bench_db brenwick_bench_backup
bench=$build/brenwick_bench_backup
make_data brenwick-backup
export XDG_RUNTIME_DIR=$data/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$build/brenwick_bench_db" create "$data/program" "${DIVISOR:-1}" >/dev/null
"$bench" prepare "$data/program"
tables=("$data"/program/database/*.db)
mkdir "$data/unzipped"

# Every table as SQL text, to show that the restores gave back what the backup took.
dump() {
  for file in "${tables[@]}"; do sqlite3 -batch "$file" .dump; done | sha256sum
}
before=$(dump)

ours=$data/brenwick.zip
theirs=$data/zip.zip
runs=()
[ -z "${RUNS:-}" ] || runs=(--runs "$RUNS")

echo
echo "== Backup: the program against zip -6 on the same files; each run writes a new archive"
hyperfine --warmup 1 "${runs[@]}" -N --export-csv "$data/backup.csv" \
  --prepare "rm -f $ours" --command-name "backup" "$bench backup $data/program $ours" \
  --prepare "rm -f $theirs" --command-name "zip -6" "zip -6 -j -q $theirs ${tables[*]}"
ls -l "$ours" "$theirs"

echo
echo "== Restore: the program against unzip of the archive the backup wrote"
hyperfine --warmup 1 "${runs[@]}" -N --export-csv "$data/restore.csv" \
  --command-name "restore" "$bench restore $data/program $ours" \
  --command-name "unzip" "unzip -o -q $ours -d $data/unzipped"

echo
"$bench" count "$data/program"
if [ "$(dump)" = "$before" ]; then
  echo "every table holds after the restores what it held before the backup"
else
  echo "the restored tables differ from those backed up" >&2
  exit 1
fi

# The ratio of the program's mean time to the tool's (the second column of hyperfine's CSV is the mean).
ratio() {
  awk -F, -v target="$2" -v name="$3" \
    'NR == 2 { ours = $2 } NR == 3 { theirs = $2 }
     END { r = ours / theirs; printf "%-8s %.3f s against %.3f s: %.2fx (target: within %sx) %s\n",
           name, ours, theirs, r, target, (r <= target ? "met" : "MISSED") }' "$1"
}
echo
ratio "$data/backup.csv" 1.1 backup
ratio "$data/restore.csv" 1.5 restore
