#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the Windows tests under Wine
# (by ctest, inside a network namespace with only loopback up, so that the SIP stack and
# its peers publish 127.0.0.1 and no test traffic leaves 127.0.0.0/8), then the fuzz targets.
#   tools/test.sh [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${NUV_BUILD_DIR:-$here/build}

bash tools/setup-host.sh
bash tools/build.sh "$build"
npm --prefix tests/bridge install --no-audit --no-fund --loglevel=error >/dev/null

jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
status=0
(cd "$build" && WINEPREFIX=$build/wineprefix bash "$here/tools/wine-loopback.sh" \
  ctest --output-on-failure --no-tests=error -j"$jobs" "$@") || status=$?

if [ $status -eq 0 ]; then
  bash tools/fuzz.sh || status=$?
fi
exit $status
