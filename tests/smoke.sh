#!/usr/bin/env bash
# Starts Quorvel under Xvfb with a fresh HOME, waits for a mapped window titled
# "Palimbo", then closes it.
set -euo pipefail
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
cat >"$work/check.sh" <<'INNER'
set -u
prog=$1 home=$2
HOME=$home XDG_CONFIG_HOME=$home/.config "$prog" >"$home/app.log" 2>&1 &
pid=$!
for _ in $(seq 150); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Palimbo"'; then
        id=$(xwininfo -root -tree | grep '"Palimbo"' | head -n1 | awk '{print $1}')
        if xwininfo -id "$id" | grep -q 'IsViewable'; then
            kill "$pid"; wait "$pid" 2>/dev/null
            echo "smoke: window \"Palimbo\" mapped"
            exit 0
        fi
    fi
    kill -0 "$pid" 2>/dev/null || { echo "smoke: program exited"; cat "$home/app.log"; exit 1; }
    sleep 0.2
done
kill "$pid" 2>/dev/null
echo "smoke: no window titled Palimbo"; cat "$home/app.log"
exit 1
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/check.sh" "$prog" "$work/home"
