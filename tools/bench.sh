#!/usr/bin/env bash
# Builds the programs optimised and prints, for aircraft configurations of
# 100 to 100,000 entries, the run's time and peak memory beside the time of
# a durable copy of the same file; then a run that finds the livery
# registered already, uninstall taking it out of the middle, check on the
# largest aircraft beside setup's run there, and check on a simulator's
# folder of 1,000 aircraft and on the half of them that are airplanes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWINDOWS_BUILDS=OFF >/dev/null
cmake --build build-bench -j2 --target setup uninstall check registration_bench durable_copy >/dev/null
build-bench/registration_bench build-bench/setup build-bench/uninstall build-bench/durable_copy build-bench/check \
  "${1:-$PWD/build-bench}"
