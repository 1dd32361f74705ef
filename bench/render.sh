#!/bin/bash
# The renderer's figures: a new camera to the Preview's picture on screen, 200,000 triangles at
# 640x480 on llvmpipe (target: 100 ms), and ovix-cli --render against view3dscene --screenshot
# as whole processes (target: at least 3 times faster), with their peak memory; a contact sheet
# of 12 Viewpoints against 12 view3dscene runs (target: at least 5 times faster).
# usage: render.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
source "$here/render/xvfb.sh"
start_xvfb 1024x768 "$work"
python3 "$here/render/make_mesh.py" 200000 "$work/mesh.wrl" >/dev/null

status=0
line=$(DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work \
  /usr/bin/time -f "%M" -o "$work/preview-peak" "$build/preview_frame" "$work/mesh.wrl" 40)
echo "$line; peak memory $(echo "$(cat "$work/preview-peak") / 1024" | bc -l | xargs printf '%.1f') MiB"
median=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line")
(( $(echo "$median <= 100" | bc) )) || { echo "MISSED: the preview's median frame is over 100 ms"; status=1; }

"$here/render/render_vs_browser.sh" "$build/ovix-cli" | tee "$work/versus"
while read -r factor; do
  (( $(echo "$factor >= 3" | bc) )) || { echo "MISSED: ovix-cli --render is less than 3 times as fast"; status=1; }
done < <(sed -En 's/.*\| ([0-9.]+)x faster$/\1/p' "$work/versus")
"$here/render/render_all_vs_browser.sh" "$build/ovix-cli" | tee "$work/sheet"
factor=$(sed -En 's/.*\| ([0-9.]+)x faster$/\1/p' "$work/sheet")
(( $(echo "$factor >= 5" | bc) )) || { echo "MISSED: ovix-cli --render-all is less than 5 times as fast"; status=1; }
exit $status
