#!/usr/bin/env bash
# Runs one of the sipp scenarios in tests/sip/sipp/ with its traces in a folder of its own
# under $NUV_SIP_DIR (messages.log: every message; actions.log: the scenario's <log> lines):
#   sipp-run.sh fg <scenario> [sipp arguments...]   runs it to the end
#       prints dir= and status= (sipp's exit status: 0 every call succeeded)
#   sipp-run.sh bg <scenario> [sipp arguments...]   starts it (a UAS) in the background
#       prints dir=, port= (the local port, picked free) and pid=; status 2 when it did not
#       come up (the reason on stderr)
#   sipp-run.sh stop <dir>                         stops a background run
# The arguments name the local address (-i), keys (-key), the remote host:port and so on;
# the local port is added here.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
: "${NUV_SIP_DIR:?NUV_SIP_DIR must name the scratch folder of the test}"

mode=${1:-}; scenario=${2:-}
if [ "$mode" = stop ]; then
  case "$scenario" in "$NUV_SIP_DIR"/sipp-*) ;; *) echo "sipp-run.sh: not a run folder: $scenario" >&2; exit 1 ;; esac
  [ -f "$scenario/sipp.pid" ] && sip_stop_group "$(cat "$scenario/sipp.pid")"
  rm -f "$scenario/sipp.pid"
  exit 0
fi
case "$mode" in fg|bg) ;; *) echo "usage: sipp-run.sh fg|bg <scenario> [sipp arguments...]" >&2; exit 1 ;; esac
case "$scenario" in ''|*[!a-z0-9-]*) echo "sipp-run.sh: bad scenario '$scenario'" >&2; exit 1 ;; esac
[ -f "$here/sipp/$scenario.xml" ] || { echo "sipp-run.sh: no scenario $scenario" >&2; exit 1; }
shift 2

out=$(mktemp -d "$NUV_SIP_DIR/sipp-$scenario.XXXXXX")
port=$(sip_free_port udp) || exit 2
args=(-sf "$here/sipp/$scenario.xml" -p "$port" -trace_msg -message_file "$out/messages.log"
      -trace_logs -log_file "$out/actions.log" -trace_err -error_file "$out/errors.log" -nostdin)

if [ "$mode" = fg ]; then
  (cd "$out" && sipp "${args[@]}" "$@" >"$out/sipp.out" 2>&1 </dev/null)
  rc=$?
  echo "dir=$out"
  echo "status=$rc"
  exit 0
fi

(cd "$out" && exec setsid sipp "${args[@]}" -timeout "${NUV_SIP_LIFETIME:-1800}s" "$@" \
   >"$out/sipp.out" 2>&1 </dev/null) &
pid=$!
echo "$pid" > "$out/sipp.pid"
if ! sip_wait_listening "$pid" 10 "udp:$port"; then
  echo "sipp-run.sh: $scenario did not start:" >&2
  tail -n 5 "$out/sipp.out" >&2
  sip_stop_group "$pid"
  rm -f "$out/sipp.pid"
  exit 2
fi
echo "dir=$out"
echo "port=$port"
echo "pid=$pid"
