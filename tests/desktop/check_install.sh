#!/usr/bin/env bash
# Installs the build into a scratch tree and checks what lands there: the two
# programs, the desktop entry, the AppStream metadata and the icons, and that
# the desktop tools accept the metadata.
#   check_install.sh <build dir> <app id> <version> <print_version tool>
set -euo pipefail
build=$1 id=$2 version=$3 print_version=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

for f in bin/tarnela bin/tarnela-calc; do
  [ -x "$usr/$f" ] || fail "$f is not installed as an executable"
done
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
svg=$usr/share/icons/hicolor/scalable/apps/$id.svg
for f in "$desktop" "$metainfo" "$svg"; do
  [ -f "$f" ] || fail "${f#"$root"} is missing"
done
for size in 16 24 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "${png#"$root"} is missing"
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "${png#"$root"}: $(file -b "$png")"
done
# Nothing else: no test programs or build tools in the tree.
unexpected=$(cd "$usr" && find . -type f | grep -Ev "^\./(bin/tarnela|bin/tarnela-calc|share/applications/$id\.desktop|share/metainfo/$id\.metainfo\.xml|share/icons/hicolor/[^/]+/apps/$id\.(png|svg)|share/doc/(tarnela|tarnela-calc)/copyright)$" || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metadata"

# The pieces name each other consistently.
grep -qx "Exec=tarnela" "$desktop" || fail "Exec= is not the installed program"
grep -qx "Icon=$id" "$desktop" || fail "Icon= does not name the installed icon"
grep -qx "Name=Тарнела" "$desktop" || fail "Name= is not the program's name"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metadata does not launch the installed desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" \
  || fail "the release in the metadata has no date"

# The licence: MIT in the metadata, and in each package's machine-readable
# copyright file the whole text of LICENSE.
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metadata names no MIT project_license"
licence=$(dirname "$0")/../../LICENSE
for package in tarnela tarnela-calc; do
  copyright=$usr/share/doc/$package/copyright
  [ -f "$copyright" ] || fail "${copyright#"$root"} is missing"
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "$package: the copyright file is not in the machine-readable format"
  holder=$(sed -n 's/^Copyright (c) //p' "$licence")
  grep -qx "Files: \*" "$copyright" && grep -qx "Copyright: $holder" "$copyright" \
    && grep -qx "License: Expat" "$copyright" || fail "$package: the copyright file lacks Files, Copyright or License"
  # The licence paragraph's continuation lines, unfolded, are LICENSE after its holder line.
  text=$(sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //')
  expected=$(sed '1,/^Copyright (c) /d' "$licence" | sed '1{/^$/d}')
  [ "$text" = "$expected" ] || fail "$package: the licence in the copyright file is not LICENSE's"
done

# The installed program carries its version data.
expected=$(printf '%s\n' "Тарнела" "$version" "Программа предназначена для интерполяции численных значений.")
actual=$("$print_version" "$usr/bin/tarnela") || fail "the installed program has no version data"
[ "$actual" = "$expected" ] || fail "version data of the installed program: $actual"
echo "install tree OK"
