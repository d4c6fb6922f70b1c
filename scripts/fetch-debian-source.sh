#!/usr/bin/env bash
# Fetches and unpacks Debian's source package PACKAGE into DEST, through a
# temporary source list: nothing on the machine's apt configuration changes.
# usage: scripts/fetch-debian-source.sh PACKAGE DEST
set -euo pipefail
package="$1"
dest="$2"
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial" "$work/unpack"
echo "deb-src http://deb.debian.org/debian $suite main" > "$work/sources.list"
opts=(-o "Dir::Etc::sourcelist=$work/sources.list" -o "Dir::Etc::sourceparts=$work/parts"
      -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -q)
if [ "$(id -u)" -eq 0 ]; then opts+=(-o APT::Sandbox::User=root); fi
apt-get "${opts[@]}" update >/dev/null
(cd "$work/unpack" && apt-get "${opts[@]}" source "$package" >/dev/null)
unpacked="$(find "$work/unpack" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
[ -n "$unpacked" ] || { echo "fetch-debian-source: $package was not unpacked" >&2; exit 1; }
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$unpacked" "$dest"
