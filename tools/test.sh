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

# Wine creates its sockets in wineserver, so the server must live inside the namespace:
# stop any server left from an earlier run of this prefix first.
WINEPREFIX=$build/wineprefix wineserver -k 2>/dev/null || true

jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
status=0
unshare --net bash -c '
  set -e
  ip link set lo up
  ip route add default dev lo
  cd "$1"; shift
  ctest --output-on-failure --no-tests=error -j"$0" "$@"
  rc=$?
  WINEPREFIX=$PWD/wineprefix wineserver -k 2>/dev/null || true
  exit $rc
' "$jobs" "$build" "$@" || status=$?

if [ -x tools/fuzz.sh ] && [ $status -eq 0 ]; then
  bash tools/fuzz.sh || status=$?
fi
exit $status
