#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j 2

# Sanitizers and fuzzing, each in a build folder of its own.
if [ "${QUORVEL_TESTS_RAPIDES:-0}" != 1 ]; then
    scripts/sanitize.sh
    scripts/fuzz.sh 30
fi
