#!/usr/bin/env bash
# Holds the program's own profile layer against the system's functions under
# Wine on random files, for as long as asked.
# Usage: tools/compare.sh [FILES] [SEED]   (default 20000 files, a seed from the clock)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-test -j2 --target windows_tests >/dev/null
seed=${2:-$(date +%s)}
echo "comparing ${1:-20000} random files, seed $seed"
RANDOM_PROFILES="${1:-20000}" RANDOM_SEED="$seed" \
  build-test/tests/windows_tests --gtest_filter='ProfileLayerAgainstWindows.AgreesOnRandomFiles'
