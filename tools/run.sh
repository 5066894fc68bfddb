#!/usr/bin/env bash
# Sets up the machine, builds, and starts the phone under Wine (with a virtual display when
# none is set). Extra arguments go to the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NUV_BUILD_DIR:-$here/build}
bash "$here/tools/setup-host.sh"
bash "$here/tools/build.sh" "$build"
bash "$here/tools/wine-prefix.sh" "$build/wineprefix"
export WINEPREFIX=$build/wineprefix
if [ -f "$build/app/nuvphone.exe" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$here/tools/wine-run.sh" "$build/app/nuvphone.exe" "$@"
  fi
  exec "$here/tools/wine-run.sh" "$build/app/nuvphone.exe" "$@"
fi
# Until the phone's window exists: the engine console starts the stack and reports.
exec "$here/tools/wine-run.sh" "$build/tools/nuv-engine-console.exe" "$@"
