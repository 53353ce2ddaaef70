#!/usr/bin/env bash
# Builds and runs the long soak (never run by CI): 10 minutes of stepping
# through a 2,000-entry narration with comment saves, then a 100,000-entry
# narration stepped from first to last and back. See tools/endurance.cpp.
#   scripts/endurance.sh [seconds, default 600] [entries of the long narration]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${QUORVEL_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target endurance
exec "$build/tools/endurance" "$@"
