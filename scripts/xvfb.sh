# Sourced by the scripts that need a display of their own (tests/smoke.sh,
# scripts/bench.sh). Xvfb picks a free display itself (-displayfd), which
# never races with other X servers started meanwhile, as xvfb-run -a can.
#
#   demarre_xvfb FOLDER   starts Xvfb (log in FOLDER/xvfb.log), exports
#                         DISPLAY and sets XVFB_PID; returns 1 if it failed
#   arrete_xvfb           stops it (safe to call when it never started)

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
