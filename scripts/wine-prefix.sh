#!/usr/bin/env bash
# Makes a fresh Wine prefix for one test run: no Mono or Gecko prompts, and
# no window-manager decorations asked for.
# usage: scripts/wine-prefix.sh WINE64 PREFIX
set -euo pipefail
wine="$1"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
"$(dirname "$wine")/wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
"$(dirname "$wine")/wineserver" -w
echo "wine prefix ready: $WINEPREFIX"
