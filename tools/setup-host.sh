#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root).
# The deb-src entry is derived from the machine's own Debian entry, so no host is named here.
set -euo pipefail

src=/etc/apt/sources.list.d/debian.sources
dst=/etc/apt/sources.list.d/nuv-deb-src.sources
if [ ! -f "$dst" ]; then
  if [ -f "$src" ]; then
    sed -e 's/^Types:.*/Types: deb-src/' "$src" > "$dst"
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > /etc/apt/sources.list.d/nuv-deb-src.list
    touch "$dst"
  fi
fi

export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/nuv-host-packages.stamp
# Recommended packages are left out, and a bare image has only the required ones, so whatever
# a script calls or a peer loads is named here: xvfb-run (tools/run.sh) needs xauth, kamailio
# looks up TCP in netbase's /etc/protocols to set its sockets' options, the contact sheets draw
# their labels in DejaVu Sans, tools/bench-size.sh calculates with bc and tools/bench-bridge.sh
# picks its ports with python3.
pkgs="build-essential cmake ninja-build pkg-config dpkg-dev curl ca-certificates xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine64 xvfb xauth x11-utils imagemagick fonts-liberation2 fonts-dejavu-core
  kamailio kamailio-tls-modules sip-tester baresip-core openssl
  pulseaudio pulseaudio-utils
  clang libclang-rt-14-dev
  chromium
  wrk apache2-utils nginx-light iproute2 netbase util-linux procps bc python3"
want=$(echo $pkgs | md5sum | cut -c1-12)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  apt-get update -qq
  extra=""
  command -v npm >/dev/null 2>&1 || extra="nodejs npm"
  apt-get install -y -qq --no-install-recommends $pkgs $extra >/dev/null
  echo "$want" > "$stamp"
fi
