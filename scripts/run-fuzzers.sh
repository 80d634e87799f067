#!/usr/bin/env bash
# Runs every fuzz target of a build for a fixed number of seconds each.
set -euo pipefail
dir="$1"; secs="${2:-20}"
found=0
for f in "$dir"/tests/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  found=1
  corpus="$(mktemp -d)"
  echo "fuzzing $(basename "$f") for ${secs}s"
  "$f" -max_total_time="$secs" -max_len=1200 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
[ "$found" = 1 ] || { echo "no fuzz targets built"; exit 1; }
