#!/usr/bin/env bash
# Call set-up benchmark under Wine, on loopback through the tests' kamailio: the engine
# (bench_engine_calls.exe) against the stack's own command-line program (pjsua.exe of the
# dependency build), both with null audio, registering as alice over UDP and calling the
# same far end, a baresip agent that answers at once. Per run (one process each, taken in
# turn): the time from the process launch to the first successful registration, then per
# call the time from placing it to its confirmed state. Prints the medians and the ratio
# engine/pjsua, and the engine's own time from engine_init to the registration.
#   tests/bench/bench-calls.sh [build-dir] [runs] [calls-per-run]
# pjsua's times come from its log (millisecond stamps, level 3: a few lines per call) against
# this script's clock: its launch, and the moment the call command is written to its input
# (it waits on it); its ends are "registration success" and "state changed to CONFIRMED".
# The engine's come from its own clocks and events.
# Both trust the same roots: the engine's export of the Windows root store is written to a
# file (the check line compares its certificates with the store's) and given to pjsua as its
# CA file. Neither reads its roots before a TLS connection needs them: the stack reads a CA
# file when it sets up a connection, and the engine exports the store at the first TLS
# account. (pjsua itself makes no TLS connection at all here: the stack creates an outgoing
# TLS connection only for an account bound to the TLS listener, which the program never
# binds.) So a UDP registration measures neither.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# Inside the namespace and under with-kamailio.sh: the runs themselves.
if [ "${1:-}" = --inside ]; then
  runs=$2 calls=$3
  user=bob
  target="sip:$user@127.0.0.1:$NUV_SIP_UDP_PORT"
  bash "$root/tests/sip/baresip-ua.sh" start "$user" bob bob-pw "127.0.0.1:$NUV_SIP_UDP_PORT" \
    answer=auto codecs=pcma >/dev/null

  # Waits up to 10 s for the n-th line of the file matching the pattern.
  wait_lines() {
    local file=$1 pattern=$2 n=$3 have
    for _ in $(seq 1 200); do
      have=$(grep -c -- "$pattern" "$file" 2>/dev/null) || true
      [ "${have:-0}" -ge "$n" ] && return 0
      sleep 0.05
    done
    echo "bench-calls: no '$pattern' #$n in $file" >&2
    return 1
  }

  roots=$NUV_SIP_DIR/roots.pem
  "$root/tools/wine-run.sh" "$NUV_ENGINE_EXE" --roots-pem "Z:${roots//\//\\}" | tr -d '\r'
  echo "check roots_in_file $(grep -c 'BEGIN CERTIFICATE' "$roots")"


  pjsua_run() {
    local dir=$NUV_SIP_DIR/pjsua-$1 pid c launched
    mkdir -p "$dir"
    mkfifo "$dir/in"
    exec 3<>"$dir/in"
    launched=$EPOCHREALTIME
    # Set up as the engine is: three transports, TLS checked against the same roots (the
    # engine's export of the Windows store), four calls, no silence detection, the codecs
    # the engine leaves out left out, and no ring-back tone (the engine plays none).
    "$root/tools/wine-run.sh" "$NUV_PJSUA" --null-audio --no-color --use-tls --tls-verify-server \
      --tls-ca-file "Z:${roots//\//\\}" --max-calls 4 --no-vad --no-tones \
      --dis-codec speex --dis-codec iLBC --dis-codec L16 \
      --id "sip:alice@127.0.0.1:$NUV_SIP_UDP_PORT" --registrar "sip:127.0.0.1:$NUV_SIP_UDP_PORT" \
      --realm '*' --username alice --password alice-pw \
      --log-file "Z:${dir//\//\\}\\pjsua.log" --log-level 3 --app-log-level 0 \
      <"$dir/in" >"$dir/out" 2>&1 &
    pid=$!
    : > "$dir/starts"
    if wait_lines "$dir/pjsua.log" "registration success" 1; then
      for c in $(seq 1 "$calls"); do
        # The program waits on its input: the call starts as the line arrives.
        echo "$EPOCHREALTIME" >> "$dir/starts"
        printf 'm\n%s\n' "$target" >&3
        wait_lines "$dir/pjsua.log" "state changed to CONFIRMED" "$c" || break
        printf 'h\n' >&3
        wait_lines "$dir/pjsua.log" "is DISCONNECTED" "$c" || break
        sleep 0.2
      done
    fi
    printf 'q\n' >&3
    wait "$pid" || true
    exec 3>&-
    # Everything in milliseconds of the (local) day, as the log stamps them.
    awk -v launched="$launched" -v starts="$dir/starts" -v tz="$(date +%z)" '
      function ms(s, x) { split(s, x, /[:.]/); return ((x[1] * 60 + x[2]) * 60 + x[3]) * 1000 + x[4] }
      function day_ms(epoch, e) {
        split(epoch, e, /[.,]/)
        return ((e[1] % 86400) * 1000 + e[2] / 1000 + off + 86400000) % 86400000
      }
      BEGIN {
        off = (substr(tz, 2, 2) * 60 + substr(tz, 4, 2)) * 60000 * (substr(tz, 1, 1) == "-" ? -1 : 1)
        start = day_ms(launched)
        while ((getline line < starts) > 0)
          made[++nmade] = day_ms(line)
      }
      /registration success/ && !reg { reg = 1; printf "pjsua register_ms %.1f\n", ms($1) - start }
      /state changed to CONFIRMED/ && ++confirmed <= nmade { printf "pjsua call_ms %.1f\n", ms($1) - made[confirmed] }
    ' "$dir/pjsua.log"
  }

  engine_run() {
    local launched=$EPOCHREALTIME
    "$root/tools/wine-run.sh" "$NUV_ENGINE_EXE" "$user" "$calls" | tr -d '\r' |
      awk -v launched="$launched" '
        $2 == "registered_unix_us" { split(launched, t, /[.,]/); printf "engine register_ms %.1f\n", ($3 - (t[1] * 1000000 + t[2])) / 1000; next }
        /^engine / { print }'
  }

  # A warm server and page cache for both, not counted.
  engine_run >/dev/null
  pjsua_run warm >/dev/null
  for r in $(seq 1 "$runs"); do
    engine_run
    pjsua_run "$r"
  done
  # The export alone, in processes of its own, after the runs: under Wine it rewrites the
  # prefix's registry, which would slow whatever process came right after it.
  for r in $(seq 1 "$runs"); do
    "$root/tools/wine-run.sh" "$NUV_ENGINE_EXE" --roots | tr -d '\r'
  done
  bash "$root/tests/sip/baresip-ua.sh" stop "$user"
  exit 0
fi

build=$(realpath "${1:-$root/build}")
runs=${2:-5}
calls=${3:-5}
exe=$build/tests/bench_engine_calls.exe
[ -f "$exe" ] || { echo "no $exe: build the engine_calls tests first" >&2; exit 1; }
prefix=$(sed -n 's/^NUV_DEPS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
pjsua=$prefix/bin/pjsua.exe
[ -f "$pjsua" ] || { echo "no $pjsua: tools/build-deps.sh builds it" >&2; exit 1; }

export NUV_ROOT=$root NUV_SOURCE_DIR=$root NUV_BUILD=$build NUV_ENGINE_EXE=$exe NUV_PJSUA=$pjsua
WINEPREFIX=$build/wineprefix bash "$root/tools/wine-loopback.sh" \
  "$root/tests/sip/with-kamailio.sh" bash "$root/tests/bench/bench-calls.sh" --inside "$runs" "$calls" | awk '
  { v[$1, $2, ++n[$1, $2]] = $3 }
  function median(who, what, c, i, j, t, a) {
    c = n[who, what]; for (i = 1; i <= c; i++) a[i] = v[who, what, i]
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2
  }
  $1 == "check" { check[$2] = $3; next }
  END {
    printf "same roots: the Windows root store holds %s certificates, the file given to pjsua %s\n",
      check["roots_in_store"], check["roots_in_file"]
    if (check["roots_in_store"] == "" || check["roots_in_store"] != check["roots_in_file"]) bad = 1
    split("register_ms call_ms", whats, " ")
    split("launch to registration|call to confirmed", labels, "|")
    for (w = 1; w <= 2; w++) {
      what = whats[w]
      if (!n["engine", what] || !n["pjsua", what]) { printf "%-22s missing samples\n", labels[w]; bad = 1; continue }
      e = median("engine", what); p = median("pjsua", what)
      printf "%-22s engine %7.1f ms (%d)   pjsua %7.1f ms (%d)   ratio %.2f\n", labels[w], e,
        n["engine", what], p, n["pjsua", what], (p > 0 ? e / p : 0)
    }
    if (n["engine", "init_register_ms"])
      printf "engine alone: engine_init to registration %.1f ms, of which engine_init %.1f ms (%d);\n" \
        "  the export of the Windows root store, done at the first TLS account %.1f ms (%d, own processes)\n",
        median("engine", "init_register_ms"), median("engine", "init_ms"), n["engine", "init_ms"],
        median("engine", "roots_ms"), n["engine", "roots_ms"]
    exit bad
  }'
