#!/usr/bin/env bash
# Runs a Windows program on a private 24-bit X display, in a Wine prefix of its own whose
# screen is set to the given DPI, and takes screenshots (import -window root) on request.
#   tests/app/gui-session.sh <dpi> <artifact folder> <command...>
# The command (the emulator and the .exe) sees NUV_TEST_DPI and NUV_APP_ARTIFACTS; it asks for
# a screenshot by creating "<name>.shot" there, and the PNG appears beside it once the request
# file is gone. Each session needs an artifact folder of its own. WINEPREFIX names the build's
# ready prefix, which is left untouched; the session's prefix and display end with it.
set -euo pipefail
dpi=$1 artifacts=$2
shift 2
: "${WINEPREFIX:?names the ready prefix of the build}" "${NUV_BINARY_DIR:?names the build folder}"
base=$WINEPREFIX
# One prefix per session: sessions of different test programs run side by side.
prefix=$NUV_BINARY_DIR/app-tests/prefix-$(basename "$(dirname "$artifacts")")-$dpi
work=$(mktemp -d)
mkdir -p "$artifacts" "$(dirname "$prefix")"
rm -rf "$prefix"
rm -f "$artifacts"/*.shot
xvfb= shooter=
session_end() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$shooter" ] && wait "$shooter" 2>/dev/null
  rm -rf "$prefix" "$work"
}
trap session_end EXIT

# The system files of the ready prefix are only read, so they are linked; what Wine writes
# (the registry and the user folders) is copied. Other tests run beside this one and come
# and go in the users' temporary folders, which are left out.
mkdir -p "$prefix/drive_c"
for e in "$base"/* "$base"/.[!.]* "$base"/drive_c/*; do
  [ -e "$e" ] || continue
  case $e in "$base"/drive_c|"$base"/drive_c/users) continue ;; esac
  cp -al "$e" "$prefix/${e#"$base"/}"
done
for f in "$prefix"/*.reg "$prefix"/.update-timestamp; do
  [ -f "$f" ] && cp --remove-destination "$base/${f##*/}" "$f"
done
{ tar -C "$base/drive_c" --exclude='users/*/Temp/*' --ignore-failed-read -cf - users 2>/dev/null || true; } |
  tar -C "$prefix/drive_c" -xf -

# The display comes first: Wine's desktop process, started with the first Wine program,
# stays on the display it found.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The screen's DPI, window frames drawn by Wine itself (there is no window manager), and
# "Segoe UI" drawn with a font of its width: Wine would take the much wider DejaVu Sans.
cat > "$work/dpi.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Control Panel\\Desktop]
"LogPixels"=dword:$(printf '%08x' "$dpi")

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Decorated"="N"

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"Segoe UI"="Liberation Sans"
REG
wine regedit /S "$(winepath -w "$work/dpi.reg" 2>/dev/null)" >/dev/null 2>&1

(
  while kill -0 "$xvfb" 2>/dev/null; do
    for request in "$artifacts"/*.shot; do
      [ -e "$request" ] || continue
      import -window root "${request%.shot}.png" >/dev/null 2>&1 || true
      rm -f "$request"
    done
    sleep 0.1
  done
) &
shooter=$!

NUV_TEST_DPI=$dpi NUV_APP_ARTIFACTS=$artifacts "$@"
