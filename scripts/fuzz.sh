#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for a
# bounded time, starting from its seed corpus in fuzz/corpus/<name>. New
# inputs go to a temporary folder, not into the repository. A broken
# property, a crash, a timeout or a run over its memory limit fails the run;
# the input that did it is kept in build-fuzz/trouvailles/.
#   scripts/fuzz.sh [seconds per target, default 30] [target...]
#   QUORVEL_BUILD_FUZZ  build folder (default: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --fuzz
build=${QUORVEL_BUILD_FUZZ:-build-fuzz}
duree=${1:-30}
[ $# -gt 0 ] && shift

# No tests and no benchmarks in this folder: it builds the fuzz targets only.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF \
    -DQUORVEL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The targets and their programs, as fuzz/CMakeLists.txt declares them.
declare -A programmes=()
while read -r nom programme; do
    programmes[$nom]=$programme
done <"$build/fuzz/fuzz_cibles.txt"
cibles=("$@")
if [ ${#cibles[@]} -eq 0 ]; then
    mapfile -t cibles < <(cut -d' ' -f1 "$build/fuzz/fuzz_cibles.txt")
fi
for cible in "${cibles[@]}"; do
    if [ -z "${programmes[$cible]:-}" ]; then
        echo "fuzz.sh: no fuzz target '$cible' (known: ${!programmes[*]})" >&2
        exit 2
    fi
done
cmake --build "$build" -j "$(nproc)" --target "${cibles[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trouvailles=$(realpath "$build")/trouvailles
mkdir -p "$trouvailles"
statut=0
for cible in "${cibles[@]}"; do
    nom=${cible#fuzz_}
    mkdir -p "$work/$nom"
    # Memory: the storage readers hold a few copies of a small input, but
    # AddressSanitizer's quarantine and the fuzzer's own corpus grow to a few
    # hundred MB in a run; the pictures are bounded by the decoders'
    # allocation limit (256 MB).
    limite=1024
    debut=$SECONDS
    # The properties are checked in the targets themselves; the leak check
    # at exit stops the process under ptrace, which was seen to hang for good
    # here, so it is left out, and a run that outlives its time by far is
    # ended rather than left to hang the whole test run.
    if QT_QPA_PLATFORM=offscreen timeout -s KILL $((duree + 120)) "${programmes[$cible]}" \
        -max_total_time="$duree" -rss_limit_mb=$limite -detect_leaks=0 \
        -timeout=30 -print_final_stats=1 -artifact_prefix="$trouvailles/$cible-" \
        "$work/$nom" "fuzz/corpus/$nom" >"$work/$nom.log" 2>&1; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$nom.log")
        echo "== $cible: ${executions:-?} executions in $((SECONDS - debut)) s, nothing found"
    else
        echo "== $cible FAILED after $((SECONDS - debut)) s:"
        tail -n 60 "$work/$nom.log"
        statut=1
    fi
done
exit $statut
