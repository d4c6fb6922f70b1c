#!/usr/bin/env bash
# Installs every package list (run, test and windows: scripts/setup.sh),
# builds everything and runs every test. VELLORIA_WERROR=ON (as CI sets it)
# makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run test windows
scripts/check_format.sh
werror="-DVELLORIA_WERROR=${VELLORIA_WERROR:-OFF}"
cmake --preset default "$werror"
cmake --build --preset default
scripts/check_tidy.sh
ctest --preset default --timeout 600
# The headless tests again under the address and undefined-behaviour
# sanitizers (the asan preset), built alone: what they run and no more.
cmake --preset asan "$werror"
cmake --build --preset asan --target velloria_headless_tests
ctest --preset asan -L headless -j4 --timeout 600
# The Windows programs: both cross builds (they take their data from the
# build above), then the x86-64 one's tests under wine64 on Xvfb.
cmake --preset windows-x86 "$werror"
cmake --build --preset windows-x86
cmake --preset windows-x64 "$werror"
cmake --build --preset windows-x64
ctest --preset windows-x64 --timeout 600
