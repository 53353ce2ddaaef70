#!/usr/bin/env bash
# The program started as the file manager starts it, with a narration as its
# argument, on a private Xvfb with a fresh home: the narration opens (the
# caption names its folder), its name UTF-8 or not. With a path that cannot
# be opened, the error dialog comes up and the window stays.
#   tests/ouverture.sh PROGRAM
set -uo pipefail
. "$(dirname "$0")/../scripts/xvfb.sh"
prog=$1
work=$(mktemp -d)
app=
nettoie() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    arrete_xvfb
    rm -rf "$work"
}
trap nettoie EXIT
echec() {
    echo "ouverture: FAILED: $*"
    cat "$work/app.log" 2>/dev/null
    exit 1
}
mkdir -p "$work/home" "$work/Voyage été"
# A 2 x 1 binary PPM, byte by byte.
printf 'P6\n2 1\n255\n\377\000\000\000\000\377' >"$work/Voyage été/a.ppm"
printf 'a.ppm\r\n' >"$work/Voyage été/Asie.narration"

demarre_xvfb "$work" || echec "Xvfb did not start"

# Waits for a mapped window with exactly this caption.
attends() {
    attends_fenetre "$1" "$app" >/dev/null
    case $? in
    0) ;;
    2) echec "the program ended" ;;
    *) echec "$2" ;;
    esac
}
lance() {
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=xcb "$prog" "$1" >"$work/app.log" 2>&1 &
    app=$!
}

lance "$work/Voyage été/Asie.narration"
attends "Palimbo - $work/Voyage été" "the narration did not open"
echo "ouverture: the narration given as argument is open"
kill "$app"; wait "$app" 2>/dev/null; app=

# A narration named on an older machine: its name is Latin-1, not UTF-8.
latin1="$work/Voyage été/Asie $(printf '\351')t$(printf '\351').narration"
printf 'a.ppm\r\n' >"$latin1"
lance "$latin1"
attends_fenetre "Palimbo - $work/Voyage été" || echec "the narration whose name is not UTF-8 did not open"
echo "ouverture: a narration whose name is not UTF-8 opens"
kill "$app"; wait "$app" 2>/dev/null; app=

# The error dialog is titled with the program's name; the window is still there.
lance "$work/Voyage été/Absente.narration"
attends "$(basename "$prog")" "no error dialog"
attends "Palimbo" "the window went away"
echo "ouverture: a path that cannot be opened shows the error dialog"
exit 0
