#!/usr/bin/env bash
# Removes the folder that the wineserver of a prefix made in the temporary
# folder ($TMPDIR, else /tmp: wine-XXXXXX/server-DEVICE-INODE, named after
# the prefix folder's device and inode), which wine leaves behind when the
# server ends. Run once the server has ended.
# usage: scripts/wine-forget-server.sh PREFIX
set -uo pipefail
prefix="$1"
[ -d "$prefix" ] || exit 0
read -r device inode < <(stat -c '%d %i' "$prefix")
name="$(printf 'server-%x-%x' "$device" "$inode")"
for dir in "${TMPDIR:-/tmp}"/wine-*/"$name"; do
  [ -d "$dir" ] || continue
  rm -rf "$dir"
  rmdir "$(dirname "$dir")" 2>/dev/null || true
done
exit 0
