#!/usr/bin/env bash
# Runs a Windows program on a private 24-bit X display, in a Wine prefix of its own whose
# screen is set to the given DPI, and takes screenshots (import -window root) on request.
#   tests/app/gui-session.sh <dpi> <artifact folder> <command...>
# The command (the emulator and the .exe) sees NUV_TEST_DPI, NUV_APP_ARTIFACTS and
# NUV_CRM_PORT, a port for the CRM bridge of the programs it starts that no other session
# hands out while this one runs. It asks for a screenshot by creating "<name>.shot" in the
# artifact folder, and the PNG appears beside it once the request file is gone. The session
# is named after its artifact folder: a second session of the same name refuses to start
# while the first runs. WINEPREFIX names the build's ready prefix, which is left untouched;
# the session's prefix and display end with it. The session starts its command once a window
# can be made on its desktop, and fails when its programs would not see the DPI asked for
# (tests/app/session_dpi.cpp checks both). It fails, naming them, when screenshots asked for
# were not taken.
set -euo pipefail
dpi=$1 artifacts=$2
shift 2
: "${WINEPREFIX:?names the ready prefix of the build}" "${NUV_BINARY_DIR:?names the build folder}"
base=$WINEPREFIX
artifacts=$(realpath -m "$artifacts")
# The name is the artifact folder's whole path below the build's artifacts, so that sessions
# of different test programs, and of one program at different DPIs, run side by side.
name=${artifacts#"$(realpath -m "$NUV_BINARY_DIR")/artifacts/"}
name=${name//\//-}
sessions=$NUV_BINARY_DIR/app-tests
prefix=$sessions/prefix-$name
mkdir -p "$sessions"
# The lock is held by this script alone: every program it starts gets the descriptor closed
# ({lock}>&-), so that nothing left running after the session keeps the name taken.
exec {lock}>"$sessions/$name.lock"
if ! flock -n "$lock"; then
  echo "gui-session: the session $name already runs (artifact folder $artifacts)" >&2
  exit 1
fi
# The CRM port: the first of a range below the one the SIP peers pick from (tests/sip/lib.sh)
# that no other session holds and nothing listens on.
crm_port=
for p in $(seq 19000 19499); do
  exec {port_lock}>"$sessions/crm-port-$p.lock"
  if flock -n "$port_lock" && [ -z "$(ss -Hltn "( sport = :$p )" 2>/dev/null)" ]; then
    crm_port=$p
    break
  fi
  exec {port_lock}>&-
done
if [ -z "$crm_port" ]; then
  echo "gui-session: no free CRM port in 19000-19499" >&2
  exit 1
fi
work=$(mktemp -d)
mkdir -p "$artifacts" "$(dirname "$prefix")"
# Wine finds a prefix's server by the prefix's inode, and a server outlives a removed prefix
# when its session was killed: a new prefix given the old inode would join that server and
# the programs still in it. So the old prefix's server, and any the new inode leads to, end.
[ -d "$prefix" ] && { WINEPREFIX=$prefix wineserver -k; WINEPREFIX=$prefix wineserver -w; } >/dev/null 2>&1 || true
rm -rf "$prefix"
mkdir -p "$prefix/drive_c"
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
# Screenshots of an earlier run would stand in for those this run fails to take.
rm -f "$artifacts"/*.shot "$artifacts"/*.png
xvfb= shooter=
session_end() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$shooter" ] && wait "$shooter" 2>/dev/null
  rm -rf "$prefix" "$work"
}
trap session_end EXIT

# The system files of the ready prefix are only read, so they are linked; what Wine writes
# (the registry and the user folders) is copied. Other tests run beside this one and come
# and go in the users' temporary folders, which are left out.
for e in "$base"/* "$base"/.[!.]* "$base"/drive_c/*; do
  [ -e "$e" ] || continue
  # The link to the ready prefix's running server (made by the server) is never shared.
  case $e in "$base"/drive_c|"$base"/drive_c/users|"$base"/wineserver) continue ;; esac
  cp -al "$e" "$prefix/${e#"$base"/}"
done
for f in "$prefix"/*.reg "$prefix"/.update-timestamp; do
  [ -f "$f" ] && cp --remove-destination "$base/${f##*/}" "$f"
done
{ tar -C "$base/drive_c" --exclude='users/*/Temp/*' --ignore-failed-read -cf - users 2>/dev/null || true; } |
  tar -C "$prefix/drive_c" -xf -

# The display comes first: Wine's desktop process, started with the first Wine program,
# stays on the display it found.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 \
  {lock}>&- {port_lock}>&- &
xvfb=$!
# Xvfb writes its display's number once it serves it. A loaded machine is given as long as the
# tests give a program to start (30 s); a session without its display fails there.
start_limit=30
deadline=$((SECONDS + start_limit))
while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$xvfb" 2>/dev/null; do
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  if kill -0 "$xvfb" 2>/dev/null; then
    echo "gui-session: Xvfb gave no display number within $start_limit s" >&2
  else
    echo "gui-session: Xvfb ended without giving a display number" >&2
  fi
  sed 's/^/  Xvfb: /' "$work/xvfb.log" >&2
  exit 1
fi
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
wine regedit /S "$(winepath -w "$work/dpi.reg" 2>/dev/null {lock}>&- {port_lock}>&-)" >/dev/null 2>&1 {lock}>&- {port_lock}>&-
# A desktop that never came up (its helper process lost under load) makes every window of the
# session fail: the server, and the desktop with it, is started again before the test runs.
# The check's program then stays for the whole session (wineserver -k ends it): Wine closes a
# desktop a moment after its last user has gone, and a program that came in meanwhile found
# no desktop to make its windows on.
for attempt in 1 2 3; do
  : >"$work/seen"
  wine "$NUV_BINARY_DIR/tests/session_dpi.exe" --hold >"$work/seen" 2>/dev/null {lock}>&- {port_lock}>&- &
  keeper=$!
  # Its line comes once a window could be made; without one it ends.
  while [ "$(wc -l <"$work/seen")" -eq 0 ] && kill -0 "$keeper" 2>/dev/null; do sleep 0.05; done
  seen=$(head -n 1 "$work/seen" | tr -d '\r')
  [ -n "$seen" ] && break
  wait "$keeper" 2>/dev/null || true
  echo "gui-session: no window could be made on the desktop (try $attempt); restarting Wine's server" >&2
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
done
if [ "$seen" != "$dpi $dpi" ]; then
  echo "gui-session: asked for $dpi DPI, a program sees \"$seen\" (LOGPIXELSX LOGPIXELSY)" >&2
  exit 1
fi

# A shot that could not be taken leaves no PNG (the program that asked for it fails on that)
# and is named in "shots-failed"; the session fails on it at the end.
(
  while [ ! -e "$work/shots-stop" ] && kill -0 "$xvfb" 2>/dev/null; do
    for request in "$artifacts"/*.shot; do
      [ -e "$request" ] || continue
      png=${request%.shot}.png
      if ! import -window root "$png" >"$work/import.log" 2>&1; then
        rm -f "$png"
        { echo "${png##*/}"; sed 's/^/  import: /' "$work/import.log"; } >>"$work/shots-failed"
      fi
      rm -f "$request"
    done
    sleep 0.1
  done
) {lock}>&- {port_lock}>&- &
shooter=$!

status=0
NUV_TEST_DPI=$dpi NUV_APP_ARTIFACTS=$artifacts NUV_CRM_PORT=$crm_port "$@" {lock}>&- {port_lock}>&- ||
  status=$?
touch "$work/shots-stop"
wait "$shooter" || true
shooter=
# Requests still there were never taken: the program stopped waiting for them.
for request in "$artifacts"/*.shot; do
  [ -e "$request" ] || continue
  echo "${request##*/} (never taken)" >>"$work/shots-failed"
  rm -f "$request"
done
if [ -s "$work/shots-failed" ]; then
  echo "gui-session: screenshots missing in $artifacts:" >&2
  sed 's/^/  /' "$work/shots-failed" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
