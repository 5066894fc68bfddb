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

# Wine creates its sockets in wineserver, so the server must live inside the namespace:
# stop any server left from an earlier run of this prefix first.
WINEPREFIX=$build/wineprefix wineserver -k 2>/dev/null || true

export NUV_ROOT=$here NUV_BUILD=$build NUV_JOBS=$(( $(nproc) > 4 ? 4 : $(nproc) ))
status=0
unshare --net bash -c '
  set -e
  ip link set lo up
  ip route add default dev lo
  cd "$NUV_BUILD"
  bash "$NUV_ROOT/tools/wine-prefix.sh" wineprefix
  export WINEPREFIX=$NUV_BUILD/wineprefix
  # One server for the whole run: each program then starts in a fraction of a second.
  wineserver -p
  # The first program starts Wine'"'"'s services, which keep its output open: start them here,
  # away from the pipes ctest waits on.
  WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  rc=0
  ctest --output-on-failure --no-tests=error -j"$NUV_JOBS" "$@" || rc=$?
  wineserver -k 2>/dev/null || true
  exit $rc
' bash "$@" || status=$?

if [ -x tools/fuzz.sh ] && [ $status -eq 0 ]; then
  bash tools/fuzz.sh || status=$?
fi
exit $status
