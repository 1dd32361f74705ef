#!/usr/bin/env bash
# Times ovix-cli --batch against what a user would otherwise script (three.js under Node, and
# numpy/scipy) on one file of random cameras, and prints one table: median lines per second,
# peak resident memory, the ratios to Ovix, and whether Ovix meets its targets.
#
# Usage: bench/compare_peers.sh BUILD_DIR
#   OVIX_BENCH_CAMERAS (default 1000000) and OVIX_BENCH_ROUNDS (default 5) change the run.
# Exit status: 0 all targets met, 3 measured but a target missed, 1 a program failed or wrote
# the wrong number of lines, 2 usage or a missing tool.
set -euo pipefail

die() { echo "compare_peers: $1" >&2; exit "${2:-2}"; }

[ $# -eq 1 ] || die "usage: $0 BUILD_DIR"
[ -d "$1" ] || die "no build directory '$1'"
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
PEERS=$HERE/peers
CAMERAS=${OVIX_BENCH_CAMERAS:-1000000}
ROUNDS=${OVIX_BENCH_ROUNDS:-5}
OVIX=$BUILD/ovix-cli
# Debian's interpreter: that is where python3-numpy and python3-scipy install.
PYTHON=/usr/bin/python3
TIME=/usr/bin/time

[ -x "$OVIX" ] || die "no $OVIX: build it first"
[ -x "$TIME" ] || die "no $TIME: install the Debian package 'time'"
command -v node > /dev/null || die "no node: install the Debian package 'nodejs'"
"$PYTHON" -c 'import numpy, scipy' 2> /dev/null ||
  die "$PYTHON cannot import numpy and scipy: install python3-numpy and python3-scipy"
if [ ! -d "$PEERS/node_modules" ]; then
  command -v npm > /dev/null || die "no npm: install the Debian package 'npm'"
  echo "compare_peers: installing three.js from package-lock.json (npm ci)" >&2
  (cd "$PEERS" && npm ci --no-audit --no-fund --loglevel=error) >&2
fi

WORK=$BUILD/bench-peers
mkdir -p "$WORK"
OUT=$WORK/out.txt
# The same seeded file the batch figures use; written once per build directory.
mkdir -p "$BUILD/bench-data"
INPUT=$BUILD/bench-data/cameras-$CAMERAS.txt
if [ ! -s "$INPUT" ]; then
  echo "compare_peers: writing $CAMERAS random cameras to $INPUT" >&2
  "$PYTHON" "$HERE/make_cameras.py" "$CAMERAS" "$INPUT"
fi
[ "$(wc -l < "$INPUT")" -eq "$CAMERAS" ] || die "the camera file does not hold $CAMERAS lines" 1

# A well-formed line: three numbers after position, four after orientation; nan or inf fail.
NUM='-?[0-9]+(\.[0-9]+)?'
LINE="^Viewpoint \{ position $NUM $NUM $NUM orientation $NUM $NUM $NUM $NUM \}$"

# measure NAME COMMAND...: ROUNDS runs on INPUT; leaves the median lines per second and the
# largest peak resident set (KiB) in LPS and RSS.
measure() {
  local name=$1; shift
  local rates=() rss=0 round start end kib lines good
  for ((round = 1; round <= ROUNDS; round++)); do
    start=$(date +%s%N)
    if ! "$TIME" -f %M -o "$WORK/rss.txt" "$@" "$INPUT" > "$OUT" 2> "$WORK/err.txt"; then
      cat "$WORK/err.txt" "$WORK/rss.txt" >&2
      die "$name failed in round $round" 1
    fi
    end=$(date +%s%N)
    kib=$(tail -n 1 "$WORK/rss.txt")
    lines=$(wc -l < "$OUT")
    good=$(LC_ALL=C grep -cE "$LINE" "$OUT" || true)
    if [ "$lines" -ne "$CAMERAS" ] || [ "$good" -ne "$CAMERAS" ]; then
      head -n 3 "$OUT" >&2
      die "$name wrote $lines lines ($good well-formed) for $CAMERAS cameras in round $round" 1
    fi
    rates+=("$(awk -v n="$CAMERAS" -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }')")
    ((kib > rss)) && rss=$kib
    printf 'compare_peers: %-8s round %d/%d: %.2f s, %d lines/s, %d KiB\n' "$name" "$round" \
      "$ROUNDS" "$(awk -v ns=$((end - start)) 'BEGIN { print ns / 1e9 }')" "${rates[-1]}" "$kib" >&2
  done
  LPS=$(printf '%s\n' "${rates[@]}" | sort -n |
        awk '{ v[NR] = $1 } END { printf "%.0f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  RSS=$rss
}

measure ovix-cli "$OVIX" --batch
OVIX_LPS=$LPS OVIX_RSS=$RSS
measure three.js node "$PEERS/threejs_peer.mjs"
THREE_LPS=$LPS THREE_RSS=$RSS
measure scipy "$PYTHON" "$PEERS/scipy_peer.py"
SCIPY_LPS=$LPS SCIPY_RSS=$RSS
rm -f "$OUT"

CPU=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
THREE_VERSION=$(node -p "require('$PEERS/node_modules/three/package.json').version")
PY_VERSIONS=$("$PYTHON" -c 'import platform, numpy, scipy
print(f"Python {platform.python_version()}, numpy {numpy.__version__}, scipy {scipy.__version__}")')

awk -v n="$CAMERAS" -v rounds="$ROUNDS" -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" \
    -v cpu="$CPU" -v nproc="$(nproc)" -v versions="node $(node --version), three $THREE_VERSION, $PY_VERSIONS" \
    -v ol="$OVIX_LPS" -v om="$OVIX_RSS" -v tl="$THREE_LPS" -v tm="$THREE_RSS" \
    -v sl="$SCIPY_LPS" -v sm="$SCIPY_RSS" '
function group(x,   s) {  # 1234567 -> 1,234,567
  s = sprintf("%.0f", x)
  while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
  return s
}
function row(name, lps, kib) {
  printf "%-18s %12s %14.2fx %12.1f %14.2fx\n", name, group(lps), ol / lps, kib / 1024, kib / om
}
BEGIN {
  printf "Ovix against its peers: %s cameras, %d rounds each\n", group(n), rounds
  printf "%s, %s (nproc %d); %s\n\n", date, cpu, nproc, versions
  printf "%-18s %12s %15s %12s %15s\n", "program", "lines/s", "Ovix faster by", "peak MiB", "Ovix smaller by"
  row("ovix-cli --batch", ol, om)
  row("three.js peer", tl, tm)
  row("scipy peer", sl, sm)
  printf "\nlines/s: median over the rounds; peak MiB: largest resident set over the rounds.\n"
  fast = tl > sl ? tl : sl
  fastName = tl > sl ? "three.js" : "scipy"
  speedMet = ol >= 4 * fast
  memMet = om < tm && om < sm
  printf "Target: at least 4x the faster peer (%s) in lines/s: %.2fx, %s\n", fastName, ol / fast,
         speedMet ? "met" : "NOT MET"
  printf "Target: less peak memory than either peer: %.1f MiB against %.1f and %.1f MiB, %s\n",
         om / 1024, tm / 1024, sm / 1024, memMet ? "met" : "NOT MET"
  exit speedMet && memMet ? 0 : 3
}'
