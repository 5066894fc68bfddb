#!/usr/bin/env bash
# Creates the Wine prefix named by $1 once: 64-bit, audio driver off (sound probing would
# cost seconds at every start), no Mono/Gecko installers. Tests that need sound devices
# switch the driver on for their own run.
set -euo pipefail
pfx=$(realpath -m "$1")
export WINEPREFIX=$pfx WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ -f "$pfx/.nuv-ready" ]; then exit 0; fi
mkdir -p "$pfx"
wineboot -u >/dev/null 2>&1 || true
wineserver -w
reg=$(mktemp --suffix=.reg)
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Audio"=""\n' > "$reg"
wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
wineserver -w
rm -f "$reg"
grep -q '"Audio"=""' "$pfx/user.reg"
touch "$pfx/.nuv-ready"
