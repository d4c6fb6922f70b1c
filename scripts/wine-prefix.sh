#!/usr/bin/env bash
# Makes a fresh Wine prefix for one test run: no Mono or Gecko prompts, no
# window-manager decorations asked for, and no menu entries or file
# associations of the prefix's programs written to this machine's desktop.
# usage: scripts/wine-prefix.sh WINE64 PREFIX
set -euo pipefail
wine="$1"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
"$(dirname "$wine")/wineserver" -k 2>/dev/null || true
"$(dirname "$wine")/wineserver" -w 2>/dev/null || true
"$(dirname "$0")/wine-forget-server.sh" "$WINEPREFIX"
rm -rf "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /t REG_SZ /d '' /f >/dev/null
"$(dirname "$wine")/wineserver" -w
"$(dirname "$0")/wine-forget-server.sh" "$WINEPREFIX"
echo "wine prefix ready: $WINEPREFIX"
