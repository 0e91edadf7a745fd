#!/usr/bin/env bash
# The figures of d88conv on a 1.2 MB 2HD disk (77 x 2 x 8 x 1024): D88 to raw
# against cp of the same number of bytes, one paired run, and D88 to HFE.
# Figures only, not judged; the goals are raw within 1.5 times cp and HFE
# under 50 ms.
#
#   bench/conv_figures.sh [BUILD_DIR]    (default: build)
#
# The disk is made from bytes of /dev/urandom by d88conv itself (raw to
# D88), so the figures time the conversions alone. The files are written
# in BENCH_DIR, by default /dev/shm where there is one.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
conv="$build/tool/d88conv"
if [ -z "${BENCH_DIR:-}" ] && [ -d /dev/shm ]; then BENCH_DIR=/dev/shm; fi
work=$(mktemp -d "${BENCH_DIR:-$build}/d88conv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
bytes=1261568
head -c "$bytes" /dev/urandom >"$work/in.hdm"
"$conv" "$work/in.hdm" "$work/disk.d88"

# Milliseconds a command takes, the process included.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1000000 }'
}

copy_ms=$(elapsed cp "$work/in.hdm" "$work/copy.hdm")
raw_ms=$(elapsed "$conv" "$work/disk.d88" "$work/out.hdm")
hfe_ms=$(elapsed "$conv" "$work/disk.d88" "$work/out.hfe")
cmp "$work/in.hdm" "$work/out.hdm"
echo "d88conv D88 to raw, $bytes bytes: $raw_ms ms; cp of the same bytes: $copy_ms ms; ratio $(awk -v a="$raw_ms" -v b="$copy_ms" 'BEGIN { printf "%.2f", a / b }')"
echo "d88conv D88 to HFE, $(wc -c <"$work/out.hfe") bytes: $hfe_ms ms"
