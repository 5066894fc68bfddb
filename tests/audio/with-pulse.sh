#!/usr/bin/env bash
# Test wrapper: gives Wine real sound devices. Starts a private PulseAudio server with a
# null sink (its monitor is the capture device, so what is played is heard back) and a
# second one that the test can have removed, makes a copy of the build tree's Wine prefix
# with the pulse driver on, runs the test program given as arguments with that prefix, then
# stops the prefix's wineserver and PulseAudio and removes the scratch folder.
#   with-pulse.sh <emulator> <program.exe> [args...]
# The build tree's prefix keeps the driver off: other tests share it, and start faster.
# NUV_PULSE_KEEP=1 keeps the scratch folder (server log, prefix) for a look after the run.
set -u
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of the build tree}"
src_prefix=$WINEPREFIX
dir=$(mktemp -d /tmp/nuv-pulse.XXXXXX)
pfx=$dir/prefix
pa_pid=""
watch_pid=""
keeper_pid=""

cleanup() {
  trap - EXIT INT TERM
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null && wait "$watch_pid" 2>/dev/null
  [ -n "$keeper_pid" ] && kill "$keeper_pid" 2>/dev/null && wait "$keeper_pid" 2>/dev/null
  if [ -d "$pfx" ]; then
    WINEPREFIX=$pfx wineserver -k 2>/dev/null
    WINEPREFIX=$pfx wineserver -w 2>/dev/null
  fi
  if [ -n "$pa_pid" ]; then
    kill -TERM "$pa_pid" 2>/dev/null
    for _ in $(seq 1 60); do
      kill -0 "$pa_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pa_pid" 2>/dev/null
    wait "$pa_pid" 2>/dev/null
  fi
  if [ "${NUV_PULSE_KEEP:-0}" = 1 ]; then
    echo "with-pulse: kept $dir" >&2
  else
    rm -rf "$dir"
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
  echo "with-pulse: $*" >&2
  [ -f "$dir/pulse.log" ] && tail -n 20 "$dir/pulse.log" >&2
  exit 1
}

# The server runs as whoever runs the tests (root on the build machines): --system=no keeps
# it a per-user server, and its runtime folder, cookie and sockets stay in the scratch folder.
mkdir -p "$dir/run" "$dir/home"
chmod 700 "$dir/run"
printf 'autospawn = no\n' > "$dir/client.conf"
HOME=$dir/home XDG_RUNTIME_DIR=$dir/run XDG_CONFIG_HOME=$dir/home/.config \
  pulseaudio --daemonize=no --system=no --exit-idle-time=-1 -n --use-pid-file=no \
  --disable-shm=yes --log-target=file:"$dir/pulse.log" \
  --load="module-null-sink sink_name=nul" \
  --load="module-null-sink sink_name=gone sink_properties=device.description=Unplugged" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/run/pulse/native" \
  </dev/null >/dev/null 2>&1 &
pa_pid=$!

export XDG_RUNTIME_DIR=$dir/run PULSE_SERVER=unix:$dir/run/pulse/native PULSE_CLIENTCONFIG=$dir/client.conf
ready=0
for _ in $(seq 1 200); do
  kill -0 "$pa_pid" 2>/dev/null || fail "PulseAudio ended at start"
  if pactl info >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.05
done
[ $ready = 1 ] || fail "PulseAudio did not answer within 10 s"
pactl set-default-sink nul && pactl set-default-source nul.monitor || fail "could not choose the null sink"
# An idle null sink renders in blocks of up to 2 s, and it takes it about as long to come
# down to the small blocks a new stream asks for: a sound played just after the devices open
# then reached the monitor (the microphone) 1.5-2 s late, in one piece, and the level meter
# lit after a test tone of 1.7 s had ended. A recorder of the monitor that asks for 10 ms,
# there from the start, keeps the sink rendering in small blocks, as a sound card does.
parec --latency-msec=10 -d nul.monitor --raw >/dev/null 2>&1 </dev/null &
keeper_pid=$!
for _ in $(seq 1 200); do
  kill -0 "$keeper_pid" 2>/dev/null || fail "the monitor's recorder (parec) ended at start"
  [ -n "$(pactl list short source-outputs 2>/dev/null)" ] && break
  sleep 0.05
done
[ -n "$(pactl list short source-outputs 2>/dev/null)" ] ||
  fail "the monitor's recorder (parec) did not connect within 10 s"
# A second sink that Wine lists and that is removed when the test asks, as if it were
# unplugged: the test creates $NUV_PULSE_DIR/unplug.request and waits for .../unplugged.
(
  while [ ! -e "$dir/unplug.request" ]; do sleep 0.05; done
  pactl unload-module "$(pactl list short modules | awk '/sink_name=gone/ {print $1}')" &&
    touch "$dir/unplugged"
) </dev/null >/dev/null 2>&1 &
watch_pid=$!
export NUV_PULSE_DIR=$dir

# The copy shares the large system folders by hard links (Wine only reads them); the
# registry and the rest are real copies, so this run's settings stay its own. Temporary
# files of tests running meanwhile in the build tree's prefix stay behind.
mkdir -p "$pfx"
(cd "$src_prefix" && tar --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs \
  --exclude=./drive_c/windows/syswow64 --exclude='./drive_c/users/*/Temp/*' \
  --exclude='./drive_c/windows/temp/*' -cf - .) | (cd "$pfx" && tar -xf -) ||
  fail "could not copy the Wine prefix $src_prefix"
for d in system32 winsxs syswow64; do
  if [ -d "$src_prefix/drive_c/windows/$d" ]; then
    cp -al "$src_prefix/drive_c/windows/$d" "$pfx/drive_c/windows/" || fail "could not link $d"
  fi
done
# No wineserver of the copy runs yet, so its registry file can be edited in place.
sed -i 's/^"Audio"=""$/"Audio"="pulse"/' "$pfx/user.reg"
grep -q '^"Audio"="pulse"$' "$pfx/user.reg" || fail "could not switch the prefix's audio driver on"

WINEPREFIX=$pfx "$@"
status=$?
if [ $status -ne 0 ]; then
  echo "with-pulse: test failed ($status); PulseAudio's sinks and sources:" >&2
  pactl list short sinks >&2
  pactl list short sources >&2
fi
exit $status
