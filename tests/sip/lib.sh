# Shell helpers shared by the SIP test scripts: free ports, waiting for a listener,
# stopping a process started in its own session. Sourced, not run.

# sip_free_port udp|tcp [taken...]: prints a port that nothing uses over UDP or TCP and
# that is not among the taken ones. Picked below the kernel's passing-port range.
sip_free_port() {
  local proto=$1 p t ok
  shift
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % 12000 ))
    ok=1
    for t in "$@"; do [ "$p" = "$t" ] && ok=0; done
    [ $ok = 1 ] || continue
    if [ -z "$(ss -Htuan "( sport = :$p )" 2>/dev/null)" ]; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# sip_listening udp|tcp port: true when something listens on it.
sip_listening() {
  if [ "$1" = udp ]; then
    [ -n "$(ss -Hlnu "( sport = :$2 )" 2>/dev/null)" ]
  else
    [ -n "$(ss -Hlnt "( sport = :$2 )" 2>/dev/null)" ]
  fi
}

# sip_wait_listening pid seconds proto:port...: waits until every listed port listens;
# false when the process ends first or the time runs out.
sip_wait_listening() {
  local pid=$1 secs=$2 want all
  shift 2
  local end=$(( $(date +%s%N) / 1000000 + secs * 1000 ))
  while [ $(( $(date +%s%N) / 1000000 )) -lt $end ]; do
    sip_alive "$pid" || return 1
    all=1
    for want in "$@"; do
      sip_listening "${want%%:*}" "${want#*:}" || { all=0; break; }
    done
    [ $all = 1 ] && return 0
    sleep 0.05
  done
  return 1
}

# sip_alive pid: true while the process runs (a zombie, still answering kill -0, does not).
sip_alive() {
  local _pid _comm state
  read -r _pid _comm state _ 2>/dev/null < "/proc/$1/stat" || return 1
  [ "$state" != Z ]
}

# sip_stop_group pid [grace]: stops a process started with setsid, and its group: TERM,
# then KILL after grace seconds (default 3).
sip_stop_group() {
  local pid=$1 grace=${2:-3} pgid
  case "$pid" in ''|*[!0-9]*) return 0 ;; esac
  sip_alive "$pid" || { wait "$pid" 2>/dev/null; return 0; }
  pgid=$(ps -o pgid= -p "$pid" 2>/dev/null | tr -d ' ')
  if [ "$pgid" = "$pid" ]; then
    kill -TERM -- "-$pid" 2>/dev/null
  else
    kill -TERM "$pid" 2>/dev/null
  fi
  for _ in $(seq 1 $(( grace * 20 ))); do
    sip_alive "$pid" || break
    sleep 0.05
  done
  if sip_alive "$pid"; then
    if [ "$pgid" = "$pid" ]; then kill -KILL -- "-$pid" 2>/dev/null; else kill -KILL "$pid" 2>/dev/null; fi
  fi
  wait "$pid" 2>/dev/null
  return 0
}
