#!/usr/bin/env bash
# The call benchmark of the real program (tests/bench/bench_toast_calls.cpp): inside the
# loopback namespace, the tests' kamailio with a baresip agent, PulseAudio's null sink as the
# sound devices and a GUI session at 96 DPI, as the pop-up tests run. Prints each call and
# then the median and the slowest of: the click on Call to the INVITE at kamailio, the agent's
# INVITE to the pop-up shown (and painted), the click on Answer to the 200 leaving for the
# agent. Exits non-zero when a call lost a sample.
#   tests/bench/bench-toast-calls.sh [build-dir] [calls]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
calls=${2:-20}
exe=$build/tests/bench_toast_calls.exe
[ -f "$exe" ] || { echo "no $exe: build the project first (tools/build.sh)" >&2; exit 1; }
[ -d "$build/wineprefix" ] || { echo "no $build/wineprefix: run the tests once (ctest -R wine_prefix)" >&2; exit 1; }
export WINEPREFIX=$build/wineprefix NUV_SOURCE_DIR=$root NUV_BINARY_DIR=$build
exec bash "$root/tools/wine-loopback.sh" "$root/tests/sip/with-kamailio.sh" \
  "$root/tests/audio/with-pulse.sh" \
  "$root/tests/app/gui-session.sh" 96 "$build/artifacts/bench-toast/96dpi" \
  "$root/tools/wine-run.sh" "$exe" "$calls"
