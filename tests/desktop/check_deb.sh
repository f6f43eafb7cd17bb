#!/usr/bin/env bash
# Builds the two Debian packages (tarnela-calc, the command-line program
# without Qt, and tarnela, the window) into a scratch folder and checks their
# control fields, their dependencies (from dpkg-shlibdeps and what the window
# loads at run time) and their contents; then unpacks them and runs the
# calculator from its own package alone. The last argument tells how the build
# links tarnela-calc's C++ run-time: "static" (the release build) or "shared"
# (a sanitizer build).
#   check_deb.sh <build dir> <app id> <version> <print_version tool> static|shared
set -euo pipefail
build=$1 id=$2 version=$3 print_version=$4 calc_runtime=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
window=$out/tarnela_${version}_${arch}.deb
calc=$out/tarnela-calc_${version}_${arch}.deb
debs=$(cd "$out" && ls -- *.deb | sort | tr '\n' ' ')
[ "$debs" = "tarnela-calc_${version}_${arch}.deb tarnela_${version}_${arch}.deb " ] \
  || fail "expected the packages tarnela and tarnela-calc, got: $debs"

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$window" "$calc"; do
  name=$(basename "$deb"); name=${name%%_*}
  [ "$(field "$deb" Package)" = "$name" ] || fail "Package: $(field "$deb" Package)"
  [ "$(field "$deb" Version)" = "$version" ] || fail "$name: Version: $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$name: Architecture: $(field "$deb" Architecture)"
  [ -n "$(field "$deb" Maintainer)" ] || fail "$name: no Maintainer"
  [ "$(field "$deb" Section)" = math ] || fail "$name: Section: $(field "$deb" Section)"
done
versioned() { echo "$1" | grep -Eq "(^|, )${2//+/\\+} \(>= [^)]+\)(,|$)"; }

# tarnela-calc: the C library, the C++ one only when it is not linked in, and
# the readers of workbooks (minizip, expat); nothing else (no Qt).
depends=$(field "$calc" Depends)
echo "tarnela-calc Depends: $depends"
case $calc_runtime in
  static) required=(libc6 libminizip1 libexpat1) absent=(libstdc++6 libgcc-s1) ;;
  shared) required=(libc6 libstdc++6 libminizip1 libexpat1) absent=() ;;
  *) fail "the last argument must be static or shared, not '$calc_runtime'" ;;
esac
for lib in "${required[@]}"; do
  versioned "$depends" "$lib" || fail "tarnela-calc: Depends lacks a versioned $lib"
done
for lib in "${absent[@]}"; do
  if echo "$depends" | grep -Eq "(^|, )${lib//+/\\+}( |,|$)"; then
    fail "tarnela-calc links $lib in, yet depends on it"
  fi
done
others=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Evx 'libc6|libstdc\+\+6|libgcc-s1|libminizip1|libexpat1|lib[a-z]*san[0-9]*' || true)
# (A sanitized build also links the sanitizers' runtimes: those are allowed.)
[ -z "$others" ] || fail "tarnela-calc depends on more than the C, C++, zip and XML libraries: $others"

# tarnela: the window, with Qt, and tarnela-calc of the same version.
depends=$(field "$window" Depends)
echo "tarnela Depends: $depends"
echo "$depends" | grep -Eq "(^|, )tarnela-calc \(= ${version//./\\.}\)(,|$)" \
  || fail "tarnela: Depends lacks tarnela-calc (= $version)"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  versioned "$depends" "$lib" || fail "tarnela: Depends lacks a versioned $lib"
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

files() { dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$'; }
[ "$(files "$calc" | tr '\n' ' ')" = "./usr/bin/tarnela-calc ./usr/share/doc/tarnela-calc/copyright " ] \
  || fail "tarnela-calc holds: $(files "$calc")"
contents=$(files "$window")
for f in ./usr/bin/tarnela \
         ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/48x48/apps/$id.png \
         ./usr/share/doc/tarnela/copyright; do
  echo "$contents" | grep -qx "$f" || fail "the package tarnela lacks $f"
done
echo "$contents" | grep -qx ./usr/bin/tarnela-calc && fail "both packages hold tarnela-calc"

root=$out/root
dpkg-deb -x "$window" "$root"
# Stripping keeps the version data.
"$print_version" "$root/usr/bin/tarnela" | head -n 2 | tail -n 1 | grep -qx "$version" \
  || fail "the packaged program lost its version data"

# tarnela-calc runs from its package alone: unpacked by itself, in a bare
# environment, it computes, and every library it loads belongs to a package it
# depends on, directly or through those packages' own Depends (minizip brings
# zlib).
calcroot=$out/calc
dpkg-deb -x "$calc" "$calcroot"
calc_depends=$(field "$calc" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
# The dependencies and, as installed here, theirs in turn.
allowed=" "
queue=($calc_depends)
while [ ${#queue[@]} -gt 0 ]; do
  p=${queue[0]}
  queue=("${queue[@]:1}")
  case $allowed in *" $p "*) continue ;; esac
  allowed="$allowed$p "
  queue+=($(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$p" 2>/dev/null | tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//' | grep . || true))
done
result=$(env -i "$calcroot/usr/bin/tarnela-calc" --decimal-separator=, 1-0 A1_1=1 A1_2=2 V1=10 V2=20 A=1,5) \
  || fail "the packaged tarnela-calc does not run"
[ "$result" = 15 ] || fail "the packaged tarnela-calc computes $result"
# The loader's own list of what it maps for the program, with the paths found.
loaded=$(env -i LD_TRACE_LOADED_OBJECTS=1 "$calcroot/usr/bin/tarnela-calc" | awk '$2 == "=>" {print $3} $2 != "=>" && $1 ~ /^\// {print $1}')
[ -n "$loaded" ] || fail "no libraries seen loading"
owner_of() {  # the package of a file, whichever of /lib or /usr/lib dpkg knows it by
  local real; real=$(readlink -f "$1")
  for p in "$1" "$real" "${real#/usr}" "/usr$real"; do
    dpkg-query -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1 && return
  done
}
for lib in $loaded; do
  owner=$(owner_of "$lib")
  echo "tarnela-calc loads $lib ($owner)"
  case $allowed in *" $owner "*) ;; *) fail "tarnela-calc loads $lib from ${owner:-no package}, not a dependency" ;; esac
  if [ "$calc_runtime" = static ]; then
    case $(basename "$lib") in libstdc++.so*|libgcc_s.so*) fail "tarnela-calc loads $lib, which it should link in" ;; esac
  fi
done
echo "packages OK"
