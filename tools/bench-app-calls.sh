#!/usr/bin/env bash
# Memory benchmark of the phone over many calls under Wine and Xvfb at 96 DPI, in a network
# namespace with only loopback up: the real program calls a baresip agent through the tests'
# kamailio from its window, and the private bytes after the first call and after the last
# are printed with their growth.   tools/bench-app-calls.sh [build-dir] [calls]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
calls=${2:-100}
cmake --build "$build" --target bench_app_calls >/dev/null
export WINEPREFIX=$build/wineprefix NUV_BINARY_DIR=$build NUV_SOURCE_DIR=$here
exec bash "$here/tools/wine-loopback.sh" "$here/tests/sip/with-kamailio.sh" \
  "$here/tests/app/gui-session.sh" 96 "$build/artifacts/bench-calls/96dpi" \
  "$here/tools/wine-run.sh" "$build/tests/bench_app_calls.exe" "$calls"
