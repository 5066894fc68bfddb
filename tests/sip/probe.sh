#!/usr/bin/env bash
# Sends one crafted request with sipp from a chosen loopback address and reports whether
# anything answered within the wait:
#   probe.sh invite|options|refer <from-ip> <host:port> [udp|tcp] [wait-ms] [key=value...]
# Keys (sipp -key values): to_user (default alice), from_user (probe), for invite
# ruri_params (URI parameters after the Request-URI's port; default ";probe=1"), and for
# refer: dlg_call_id, from_tag, to_tag (empty: no To tag, outside a dialog), cseq, refer_to.
# Prints "received=<n>" (SIP messages that came back), "first=<first line of the first>"
# and "log=<sipp message log>"; status 0 when sipp ran, 2 when it could not (the reason
# on stderr), 1 on bad arguments.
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
# back to an answer). The run lasts wait-ms after the request, or ends at the first answer
# (sipp itself would wait on), and the message log shows what came back.
(cd "$out" && exec sipp -sf "$here/sipp/probe-$kind.xml" -t "$t" -i "$from" -p "$(sip_free_port udp)" -s "$to_user" \
   "${keys[@]}" -m 1 -l 1 -nr -nd -d "$wait_ms" -timeout $(( wait_ms / 1000 + 10 ))s \
   -trace_msg -message_file "$log" -nostdin "$target" >"$out/sipp.out" 2>"$out/sipp.err" </dev/null) &
pid=$!
# The first line of the first message that came back, once it is in the log.
first_line() {
  awk '/message received/ { getline; while ($0 ~ /^[[:space:]]*$/) if ((getline) <= 0) exit; print; exit }' "$log" 2>/dev/null | tr -d '\r'
}
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$log" ] && [ -n "$(first_line)" ]; then
    answered=1
    kill "$pid" 2>/dev/null
    break
  fi
  sleep 0.02
done
wait "$pid"
rc=$?
[ $answered = 1 ] && rc=0
received=0
first=""
if [ -f "$log" ]; then
  received=$(grep -cE '^[A-Z]+ message received' "$log")
  first=$(first_line)
fi
if [ $rc -ne 0 ] && [ $rc -ne 1 ] && [ "$received" = 0 ]; then
  echo "probe.sh: sipp failed ($rc): $(grep -v '^$' "$out/sipp.err" | tail -n 3 | tr '\n' ' ')" >&2
  echo "received=0"
  echo "first="
  echo "log=$log"
  exit 2
fi
echo "received=$received"
echo "first=$first"
echo "log=$log"
exit 0
