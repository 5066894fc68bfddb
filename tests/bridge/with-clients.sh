#!/usr/bin/env bash
# Runs a bridge test program with its outside peers: the client agent (agent.js) and, with
# --pages, the CRM test page on http://127.0.0.1:3000 (page-server.js). The program finds
# them through NUV_AGENT_PORT and NUV_PAGE_OTHER_PORT.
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

node "$here/agent.js" "$work/agent-port" &
pids+=($!)
wait_for_file "$work/agent-port" "the client agent" || exit 1
export NUV_AGENT_PORT=$(cat "$work/agent-port")

if [ $pages = 1 ]; then
  node "$here/page-server.js" "$work/page-port" &
  pids+=($!)
  wait_for_file "$work/page-port" "the CRM page server (port 3000 taken?)" || exit 1
  export NUV_PAGE_OTHER_PORT=$(cat "$work/page-port")
fi

"$@"
rc=$?
exit $rc
