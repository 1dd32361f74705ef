#!/usr/bin/env bash
# Lines per second of ovix-cli --batch on one million random cameras, and its peak memory on
# files of a thousand and a million lines (bounded blocks keep the two close).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
data="$build/bench-data"
mkdir -p "$data"
# Written once per build directory; bench/compare_peers.sh reads the same million.
large="$data/cameras-1000000.txt"
small="$data/cameras-1000.txt"
[ -s "$large" ] || /usr/bin/python3 "$here/make_cameras.py" 1000000 "$large"
[ -s "$small" ] || /usr/bin/python3 "$here/make_cameras.py" 1000 "$small"

rates=()
for round in 1 2 3 4 5; do
  start=$(date +%s.%N)
  "$build/ovix-cli" --batch "$large" > /dev/null
  end=$(date +%s.%N)
  rates+=("$(echo "1000000 / ($end - $start)" | bc)")
  echo "  round $round: ${rates[-1]} lines/s"
done
median=$(printf '%s\n' "${rates[@]}" | sort -n | sed -n 3p)
rss_small=$(/usr/bin/time -f %M "$build/ovix-cli" --batch "$small" 2>&1 >/dev/null)
rss_large=$(/usr/bin/time -f %M "$build/ovix-cli" --batch "$large" 2>&1 >/dev/null)
echo "ovix-cli --batch, 1,000,000 cameras: median $median lines/s over 5 rounds (target 1,000,000)"
echo "peak resident memory: $rss_small KiB for 1,000 lines, $rss_large KiB for 1,000,000 lines"
