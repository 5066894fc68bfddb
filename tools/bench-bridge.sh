#!/usr/bin/env bash
# Benchmark of the CRM bridge, in a network namespace with only loopback up:
#  - GET /status from wrk at 1 and 16 connections (requests/s, p50/p99 latency), against the
#    bridge under Wine and against a private nginx serving the same body as a static file
#    with keepalive_timeout 0 (so that it also closes each connection), and their ratio;
#  - the listen backlog of 8 at 16 connections (the namespace's listen-queue overflows);
#  - the time from crm_bridge_push_event to arrival at 1 and at 4 WebSocket clients.
#   tools/bench-bridge.sh [build-dir]      NUV_BENCH_SECONDS (default 10) per wrk run
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
host=$build/tests/bench_bridge_host.exe
[ -f "$host" ] || bash "$here/tools/build.sh" "$build"
export WINEPREFIX=$build/wineprefix
bash "$here/tools/wine-prefix.sh" "$WINEPREFIX"
wineserver -k 2>/dev/null || true

unshare --net bash -s "$here" "$host" "${NUV_BENCH_SECONDS:-10}" <<'INNER'
set -euo pipefail
here=$1 host=$2 seconds=$3
ip link set lo up
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null || true; done; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
token=0123456789abcdef0123456789abcdef
wine_run="$here/tools/wine-run.sh"

port=$(free_port)
mkfifo "$work/stdin"
"$wine_run" "$host" serve "$port" < "$work/stdin" > "$work/host.out" 2>&1 &
pids+=($!)
exec 9>"$work/stdin"
for _ in $(seq 1 100); do grep -q ready "$work/host.out" 2>/dev/null && break; sleep 0.2; done
grep -q ready "$work/host.out" || { cat "$work/host.out"; exit 1; }
body=$(curl -s -H 'Origin: https://crm.example' -H "Authorization: Bearer $token" "http://127.0.0.1:$port/status")
echo "bridge GET /status: $body"

nport=$(free_port)
mkdir -p "$work/nginx/www" "$work/nginx/logs"
printf '%s' "$body" > "$work/nginx/www/status"
chmod -R a+rX "$work"   # nginx's workers drop root
cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  client_body_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$nport;
    location / { root $work/nginx/www; default_type application/json; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)
for _ in $(seq 1 50); do curl -s "http://127.0.0.1:$nport/status" >/dev/null && break; sleep 0.1; done

overflows() { nstat -az TcpExtListenOverflows 2>/dev/null | awk '/ListenOverflows/ {print $2}'; }

# wrk's summary: requests/s, p50, p99, errors.
run_wrk() {
  local name=$1 conns=$2 url=$3
  local threads=$(( conns < 4 ? conns : 4 ))
  local before=$(overflows)
  wrk -t"$threads" -c"$conns" -d"${seconds}s" --latency --timeout 5s \
      -H 'Origin: https://crm.example' -H "Authorization: Bearer $token" "$url" > "$work/wrk.out"
  local after=$(overflows)
  local rps=$(awk '/Requests\/sec/ {print $2}' "$work/wrk.out")
  local p50=$(awk '$1=="50%" {print $2}' "$work/wrk.out")
  local p99=$(awk '$1=="99%" {print $2}' "$work/wrk.out")
  local errors=$(grep -E 'Socket errors|Non-2xx' "$work/wrk.out" | tr -s ' ' | paste -sd ';' - || true)
  printf '%-7s %2d conn: %9s req/s  p50 %8s  p99 %8s  listen overflows %s  %s\n' \
    "$name" "$conns" "$rps" "$p50" "$p99" "$((after - before))" "${errors:-no errors}"
  echo "$rps" > "$work/rps-$name-$conns"
}

echo "GET /status, ${seconds}s per run (wrk):"
for c in 1 16; do
  run_wrk bridge "$c" "http://127.0.0.1:$port/status"
  run_wrk nginx "$c" "http://127.0.0.1:$nport/status"
done
for c in 1 16; do
  awk -v b="$(cat "$work/rps-bridge-$c")" -v n="$(cat "$work/rps-nginx-$c")" -v c="$c" \
    'BEGIN { printf "bridge/nginx at %2d conn: %.2f\n", c, b / n }'
done
exec 9>&-

echo "push to arrival:"
"$wine_run" "$host" push 1 2000
"$wine_run" "$host" push 4 2000
INNER
