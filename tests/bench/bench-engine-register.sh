#!/usr/bin/env bash
# Registration benchmark under Wine: the time from engine_account_apply to the first
# EV_REGISTRATION with value 1 against the tests' kamailio on loopback, per transport (UDP,
# TCP, TLS; a new account each round, digest challenge included), inside a network namespace
# with only loopback up. Prints each transport's median and range, and its first round apart:
# later rounds reuse the TCP or TLS connection the stack keeps open.
#   tests/bench/bench-engine-register.sh [build-dir] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
rounds=${2:-15}
exe=$build/tests/bench_engine_register.exe
[ -f "$exe" ] || { echo "no $exe: build the engine_sip tests first" >&2; exit 1; }

WINEPREFIX=$build/wineprefix NUV_SOURCE_DIR=$root bash "$root/tools/wine-loopback.sh" \
  "$root/tests/sip/with-kamailio.sh" "$root/tools/wine-run.sh" "$exe" "$rounds" | awk '
  { v[$1, ++n[$1]] = $2 + 0 }
  function sorted(t, c, i, j, x) {
    c = n[t]; for (i = 1; i <= c; i++) a[i] = v[t, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
    return c
  }
  END {
    split("udp tcp tls", ts, " ")
    for (k = 1; k <= 3; k++) {
      t = ts[k]; c = sorted(t)
      if (!c) continue
      med = c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
      printf "%s  rounds %d  median %6.1f ms  min %6.1f ms  max %6.1f ms  first round %6.1f ms\n", t, c, med, a[1], a[c], v[t, 1]
    }
  }'
