#!/bin/bash
# The renderer's figures: a new camera to the Preview's picture on screen, 200,000 triangles at
# 640x480 on llvmpipe (target: 100 ms), and ovix-cli --render against view3dscene --screenshot
# as whole processes (target: at least 3 times faster), with their peak memory; a drag over
# the Preview (navigation_drag); a contact sheet of 12 Viewpoints against 12 view3dscene runs
# (target: at least 5 times faster).
# usage: render.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/render/xvfb.sh"
bench_setup 1024x768
python3 "$here/render/make_mesh.py" 200000 "$work/mesh.wrl" >/dev/null

status=0
line=$(DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work \
  /usr/bin/time -f "%M" -o "$work/preview-peak" "$build/preview_frame" "$work/mesh.wrl" 40)
echo "$line; peak memory $(echo "$(cat "$work/preview-peak") / 1024" | bc -l | xargs printf '%.1f') MiB"
median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")
(( $(echo "$median <= 100" | bc) )) || { echo "MISSED: the preview's median frame is over 100 ms"; status=1; }

# A scene of many groups (a PROTO of 1,000 Transforms used 300 times): its first picture, drawn
# on the thread that answers input (it took seconds while Coin gave each group a cache of its own).
python3 -c 'body = " ".join(["Transform { children [ ] }"] * 1000)
print("#VRML V2.0 utf8\nPROTO Heavy [ ] { Group { children [ %s ] } }\nShape { geometry Box { } }" % body)
print("\n".join(["Heavy { }"] * 300))' > "$work/groups.wrl"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work \
  "$build/preview_frame" "$work/groups.wrl" 5 | sed 's/^preview/preview, 300,000 groups/'

# The navigation row: a scripted drag over the same scene, the boxes following (targets: 30
# frames per second, the last pointer event on screen within 50 ms).
if line=$(DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work \
    "$build/navigation_drag" "$work/mesh.wrl"); then
  echo "$line"
  fps=$(sed -E 's/.*: ([0-9.]+) frames per second.*/\1/' <<<"$line")
  delay=$(sed -E 's/.*after ([0-9.]+) ms.*/\1/' <<<"$line")
  (( $(echo "$fps >= 30" | bc) )) || { echo "MISSED: the drag draws fewer than 30 frames per second"; status=1; }
  (( $(echo "$delay <= 50" | bc) )) || { echo "MISSED: the drag's last event is on screen after more than 50 ms"; status=1; }
else
  echo "FAILED: the navigation drag"; status=1
fi

"$here/render/render_vs_browser.sh" "$build/ovix-cli" | tee "$work/versus"
while read -r factor; do
  (( $(echo "$factor >= 3" | bc) )) || { echo "MISSED: ovix-cli --render is less than 3 times as fast"; status=1; }
done < <(sed -En 's/.*\| ([0-9.]+)x faster$/\1/p' "$work/versus")
"$here/render/render_all_vs_browser.sh" "$build/ovix-cli" | tee "$work/sheet"
factor=$(sed -En 's/.*\| ([0-9.]+)x faster$/\1/p' "$work/sheet")
(( $(echo "$factor >= 5" | bc) )) || { echo "MISSED: ovix-cli --render-all is less than 5 times as fast"; status=1; }
exit $status
