#!/bin/bash
# The tour row: 100 frames of a 10-key tour over the 200,000-triangle scene at 640x480, ovix-cli
# --render-frames against view3dscene --screenshot-range of the same animation and frames, as
# whole processes in alternating rounds (target: at least 5 times faster), with frames a second
# and peak memory (of the largest process: --render-frames forks workers that share the scene
# they read before); and the cost of computing the animation for 1,000 keys.
# usage: tour.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-3}
cli=$build/ovix-cli
here=$(cd "$(dirname "$0")" && pwd)
source "$here/render/xvfb.sh"
bench_setup 800x600

triangles=$(python3 "$here/render/make_mesh.py" 200000 "$work/mesh.wrl")
# Ten keys round the mesh, rising and falling, looking at points near its middle.
python3 - "$work/keys.txt" <<'PY'
import math, sys
with open(sys.argv[1], "w") as f:
    for k in range(10):
        a = 2 * math.pi * k / 10
        r = 22 + 4 * math.sin(3 * a)
        f.write(f"{r * math.sin(a):.2f} {10 + 4 * math.cos(2 * a):.2f} {r * math.cos(a):.2f}  "
                f"{2 * math.sin(a + 1):.2f} 0 {2 * math.cos(a + 1):.2f}  0 1 0\n")
PY
# 4 s at 25 frames a second, looping: frames at 0, 0.04 ... 3.96 s, 100 of them.
"$cli" --scene "$work/mesh.wrl" --add-tour "$work/keys.txt" --duration 4 --loop >"$work/tour.wrl"
samples=$(grep -o 'key \[[^]]*\]' "$work/tour.wrl" | head -1 | wc -w)

measure() {  # command...: appends "seconds peak_kib"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "mesh: $triangles triangles; tour: 10 keys, $((samples - 3)) animation keys, 100 frames at 640x480"
mkdir "$work/ours" "$work/theirs"
: >"$work/o" ; : >"$work/t"
for _ in $(seq "$rounds"); do
  rm -f "$work"/ours/* "$work"/theirs/*
  measure "$cli" --tour "$work/keys.txt" --duration 4 --loop --fps 25 --size 640x480 --scene "$work/mesh.wrl" \
    --render-frames "$work/ours" >>"$work/o"
  DISPLAY=$display HOME=$work measure view3dscene "$work/tour.wrl" --viewpoint Tour \
    --screenshot-range 0 0.04 100 "$work/theirs/frame@counter(4).png" --geometry 640x480 --no-sound >>"$work/t"
done
ours=$(ls "$work/ours" | wc -l) theirs=$(ls "$work/theirs" | wc -l)
[ "$ours" = 100 ] && [ "$theirs" = 100 ] || { echo "FAILED: $ours and $theirs frames, not 100 each"; exit 1; }
o=$(cut -d' ' -f1 "$work/o" | median) t=$(cut -d' ' -f1 "$work/t" | median)
om=$(cut -d' ' -f2 "$work/o" | median) tm=$(cut -d' ' -f2 "$work/t" | median)
factor=$(echo "$t / $o" | bc -l)
printf 'tour      ovix-cli --render-frames %6.2f s %5.1f fps %7.1f MiB (largest process) | view3dscene --screenshot-range %6.2f s %5.1f fps %7.1f MiB | %.1fx faster\n' \
  "$o" "$(echo "100 / $o" | bc -l)" "$(echo "$om / 1024" | bc -l)" \
  "$t" "$(echo "100 / $t" | bc -l)" "$(echo "$tm / 1024" | bc -l)" "$factor"

# The animation alone for 1,000 keys: a long walk through a field of targets.
python3 - "$work/keys1000.txt" <<'PY'
import math, sys
with open(sys.argv[1], "w") as f:
    for k in range(1000):
        a = k * 0.05
        f.write(f"{30 * math.sin(a) + k * 0.1:.2f} {5 + 2 * math.sin(a * 3):.2f} {30 * math.cos(a):.2f} "
                f"{k * 0.1:.2f} 0 0 0 1 0\n")
PY
: >"$work/a"
for _ in $(seq 5); do measure "$cli" --tour "$work/keys1000.txt" >>"$work/a"; done
"$cli" --tour "$work/keys1000.txt" >"$work/tour1000.wrl"
keys1000=$(grep -o 'key \[[^]]*\]' "$work/tour1000.wrl" | head -1 | wc -w)
printf 'animation for 1000 keys: %.3f s (whole ovix-cli --tour process), %.1f MiB, %d animation keys\n' \
  "$(cut -d' ' -f1 "$work/a" | median)" "$(echo "$(cut -d' ' -f2 "$work/a" | median) / 1024" | bc -l)" "$((keys1000 - 3))"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
(( $(echo "$factor >= 5" | bc) )) || { echo "MISSED: ovix-cli --render-frames is less than 5 times as fast"; exit 1; }
