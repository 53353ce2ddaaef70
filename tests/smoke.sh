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
for _ in $(seq 300); do
    id=$(xwininfo -root -tree 2>/dev/null | grep '"Palimbo"' | head -n1 | awk '{print $1}')
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
        echo "smoke: window \"Palimbo\" mapped"
        exit 0
    fi
    if ! kill -0 "$app" 2>/dev/null; then
        echo "smoke: program exited"; cat "$work/app.log"; exit 1
    fi
    sleep 0.2
done
echo "smoke: no window titled Palimbo"; cat "$work/app.log"
exit 1
