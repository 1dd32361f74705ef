#!/bin/bash
# The small tour row: 48 frames at 320x240 of a 4-key tour over a small scene (a grid of lines
# and three balls), where each frame is cheap and starting workers or compressing hard would
# cost more than drawing; ovix-cli --render-frames against view3dscene --screenshot-range of
# the same animation and frames, whole processes in alternating rounds (target: at least 5 times
# faster), the CPU time of all processes beside the wall clock.
# usage: tour_small.sh BUILD_DIR [ROUNDS] [OTHER_OVIX_CLI]: with another ovix-cli (an older
# build), its frames are timed in the same rounds.
set -euo pipefail
build=$1 rounds=${2:-5} other=${3:-}
cli=$build/ovix-cli
here=$(cd "$(dirname "$0")" && pwd)
source "$here/render/xvfb.sh"
bench_setup 800x600

python3 - "$work/small.wrl" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("#VRML V2.0 utf8\n")
    points, lines = [], []
    for i in range(11):
        points += [f"{i - 5} 0 -5", f"{i - 5} 0 5", f"-5 0 {i - 5}", f"5 0 {i - 5}"]
        lines += [f"{4 * i} {4 * i + 1} -1", f"{4 * i + 2} {4 * i + 3} -1"]
    f.write("Shape { geometry IndexedLineSet { coord Coordinate { point [ %s ] } coordIndex [ %s ] } }\n"
            % (", ".join(points), " ".join(lines)))
    for x, colour in ((-2, "1 0 0"), (0, "0 1 0"), (2, "0 0 1")):
        f.write("Transform { translation %d 1 0 children Shape { appearance Appearance { material "
                "Material { diffuseColor %s } } geometry Sphere { radius 0.8 } } }\n" % (x, colour))
PY
printf '%s\n' "0 3 10  0 0 0  0 1 0" "10 4 0  0 0 0  0 1 0" "0 5 -10  0 0 0  0 1 0" "-10 4 0  0 0 0  0 1 0" \
  >"$work/keys.txt"
# 2 s at 24 frames a second, looping: 48 frames.
"$cli" --scene "$work/small.wrl" --add-tour "$work/keys.txt" --duration 2 --loop >"$work/tour.wrl"

measure() {  # file command...: appends "wall cpu" (cpu: user + system, children included)
  local file=$1
  shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; exit 1; }
  read -r wall user sys <"$work/time"
  echo "$wall $(echo "$user + $sys" | bc)" >>"$file"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
frames=(--tour "$work/keys.txt" --duration 2 --loop --fps 24 --size 320x240 --scene "$work/small.wrl" --render-frames)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "small scene: a grid and three balls; tour: 4 keys, 48 frames at 320x240, $rounds alternating rounds"
mkdir "$work/ours" "$work/theirs" "$work/other"
: >"$work/o" ; : >"$work/t" ; : >"$work/b"
for _ in $(seq "$rounds"); do
  rm -f "$work"/ours/* "$work"/theirs/* "$work"/other/*
  measure "$work/o" "$cli" "${frames[@]}" "$work/ours"
  DISPLAY=$display HOME=$work measure "$work/t" view3dscene "$work/tour.wrl" --viewpoint Tour \
    --screenshot-range 0 "$(echo "1 / 24" | bc -l)" 48 "$work/theirs/frame@counter(4).png" --geometry 320x240 --no-sound
  [ -z "$other" ] || measure "$work/b" "$other" "${frames[@]}" "$work/other"
done
n=$(ls "$work/ours" | wc -l) m=$(ls "$work/theirs" | wc -l)
[ "$n" = 48 ] && [ "$m" = 48 ] || { echo "FAILED: $n and $m frames, not 48 each"; exit 1; }
row() {  # label file
  printf '  %-44s %6.3f s wall %6.3f s cpu %6.1f fps\n' "$1" "$(cut -d' ' -f1 "$2" | median)" \
    "$(cut -d' ' -f2 "$2" | median)" "$(echo "48 / $(cut -d' ' -f1 "$2" | median)" | bc -l)"
}
row "ovix-cli --render-frames" "$work/o"
row "view3dscene --screenshot-range" "$work/t"
[ -z "$other" ] || row "ovix-cli --render-frames, $other" "$work/b"
o=$(cut -d' ' -f1 "$work/o" | median) t=$(cut -d' ' -f1 "$work/t" | median)
factor=$(echo "$t / $o" | bc -l)
printf '  %.1fx faster than view3dscene\n' "$factor"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
(( $(echo "$factor >= 5" | bc) )) || { echo "MISSED: the small tour is less than 5 times as fast"; exit 1; }
