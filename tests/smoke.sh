#!/usr/bin/env bash
# Starts Quorvel on a private Xvfb with a fresh HOME, waits for a mapped window
# titled "Palimbo", then closes it.
set -uo pipefail
. "$(dirname "$0")/../scripts/xvfb.sh"
prog=$1
work=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    arrete_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
demarre_xvfb "$work" || exit 1
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=xcb "$prog" >"$work/app.log" 2>&1 &
app=$!
attends_fenetre Palimbo "$app" >/dev/null
case $? in
0) echo "smoke: window \"Palimbo\" mapped"; exit 0 ;;
2) echo "smoke: program exited" ;;
*) echo "smoke: no window titled Palimbo" ;;
esac
cat "$work/app.log"
exit 1
