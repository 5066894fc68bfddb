#!/usr/bin/env bash
# Creates the Wine prefix named by $1 once: 64-bit, audio driver off (sound probing would
# cost seconds at every start), no Mono/Gecko installers, and "Segoe UI" drawn with Liberation
# Sans (fonts-liberation2), whose widths are close to it; Wine would otherwise take the much
# wider DejaVu Sans and cut captions that fit on Windows. Tests that need sound devices switch
# the driver on for their own run. A prefix made before the font line gets it added.
set -euo pipefail
pfx=$(realpath -m "$1")
export WINEPREFIX=$pfx WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
font_line='"Segoe UI"="Liberation Sans"'
if [ -f "$pfx/.nuv-ready" ] && grep -qF "$font_line" "$pfx/user.reg"; then exit 0; fi
mkdir -p "$pfx"
[ -f "$pfx/.nuv-ready" ] || wineboot -u >/dev/null 2>&1 || true
wineserver -w
reg=$(mktemp --suffix=.reg)
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n"Audio"=""\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n%s\n' \
  "$font_line" > "$reg"
wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1
wineserver -w
rm -f "$reg"
grep -q '"Audio"=""' "$pfx/user.reg"
grep -qF "$font_line" "$pfx/user.reg"
touch "$pfx/.nuv-ready"
