#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's settings: the build tree's prefix
# (WINEPREFIX), no debug channels, no Mono/Gecko installers.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the build tree's Wine prefix}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
