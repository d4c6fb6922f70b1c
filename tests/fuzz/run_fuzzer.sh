#!/usr/bin/env bash
# run_fuzzer.sh FUZZER CORPUS_DIR SEED_DIR [libFuzzer options...]: a bounded
# fuzzing run. Each input may use at most 512 MB and 10 seconds: a memory or
# time blow-up is a finding. VELLORIA_FUZZ_SECONDS sets the length (40 s).
set -euo pipefail
fuzzer=$1 corpus=$2 seeds=$3
shift 3
# A smaller quarantine of freed memory than ASan's 256 MB, so that the
# memory limit measures what the code under test holds.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"
# Leaks of the system's libraries themselves are not findings of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan-suppressions.txt"
mkdir -p "$corpus"
cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
# The files the fuzzer writes for its reader go to a folder of this run's,
# removed when the run ends however it ends.
VELLORIA_FUZZ_SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/velloria-fuzz-XXXXXX")"
export VELLORIA_FUZZ_SCRATCH
trap 'rm -rf "$VELLORIA_FUZZ_SCRATCH"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
"$fuzzer" "$corpus" -max_total_time="${VELLORIA_FUZZ_SECONDS:-40}" -rss_limit_mb=512 -malloc_limit_mb=512 \
  -timeout=10 -print_final_stats=1 "$@"
