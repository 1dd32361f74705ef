#!/bin/bash
# ovix-cli --render against view3dscene --screenshot, whole processes, the same file and camera
# at 640x480, in alternating rounds: median wall time and peak resident memory of each, for the
# reference scene and a generated 200,000-triangle scene. Both on Mesa's llvmpipe (view3dscene
# under an Xvfb of this script's own).
# usage: render_vs_browser.sh OVIX_CLI [ROUNDS]
set -euo pipefail
cli=$1 rounds=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
bench_setup 800x600

triangles=$(python3 "$here/make_mesh.py" 200000 "$work/mesh.wrl")
camera=("0 12 24" "0 0 0" "0 1 0")
# The reference scene as a file for view3dscene: ovix-cli draws its own, a grid, axes and two
# balls; this is as much.
cat >"$work/reference.wrl" <<VRML
#VRML V2.0 utf8
Viewpoint { position 0 12 24 orientation -1 0 0 0.4636 }
Shape { appearance Appearance { material Material { emissiveColor 0.5 0.5 0.5 } }
  geometry IndexedLineSet { coord Coordinate { point [ -10 0 -10, 10 0 -10, -10 0 10, 10 0 10 ] } coordIndex [ 0 1 -1 2 3 -1 0 2 -1 1 3 -1 ] } }
Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } } geometry Sphere { radius 0.8 } }
Transform { translation 0 4 0 children Shape { appearance Appearance { material Material { emissiveColor 0 1 1 } } geometry Sphere { radius 0.8 } } }
VRML

measure() {  # label, command...: prints "seconds peak_kib"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "mesh: $triangles triangles, $(du -k "$work/mesh.wrl" | cut -f1) KiB"
for scene in reference mesh; do
  : >"$work/ours" ; : >"$work/theirs"
  for _ in $(seq "$rounds"); do
    if [ $scene = reference ]; then
      measure "$cli" --render "$work/o.png" --size 640x480 "${camera[@]}" >>"$work/ours"
    else
      measure "$cli" --render "$work/o.png" --size 640x480 --scene "$work/mesh.wrl" "${camera[@]}" >>"$work/ours"
    fi
    DISPLAY=$display HOME=$work measure view3dscene "$work/$scene.wrl" --screenshot 0 "$work/t.png" \
      --geometry 640x480 --no-sound >>"$work/theirs"
  done
  o=$(cut -d' ' -f1 "$work/ours" | median) t=$(cut -d' ' -f1 "$work/theirs" | median)
  om=$(cut -d' ' -f2 "$work/ours" | median) tm=$(cut -d' ' -f2 "$work/theirs" | median)
  printf '%-9s ovix-cli --render %6.3f s %7.1f MiB | view3dscene --screenshot %6.3f s %7.1f MiB | %.1fx faster\n' \
    $scene "$o" "$(echo "$om / 1024" | bc -l)" "$t" "$(echo "$tm / 1024" | bc -l)" "$(echo "$t / $o" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
