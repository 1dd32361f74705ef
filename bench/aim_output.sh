#!/usr/bin/env bash
# The aim row: one Viewpoint of the generated 100 MB scene aimed to standard output (into a
# pipe, as `| diff hall.wrl -` takes it) against the same aim --in-place (which writes, syncs
# and reads back a new file), in alternating rounds; the CPU time (user + system) and peak
# memory of ovix-cli alone; then how many times each command opens the scene (strace).
# Target: the aim to standard output costs no more CPU than in place.
# Usage: aim_output.sh BUILD [OTHER_OVIX_CLI]: with a second ovix-cli (an older build), its
# standard output rows are measured in the same rounds, for a before-and-after.
set -euo pipefail
build=${1:-build}
other=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
data="$build/bench-data"
mkdir -p "$data"
scene="$data/scene-100mb.wrl"
[ -s "$scene" ] || /usr/bin/python3 "$here/make_scene.py" 100 "$scene"
bytes=$(stat -L -c %s "$scene")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cli="$build/ovix-cli"
camera=("0 2 10" "0 0 0" "0 1 0")

# measure NAME COMMAND...: appends "cpu peak_kib" of ovix-cli alone to $out/NAME, its output
# piped to cat as a reader would take it.
measure() {
  local name=$1
  shift
  /usr/bin/time -f '%U %S %M' -o "$out/time" "$@" | cat > /dev/null
  read -r user sys peak < "$out/time"
  echo "$(echo "$user + $sys" | bc) $peak" >> "$out/$name"
}
median() { sort -n "$out/$1" | sed -n "$(( ($(wc -l < "$out/$1") + 1) / 2 ))p"; }

echo "aim: $scene, $bytes bytes; load average $(cut -d' ' -f1-3 /proc/loadavg)"
rounds=5
for i in $(seq $rounds); do
  measure stdout "$cli" --scene "$scene" --viewpoint 1 "${camera[@]}"
  cp "$scene" "$out/copy.wrl"
  measure inplace "$cli" --scene "$out/copy.wrl" --viewpoint 1 --in-place "${camera[@]}"
  if [ -n "$other" ]; then
    measure other "$other" --scene "$scene" --viewpoint 1 "${camera[@]}"
  fi
done
printf '  %-44s %8s %10s\n' "median of $rounds, alternating" cpu peak
row() { read -r cpu peak <<< "$(median "$1")"; printf '  %-44s %6.2f s %7s KiB\n' "$2" "$cpu" "$peak"; }
row stdout "--viewpoint 1 to standard output"
row inplace "--viewpoint 1 --in-place"
[ -n "$other" ] && row other "the same to standard output, $other"
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# How many times the scene is opened: each open of it reads it.
opens() {
  strace -f -qq -e trace=open,openat -o "$out/trace" "$@" > /dev/null 2>&1 || true
  grep -c -F "$(basename "$scene")\"" "$out/trace" || true
}
small="$out/hall.wrl"
printf '#VRML V2.0 utf8\nDEF Door Viewpoint { position 0 0 10 }\n' > "$small"
scene=$small
echo "  opens of the scene: listing $(opens "$cli" --scene "$small")," \
  "--add $(opens "$cli" --scene "$small" --add "${camera[@]}")," \
  "--viewpoint $(opens "$cli" --scene "$small" --viewpoint 1 "${camera[@]}")"

read -r stdout_cpu _ <<< "$(median stdout)"
read -r inplace_cpu _ <<< "$(median inplace)"
if [ "$(echo "$stdout_cpu > $inplace_cpu" | bc)" = 1 ]; then
  echo "aim: missed: standard output costs more than in place"
  exit 1
fi
