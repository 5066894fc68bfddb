#!/usr/bin/env bash
# Builds the fuzz targets natively with clang and runs each for a bounded time on a copy
# of its seed corpus (tests/fuzz/corpus/<target>). A crash fails the run; its input is
# left in the fuzz build folder to be kept as a regression case.
#   NUV_FUZZ_SECONDS=300 tools/fuzz.sh [target...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${NUV_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S "$here/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$build" && find . -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
fi
# A stage that ran nothing has shown nothing.
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no target to run in $build" >&2
  exit 1
fi
# One target per core at a time; each writes its verdict into its own folder.
run_one() {
  local t=$1 work=$build/run-$1
  rm -rf "$work"; mkdir -p "$work/corpus"
  [ -d "$here/tests/fuzz/corpus/$t" ] && cp -r "$here/tests/fuzz/corpus/$t/." "$work/corpus/"
  if (cd "$work" && "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 corpus >"$work/log" 2>&1); then
    echo ok > "$work/verdict"
  else
    echo failed > "$work/verdict"
  fi
}
jobs=$(nproc)
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait
passed=0; failed=0
for t in "${targets[@]}"; do
  work=$build/run-$t
  if [ "$(cat "$work/verdict" 2>/dev/null)" = ok ]; then
    echo "fuzz $t: ok (${seconds}s, $(ls "$work/corpus" | wc -l) inputs)"
    passed=$((passed+1))
  else
    echo "fuzz $t: FAILED, see $work/log"; tail -n 30 "$work/log"
    failed=$((failed+1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
