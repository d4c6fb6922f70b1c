#!/usr/bin/env bash
# Installs every package list (run, test and windows: scripts/setup.sh),
# builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run test windows
cmake --preset default
cmake --build --preset default
ctest --preset default --timeout 600
# The Windows programs: both cross builds (they take their data from the
# build above), then the x86-64 one's tests under wine64 on Xvfb.
cmake --preset windows-x86
cmake --build --preset windows-x86
cmake --preset windows-x64
cmake --build --preset windows-x64
ctest --preset windows-x64 --timeout 600
