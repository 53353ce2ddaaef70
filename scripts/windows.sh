#!/usr/bin/env bash
# Cross-compiles the storage library and its tests for 64-bit Windows with
# mingw-w64 (GoogleTest from Debian's sources, in the same build) and runs the
# tests under Wine. No Qt exists for the cross compiler: the window is not
# built here.
#   QUORVEL_BUILD_WINDOWS  build folder (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
build=${QUORVEL_BUILD_WINDOWS:-build-windows}
cmake -S tests/windows -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake"
cmake --build "$build" -j "$(nproc)"

# The program file's resources: a GUI program, one manifest (no elevation,
# common controls 6) and the icon.
ressources=$build/ressources_programme.exe
entetes=$(x86_64-w64-mingw32-objdump -p "$ressources")
grep -q 'Subsystem.*(Windows GUI)' <<<"$entetes" || {
    echo "windows.sh: not a GUI program" >&2; exit 1; }
python3 - "$ressources" <<'FIN'
import sys
octets = open(sys.argv[1], 'rb').read()
for attendu, nombre in ((b'manifestVersion', 1), (b'level="asInvoker"', 1),
                        (b'Microsoft.Windows.Common-Controls', 1), ('MAINICON'.encode('utf-16-le'), 1)):
    if octets.count(attendu) != nombre:
        sys.exit('windows.sh: resources: %r found %d times' % (attendu, octets.count(attendu)))
FIN
echo "windows.sh: the program file carries its icon and manifest"

# A Wine prefix of our own, thrown away afterwards, so that nothing of the
# user's is touched and every run starts alike.
prefixe=$(mktemp -d)
trap 'WINEPREFIX=$prefixe wineserver -k 2>/dev/null || true; rm -rf "$prefixe"' EXIT
export WINEPREFIX=$prefixe WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1
# Wine shows files named ".x" as hidden unless told otherwise; Windows does
# not, and the listing tests hold it to Windows's rule.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
wine "$build/tst_storage.exe" "$@"
