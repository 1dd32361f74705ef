#!/usr/bin/env bash
# The scene row: a generated 100 MB VRML scene (a few Viewpoints under nested Transforms, long
# coordinate lists) listed and rewritten on one thread, against tovrmlx3d converting the same
# file, side by side in this run; and the peak memory of each. Rates count scene bytes per second
# of the process's CPU time (user + system: one thread, so one core), with the wall-clock rate
# beside it, since other work on the machine stretches the wall clock and not the CPU time.
# Targets: 200 MB/s for listing and for rewriting, 20 times the converter's rate, and at most
# 16 MiB of memory for a 1 GB scene.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
data="$build/bench-data"
mkdir -p "$data"
scene="$data/scene-100mb.wrl"
[ -s "$scene" ] || /usr/bin/python3 "$here/make_scene.py" 100 "$scene"
bytes=$(stat -L -c %s "$scene")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# $(measure COMMAND...): "wall cpu peak_kib" of one run, its output thrown away.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$out/time" "$@" > /dev/null
  read -r wall user sys peak < "$out/time"
  echo "$wall $(echo "$user + $sys" | bc) $peak"
}
rate() { echo "scale=1; $bytes / 1000000 / $1" | bc; }
# The median of the rounds' "wall cpu peak" lines, by CPU time.
median() { sort -k2 -n | sed -n "$(( ($1 + 1) / 2 ))p"; }

failed=
row() {  # name wall cpu peak [target-rate]
  local cpu_rate wall_rate
  cpu_rate=$(rate "$3")
  wall_rate=$(rate "$2")
  printf '  %-34s %8.2f s %8.2f s %9s MB/s %9s MB/s %8s KiB\n' "$1" "$2" "$3" "$cpu_rate" "$wall_rate" "$4"
  if [ -n "${5:-}" ] && [ "$(echo "$cpu_rate < $5" | bc)" = 1 ]; then
    failed="$failed ${1%%,*}"
  fi
}

echo "scene: $scene, $bytes bytes"
printf '  %-34s %10s %10s %14s %14s %12s\n' "" wall cpu "rate (cpu)" "rate (wall)" peak
rounds=5
list=$(for i in $(seq $rounds); do measure "$build/ovix_scene_bench" list "$scene" /dev/null; done | median $rounds)
row "list (scan + model), median of $rounds" $list 200
rewrite=$(for i in $(seq $rounds); do measure "$build/ovix_scene_bench" rewrite "$scene" "$out/rewritten.wrl"; done | median $rounds)
row "rewrite (scan + copy), median of $rounds" $rewrite 200
# Memory stays flat whatever the size: the same scene ten times over (1 GB), listed and rewritten.
big="$data/scene-1gb.wrl"
if [ ! -s "$big" ]; then
  { cat "$scene"; for i in 2 3 4 5 6 7 8 9 10; do tail -n +2 "$scene"; done; } > "$big"
fi
big_bytes=$(stat -L -c %s "$big")
read -r _ _ big_list_peak <<< "$(measure "$build/ovix_scene_bench" list "$big" /dev/null)"
read -r _ _ big_rewrite_peak <<< "$(measure "$build/ovix_scene_bench" rewrite "$big" /dev/null)"
echo "  $big_bytes bytes: peak $big_list_peak KiB listing, $big_rewrite_peak KiB rewriting (target 16384 KiB)"
[ "$big_list_peak" -gt 16384 ] && failed="$failed memory-list"
[ "$big_rewrite_peak" -gt 16384 ] && failed="$failed memory-rewrite"
if "$build/ovix-cli" --help 2>/dev/null | grep -q -- '--scene'; then
  cli=$(for i in 1 2 3; do measure "$build/ovix-cli" --scene "$scene"; done | median 3)
  row "ovix-cli --scene, median of 3" $cli
  aim=$(for i in 1 2 3; do measure "$build/ovix-cli" --scene "$scene" --viewpoint 1 "0 2 10" "0 0 0" "0 1 0"; done | median 3)
  row "ovix-cli --scene --viewpoint 1" $aim
fi
if command -v tovrmlx3d > /dev/null; then
  peer=$(measure tovrmlx3d "$scene")
  row "tovrmlx3d (convert), one run" $peer
  read -r _ list_cpu _ <<< "$list"
  read -r _ peer_cpu _ <<< "$peer"
  times=$(echo "scale=1; $peer_cpu / $list_cpu" | bc)
  echo "listing is $times times tovrmlx3d's rate (target 20)"
  [ "$(echo "$times < 20" | bc)" = 1 ] && failed="$failed versus-tovrmlx3d"
else
  echo "tovrmlx3d is not installed (Debian package view3dscene): no comparison"
  failed="$failed no-tovrmlx3d"
fi
if [ -n "$failed" ]; then
  echo "scene: missed:$failed"
  exit 1
fi
