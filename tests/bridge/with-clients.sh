#!/usr/bin/env bash
# Runs a bridge test program with its outside peers: the client agent (agent.js) and, with
# --pages, the CRM test page on http://127.0.0.1:3000 (page-server.js), also served over https
# as a public site would serve it (a certificate made for the run; the browser trusts its key
# and counts the site's address as public). The program finds them through NUV_AGENT_PORT,
# NUV_PAGE_OTHER_PORT and NUV_PAGE_PUBLIC_PORT.
#   with-clients.sh [--pages] <command...>
set -u
here=$(cd "$(dirname "$0")" && pwd)
pages=0
if [ "${1:-}" = "--pages" ]; then pages=1; shift; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Up to the tests' start limit of 30 s: node starts in well under a second when all is well.
wait_for_file() {
  for _ in $(seq 1 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "with-clients: $2 did not start" >&2
  return 1
}

# The pages first: the agent's browser is started with the public site's port and key.
if [ $pages = 1 ]; then
  export NUV_PAGE_TLS_KEY="$work/public-key.pem" NUV_PAGE_TLS_CERT="$work/public-cert.pem"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=crm.public.test \
    -addext subjectAltName=DNS:crm.public.test -keyout "$NUV_PAGE_TLS_KEY" \
    -out "$NUV_PAGE_TLS_CERT" >/dev/null 2>&1 || { echo "with-clients: no certificate" >&2; exit 1; }
  NUV_PAGE_TLS_SPKI=$(openssl x509 -in "$NUV_PAGE_TLS_CERT" -pubkey -noout \
    | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64)
  export NUV_PAGE_TLS_SPKI
  node "$here/page-server.js" "$work/page-port" &
  pids+=($!)
  wait_for_file "$work/page-port" "the CRM page server (port 3000 taken?)" || exit 1
  read -r NUV_PAGE_OTHER_PORT NUV_PAGE_PUBLIC_PORT <"$work/page-port"
  export NUV_PAGE_OTHER_PORT NUV_PAGE_PUBLIC_PORT
fi

node "$here/agent.js" "$work/agent-port" &
pids+=($!)
wait_for_file "$work/agent-port" "the client agent" || exit 1
export NUV_AGENT_PORT=$(cat "$work/agent-port")

"$@"
rc=$?
exit $rc
