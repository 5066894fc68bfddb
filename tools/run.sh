#!/usr/bin/env bash
# Sets up the machine, builds the phone (the program alone: the tests and benchmarks are
# built by tools/test.sh), and starts it under Wine (with a virtual display when none is
# set). Extra arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$here/build}
bash "$here/tools/setup-host.sh"
bash "$here/tools/build.sh" "$build" nuvphone
bash "$here/tools/wine-prefix.sh" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/tools/wine-run.sh" "$build/app/nuvphone.exe" "$@"
fi
exec "$here/tools/wine-run.sh" "$build/app/nuvphone.exe" "$@"
