#!/usr/bin/env bash
# Runs one test command against a Wine prefix and ends that prefix's
# wineserver afterwards, whatever the command did, so that no server lingers
# holding the test runner's descriptors.
# usage: scripts/wine-run.sh WINE64 PREFIX COMMAND [ARGUMENT...]
set -uo pipefail
wineserver="$(dirname "$1")/wineserver"
export WINEPREFIX="$2"
shift 2
# Started here, detached from our output, rather than by the first program
# the command runs (which would hand it the runner's pipes).
"$wineserver" -p2 </dev/null >/dev/null 2>&1
trap '"$wineserver" -k </dev/null >/dev/null 2>&1; "$wineserver" -w </dev/null >/dev/null 2>&1
      "$(dirname "$0")/wine-forget-server.sh" "$WINEPREFIX"' EXIT
"$@"
