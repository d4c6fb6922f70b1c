#!/usr/bin/env bash
# Runs clang-tidy (Debian's clang-tidy-14) with the checks of .clang-tidy
# over the tree's Linux sources, as the default build compiles them (its
# build/compile_commands.json: build it first), with the tree's headers they
# include. Fails, listing them, on any warning.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'EOF'
usage: scripts/check_tidy.sh [-j JOBS] [FILE...]
  Checks FILEs (sources of the default build), or every source of the tree
  the default build compiles, with clang-tidy and .clang-tidy's checks.
  Needs the default build (cmake --preset default && cmake --build --preset default).
  -j JOBS   clang-tidy processes at once (4)
  Exits 1 when anything is reported, 2 on a usage or setup error.
EOF
}
jobs=4
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -j) [ $# -ge 2 ] || { echo "check_tidy.sh: -j needs a number" >&2; exit 2; }; jobs="$2"; shift ;;
    -j*) jobs="${1#-j}" ;;
    -*) echo "check_tidy.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) files+=("$1") ;;
  esac
  shift
done
case "$jobs" in ''|*[!0-9]*|0) echo "check_tidy.sh: -j wants a positive number, not '$jobs'" >&2; exit 2 ;; esac
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
[ -n "$tidy" ] || { echo "check_tidy.sh: no clang-tidy (scripts/setup.sh test installs it)" >&2; exit 2; }
database=build/compile_commands.json
[ -f "$database" ] || { echo "check_tidy.sh: no $database: build the default preset first" >&2; exit 2; }
root="$(pwd)"
work="$(mktemp -d /tmp/velloria-tidy.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The sources the build compiles that are the tree's own (not the
# generated protocol code under build/), or those named.
python3 - "$database" "$root" "${files[@]}" > "$work/files" <<'EOF'
import json, os, subprocess, sys
database, root, named = sys.argv[1], sys.argv[2], sys.argv[3:]
compiled = {os.path.normpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(database))}
tracked = subprocess.run(["git", "ls-files", "-z", "*.cpp"], capture_output=True, check=True, text=True).stdout
wanted = [os.path.normpath(os.path.join(root, f)) for f in (named or tracked.split("\0")) if f]
missing = [f for f in wanted if named and f not in compiled]
if missing:
    sys.stderr.write("check_tidy.sh: not compiled by the default build: " + " ".join(missing) + "\n")
    sys.exit(2)
print("\n".join(sorted(f for f in wanted if f in compiled)))
EOF
count=$(wc -l < "$work/files")
echo "check_tidy.sh: $count files, $jobs at a time"
# Only the tree's headers: none of the system's or the generated ones.
headers="^$root/(platform|framework|renderer|setup|loader|tools|idle|tests|bench)/"
status=0
xargs -P "$jobs" -n 1 -d '\n' "$tidy" -p build --quiet "--header-filter=$headers" < "$work/files" \
  > "$work/out" 2> "$work/err" || status=$?
# A header's findings come once for every file that includes it.
grep -E '^/.*: (warning|error): ' "$work/out" | sort -u > "$work/found" || true
if [ -s "$work/found" ] || [ "$status" -ne 0 ]; then
  cat "$work/out"
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$work/err" >&2 || true
  echo "check_tidy.sh: $(wc -l < "$work/found") findings (fix them, or NOLINT(check) with the reason where one is wrong)" >&2
  exit 1
fi
echo "check_tidy.sh: nothing found"
