#!/usr/bin/env bash
# Footprint of the program on disk: the stripped nuvphone.exe of a build beside the stripped
# pjsua.exe that the dependency build made from the same SIP stack, and their difference
# (the program should stay within 2 MiB of pjsua). The build's files are copied, never changed.
#   tools/bench-size.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
prefix=$(sed -n 's/^NUV_DEPS_PREFIX:PATH=//p' "$build/CMakeCache.txt")
pjsua=$prefix/bin/pjsua.exe
[ -f "$pjsua" ] || { echo "no pjsua.exe in $prefix/bin" >&2; exit 1; }
cmake --build "$build" --target nuvphone >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-strip -o "$work/nuvphone.exe" "$build/app/nuvphone.exe"
x86_64-w64-mingw32-strip -o "$work/pjsua.exe" "$pjsua"
app=$(stat -c %s "$work/nuvphone.exe")
ref=$(stat -c %s "$work/pjsua.exe")
diff=$((app - ref))
limit=$((2 * 1024 * 1024))
printf '%-40s %10d bytes  %6.2f MiB\n' "nuvphone.exe, stripped" "$app" "$(echo "$app / 1048576" | bc -l)"
printf '%-40s %10d bytes  %6.2f MiB\n' "pjsua.exe (dependency build), stripped" "$ref" "$(echo "$ref / 1048576" | bc -l)"
printf '%-40s %+10d bytes  %+6.2f MiB  (limit +-2 MiB: %s)\n' "difference" "$diff" \
  "$(echo "$diff / 1048576" | bc -l)" "$([ ${diff#-} -le $limit ] && echo within || echo OVER)"
