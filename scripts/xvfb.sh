# Sourced by the scripts that need a display of their own (tests/smoke.sh,
# tests/ouverture.sh, tests/paquet.sh, scripts/bench.sh). Xvfb picks a free
# display itself (-displayfd), which never races with other X servers
# started meanwhile, as xvfb-run -a can.
#
#   demarre_xvfb FOLDER   starts Xvfb (log in FOLDER/xvfb.log), exports
#                         DISPLAY and sets XVFB_PID; returns 1 if it failed
#   arrete_xvfb           stops it (safe to call when it never started)
#   attends_fenetre TITLE [PID]
#                         waits up to a minute for a mapped window with
#                         exactly this caption and prints its id; returns 1
#                         when none came, 2 as soon as process PID has ended

XVFB_PID=

demarre_xvfb() {
    local dossier=$1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dossier/display" 2>"$dossier/xvfb.log" &
    XVFB_PID=$!
    local _
    for _ in $(seq 100); do
        [ -s "$dossier/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$dossier/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dossier/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$dossier/display")"
}

arrete_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

attends_fenetre() {
    local titre=$1 pid=${2:-} id _
    for _ in $(seq 300); do
        id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$titre\"" | head -n1 | awk '{print $1}') || true
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
            echo "$id"
            return 0
        fi
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            return 2
        fi
        sleep 0.2
    done
    return 1
}
