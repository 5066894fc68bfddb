#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up (and the default
# route on it), so that everything it starts publishes 127.0.0.1 and no traffic leaves
# 127.0.0.0/8. Wine creates its sockets in wineserver, so the prefix's server is started
# inside the namespace, once for the whole command. Exits with the command's status.
#   WINEPREFIX=<prefix> tools/wine-loopback.sh <command...>
set -euo pipefail
: "${WINEPREFIX:?names the Wine prefix}"
here=$(cd "$(dirname "$0")/.." && pwd)
# A server left from an earlier run of this prefix serves another namespace: stop it.
wineserver -k 2>/dev/null || true
exec unshare --net bash -c '
  set -e
  here=$1
  shift
  # Whatever ends this shell (the command'"'"'s end, Ctrl-C, a kill, a CI time-out; a SIGKILL
  # cannot be caught) ends the command, then the server and every Wine process of the prefix
  # with it: the desktop holder and Wine'"'"'s desktop would otherwise stay in this namespace,
  # which nothing else can reach, until a later run on the same prefix.
  cmd_pid=
  ended() {
    trap - EXIT INT TERM HUP
    if [ -n "$cmd_pid" ]; then
      kill -TERM "$cmd_pid" 2>/dev/null || true
      wait "$cmd_pid" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
  }
  trap ended EXIT
  trap "exit 130" INT
  trap "exit 143" TERM
  trap "exit 129" HUP
  ip link set lo up
  ip route add default dev lo
  bash "$here/tools/wine-prefix.sh" "$WINEPREFIX" >&2
  # One server for the whole command: each program then starts in a fraction of a second.
  wineserver -p
  # The first program starts Wine'"'"'s services, which keep its output open: start them here,
  # away from the pipes the command is read through.
  WINEDEBUG=-all wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  # Wine closes the desktop a moment after the last program that used it has gone, and a
  # program that starts meanwhile finds none and cannot make a window. A program that has made
  # one stays for the whole command (the build'"'"'s desktop_holder, run from the build folder),
  # so the desktop always has a user.
  holder=${NUV_DESKTOP_HOLDER:-$PWD/tests/desktop_holder.exe}
  if [ -f "$holder" ]; then
    seen=$(mktemp)
    WINEDEBUG=-all wine "$holder" >"$seen" 2>/dev/null </dev/null &
    holder_pid=$!
    while [ ! -s "$seen" ] && kill -0 "$holder_pid" 2>/dev/null; do sleep 0.05; done
    [ -s "$seen" ] || echo "wine-loopback: no window could be made on Wine'"'"'s desktop" >&2
    rm -f "$seen"
  else
    echo "wine-loopback: no desktop holder at $holder; going on without one" >&2
  fi
  # In the background, so that a signal to this shell is acted on at once rather than after
  # the command; a command started in the background would read /dev/null, hence the <&0.
  "$@" <&0 &
  cmd_pid=$!
  rc=0
  wait "$cmd_pid" || rc=$?
  cmd_pid=
  exit $rc
' bash "$here" "$@"
