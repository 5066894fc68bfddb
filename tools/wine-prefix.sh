#!/usr/bin/env bash
# Creates the Wine prefix named by $1 once: 64-bit, audio driver off (sound probing would
# cost seconds at every start), no Mono/Gecko installers. Tests that need sound devices
# switch the driver on for their own run (tools/with-pulse.sh).
set -euo pipefail
pfx=$1
export WINEPREFIX=$pfx WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ -f "$pfx/.nuv-ready" ]; then exit 0; fi
mkdir -p "$pfx"
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d '' /f >/dev/null 2>&1
wineserver -w
touch "$pfx/.nuv-ready"
