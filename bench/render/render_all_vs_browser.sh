#!/bin/bash
# ovix-cli --render-all, one contact sheet of a scene's 12 Viewpoints at 320x240 each, against
# 12 view3dscene --screenshot runs of the same Viewpoints at the same size, side by side in one
# run (target: at least 5 times faster). The scene is a 20,000-triangle mesh that each file
# inlines, so both read the same bytes for each picture.
# usage: render_all_vs_browser.sh OVIX_CLI [ROUNDS]
set -euo pipefail
cli=$1 rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
bench_setup 800x600
python3 "$here/make_mesh.py" 20000 "$work/mesh.wrl" >/dev/null

# Twelve cameras on a circle about the mesh, each looking at its centre.
viewpoints=()
for i in $(seq 0 11); do
  viewpoints+=("$(python3 - "$i" <<'PY'
import math, sys
i = int(sys.argv[1]); a = 2 * math.pi * i / 12
print(f"DEF View{i + 1} Viewpoint {{ position {20 * math.sin(a):.4f} 6 {20 * math.cos(a):.4f} "
      f"orientation 0 1 0 {a:.6f} description \"around {i * 30} degrees\" }}")
PY
)")
done
{ echo "#VRML V2.0 utf8"; printf '%s\n' "${viewpoints[@]}"; echo 'Inline { url "mesh.wrl" }'; } >"$work/all.wrl"
for i in $(seq 0 11); do
  { echo "#VRML V2.0 utf8"; echo "${viewpoints[$i]}"; echo 'Inline { url "mesh.wrl" }'; } >"$work/one$i.wrl"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; exit 1; }; echo "$(date +%s.%N) - $start" | bc -l; }
twelve_screenshots() {
  for i in $(seq 0 11); do
    DISPLAY=$display HOME=$work view3dscene "$work/one$i.wrl" --screenshot 0 "$work/t$i.png" --geometry 320x240 --no-sound
  done
}
: >"$work/ours"; : >"$work/theirs"
for _ in $(seq "$rounds"); do
  seconds "$cli" --scene "$work/all.wrl" --render-all "$work/sheet.png" --size 320x240 >>"$work/ours"
  seconds twelve_screenshots >>"$work/theirs"
done
o=$(median <"$work/ours") t=$(median <"$work/theirs")
printf 'contact sheet of 12 Viewpoints: ovix-cli --render-all %6.3f s | 12 view3dscene --screenshot %6.3f s | %.1fx faster\n' \
  "$o" "$t" "$(echo "$t / $o" | bc -l)"
