#!/bin/bash
# Builds the Debian package from a built tree into a scratch folder and checks what a user
# would get: the file list (the same as `cmake --install` gives), stripped programs, an icon
# of the right size in every folder, a menu entry and AppStream file the desktop tools accept,
# manual pages that render with every option, and no lintian error.
# usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
id=io.github.ovix.Ovix

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$scratch/out/ovix_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no $deb"; exit 1; }

# -- The files: what the package should hold, and what it and `cmake --install` hold.
{
  echo usr/bin/ovix
  echo usr/bin/ovix-cli
  echo usr/libexec/ovix/ovix-render
  echo usr/libexec/ovix/ovix-prefault.so
  echo usr/lib/ovix/ovix-preview.so
  echo usr/share/applications/$id.desktop
  echo usr/share/metainfo/$id.metainfo.xml
  echo usr/share/man/man1/ovix.1.gz
  echo usr/share/man/man1/ovix-cli.1.gz
  for size in 16 22 24 32 48 64 128 256; do echo usr/share/icons/hicolor/${size}x$size/apps/ovix.png; done
  echo usr/share/icons/hicolor/scalable/apps/ovix.svg
  for doc in README.md README.TXT copyright changelog.gz; do echo usr/share/doc/ovix/$doc; done
  (cd "$source" && ls docs/*.md docs/images/*.png) | sed 's|^|usr/share/doc/ovix/|'
  # The X3D runtime that ovix-cli --web puts beside a page, as the build copied it.
  (cd "$build/x_ite" && find . -type f) | sed 's|^\./|usr/share/ovix/x_ite/|'
} | sort -u >"$scratch/expected"
# The name is the rest of the line after five fields (some of the runtime's font licences have
# spaces in their names).
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}\.\///' | sort >"$scratch/packaged"
diff -u "$scratch/expected" "$scratch/packaged" || fail "the package's files differ from the expected list (- expected, + packaged)"
# The installed README's and guides' links to each other and to their images must work.
for page in $(cd "$source" && ls README.md docs/*.md); do
  folder=$(dirname "$page")
  for link in $(cd "$source" && grep -o '](\([^)#:]*\.\(md\|png\)\))' "$page" | sed 's/^](//; s/)$//' | sort -u); do
    target=$(realpath -m --relative-to=. "$folder/$link")
    grep -qx "usr/share/doc/ovix/$target" "$scratch/packaged" || fail "$page links to $link, which is not packaged"
  done
done

DESTDIR=$scratch/installed cmake --install "$build" --prefix /usr --strip >/dev/null
(cd "$scratch/installed" && find . -type f | sed 's|^\./||' | sort) >"$scratch/install-list"
diff -u "$scratch/packaged" "$scratch/install-list" || fail "cmake --install and the package hold different files (- package, + install)"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# -- Programs: stripped, and the command-line tool runs.
for program in bin/ovix bin/ovix-cli libexec/ovix/ovix-render libexec/ovix/ovix-prefault.so lib/ovix/ovix-preview.so; do
  if readelf -S "$root/usr/$program" | grep -Eq '\.symtab|\.debug_'; then
    fail "usr/$program is not stripped"
  fi
done
[ "$("$root/usr/bin/ovix-cli" "0 0 10" "0 0 0" "0 1 0")" = "Viewpoint { position 0 0 10 orientation 1 0 0 0 }" ] ||
  fail "the packaged ovix-cli does not print the initial line"
# ovix-cli --web finds the X3D runtime where the package puts it, beside bin in share/ovix.
printf '#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n' >"$scratch/web.wrl"
"$root/usr/bin/ovix-cli" --scene "$scratch/web.wrl" --web "$scratch/web-page" >/dev/null &&
  [ -f "$scratch/web-page/x_ite/x_ite.min.js" ] && [ -f "$scratch/web-page/index.html" ] ||
  fail "the packaged ovix-cli --web does not write a page with the runtime"
# ovix-cli finds its renderer in libexec; Coin opens zlib and simage by name, so the package
# must depend on them besides what the binaries link.
"$root/usr/bin/ovix-cli" --render "$scratch/picture.png" --size 64x48 "0 0 10" "0 0 0" "0 1 0" &&
  [ "$(head -c 8 "$scratch/picture.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the packaged ovix-cli --render does not write a PNG"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsimage20 zlib1g libegl-mesa0 libgl1-mesa-dri; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
twice=$(sed 's/, /\n/g' <<<"$depends" | sed 's/ .*//' | sort | uniq -d)
[ -z "$twice" ] || fail "the package names $twice more than once in Depends: $depends"

# -- Icons: each PNG is as large as the folder it is in says.
for png in "$root"/usr/share/icons/hicolor/*/apps/ovix.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')
  [ "${w}x$h" = "$folder" ] || fail "$folder/apps/ovix.png is ${w}x$h"
done

# -- Menu entry and software-centre metadata: valid, and pointing at what the package holds.
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not a packaged program"
# A file manager offers Ovix for VRML and X3D files (shared-mime-info maps .wrz, .x3dz... to these).
mime=$(sed -n 's/^MimeType=//p' "$desktop")
for type in model/vrml model/x3d+xml model/x3d+vrml; do
  grep -q "\(^\|;\)$type;" <<<"$mime" || fail "the desktop entry does not offer $type: MimeType=$mime"
done
grep -q '^Exec=ovix %f$' "$desktop" || fail "the desktop entry does not pass the file to ovix"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no scalable icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream metadata does not name the MIT licence"
# -- The licence: the machine-readable copyright file grants the MIT (Expat) licence to all files.
copyright=$root/usr/share/doc/ovix/copyright
head -1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "the copyright file is not machine-readable"
awk '/^Files: \*$/ { all = 1; next } all && /^License:/ { print; exit }' "$copyright" | grep -qx 'License: Expat' ||
  fail "the copyright file does not grant the Expat licence to every file"
grep -qx 'License: Expat' "$copyright" && grep -q 'Permission is hereby granted' "$copyright" ||
  fail "the copyright file lacks the Expat licence text"
# The tree check also finds the desktop entry the metadata names.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# -- Manual pages: they render without warnings, with their sections and every option.
for page in ovix ovix-cli; do
  MANWIDTH=100 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" >"$scratch/$page.txt" 2>"$scratch/$page.err" ||
    fail "man -l $page.1.gz"
  [ -s "$scratch/$page.err" ] && { cat "$scratch/$page.err"; fail "man warns about $page.1"; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$scratch/$page.txt" || fail "$page.1 has no $section section"
  done
done
# Each option line of --help ("  --x3d  ..."); --help and --version are in the synopsis.
# The section goes into a file first: grep -q ends at its first match, and under pipefail the
# sed still writing into the pipe would fail the check by SIGPIPE.
sed -n '/^OPTIONS$/,/^[A-Z]/p' "$scratch/ovix-cli.txt" >"$scratch/ovix-cli-options.txt"
for option in $("$root/usr/bin/ovix-cli" --help | sed -En 's/^ +(-[-A-Za-z0-9]+).*/\1/p' | sort -u); do
  grep -q -- "$option" "$scratch/ovix-cli-options.txt" || fail "ovix-cli.1 does not list $option under OPTIONS"
done

# -- lintian: errors fail; warnings are shown for the reader.
lintian --info "$deb" >"$scratch/lintian.txt" 2>&1 || true
grep -v '^running with root privileges' "$scratch/lintian.txt" || true
grep -q '^E:' "$scratch/lintian.txt" && fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb"): all checks passed"
