#!/usr/bin/env bash
# Builds the dependencies (once per recipe) and the project into the given build folder:
# every target, or only the targets named (and what they need).
#   tools/build.sh [build-dir] [target...]
#   NUV_TEST_AREAS="engine;numbers" tools/build.sh ...   only those test areas (default: all)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
prefix=$(bash "$here/tools/build-deps.sh" | tail -n1)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DNUV_DEPS_PREFIX="$prefix" -DNUV_TEST_AREAS="${NUV_TEST_AREAS:-}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --target "$@"
else
  cmake --build "$build"
fi
