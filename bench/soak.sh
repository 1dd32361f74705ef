#!/usr/bin/env bash
# Soak run of the calculator window: 100,000 Update and Copy cycles on the offscreen platform;
# resident memory must not grow by more than 1 MiB.
#   bench/soak.sh BUILD_DIR [CYCLES]
set -euo pipefail
build=${1:-build}
if [ ! -x "$build/soak_window" ]; then
  echo "soak: $build/soak_window is missing (configure with -DOVIX_BENCH=ON)" >&2
  exit 2
fi
start=$(date +%s)
QT_QPA_PLATFORM=offscreen "$build/soak_window" "${2:-100000}"
echo "took $(( $(date +%s) - start )) s"
