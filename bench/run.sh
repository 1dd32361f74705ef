#!/usr/bin/env bash
# Everything `make bench` measures; each part prints its own figures. Never part of the tests.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)

echo "== core: time per call"
"$build/ovix_bench" --benchmark_min_time=0.5
echo
echo "== ovix-cli --batch"
"$here/batch_throughput.sh" "$build"
# A part that misses its target says so and exits non-zero; the others still run.
failed=
for part in window_startup.sh compare_peers.sh soak.sh scene_throughput.sh aim_output.sh render.sh tour.sh tour_small.sh scene_bounds.sh; do
  if [ -x "$here/$part" ]; then
    echo
    echo "== ${part%.sh}"
    "$here/$part" "$build" || failed="$failed ${part%.sh}"
  fi
done
if [ -n "$failed" ]; then
  echo
  echo "bench: missed a target or failed:$failed"
  exit 1
fi
