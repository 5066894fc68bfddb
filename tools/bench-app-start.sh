#!/usr/bin/env bash
# Start-up benchmark of the phone under Wine and Xvfb at 96 DPI: time to a shown window,
# private memory after start, shut-down time.   tools/bench-app-start.sh [build-dir] [starts]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
starts=${2:-10}
cmake --build "$build" --target bench_app_start >/dev/null
bash "$here/tools/wine-prefix.sh" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix NUV_BINARY_DIR=$build
exec "$here/tests/app/gui-session.sh" 96 "$build/artifacts/bench" \
  "$here/tools/wine-run.sh" "$build/tests/bench_app_start.exe" "$starts"
