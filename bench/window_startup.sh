#!/usr/bin/env bash
# Window start-up: time from process start until the window is mapped, and peak resident
# memory, for ovix and for a bare Qt dialog with the same widgets (bench/window), on one Xvfb
# kept running between them. Prints the medians and their ratios; target: at most 1.15.
#   bench/window_startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-41}
target=1.15
settle_ms=300

for tool in ovix bare_dialog map_timer; do
  if [ ! -x "$build/$tool" ]; then
    echo "window_startup: $build/$tool is missing (configure with -DOVIX_BENCH=ON)" >&2
    exit 2
  fi
done

displayfd_out=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$displayfd_out" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$displayfd_out"' EXIT
for _ in $(seq 100); do [ -s "$displayfd_out" ] && break; sleep 0.1; done
[ -s "$displayfd_out" ] || { echo "window_startup: Xvfb did not start" >&2; exit 2; }
display=":$(head -n1 "$displayfd_out")"

# Warm the file cache and the server once for each, then alternate so that both see the
# same machine.
"$build/map_timer" "$display" "$settle_ms" "$build/ovix" >/dev/null 2>&1
"$build/map_timer" "$display" "$settle_ms" "$build/bare_dialog" >/dev/null 2>&1
ovix_runs=$(mktemp)
bare_runs=$(mktemp)
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$displayfd_out" "$ovix_runs" "$bare_runs"' EXIT
for _ in $(seq "$runs"); do
  "$build/map_timer" "$display" "$settle_ms" "$build/ovix" 2>/dev/null >>"$ovix_runs"
  "$build/map_timer" "$display" "$settle_ms" "$build/bare_dialog" 2>/dev/null >>"$bare_runs"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ovix_ms=$(cut -d' ' -f1 "$ovix_runs" | median)
bare_ms=$(cut -d' ' -f1 "$bare_runs" | median)
ovix_kb=$(cut -d' ' -f2 "$ovix_runs" | median)
bare_kb=$(cut -d' ' -f2 "$bare_runs" | median)

awk -v om="$ovix_ms" -v bm="$bare_ms" -v ok="$ovix_kb" -v bk="$bare_kb" -v n="$runs" -v t="$target" 'BEGIN {
  printf "medians of %d runs each, on one Xvfb (-noreset)\n", n
  printf "%-12s %14s %16s\n", "", "start to map", "peak RSS"
  printf "%-12s %11.1f ms %12.1f MiB\n", "ovix", om, ok / 1024
  printf "%-12s %11.1f ms %12.1f MiB\n", "bare dialog", bm, bk / 1024
  rt = om / bm; rm = ok / bk
  printf "%-12s %14.3f %16.3f   (target: at most %.2f)\n", "ratio", rt, rm, t
  exit (rt <= t && rm <= t) ? 0 : 1
}'
