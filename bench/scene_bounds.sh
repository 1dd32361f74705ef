#!/bin/bash
# Scenes that are hostile by their size but valid: a chain of PROTOs, each using the one before
# once (the time and peak memory of one picture at 100 to 1,000 levels: they should grow in
# step with the levels, not with their square), and a contact sheet of 10,000 Viewpoints (its
# peak memory should be that of a few pictures, not of the sheet).
# usage: scene_bounds.sh BUILD_DIR [LEVELS...]
set -euo pipefail
build=$1
shift
levels=${*:-100 200 400 1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
cli="$build/ovix-cli"
for n in $levels; do
  python3 - "$n" > "$work/chain$n.wrl" <<'PY'
import sys
n = int(sys.argv[1])
print("#VRML V2.0 utf8\nPROTO P0 [ ] { Shape { geometry Box { } } }")
for i in range(1, n):
    print(f"PROTO P{i} [ ] {{ Transform {{ children P{i - 1} {{ }} }} }}")
print(f"P{n - 1} {{ }}")
PY
  /usr/bin/time -f "%e %M" -o "$work/t" "$cli" --scene "$work/chain$n.wrl" --render "$work/chain.png" \
    --timeout 600 "0 0 10" "0 0 0" "0 1 0"
  read -r seconds kib < "$work/t"
  echo "PROTO chain of $n levels: $seconds s, peak memory $((kib / 1024)) MiB"
done
python3 -c 'print("#VRML V2.0 utf8\nShape { geometry Box { } }")
print("\n".join("Viewpoint { position %d 0 10 }" % (i % 7) for i in range(10000)))' > "$work/many.wrl"
/usr/bin/time -f "%e %M" -o "$work/t" "$cli" --scene "$work/many.wrl" --render-all "$work/sheet.png" --size 80x60
read -r seconds kib < "$work/t"
echo "contact sheet of 10,000 Viewpoints at 80x60: $seconds s, peak memory $((kib / 1024)) MiB"
