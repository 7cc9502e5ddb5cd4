#!/usr/bin/env bash
# Builds the programs optimised and prints, for aircraft configurations of
# 100 to 100,000 entries, the time and peak memory of setup's run, of a run
# that finds the livery registered already, of uninstall taking it out of
# the middle and of check, each beside the time of reading the same file
# once, of mapping it once and of a durable copy of it; then check --fix
# closing a gap near the start of the file at 100,000 entries, on two
# shapes, beside setup, the durable copy and check on the same tree, against
# its goal of 1.5 times check plus two durable copies, and check beside
# reading the file once and listing each folder once; then check on hostile shapes, on
# entries that each have a texture folder of their own, and on a
# simulator's folder of 1,000 aircraft and on the half of them that are
# airplanes. The first table is drawn as well, into
# docs/performance.svg.
# Usage: tools/bench.sh [SCRATCH_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWINDOWS_BUILDS=OFF >/dev/null
cmake --build build-bench -j2 --target setup uninstall check registration_bench durable_copy read_once map_once \
  list_once >/dev/null
build-bench/registration_bench build-bench/setup build-bench/uninstall build-bench/durable_copy build-bench/check \
  build-bench/read_once build-bench/map_once build-bench/list_once build-bench/figures.tsv \
  "${1:-$PWD/build-bench}"
gnuplot -e "figures='build-bench/figures.tsv'; picture='docs/performance.svg'; \
taken='$(date -u +%Y-%m-%d), $(nproc) cores'" bench/Figures.gp
echo "drawn into docs/performance.svg"
