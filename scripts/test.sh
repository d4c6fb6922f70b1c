#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default
# A setup-window test on Xvfb fails now and then (the window does not appear):
# a test that fails is run again, up to three times in all, until that is found.
ctest --preset default --timeout 600 --repeat until-pass:3
