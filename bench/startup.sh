#!/usr/bin/env bash
# Times the whole d88cut process on the sample image against bench/plain_cut.c,
# a plain C program doing the same reads and writes, and prints the median of
# their time ratios (d88cut / C): 1.0 or below is the goal.
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS] [RUNS]    (defaults: build, 10, 200)
#
# Needs a built d88cut and sample image maker in BUILD_DIR, a C compiler,
# hyperfine and jq. Each round times both programs RUNS times; the ratio of
# each round's medians is taken, so that a change in the machine's load
# between rounds falls on both programs alike. The files are written in
# BENCH_DIR, by default a fresh directory in /dev/shm where there is one:
# in memory, the process's own cost is not drowned by the disk's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-10}
runs=${3:-200}
if [ -z "${BENCH_DIR:-}" ] && [ -d /dev/shm ]; then BENCH_DIR=/dev/shm; fi
work=$(mktemp -d "${BENCH_DIR:-$build}/d88cut-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/d88cut" "$work/plain" "$work/run"
"$build/tests/d88-sample-image" "$work/sample.d88"
"${CC:-cc}" -O2 -o "$work/plain_cut" "$top/bench/plain_cut.c"
cut="$build/tool/d88cut $work/sample.d88"
plain="$work/plain_cut $work/sample.d88"

# Both must write the same 19 files.
(cd "$work/d88cut" && $cut >/dev/null)
(cd "$work/plain" && $plain >/dev/null)
diff -r "$work/d88cut" "$work/plain"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/ratios.txt"
for ((round = 1; round <= rounds; ++round)); do
  # Both replace, in one scratch directory, the files the last run left.
  (cd "$work/run" && hyperfine -N --style none --warmup 20 --runs "$runs" --export-json "$work/times.json" \
    "$cut" "$plain" >/dev/null 2>&1)
  tc=$(jq '.results[0].times[]' "$work/times.json" | median)
  tp=$(jq '.results[1].times[]' "$work/times.json" | median)
  awk -v c="$tc" -v p="$tp" 'BEGIN { printf "round: d88cut %.0f us, plain C %.0f us, ratio %.3f\n", c * 1e6, p * 1e6, c / p }' >&2
  awk -v c="$tc" -v p="$tp" 'BEGIN { print c / p }' >>"$work/ratios.txt"
done
echo "median ratio d88cut / plain C over $rounds rounds of $runs runs: $(median <"$work/ratios.txt")"
