#!/usr/bin/env bash
# Test wrapper: starts the tests' kamailio on 127.0.0.1 (UDP, TCP and TLS on free ports,
# test CA made on the spot), runs the test program given as arguments, then stops kamailio
# and every peer the test started, removes the scratch folder and returns the test's status.
#   with-kamailio.sh <emulator> <program.exe> [args...]
# The test sees NUV_SIP_UDP_PORT, NUV_SIP_TCP_PORT, NUV_SIP_TLS_PORT, NUV_SIP_CA_PEM and
# NUV_SIP_DIR (the scratch folder; peers keep their pid files, configs and logs there).
# NUV_SIP_KEEP=1 keeps the scratch folder for a look after the run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

dir=$(mktemp -d /tmp/nuv-sip.XXXXXX)
chmod 755 "$dir"
kam_pid=""

cleanup() {
  trap - EXIT INT TERM
  [ -n "$kam_pid" ] && sip_stop_group "$kam_pid"
  # Whatever the test started and left running (baresip, sipp, ...): their pid files.
  local f
  for f in "$dir"/*.pid "$dir"/*/*.pid; do
    [ -f "$f" ] && sip_stop_group "$(cat "$f" 2>/dev/null)"
  done
  if [ "${NUV_SIP_KEEP:-0}" = 1 ]; then
    echo "with-kamailio: kept $dir" >&2
  else
    rm -rf "$dir"
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Should this script be killed outright (a SIGKILL leaves no clean-up), the servers and
# agents still end by themselves after this many seconds.
export NUV_SIP_LIFETIME=${NUV_SIP_LIFETIME:-1800}

bash "$here/make-ca.sh" "$dir" || { echo "with-kamailio: could not make the test CA" >&2; exit 1; }
mkdir -p "$dir/db" "$dir/run"
cp "$here/db/subscriber" "$here/db/version" "$dir/db/"

started=0
for attempt in 1 2 3 4 5; do
  udp=$(sip_free_port udp)
  tcp=$(sip_free_port tcp "$udp")
  tls=$(sip_free_port tcp "$udp" "$tcp")
  sed -e "s|@DIR@|$dir|g" -e "s|@UDP_PORT@|$udp|g" -e "s|@TCP_PORT@|$tcp|g" \
      -e "s|@TLS_PORT@|$tls|g" "$here/kamailio.cfg" > "$dir/kamailio.cfg"
  # Its own session, so that stopping it (and its own clean-up kill of its group) never
  # reaches this script or ctest.
  setsid timeout -k 5 "$NUV_SIP_LIFETIME" kamailio -f "$dir/kamailio.cfg" -DD -E -Y "$dir/run" \
    -m 32 -M 4 >"$dir/kamailio.log" 2>&1 </dev/null &
  kam_pid=$!
  if sip_wait_listening "$kam_pid" 10 "udp:$udp" "tcp:$tcp" "tcp:$tls"; then
    started=1
    break
  fi
  sip_stop_group "$kam_pid"
  kam_pid=""
  # A port taken between the pick and the bind: try other ports. Any other failure is
  # the configuration's and is shown.
  if ! grep -qiE 'address already in use|bind' "$dir/kamailio.log"; then
    break
  fi
done
if [ $started != 1 ]; then
  echo "with-kamailio: kamailio did not start; its log:" >&2
  tail -n 40 "$dir/kamailio.log" >&2
  exit 1
fi

export NUV_SIP_UDP_PORT=$udp NUV_SIP_TCP_PORT=$tcp NUV_SIP_TLS_PORT=$tls
export NUV_SIP_CA_PEM=$dir/ca.pem NUV_SIP_DIR=$dir

# In the background, so that a TERM from ctest is handled at once and not after the test.
"$@" &
test_pid=$!
trap 'kill -TERM "$test_pid" 2>/dev/null; exit 143' TERM
trap 'kill -INT "$test_pid" 2>/dev/null; exit 130' INT
wait "$test_pid"
status=$?
if [ $status -ne 0 ]; then
  echo "with-kamailio: test failed ($status); the end of kamailio's log:" >&2
  tail -n 30 "$dir/kamailio.log" >&2
fi
exit $status
