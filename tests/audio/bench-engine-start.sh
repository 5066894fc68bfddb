#!/usr/bin/env bash
# Engine start-up benchmark under Wine: the time engine_init takes, the first open of a
# call's sound device and the shut-down, over several starts (one per process), with Wine's
# audio driver off (the build tree's prefix) and with the pulse driver on a PulseAudio null
# sink (tests/audio/with-pulse.sh). Prints the medians.
#   tests/audio/bench-engine-start.sh [build-dir] [starts]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
starts=${2:-7}
exe=$build/tests/bench_engine_start.exe
[ -f "$exe" ] || { echo "no $exe: build the audio tests first" >&2; exit 1; }

# Wine's sockets live in wineserver: start this prefix's server inside the namespace.
WINEPREFIX=$build/wineprefix wineserver -k 2>/dev/null || true
export NUV_ROOT=$root NUV_BUILD=$build NUV_EXE=$exe NUV_STARTS=$starts
unshare --net bash -c '
  set -e
  ip link set lo up
  ip route add default dev lo
  bash "$NUV_ROOT/tools/wine-prefix.sh" "$NUV_BUILD/wineprefix"
  export WINEPREFIX=$NUV_BUILD/wineprefix
  runs() {
    "$NUV_ROOT/tools/wine-run.sh" "$NUV_EXE" >/dev/null 2>&1 # a warm server and page cache
    for _ in $(seq 1 "$NUV_STARTS"); do "$NUV_ROOT/tools/wine-run.sh" "$NUV_EXE" 2>/dev/null | sed "s/^/$1 /"; done
  }
  export -f runs
  wineserver -p
  runs off
  wineserver -k
  "$NUV_ROOT/tests/audio/with-pulse.sh" bash -c "wineserver -p; runs pulse; wineserver -k"
' | awk '
  { for (i = 2; i < NF; i += 2) v[$1, $i, ++n[$1, $i]] = $(i + 1) }
  function median(k, c, i, j, t, a) {
    c = n[k]; for (i = 1; i <= c; i++) a[i] = v[k, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
  }
  END {
    split("off pulse", drivers, " ")
    for (d = 1; d <= 2; d++) {
      dr = drivers[d]
      if (!n[dr, "start_ms"]) continue
      printf "driver %-5s  starts %d  devices %s  median start %7.1f ms  first device open %7.1f ms  shut-down %7.1f ms\n",
        dr, n[dr, "start_ms"], v[dr, "devices", 1], median(dr SUBSEP "start_ms"), median(dr SUBSEP "open_ms"),
        median(dr SUBSEP "shutdown_ms")
    }
  }'
