#!/usr/bin/env bash
# Starts and stops a baresip user agent as a far end for the SIP tests. Each agent lives in
# $NUV_SIP_DIR/ua-<name>/ (config, accounts, log with the full SIP trace, pid file) and is
# driven over its ctrl_tcp port (JSON in netstrings).
#   baresip-ua.sh start <name> <user> <password> <server host:port> [option=value...]
#     options: transport=udp|tcp|tls   how it registers (default udp); give the server's
#              port for that transport
#              answer=manual|auto|early   answer mode (default manual)
#              mediaenc=srtp|srtp-mand|srtp-mandf   media encryption (default none)
#              codecs=pcmu,pcma,...   audio codecs in order (default all loaded)
#              auth_user=<name>   digest user name (default the user)
#              register=0   do not register (default 1: wait for a 200 to REGISTER)
#     prints dir=, sip_port=, ctrl_port=, pid= and registered=0|1; status 0 when running
#     (and registered, unless register=0), 2 otherwise (the end of its log on stderr).
#   baresip-ua.sh stop <name>
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
: "${NUV_SIP_DIR:?NUV_SIP_DIR must name the scratch folder of the test}"

cmd=${1:-}
name=${2:-}
case "$name" in ''|*[!A-Za-z0-9_-]*) echo "baresip-ua.sh: bad name '$name'" >&2; exit 1 ;; esac
dir=$NUV_SIP_DIR/ua-$name

if [ "$cmd" = stop ]; then
  # A second is enough to unregister; an agent busy with a call or a transfer may want
  # longer, and the server keeps one binding per user anyway.
  [ -f "$dir/baresip.pid" ] && sip_stop_group "$(cat "$dir/baresip.pid")" 1
  rm -f "$dir/baresip.pid"
  exit 0
fi
[ "$cmd" = start ] || { echo "usage: baresip-ua.sh start|stop <name> ..." >&2; exit 1; }

user=${3:?user}; password=${4:?password}; server=${5:?server host:port}
shift 5
transport=udp answer=manual mediaenc="" codecs="" auth_user="" register=1
for kv in "$@"; do
  case "$kv" in
    transport=*|answer=*|mediaenc=*|codecs=*|auth_user=*|register=*) eval "${kv%%=*}=\${kv#*=}" ;;
    *) echo "baresip-ua.sh: unknown option $kv" >&2; exit 1 ;;
  esac
done

[ -f "$dir/baresip.pid" ] && sip_stop_group "$(cat "$dir/baresip.pid")"
rm -rf "$dir"
mkdir -p "$dir"

# baresip also listens for TLS on the SIP port + 1: keep that one free too.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  sip_port=$(sip_free_port udp) || exit 2
  [ -z "$(ss -Htuan "( sport = :$((sip_port + 1)) )")" ] && break
done
ctrl_port=$(sip_free_port tcp "$sip_port" "$((sip_port + 1))") || exit 2
rtp_base=$(( 40000 + RANDOM % 100 * 100 ))

sed -e "s|@NAME@|$name|g" -e "s|@SIP_PORT@|$sip_port|g" -e "s|@CTRL_PORT@|$ctrl_port|g" \
    -e "s|@RTP_PORTS@|$rtp_base-$((rtp_base + 99))|g" -e "s|@CA_PEM@|$NUV_SIP_DIR/ca.pem|g" \
    "$here/baresip.config" > "$dir/config"

params="auth_pass=$password;answermode=$answer"
[ -n "$auth_user" ] && params="$params;auth_user=$auth_user"
[ -n "$mediaenc" ] && params="$params;mediaenc=$mediaenc"
[ -n "$codecs" ] && params="$params;audio_codecs=$codecs"
if [ "$register" = 1 ]; then params="$params;regint=600"; else params="$params;regint=0"; fi
uri="sip:$user@$server"
case "$transport" in udp) ;; tcp|tls) uri="$uri;transport=$transport" ;; *) echo "baresip-ua.sh: transport udp, tcp or tls" >&2; exit 1 ;; esac
echo "<$uri>;$params" > "$dir/accounts"
: > "$dir/contacts"

# -s: every SIP message in and out goes to the log, which the tests read.
setsid baresip -f "$dir" -s -t "${NUV_SIP_LIFETIME:-1800}" >"$dir/log" 2>&1 </dev/null &
pid=$!
echo "$pid" > "$dir/baresip.pid"

fail() {
  echo "baresip-ua.sh: $name: $1; the end of its log:" >&2
  grep -av '^\s*$' "$dir/log" | tail -n 15 >&2
  sip_stop_group "$pid"
  rm -f "$dir/baresip.pid"
  echo "dir=$dir"
  echo "registered=0"
  exit 2
}

sip_wait_listening "$pid" 10 "tcp:$ctrl_port" || fail "did not start"
registered=0
if [ "$register" = 1 ]; then
  for _ in $(seq 1 200); do
    if grep -aqE "\} 200 " "$dir/log"; then registered=1; break; fi
    sip_alive "$pid" || break
    sleep 0.05
  done
  [ $registered = 1 ] || fail "did not register at $server"
fi
echo "dir=$dir"
echo "sip_port=$sip_port"
echo "ctrl_port=$ctrl_port"
echo "pid=$pid"
echo "registered=$registered"
