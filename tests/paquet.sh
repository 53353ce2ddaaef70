#!/usr/bin/env bash
# The Debian package as a user meets it: builds it with CPack, installs it
# with apt-get, checks what the desktop knows of it (menu entry, icon, the
# narration type and the program that opens it), starts the installed
# program under Xvfb with a narration as its argument and looks for the
# picture on screen, then purges it and checks that no file is left in /usr.
# Needs root and changes the machine's packages: for CI or a throwaway
# machine. Refuses to run when the package is already installed.
#   tests/paquet.sh [build folder, default: build]
set -euo pipefail
. "$(dirname "$0")/../scripts/xvfb.sh"
cd "$(dirname "$0")/.."
build=${1:-build}
if [ "$(id -u)" -ne 0 ]; then
    echo "paquet.sh: installing a package needs root" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' quorvel 2>/dev/null | grep -q 'ok installed'; then
    echo "paquet.sh: quorvel is installed already; not touching it" >&2
    exit 1
fi
scripts/setup.sh --paquet
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target Quorvel
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(realpath "$build"/quorvel_*.deb)
echo "paquet: built $(basename "$deb")"
echo "paquet: depends on $(dpkg-deb -f "$deb" Depends)"
# Debian's own checks: neither an error nor a warning (notes are allowed).
lintian --fail-on error,warning "$deb" || { echo "paquet: FAILED: lintian" >&2; exit 1; }
echo "paquet: lintian finds no error or warning"

work=$(mktemp -d)
app=
nettoie() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
    arrete_xvfb
    if dpkg-query -W -f='${Status}' quorvel 2>/dev/null | grep -q 'ok installed'; then
        apt-get purge -y -qq quorvel >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap nettoie EXIT
echec() {
    echo "paquet: FAILED: $*" >&2
    exit 1
}
export DEBIAN_FRONTEND=noninteractive

# A first install brings the dependencies, which stay; the files of /usr
# are then taken with them in place, so that what the package alone adds
# and leaves behind shows.
apt-get install -y -qq "$deb" >/dev/null
apt-get purge -y -qq quorvel >/dev/null
find /usr -xdev | sort >"$work/avant"
apt-get install -y -qq "$deb" >/dev/null
echo "paquet: installed"

for f in /usr/bin/Quorvel /usr/share/applications/org.quorvel.Quorvel.desktop \
         /usr/share/mime/packages/quorvel-narration.xml /usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml; do
    [ -f "$f" ] || echec "$f is not installed"
done
# Built or installed, the program has no run path: an empty entry is the
# current folder, where a file could stand in for a library, and any entry
# is searched before the system's folders at every start.
for f in "$build/app/Quorvel" /usr/bin/Quorvel; do
    chemins=$(readelf -d "$f" | grep -E 'RPATH|RUNPATH' || true)
    [ -z "$chemins" ] || echec "$f has a run path: $chemins"
done
echo "paquet: the program has no run path"
for taille in 16 32 48 64 128 256; do
    f=/usr/share/icons/hicolor/${taille}x${taille}/apps/org.quorvel.Quorvel.png
    [ "$(identify -format '%wx%h' "$f")" = "${taille}x${taille}" ] || echec "icon $f"
done
# The manual page in English and French, as `man Quorvel` finds it, and the
# package's copyright and changelog.
for f in /usr/share/man/man1/Quorvel.1.gz /usr/share/man/fr/man1/Quorvel.1.gz \
         /usr/share/doc/quorvel/copyright /usr/share/doc/quorvel/changelog.gz; do
    [ -f "$f" ] || echec "$f is not installed"
done
for page in /usr/share/man/man1/Quorvel.1.gz /usr/share/man/fr/man1/Quorvel.1.gz; do
    for option in --exporter-web --exporter-pdf; do
        zcat "$page" | grep -q -- "${option//-/\\\\-}" || echec "$page does not document $option"
    done
    if command -v man >/dev/null; then
        avis=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$avis" ] || echec "man warns about $page: $avis"
    fi
done
desktop-file-validate /usr/share/applications/org.quorvel.Quorvel.desktop || echec "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml >/dev/null \
    || echec "AppStream metadata"

mkdir -p "$work/home" "$work/Voyage en Asie"
convert -size 200x100 xc:'#ff0000' "$work/Voyage en Asie/rouge.bmp"
printf 'rouge.bmp\r\n' >"$work/Voyage en Asie/Asie.narration"
type=$(HOME=$work/home xdg-mime query filetype "$work/Voyage en Asie/Asie.narration")
[ "$type" = application/x-quorvel-narration ] || echec "xdg-mime says $type"
defaut=$(HOME=$work/home xdg-mime query default application/x-quorvel-narration)
[ "$defaut" = org.quorvel.Quorvel.desktop ] || echec "narrations open with '$defaut'"
echo "paquet: *.narration is $type, opened by $defaut"

# The installed program, as the file manager starts it: a private Xvfb
# (-displayfd picks a free display) and a fresh home.
demarre_xvfb "$work" || echec "Xvfb did not start"
mkdir -m 700 "$work/runtime"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
    Quorvel "$work/Voyage en Asie/Asie.narration" >"$work/app.log" 2>&1 &
app=$!
# The caption changes once the narration is open; the picture is then drawn.
titre="Palimbo - $work/Voyage en Asie"
attends_fenetre "$titre" "$app" >/dev/null || {
    etat=$?
    cat "$work/app.log"
    [ $etat -eq 2 ] && echec "the program ended"
    echec "no window titled \"$titre\""
}
rouges=0
for _ in $(seq 50); do
    import -window root "$work/ecran.png"
    rouges=$(convert "$work/ecran.png" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
        -format '%[fx:round(mean*w*h)]' info:)
    [ "$rouges" -ge 20000 ] && break
    sleep 0.2
done
[ "$rouges" -ge 20000 ] || echec "the picture is not on screen ($rouges red pixels)"
echo "paquet: window \"$titre\" shows the picture ($rouges red pixels)"
kill "$app"
wait "$app" 2>/dev/null || true
app=

apt-get purge -y -qq quorvel >/dev/null
find /usr -xdev | sort >"$work/apres"
if ! diff "$work/avant" "$work/apres" >"$work/difference"; then
    cat "$work/difference"
    echec "purging left /usr changed"
fi
echo "paquet: purged, /usr as it was"
