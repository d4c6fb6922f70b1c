#!/usr/bin/env bash
# Installs the Debian packages the project needs, by purpose; each list is a
# file in scripts/packages/:
#
#   scripts/setup.sh run       build the programs and run them (scripts/run.sh)
#   scripts/setup.sh test      build and run the tests (with run: scripts/test.sh)
#   scripts/setup.sh windows   cross-build the Windows programs, test them under wine64
#   scripts/setup.sh [all]     all three
#
# Several lists may be named at once. Does nothing when every package is
# present; runs apt-get update only when something is missing.
set -euo pipefail
lists="$(dirname "$0")/packages"

purposes=("$@")
if [ ${#purposes[@]} -eq 0 ] || [ "${purposes[0]}" = all ]; then purposes=(run test windows); fi

packages=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  esac
  if [ ! -f "$lists/$purpose" ]; then
    echo "setup: no package list '$purpose' (run, test, windows or all)" >&2
    exit 2
  fi
  # One or more names a line; '#' starts a comment.
  read -r -a names <<< "$(sed 's/#.*//' "$lists/$purpose" | tr '\n' ' ')"
  packages+=("${names[@]}")
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get at work holds the package lock: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=600)
$SUDO "${apt[@]}" update -qq
$SUDO "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
