#!/usr/bin/env bash
# Builds and runs the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests of the work done off the GUI
# thread under ThreadSanitizer (the background decode, the exports, the
# narration check), each in a build folder of its own. Any report fails the
# run: every sanitizer stops at its first finding and the test fails.
#   QUORVEL_SANITIZE_ETAPES  which runs: "asan tsan" (default), or one of them
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
etapes=${QUORVEL_SANITIZE_ETAPES:-asan tsan}
# The benchmarks are no tests; a sanitized copy of them would only cost time.
communes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# Leaks are judged too; none is reported, so nothing is suppressed.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_odr_violation=2
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Qt is not built with ThreadSanitizer: what its own code does between its
# own threads (parallel image conversion, thread naming) is not judged,
# only what our code does; our hand-over of jobs to Qt's pool is declared
# to it in image/prechargement.cpp.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1

for etape in $etapes; do
    debut=$SECONDS
    case $etape in
    asan)
        echo "== AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite (build-asan)"
        cmake -S . -B build-asan "${communes[@]}" -DQUORVEL_SANITIZE=address,undefined
        cmake --build build-asan -j "$(nproc)"
        ctest --test-dir build-asan --output-on-failure -j 2
        ;;
    tsan)
        echo "== ThreadSanitizer: background decode, exports, check (build-tsan)"
        # Window tests join one program: only these are compiled into it.
        fenetre=(tst_prechargement tst_verifier)
        # tst_export is left out: ThreadSanitizer ends it when a thread starts
        # after a fork in its multi-threaded process.
        autres=(tst_verification tst_rendu)
        liste_fenetre=$(IFS=';'; echo "${fenetre[*]}")
        motif=$(IFS='|'; echo "^(${fenetre[*]}|${autres[*]})\$")
        cmake -S . -B build-tsan "${communes[@]}" -DQUORVEL_SANITIZE=thread \
            -DQUORVEL_TESTS_FENETRE="$liste_fenetre"
        cmake --build build-tsan -j "$(nproc)" --target tests_fenetre "${autres[@]}"
        # ThreadSanitizer's memory layout does not fit every randomised
        # address space of recent kernels: run without randomisation where
        # the system lets us.
        sans_alea=()
        if setarch "$(uname -m)" -R true 2>/dev/null; then
            sans_alea=(setarch "$(uname -m)" -R)
        fi
        "${sans_alea[@]}" ctest --test-dir build-tsan --output-on-failure -R "$motif"
        ;;
    *)
        echo "sanitize.sh: unknown run '$etape'" >&2
        exit 2
        ;;
    esac
    echo "== $etape took $((SECONDS - debut)) s"
done
