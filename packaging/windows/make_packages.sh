#!/bin/sh
# The packages of the Windows build: a zip for each of 64-bit and 32-bit Windows (the two
# programs, the licence and README.TXT) and the 64-bit installer, into WINDOWS_BUILD/packages.
#
# make_packages.sh WINDOWS_BUILD
set -eu
build=$(cd "$1" && pwd)
sources=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(Ovix VERSION \([0-9.]*\).*/\1/p' "$sources/CMakeLists.txt")
out="$build/packages"
rm -rf "$out"
mkdir -p "$out"

for arch in x64 x86; do
  stage="$out/ovix-$version-$arch"
  mkdir -p "$stage"
  cp "$build/$arch/ovix.exe" "$build/$arch/ovix-cli.exe" "$sources/README.TXT" "$stage/"
  cp "$sources/LICENSE" "$stage/LICENSE.txt"
  # The programs as built, the texts as written: -X leaves out Unix owners and times beyond the
  # file's own, so that the zip reads alike wherever it is opened.
  (cd "$out" && zip -q -X -r "ovix-$version-windows-$arch.zip" "ovix-$version-$arch")
  rm -rf "$stage"
done

makensis -V2 -DVERSION="$version" -DPROGRAMS="$build/x64" -DSOURCES="$sources" \
  -DOUTFILE="$out/ovix-$version-windows-x64-setup.exe" "$sources/packaging/windows/ovix.nsi"
ls "$out"
