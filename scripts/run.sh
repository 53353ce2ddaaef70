#!/usr/bin/env bash
# Sets up, builds and starts the program (the tests are built by
# scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programme
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Quorvel
exec build/app/Quorvel
