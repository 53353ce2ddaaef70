#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks, then prints every figure with its
# ratio to the reference measured in the same run. Extra arguments go to each
# benchmark program, e.g. --benchmark_filter=listing.
#   QUORVEL_BUILD          build folder (default: build)
#   QUORVEL_BENCH_ENTREES  inputs folder to reuse (made there when empty)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench
build=${QUORVEL_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target bench_tout
bench=$build/bench
for programme in bench_entrees bench_image bench_export bench_listing bench_narration bench_pas bench_verification bench_demarrage; do
    if [ ! -x "$bench/$programme" ]; then
        echo "bench.sh: $bench/$programme was not built (Google Benchmark, libvips or libjpeg missing?)" >&2
        exit 1
    fi
done

. scripts/xvfb.sh
work=$(mktemp -d)
nettoie() {
    arrete_xvfb
    rm -rf "$work"
}
trap nettoie EXIT

entrees=${QUORVEL_BENCH_ENTREES:-$work/entrees}
if [ ! -f "$entrees/pas/pas.narration" ]; then
    echo "== Making the inputs in $entrees"
    "$bench/bench_entrees" "$entrees"
fi

export QUORVEL_BENCH_RESUME=$work/figures.txt
: >"$QUORVEL_BENCH_RESUME"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
statut=0
# Interleaved repetitions spread the machine's slow moments over every
# benchmark instead of one.
options=(--benchmark_enable_random_interleaving=true "$@")
for programme in bench_image bench_export bench_listing bench_narration bench_pas bench_verification; do
    echo "== $programme"
    debut=$SECONDS
    if ! QT_QPA_PLATFORM=offscreen "$bench/$programme" "${options[@]}" "$entrees"; then
        echo "  $programme ended with an error: its figures are missing" >>"$QUORVEL_BENCH_RESUME"
        statut=1
    fi
    echo "== $programme took $((SECONDS - debut)) s"
done

echo "== bench_miniatures"
debut=$SECONDS
if ! QT_QPA_PLATFORM=offscreen "$bench/bench_miniatures" "${options[@]}" "$entrees"; then
    echo "  bench_miniatures ended with an error: its figures are missing" >>"$QUORVEL_BENCH_RESUME"
    statut=1
fi
echo "== bench_miniatures took $((SECONDS - debut)) s"

# Start-up is measured on a display server of our own.
echo "== bench_demarrage (Xvfb)"
demarre_xvfb "$work"
if ! QT_QPA_PLATFORM=xcb "$bench/bench_demarrage" "${options[@]}" "$entrees"; then
    echo "  bench_demarrage ended with an error: its figures are missing" >>"$QUORVEL_BENCH_RESUME"
    statut=1
fi

echo
echo "== All figures (medians over repetitions, [lowest..highest, n runs])"
grep -v 'targets met$' "$QUORVEL_BENCH_RESUME" || true
awk '/targets met$/ { tenues += $1; cibles += $3 } END { print "  " tenues " of " cibles " targets met" }' \
    "$QUORVEL_BENCH_RESUME"
exit $statut
