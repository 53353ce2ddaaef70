#!/usr/bin/env bash
# Starts Quorvel on a private Xvfb with a fresh HOME, waits for a mapped window
# titled "Palimbo", then closes it. Xvfb picks a free display itself
# (-displayfd), so this never races with other X servers starting meanwhile.
set -uo pipefail
prog=$1
work=$(mktemp -d)
xvfb= app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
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
