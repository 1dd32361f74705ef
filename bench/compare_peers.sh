#!/usr/bin/env bash
# Times ovix-cli --batch against what a user would otherwise write (C++ with Eigen or glm,
# three.js under Node, numpy/scipy) and against the floor kernel (../shared/bench/floor.cpp, what
# one core can do on this job), all on one file of random cameras, in paired rounds: each round
# runs every program once, in turn, so a change of load hits them alike. Prints one table:
# median lines per second, the median of the per-round ratios to ovix-cli, peak resident memory;
# then ovix-cli by default and on one thread again, paired, with one core kept busy.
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
ROOT=$(cd "$HERE/.." && pwd)
PEERS=$HERE/peers
CAMERAS=${OVIX_BENCH_CAMERAS:-1000000}
ROUNDS=${OVIX_BENCH_ROUNDS:-5}
OVIX=$BUILD/ovix-cli
# Debian's interpreter: that is where python3-numpy and python3-scipy install.
PYTHON=/usr/bin/python3
TIME=/usr/bin/time
FLOOR_SRC=$ROOT/../shared/bench/floor.cpp

[ -x "$OVIX" ] || die "no $OVIX: build it first"
for peer in eigen_peer glm_peer; do
  [ -x "$BUILD/$peer" ] || die "no $BUILD/$peer: configure with -DOVIX_BENCH=ON and build"
done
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

# The floor kernel lives outside the project and is built as its README says; without it the
# rows are skipped.
FLOOR=
if [ -f "$FLOOR_SRC" ]; then
  FLOOR=$WORK/floor
  if [ ! -x "$FLOOR" ] || [ "$FLOOR_SRC" -nt "$FLOOR" ]; then
    g++ -std=c++20 -O2 -pthread -o "$FLOOR" "$FLOOR_SRC" || die "cannot build $FLOOR_SRC"
  fi
else
  echo "compare_peers: no $FLOOR_SRC: the floor rows are skipped" >&2
fi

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

# The rows: a name, then the command with @ where the file goes. The first is the reference.
NAMES=() COMMANDS=()
add() { NAMES+=("$1"); COMMANDS+=("$2"); }
add "ovix-cli --batch" "$OVIX --batch @"
add "ovix-cli --jobs 1" "$OVIX --batch --jobs 1 @"
if [ -n "$FLOOR" ]; then
  add "floor, 1 thread" "env FLOOR_IO=mmap,chunk $FLOOR @"
  add "floor, 2 threads" "env FLOOR_IO=mmap,chunk,huge $FLOOR @ 2"
fi
add "Eigen peer" "$BUILD/eigen_peer @"
add "glm peer" "$BUILD/glm_peer @"
add "three.js peer" "node $PEERS/threejs_peer.mjs @"
add "scipy peer" "$PYTHON $PEERS/scipy_peer.py @"

# run INDEX ROUND: one timed run; appends "INDEX ROUND lines/s KiB" to the results.
RESULTS=$WORK/results.txt
: > "$RESULTS"
run() {
  local i=$1 round=$2 start end kib lines good rate cmd
  read -r -a cmd <<< "${COMMANDS[$i]//@/$INPUT}"
  start=$(date +%s%N)
  if ! "$TIME" -f %M -o "$WORK/rss.txt" "${cmd[@]}" > "$OUT" 2> "$WORK/err.txt"; then
    cat "$WORK/err.txt" "$WORK/rss.txt" >&2
    die "${NAMES[$i]} failed in round $round" 1
  fi
  end=$(date +%s%N)
  kib=$(tail -n 1 "$WORK/rss.txt")
  lines=$(wc -l < "$OUT")
  good=$(LC_ALL=C grep -cE "$LINE" "$OUT" || true)
  if [ "$lines" -ne "$CAMERAS" ] || [ "$good" -ne "$CAMERAS" ]; then
    head -n 3 "$OUT" >&2
    die "${NAMES[$i]} wrote $lines lines ($good well-formed) for $CAMERAS cameras in round $round" 1
  fi
  rate=$(awk -v n="$CAMERAS" -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }')
  echo "$i $round $rate $kib" >> "$RESULTS"
  printf 'compare_peers: round %d/%d %-18s %9d lines/s %7d KiB\n' "$round" "$ROUNDS" \
    "${NAMES[$i]}" "$rate" "$kib" >&2
}

LOAD_BEFORE=$(cut -d ' ' -f 1-3 /proc/loadavg)
for ((round = 1; round <= ROUNDS; round++)); do
  for i in "${!NAMES[@]}"; do run "$i" "$round"; done
done
LOAD_AFTER=$(cut -d ' ' -f 1-3 /proc/loadavg)

# The same two ovix-cli rows again with one core kept busy by a spinning shell: the default
# (every core) must not lose more than 5 % to one thread then.
BUSY=$WORK/busy.txt
: > "$BUSY"
if [ "$(nproc)" -gt 1 ]; then
  sh -c 'while :; do :; done' &
  SPINNER=$!
  for ((round = 1; round <= ROUNDS; round++)); do
    for i in 0 1; do
      read -r -a cmd <<< "${COMMANDS[$i]//@/$INPUT}"
      start=$(date +%s%N)
      "${cmd[@]}" > "$OUT" 2> "$WORK/err.txt" || { kill "$SPINNER"; die "${NAMES[$i]} failed with a busy core" 1; }
      end=$(date +%s%N)
      echo "$i $round $(awk -v n="$CAMERAS" -v ns=$((end - start)) 'BEGIN { printf "%.0f", n / (ns / 1e9) }')" >> "$BUSY"
    done
  done
  kill "$SPINNER"
  wait "$SPINNER" 2> /dev/null || true
fi
rm -f "$OUT"

CPU=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n 1)
THREE_VERSION=$(node -p "require('$PEERS/node_modules/three/package.json').version")
PY_VERSIONS=$("$PYTHON" -c 'import platform, numpy, scipy
print(f"Python {platform.python_version()}, numpy {numpy.__version__}, scipy {scipy.__version__}")')
NAME_LIST=$(printf '%s\n' "${NAMES[@]}")

awk -v n="$CAMERAS" -v rounds="$ROUNDS" -v date="$(date -u '+%Y-%m-%d %H:%M UTC')" \
    -v cpu="$CPU" -v nproc="$(nproc)" -v load="$LOAD_BEFORE / $LOAD_AFTER" \
    -v versions="node $(node --version), three $THREE_VERSION, $PY_VERSIONS" \
    -v names="$NAME_LIST" -v busyFile="$BUSY" '
function group(x,   s) {  # 1234567 -> 1,234,567
  s = sprintf("%.0f", x)
  while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
  return s
}
function median(list,   v, k, i, j, t) {  # list: values separated by spaces
  k = split(list, v, " ")
  for (i = 2; i <= k; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
}
# ratio of row a to row b: the median over the rounds of the paired speeds
function ratio(a, b,   r, list) {
  list = ""
  for (r = 1; r <= rounds; r++) list = list " " rate[a, r] / rate[b, r]
  return median(list)
}
function find(name,   i) { for (i = 0; i < count; i++) if (title[i] == name) return i; return -1 }
FILENAME == busyFile { busy[$1, $2] = $3; busyRates[$1] = busyRates[$1] " " $3; if ($2 > busyRounds) busyRounds = $2; next }
{ rate[$1, $2] = $3; if ($4 > peak[$1]) peak[$1] = $4; rates[$1] = rates[$1] " " $3 }
END {
  count = split(names, t, "\n")
  for (i = 0; i < count; i++) title[i] = t[i + 1]
  printf "Ovix against its peers and the floor: %s cameras, %d paired rounds\n", group(n), rounds
  printf "%s, %s (nproc %d), load average before / after %s\n%s\n\n", date, cpu, nproc, load, versions
  printf "%-18s %12s %12s %10s\n", "program", "lines/s", "vs ovix-cli", "peak MiB"
  for (i = 0; i < count; i++)
    printf "%-18s %12s %12.2f %10.1f\n", title[i], group(median(rates[i])), ratio(i, 0), peak[i] / 1024
  printf "\nlines/s: median over the rounds; vs ovix-cli: median of the per-round ratios;\n"
  printf "peak MiB: largest resident set over the rounds.\n"

  ok = 1
  one = find("ovix-cli --jobs 1"); floor1 = find("floor, 1 thread")
  if (floor1 >= 0) {
    r = ratio(one, floor1); met = r >= 0.65; ok = ok && met
    printf "Target: one thread at least 0.65x the floor: %.2fx, %s\n", r, met ? "met" : "NOT MET"
    r = ratio(0, floor1); met = r >= 0.95; ok = ok && met
    printf "Target: default jobs (%d cores) at least 0.95x the one-thread floor: %.2fx, %s\n", nproc, r, met ? "met" : "NOT MET"
  }
  best = 0; slow = 0
  for (i = 0; i < count; i++) if (title[i] ~ /peer$/) {
    r = ratio(i, 0); if (r > best) { best = r; bestName = title[i] }
  }
  met = best < 1; ok = ok && met
  printf "Target: faster than every peer: the fastest, %s, runs at %.2fx, %s\n", bestName, best, met ? "met" : "NOT MET"
  if (busyRounds > 0) {
    list = ""
    for (r = 1; r <= busyRounds; r++) list = list " " busy[0, r] / busy[1, r]
    r = median(list); met = r >= 0.95; ok = ok && met
    printf "Target: with one core busy, the default at least 0.95x one thread: %.2fx (%s vs %s lines/s), %s\n",
           r, group(median(busyRates[0])), group(median(busyRates[1])), met ? "met" : "NOT MET"
  }
  three = find("three.js peer"); scipy = find("scipy peer")
  fast = ratio(three, 0) > ratio(scipy, 0) ? three : scipy
  r = 1 / ratio(fast, 0); met = r >= 4; ok = ok && met
  printf "Target: at least 4x the faster scripted peer (%s): %.2fx, %s\n", title[fast], r, met ? "met" : "NOT MET"
  met = peak[0] < peak[three] && peak[0] < peak[scipy]; ok = ok && met
  printf "Target: less peak memory than the scripted peers: %.1f MiB against %.1f and %.1f MiB, %s\n",
         peak[0] / 1024, peak[three] / 1024, peak[scipy] / 1024, met ? "met" : "NOT MET"
  exit ok ? 0 : 3
}' "$RESULTS" "$BUSY"
