#!/usr/bin/env bash
# Rewrites the committed golden listings (hosts/tests/golden/rows/*.listing)
# from the current code: builds the golden test and the programs it runs,
# then runs it with QZ_GOLDEN_REGENERATE=1, which writes each row's serial
# listing and still checks that the four-thread job gives the same one.
# Review the change with `git diff hosts/tests/golden/rows` before keeping it.
#
#   hosts/tests/golden/regenerate.sh [BUILD_DIR]   (default: build/debug)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
build_dir=${1:-$source_dir/build/debug}

if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_BUILD_TESTS=ON
fi
cmake --build "$build_dir" --target golden_jobs_test -j "${JOBS:-3}"

program=$(find "$build_dir" -type f -name golden_jobs_test -perm -u+x | head -n 1)
if [ -z "$program" ]; then
  echo "regenerate: golden_jobs_test not found under $build_dir" >&2
  exit 1
fi
QZ_GOLDEN_REGENERATE=1 "$program"
echo "regenerate: listings written to $here/rows"
