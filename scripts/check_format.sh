#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says;
# with --fix, formats them in place. Lists the files that differ.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) echo "usage: scripts/check_format.sh [--fix]"; exit 0 ;;
  --fix) git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i; exit 0 ;;
  "") ;;
  *) echo "check_format.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
bad=0
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (scripts/check_format.sh --fix)" >&2
    bad=1
  fi
done < <(git ls-files -z '*.cpp' '*.h')
exit $bad
