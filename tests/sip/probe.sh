#!/usr/bin/env bash
# Sends one crafted request with sipp from a chosen loopback address and reports whether
# anything answered within the wait:
#   probe.sh invite|options|refer <from-ip> <host:port> [udp|tcp] [wait-ms] [key=value...]
# Keys (sipp -key values): to_user (default alice), from_user (probe), for invite
# ruri_params (URI parameters after the Request-URI's port; default ";probe=1"), and for
# refer: dlg_call_id, from_tag, to_tag (empty: no To tag, outside a dialog), cseq, refer_to.
# The wait counts from the request. Prints "received=<n>" (SIP messages that came back),
# "first=<first line of the first>" and "log=<sipp message log>"; status 0 when the request
# went out and the wait ran its course or was answered, 2 when nothing can be told (no
# request went out, or sipp ended early: the reason on stderr), 1 on bad arguments. Ends by
# wait-ms + 60 s however sipp fares.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
kind=${1:-}; from=${2:-}; target=${3:-}; transport=${4:-udp}; wait_ms=${5:-1000}
case "$kind" in invite|options|refer) ;; *) echo "usage: probe.sh invite|options|refer <from-ip> <host:port> [udp|tcp] [wait-ms] [key=value...]" >&2; exit 1 ;; esac
[ -n "$from" ] && [ -n "$target" ] || exit 1
shift 5 2>/dev/null || shift $#
case "$transport" in udp) t=u1 ;; tcp) t=t1 ;; *) echo "probe.sh: transport udp or tcp" >&2; exit 1 ;; esac

to_user=alice from_user=probe ruri_params=";probe=1" cseq=1 to_tag="" from_tag="probe$RANDOM$RANDOM"
dlg_call_id="probe-$RANDOM$RANDOM@$from" refer_to="sip:carol@$from"
for kv in "$@"; do
  case "$kv" in
    to_user=*|from_user=*|ruri_params=*|cseq=*|to_tag=*|from_tag=*|dlg_call_id=*|refer_to=*) eval "${kv%%=*}=\${kv#*=}" ;;
    *) echo "probe.sh: unknown key $kv" >&2; exit 1 ;;
  esac
done
to_tag_param=""
[ -n "$to_tag" ] && to_tag_param=";tag=$to_tag"

out=$(mktemp -d "${NUV_SIP_DIR:-/tmp}/probe.XXXXXX")
log=$out/messages.log
keys=(-key from_user "$from_user")
[ "$kind" = invite ] && keys+=(-key ruri_params "$ruri_params")
if [ "$kind" = refer ]; then
  # sipp refuses an empty -key value: a lone space stands for "no To tag" (a blank
  # after the To header's value is allowed).
  keys+=(-key dlg_call_id "$dlg_call_id" -key from_tag "$from_tag" -key cseq "$cseq"
         -key to_tag_param "${to_tag_param:- }" -key refer_to "$refer_to")
fi
# No retransmissions (one request, one drop) and no default behaviours (nothing is sent
# back to an answer). sipp pauses after the request far longer than the wait, and this
# script ends it: wait-ms after the request is in the message log, or at the first answer
# (a provisional one, which sipp would wait on). A loaded machine may take seconds to start
# sipp, so the wait counts from the request, and sipp's own limit only ends a run that hangs.
hang_s=$(( wait_ms / 1000 + 60 ))
(cd "$out" && exec sipp -sf "$here/sipp/probe-$kind.xml" -t "$t" -i "$from" -p "$(sip_free_port udp)" -s "$to_user" \
   "${keys[@]}" -m 1 -l 1 -nr -nd -d $(( hang_s * 1000 )) -timeout "${hang_s}s" \
   -trace_msg -message_file "$log" -nostdin "$target" >"$out/sipp.out" 2>"$out/sipp.err" </dev/null) &
pid=$!
logged() { grep -qE "^[A-Z]+ message $1" "$log" 2>/dev/null; }
while sip_alive "$pid" && ! logged sent; do sleep 0.05; done
if logged sent; then
  # Microseconds, without a process of their own.
  end=$(( ${EPOCHREALTIME/./} + wait_ms * 1000 ))
  while sip_alive "$pid" && [ "${EPOCHREALTIME/./}" -lt $end ] && ! logged received; do
    sleep 0.05
  done
fi
ended_early=0
sip_alive "$pid" || ended_early=1
kill "$pid" 2>/dev/null
wait "$pid"
rc=$?
received=0
first=""
if [ -f "$log" ]; then
  received=$(grep -cE '^[A-Z]+ message received' "$log")
  # The first line of the first message that came back.
  first=$(awk '/message received/ { getline; while ($0 ~ /^[[:space:]]*$/) if ((getline) <= 0) exit; print; exit }' "$log" | tr -d '\r')
fi
# No request sent, or sipp gone before the wait was over with nothing back: nothing was
# learnt about the target.
if ! logged sent || { [ $ended_early = 1 ] && [ "$received" = 0 ]; }; then
  why="no request sent"
  logged sent && why="sipp ended before the wait was over"
  echo "probe.sh: $why (sipp status $rc): $(grep -v '^$' "$out/sipp.err" | tail -n 3 | tr '\n' ' ')" >&2
  echo "received=0"
  echo "first="
  echo "log=$log"
  exit 2
fi
echo "received=$received"
echo "first=$first"
echo "log=$log"
exit 0
