#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks its control
# fields, its dependencies (from dpkg-shlibdeps and what the window loads at
# run time) and its contents; then unpacks it and runs the calculator it
# carries.
#   check_deb.sh <build dir> <app id> <version> <print_version tool>
set -euo pipefail
build=$1 id=$2 version=$3 print_version=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "expected one package, got: $deb"
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tarnela_${version}_${arch}.deb" ] || fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnela ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = math ] || fail "Section: $(field Section)"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  pattern="(^|, )${lib//+/\\+} \(>= [^)]+\)(,|$)"
  echo "$depends" | grep -Eq "$pattern" || fail "Depends lacks a versioned $lib"
done

# What the window loads at run time, unseen by dpkg-shlibdeps: Qt's X11
# platform plugin, the compose input context (dead keys) and Qt's Russian
# texts. The package holding each must be a dependency, so that an install
# without recommended packages gives a working, wholly Russian window.
for file in '*/qt6/plugins/platforms/libqxcb.so' \
            '*/qt6/plugins/platforminputcontexts/libcomposeplatforminputcontextplugin.so' \
            '*/qt6/translations/qtbase_ru.qm'; do
  owner=$(dpkg-query -S "$file" | head -n 1 | cut -d: -f1) || fail "no installed package holds $file"
  echo "$depends" | grep -Eq "(^|, )${owner}( |,|$)" || fail "Depends lacks $owner, which holds $file"
done
echo "$depends" | grep -Eq '(^|, )qt6-translations-l10n(,|$| )' || fail "Depends lacks qt6-translations-l10n"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tarnela ./usr/bin/tarnela-calc \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/48x48/apps/$id.png; do
  echo "$contents" | grep -qx "$f" || fail "the package lacks $f"
done

root=$out/root
dpkg-deb -x "$deb" "$root"
# Stripping keeps the version data.
"$print_version" "$root/usr/bin/tarnela" | head -n 2 | tail -n 1 | grep -qx "$version" \
  || fail "the packaged program lost its version data"
# The packaged calculator runs with the libraries the dependencies name.
result=$("$root/usr/bin/tarnela-calc" --decimal-separator=, 1-0 A1_1=1 A1_2=2 V1=10 V2=20 A=1,5) \
  || fail "the packaged tarnela-calc does not run"
[ "$result" = 15 ] || fail "the packaged tarnela-calc computes $result"
echo "package OK"
