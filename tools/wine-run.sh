#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's settings: the build tree's prefix
# (WINEPREFIX), no debug channels, no Mono/Gecko installers.
set -u
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of the build tree}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
